/*
 * Turns parsed TOML nodes into checked C++ values and into the wording of error messages. A caller
 * lists a table's keys with InFileOrder, wraps one Entry in a Values and asks it for a type; a
 * mismatch leaves through Expected or Fail, neither of which returns. Entries point into the
 * parsed table and a Values refers to its Entry, so table and entry list must outlive them.
 */
#include "toml_file/toml_values.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/shown_text.h"

namespace toml_file {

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
  // The cast comes before the minus because negating the lowest int64_t would overflow; unsigned,
  // it gives -0x8000000000000000. -16 gives -0x10.
  text << "0x" << std::hex << (v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  return text.str();
}

std::string Number(double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  // to_chars writes no terminating null, so result.ptr marks the end.
  return std::string(text, result.ptr);
}

std::string Quoted(std::string_view s) {
  return "\"" + platform::ShownText(s, platform::kMaxShownValue) + "\"";
}

std::vector<Entry> InFileOrder(const toml::table& table) {
  std::vector<Entry> entries;
  for (auto&& [key, node] : table) {
    entries.push_back({std::string(key.str()), key.source().begin.line, &node});
  }
  // Keys on one line, as in an inline table, tie and keep the table's own order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.line < b.line; });
  return entries;
}

int64_t Values::Integer(int64_t low, int64_t high) const {
  const auto* v = entry_.node->as_integer();
  if (!v) Expected("an integer");
  // Both bounds are allowed values.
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
  // An empty string is refused like a wrong type, and the message then says "not an empty string".
  if (!v || v->get().empty()) Expected(what);
  return v->get();
}

}  // namespace toml_file
