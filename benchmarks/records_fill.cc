// Fills a service-record store for the query benchmarks: CHECKS checks of
// CARDS cards over YEARS years, in time order, in transactions of 1000
// checks, from a template report (an aiocheck --json report) whose start
// and serial number are replaced for each check; the figures the queries
// read vary from check to check (a card's own offset and INL with a slow
// drift, 5 % FAIL), each with an id of its own. Then, with --time-writes N, times N more checks the
// way aiocheck records one: open the store, write the check in a
// transaction of its own, close. With --fail-template, the FAIL checks
// (5 %) are made from that report of a failing card, so their stored
// report, items and faults are a failing check's. With --first-format the
// reports are written in the report's first form, as release 1.0.0 wrote
// them (for a version-2 store as that release left it).
//   records_fill TARGET TEMPLATE.json CHECKS CARDS YEARS [--time-writes N]
//                [--fail-template FAILING.json] [--first-format]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check_report/check_numbers.h"
#include "check_report/report_json.h"
#include "platform/utc_time.h"
#include "records/check_identity.h"
#include "records/check_record.h"
#include "records/check_writer.h"
#include "records/store.h"

namespace {

using Clock = std::chrono::steady_clock;

// The template written with marks for its start time, its serial number
// and its id and split around them, in whichever order the report has
// them, so each check's report is put together without writing the JSON
// again. Its checks are a real card's (program aiocheck), as the fleet's
// are: list, history and the drift leave simulated checks out.
enum Mark { kStarted, kSerial, kCheckId, kMarks };

struct Template {
  records::CheckRecord record;
  std::vector<std::string> pieces;  // kMarks + 1, a mark's value after each but the last
  std::vector<Mark> marks;          // in the order the report has them
};

Template Load(const std::string& path, bool first_format) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  check_report::Report report = check_report::ParseReport(text.str());
  if (!report.memory) throw std::runtime_error("the template names no card");
  report.program = "aiocheck";
  report.simulated = false;
  if (first_format) report.format = check_report::kFirstFormat;
  Template t;
  t.record = records::RecordFromReport(check_report::ReportJson(report));
  const std::string mark_text[kMarks] = {"@started@", "@serial@", "@check_id@"};
  report.started = mark_text[kStarted];
  report.memory->serial = mark_text[kSerial];
  report.check_id = mark_text[kCheckId];
  const std::string json = check_report::ReportJson(report);
  std::vector<std::pair<size_t, Mark>> at;
  for (int m = 0; m < kMarks; ++m) {
    // A report of the first form has no id: the store's own is new.
    if (m == kCheckId && report.format < check_report::kSecondFormat) continue;
    const size_t found = json.find(mark_text[m]);
    if (found == std::string::npos || json.find(mark_text[m], found + 1) != std::string::npos) {
      throw std::runtime_error("the template holds " + mark_text[m] + " of its own");
    }
    at.emplace_back(found, static_cast<Mark>(m));
  }
  std::sort(at.begin(), at.end());
  size_t from = 0;
  for (const auto& [where, mark] : at) {
    t.pieces.push_back(json.substr(from, where - from));
    t.marks.push_back(mark);
    from = where + mark_text[mark].size();
  }
  t.pieces.push_back(json.substr(from));
  return t;
}

struct Generator {
  const Template& pass;
  const Template* fail;  // null: FAIL checks are the passing template marked FAIL
  int64_t cards;
  std::mt19937_64 rng{20};

