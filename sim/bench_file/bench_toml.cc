/*
 * Turns TOML nodes into checked values and faults into a thrown BenchFileError. An Entry from
 * InFileOrder, wrapped in Values, is asked for the type a setting needs; a wrong type or range
 * goes through Values::Fail to Reporter::Fail, which puts file, line and key in front. Entries and
 * Values point into the parsed table, so the table has to outlive them.
 */
#include "sim/bench_file/bench_toml.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "sim/bench_file/bench_file.h"
#include "sim/bench_file/bench_text.h"

namespace sim {
namespace {

// Text from the file with its control bytes escaped: a quoted key or a file
// name may hold a line feed, and a message stays one line, of a length that
// a terminal shows whatever the file holds.
constexpr size_t kMaxShownText = 400;
std::string Escaped(std::string_view s) {
  return ShownText(s, kMaxShownText);
}

}  // namespace

void Reporter::Fail(uint32_t line, const std::string& key, const std::string& what) const {
  // Key and text are escaped separately, so each has its own limit of 400 bytes and a long key
  // cannot crowd out the fault itself.
  throw BenchFileError(file_ + ":" + std::to_string(line) + ": " + Escaped(key) + ": " +
                       Escaped(what));
}

void Reporter::FailFile(const std::string& what) const {
  throw BenchFileError(file_ + ": " + Escaped(what));
}

uint32_t LineOf(const toml::node& node) {
  return node.source().begin.line;
}

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return node.as_string()->get().empty() ? "an empty string" : "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

std::string Hex(int64_t v) {
  std::ostringstream text;
  if (v < 0) text << '-';
  // The cast comes before the minus because negating the lowest int64_t as a signed value
  // overflows, while unsigned it wraps to the right magnitude. For v = -16 this gives -0x10.
  text << "0x" << std::hex << (v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  return text.str();
}

std::string Number(double v) {
  char text[32];
  // The shortest form of a double takes at most 24 characters, so the buffer always suffices.
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

std::string Quoted(std::string_view s) {
  return "\"" + ShownText(s, kMaxShownValue) + "\"";
}

std::vector<Entry> InFileOrder(const toml::table& table) {
  std::vector<Entry> entries;
  for (auto&& [key, node] : table) {
    entries.push_back({std::string(key.str()), key.source().begin.line, &node});
  }
  // Keys on one line compare equal and stay in toml++'s sorted order: { b = 1, a = 2 } lists a
  // before b.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.line < b.line; });
  return entries;
}

int64_t Values::Integer(int64_t low, int64_t high) const {
  const auto* v = entry_.node->as_integer();
  // Nothing is converted: 3.0 is a floating-point node and is refused. Expected does not return,
  // so v is not null below.
  if (!v) Expected("an integer");
  if (v->get() < low || v->get() > high) {
    Fail(std::to_string(v->get()) + " is outside " + std::to_string(low) + " to " +
         std::to_string(high));
  }
  return v->get();
}

bool Values::Boolean() const {
  const auto* v = entry_.node->as_boolean();
  if (!v) Expected("true or false");
  return v->get();
}

const std::string& Values::String(const std::string& what) const {
  const auto* v = entry_.node->as_string();
  // An empty string is refused like a wrong type, and TypeName has its own wording for it.
  if (!v || v->get().empty()) Expected(what);
  return v->get();
}

}  // namespace sim
