// The bench file loader under arbitrary files: each gives a one-line error
// naming the file, or a bench that the simulated bus takes; no other
// exception escapes and nothing crashes. Each input is a bench.toml in a
// fresh directory of its own (on /dev/shm where there is one, as the loader
// syncs the images it creates), emptied after the run.
//
// A bench may name its card memories anywhere, also "../x" or "/x", which
// the loader then creates. Inputs that do would write outside the directory,
// so they are skipped: the file is read with the same TOML parser first.
#include <unistd.h>

#include <toml++/toml.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/virtual_clock.h"
#include "sim/bench.h"
#include "sim/bench_file.h"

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
  try {
    return NamesOnlyInside(toml::parse(text));
  } catch (const toml::parse_error&) {
    return true;  // the loader stops at the same error, before any image
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_file_fuzz: escaped: %s\n", error.what());
    std::abort();
  }
  Empty(dir);
  return 0;
}