  records::CheckRecord Make(int64_t started_us) {
    const bool failing = rng() % 20 == 0;
    const Template& t = failing && fail != nullptr ? *fail : pass;
    records::CheckRecord r = t.record;
    const int64_t card = static_cast<int64_t>(rng() % static_cast<uint64_t>(cards));
    char serial[16];
    std::snprintf(serial, sizeof serial, "C%05lld", static_cast<long long>(card));
    r.started_us = started_us;
    r.started = platform::FormatUtc(started_us);
    r.ended = platform::FormatUtc(started_us + 1200000);
    r.serial = serial;
    r.station = "bench-" + std::to_string(rng() % 20);
    r.operator_name = "tech" + std::to_string(rng() % 50);
    if (&t == &pass) {
      r.verdict = failing ? "FAIL" : "PASS";
      r.failing = failing ? std::to_string(check_report::kDacTransfer.number) : "";
    }
    // A card's own offset and INL, drifting slowly with the years.
    std::mt19937_64 card_rng(static_cast<uint64_t>(card));
    std::normal_distribution<double> spread(0.0, 1.0);
    const double years = static_cast<double>(started_us) / 3.15e13;
    for (records::CheckItem& item : r.items) {
      if (item.number == check_report::kDacTransfer.number) {
        if (&t == &pass) item.status = r.verdict;
        item.offset_codes = spread(card_rng) + 0.02 * years + 0.05 * spread(rng);
        item.gain_percent = 0.05 * spread(card_rng) + 0.01 * spread(rng);
        item.inl_codes = std::abs(0.3 * spread(card_rng)) + 0.02 * std::abs(spread(rng));
        item.dnl_codes = std::abs(0.2 * spread(card_rng)) + 0.02 * std::abs(spread(rng));
      } else if (item.number == check_report::kConversionTime.number) {
        item.conversion_us = 39.0 + 0.2 * spread(rng);
      }
    }
    r.check_id = records::NewCheckId();
    const std::string* values[kMarks] = {&r.started, &r.serial.value(), &r.check_id};
    r.report_json = t.pieces[0];
    for (size_t i = 0; i < t.marks.size(); ++i) {
      r.report_json += *values[t.marks[i]];
      r.report_json += t.pieces[i + 1];
    }
    return r;
  }
};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  int64_t time_writes = 0;
  const char* fail_path = nullptr;
  bool first_format = false;
  bool usage = argc < 6;
  for (int i = 6; i < argc && !usage; i += 2) {
    const std::string option = argv[i];
    if (option == "--first-format") {
      first_format = true;
      --i;
    } else if (i + 1 >= argc) {
      usage = true;
    } else if (option == "--time-writes") {
      time_writes = std::atoll(argv[i + 1]);
    } else if (option == "--fail-template") {
      fail_path = argv[i + 1];
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::cerr << "usage: records_fill TARGET TEMPLATE.json CHECKS CARDS YEARS [--time-writes N]"
                 " [--fail-template FAILING.json] [--first-format]\n";
    return 2;
  }
  records::Target target;
  if (const std::string refusal =
          records::ParseTarget(argv[1], records::NameSource::kVariable, target);
      !refusal.empty()) {
    std::cerr << refusal << "\n";
    return 2;
  }
  Template t, failing;
  const char* loading = argv[2];
  try {
    t = Load(loading, first_format);
    if (fail_path != nullptr) {
      loading = fail_path;
      failing = Load(loading, first_format);
      if (failing.record.verdict != "FAIL") throw std::runtime_error("not a FAIL report");
    }
  } catch (const std::exception& error) {
    std::cerr << loading << ": " << error.what() << "\n";
    return 2;
  }
  const int64_t checks = std::atoll(argv[3]);
  Generator gen{t, fail_path != nullptr ? &failing : nullptr, std::atoll(argv[4])};
  const double years = std::atof(argv[5]);
  const int64_t span_us = static_cast<int64_t>(years * 365.25 * 86400e6);
  const int64_t first_us = *platform::ParseTime("2016-01-01T00:00:00Z");
  try {
    auto store = records::Store::Open(target, records::Access::kWrite);
    const auto start = Clock::now();
    constexpr int64_t kBatch = 1000;
    for (int64_t i = 0; i < checks; i += kBatch) {
      store->BeginWrite();
      for (int64_t j = i; j < std::min(checks, i + kBatch); ++j) {
        records::InsertCheck(*store, gen.Make(first_us + span_us / checks * j));
      }
      store->Commit();
      if ((i / kBatch) % 100 == 99) {
        std::cerr << i + kBatch << " checks, "
                  << static_cast<double>(i + kBatch) / (Milliseconds(Clock::now() - start) / 1000)
                  << " a second\n";
      }
    }
    std::cout << "filled " << checks << " checks in " << Milliseconds(Clock::now() - start) / 1000
              << " s\n";
    store.reset();
    std::vector<double> times;
    for (int64_t n = 0; n < time_writes; ++n) {
      const records::CheckRecord record = gen.Make(first_us + span_us + n * 1000000);
      const auto begin = Clock::now();
      auto open = records::Store::Open(target, records::Access::kWrite);
      records::WriteCheck(*open, record);
      open.reset();
      times.push_back(Milliseconds(Clock::now() - begin));
    }
    if (!times.empty()) {
      std::sort(times.begin(), times.end());
      std::printf(
          "recording one check (open, write, commit, close), %zu runs: median %.2f ms, "
          "90th percentile %.2f ms, max %.2f ms\n",
          times.size(), times[times.size() / 2], times[times.size() * 9 / 10], times.back());
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
