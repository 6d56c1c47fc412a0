// The bench file loader under arbitrary files: each gives a one-line error
// naming the file, or a bench that the simulated bus takes; no other
// exception escapes and nothing crashes. Each input is a bench.toml in a
// fresh directory of its own (on /dev/shm where there is one, as the loader
// syncs the images it creates), emptied after the run.
//
// A bench may name its card memories anywhere, also "../x" or "/x", which
// the loader then creates. Inputs that do would write outside the directory,
// so they are skipped: the file is read with the same TOML parser first
// (after the loader's own nesting check, so that a deep input cannot
// overflow the stack here before the loader sees it).
//
// Deep and large benches do not fit a fuzzer's input length, so an input
// may describe one: a first line "#repeat N PIECE" (a TOML comment) makes
// every "@@" in the rest N copies of PIECE, up to a little more than a bench
// file may hold. "#repeat 50000 .a" and "[a@@]" give a header of 50001
// parts. Every message must stay one line of bounded length.
#include <unistd.h>

#include <toml++/toml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/virtual_clock.h"
#include "sim/bench_file/bench_file.h"
#include "sim/model/bench.h"
#include "toml_file/guarded_read.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bench_file_fuzz: %s\n", what);
  std::abort();
}

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmpdir ? tmpdir : "/tmp";
    std::string pattern = base + "/bench-file-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make the work directory");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkDir(), ignored);
    });
    return fs::path(pattern);
  }();
  return dir;
}

void Empty(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

// A memory name that stays inside the bench's directory.
bool Inside(std::string_view name) {
  if (name.empty()) return true;
  if (name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  for (const fs::path& part : fs::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

// Every "eeprom" string anywhere in the document, as the loader could take it.
bool NamesOnlyInside(const toml::node& node) {
  if (const toml::table* table = node.as_table()) {
    for (auto&& [key, value] : *table) {
      if (key.str() == "eeprom" && value.is_string() && !Inside(value.as_string()->get())) {
        return false;
      }
      if (!NamesOnlyInside(value)) return false;
    }
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& element : *array) {
      if (!NamesOnlyInside(element)) return false;
    }
  }
  return true;
}

bool StaysInside(std::string_view text) {
  if (text.size() > toml_file::kMaxFileBytes) return true;  // refused unparsed, before any image
  try {
    toml_file::CheckNesting(toml_file::Reporter("bench.toml"), text);
    return NamesOnlyInside(toml::parse(text));
  } catch (const sim::BenchFileError&) {
    return true;  // the loader refuses it the same way, before any image
  } catch (const toml::parse_error&) {
    return true;  // the loader stops at the same error, before any image
  }
}

// Past the bench file's limit, so both sides of it are reached.
constexpr size_t kMaxExpanded = toml_file::kMaxFileBytes + 64 * 1024;
// What the loader's longest message may hold beyond the file's name: a key
// and a text, each shown cut, and the words around them.
constexpr size_t kMaxMessageTail = 1024;

// The input itself, or the bench that its "#repeat N PIECE" line describes.
std::string Expanded(std::string_view input) {
  constexpr std::string_view kRepeat = "#repeat ";
  const size_t line_end = input.find('\n');
  if (!input.starts_with(kRepeat) || line_end == std::string_view::npos) return std::string(input);
  const std::string_view header = input.substr(kRepeat.size(), line_end - kRepeat.size());
  const size_t space = header.find(' ');
  if (space == std::string_view::npos || space == 0 || space + 1 == header.size()) {
    return std::string(input);
  }
  size_t count = 0;
  for (const char c : header.substr(0, space)) {
    if (c < '0' || c > '9') return std::string(input);
    count = std::min<size_t>(count * 10 + static_cast<size_t>(c - '0'), kMaxExpanded);
  }
  const std::string_view piece = header.substr(space + 1);
  const std::string_view rest = input.substr(line_end + 1);
  std::string text;
  for (size_t at = 0; at < rest.size() && text.size() < kMaxExpanded;) {
    const size_t mark = rest.find("@@", at);
    text.append(rest.substr(at, mark - at));
    if (mark == std::string_view::npos) break;
    // The copies in doubling steps: a few appends, not one per copy.
    const size_t start = text.size();
    const size_t total = std::min(count * piece.size(), kMaxExpanded);
    if (total > 0) text.append(piece.substr(0, total));
    while (text.size() - start < total) {
      const size_t done = text.size() - start;
      text.append(text, start, std::min(done, total - done));
    }
    at = mark + 2;
  }
  if (text.size() > kMaxExpanded) text.resize(kMaxExpanded);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = Expanded(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!StaysInside(text)) return -1;

  const fs::path& dir = WorkDir();
  const std::string path = (dir / "bench.toml").string();
  std::ofstream(path, std::ios::binary) << text;
  try {
    const sim::BenchFile file = sim::LoadBenchFile(path);
    platform::VirtualClock clock;
    sim::Bench bench(file.setup, clock);
    Check(bench.card_count() == file.setup.cards.size(), "the bench lost a card");
  } catch (const sim::BenchFileError& error) {
    const std::string_view message = error.what();
    Check(message.starts_with(path + ":"), "the error does not name the file");
    Check(message.find('\n') == std::string_view::npos, "the error is more than one line");
    Check(message.size() <= path.size() + kMaxMessageTail, "the error is too long to show");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_file_fuzz: escaped: %s\n", error.what());
    std::abort();
  }
  Empty(dir);
  return 0;
}
