// Reports as an import reads them: one at a time, their ends found by the
// bytes (brackets inside strings, escaped quotes, block boundaries), their
// size and nesting judged before anything parses them.
#include "records/report_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "records/record_limits.h"

namespace records {
namespace {

struct Read {
  std::vector<ReadReport> reports;
  std::string error;
};

// The reports in text, read from a file as import reads one.
Read ReadAll(const std::string& text) {
  FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fflush(file);
  std::rewind(file);
  ReportReader reader(fileno(file));
  Read read;
  ReadReport report;
  while (reader.Next(report)) read.reports.push_back(report);
  read.error = reader.error();
  std::fclose(file);
  return read;
}

std::vector<std::string> Texts(const Read& read) {
  std::vector<std::string> texts;
  for (const ReadReport& r : read.reports)
    texts.push_back(r.refusal.empty() ? r.text : "!" + r.refusal);
  return texts;
}

TEST(ReportReader, FindsEachReportByItsBytes) {
  const std::string tricky =
      R"({"s": "] } , [ {", "q": "a \" ], b", "b": "\\", "n": [1, {"x": []}]})";
  const std::string long_string = "{\"s\": \"" + std::string(70000, 'x') + "\"}";  // over a block
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> texts;
    std::string error;
  };
  const Case cases[] = {
      {"one report, the whole file", " {\"a\": 1}\n", {"{\"a\": 1}\n"}, ""},
      {"an array", "[ {\"a\": 1} ,\n{\"b\": 2}\n]\n", {"{\"a\": 1}", "{\"b\": 2}"}, ""},
      {"brackets and quotes inside strings",
       "[" + tricky + "," + tricky + "]",
       {tricky, tricky},
       ""},
      {"a report across blocks", "[" + long_string + ",{}]", {long_string, "{}"}, ""},
      {"an empty array", " [ ] ", {}, ""},
      {"an empty file", "", {}, "empty: no report"},
      {"no report", "\"x\"", {}, "neither a report (a JSON object) nor an array of them"},
      {"text after the array", "[{}] x", {"{}"}, "text after the array of reports"},
      {"no comma", "[{} {}]", {"{} {}"}, ""},
      {"cut inside a report",
       "[{}, {\"a\": [",
       {"{}", "!the file ends inside the report"},
       "the array of reports is cut short"},
      {"cut after a report", "[{}", {"{}"}, "the array of reports is cut short or broken"},
  };
  for (const Case& c : cases) {
    const Read read = ReadAll(c.text);
    EXPECT_EQ(Texts(read), c.texts) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
  }
}

// A report too deep or too large is refused by its bytes, and the ones
// after it are still read.
TEST(ReportReader, RefusesTooDeepOrTooLargeAndGoesOn) {
  const std::string deep_enough =
      std::string(kDeepestReport - 1, '[') + std::string(kDeepestReport - 1, ']');
  const std::string too_deep = std::string(100000, '{') + std::string(100000, '}');
  const std::string too_large = "{\"s\": \"" + std::string(kLargestReport, 'x') + "\"}";
  const Read read =
      ReadAll("[{\"a\": " + deep_enough + "}, " + too_deep + ", " + too_large + ", {}]");
  EXPECT_EQ(Texts(read), (std::vector<std::string>{"{\"a\": " + deep_enough + "}",
                                                   "!nested more than 64 levels deep",
                                                   "!larger than 16 MiB", "{}"}));
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.reports.size(), 4u);
  EXPECT_EQ(read.reports[3].position, 4u);
  EXPECT_EQ(ReportRefusal(too_deep), "nested more than 64 levels deep");
  EXPECT_EQ(ReportRefusal("{\"a\": " + deep_enough + "}"), "");
}

// A file of one report is refused once it is larger than any report may be,
// without being read to its end: an endless stream ends too.
TEST(ReportReader, AnEndlessReportIsRefusedWithoutReadingItAll) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  std::thread writer([fd = ends[1]] {
    const std::string block(1 << 16, 'x');
    if (send(fd, "{\"s\": \"", 7, MSG_NOSIGNAL) != 7) return;
    while (send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
    close(fd);
  });
  ReportReader reader(ends[0]);
  ReadReport report;
  ASSERT_TRUE(reader.Next(report));
  EXPECT_EQ(report.refusal, "larger than 16 MiB");
  EXPECT_FALSE(reader.Next(report));
  shutdown(ends[0], SHUT_RDWR);  // the writer's next send fails: it stops
  writer.join();
  close(ends[0]);
}

}  // namespace
}  // namespace records
