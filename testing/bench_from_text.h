// Bench files written from text into a fresh folder and loaded, for tests of
// the bench file and of programs on a bench it describes. Needs
// sim_bench_file.
#pragma once

#include <string>
#include <string_view>

#include "sim/bench_file/bench_file.h"
#include "testing/temp_dir.h"

namespace test_support {

class BenchText {
 public:
  // Loads text as <folder>/bench.toml.
  sim::BenchFile Load(std::string_view text) const {
    return sim::LoadBenchFile(dir_.Write("bench.toml", text).string());
  }
  // The message of a bench that must fail, relative to the folder;
  // "(loaded)" when it loads.
  std::string ErrorOf(std::string_view text) const {
    try {
      Load(text);
    } catch (const sim::BenchFileError& error) {
      const std::string message = error.what();
      const std::string prefix = dir_.path().string() + "/";
      return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
    }
    return "(loaded)";
  }
  const TestTempDir& dir() const { return dir_; }

 private:
  TestTempDir dir_;
};

}  // namespace test_support
