// The judgement of one check run: the analyses of what was measured and one
// row per check, in the order the checks run, for the report, its JSON form
// and the exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "aiocheck/check_options.h"
#include "aiocheck/digital_analysis.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/input_analysis.h"
#include "aiocheck/measurements.h"
#include "aiocheck/timing_analysis.h"
#include "aiocheck/transfer_analysis.h"

namespace aiocheck {

// kSkipped: not measured (the plug lacks the wiring, or the card does not
// answer); kListed: measured and shown, with nothing to judge it against.
enum class CheckStatus { kPass, kFail, kSkipped, kListed };

struct CheckRow {
  int number;
  std::string name;
  CheckStatus status;
  std::string evidence;
};

// A check that did not run, or ran without being judged in full: a PASS
// covers only what ran. text is the report's words, as "check 3 not run
// (--no-digital-loopback)".
struct Omission {
  int check;
  std::string text;
};

// A judged figure so near its limit that its uncertainty leaves the verdict
// in doubt: the decision rule decided it. name as the report says it
// ("noise", "offset", "input 5").
struct MarginalFigure {
  int check;
  std::string name;
  double value;
  double uncertainty;  // expanded (k = 2)
  double limit;
};

struct EepromResult {
  uint8_t stored_code = 0;
  uint16_t stored_address = 0;
  std::string serial;  // as platform::ShownBytes shows the card's bytes
  bool matches = false;
  bool jumper = false;  // a card at 0x200 holding another slot's address
  bool erased = false;
};

struct CheckResults {
  CheckOptions options;
  Expectations expect;
  Measurements measurements;
  EepromResult memory;
  std::optional<DigitalResult> digital;
  std::optional<TransferResult> transfer;
  InputResult inputs;
  TimingResult timing;
  std::vector<CheckRow> rows;
  std::vector<Omission> omissions;
  std::vector<MarginalFigure> marginal;
  bool passed = false;
  // Every check ran and was judged in full.
  bool Complete() const { return omissions.empty(); }
};

// Analyses m and fills the rows; nothing here touches a port.
CheckResults JudgeCard(const CheckOptions& options, const Expectations& expect,
                       const Measurements& m);

const char* StatusName(CheckStatus status);

}  // namespace aiocheck
