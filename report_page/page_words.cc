#include "report_page/page_words.h"

#include <array>
#include <utility>

namespace report_page {
namespace {

using W = Word;

// English. A row for each word, in the enum's order (checked below).
constexpr std::pair<Word, std::string_view> kEnglish[] = {
    {W::kLanguage, "en"},
    {W::kCheckTitle, "VELTRIX card service report"},
    {W::kTrainingRecord, "Simulated card: training record, not a service record"},
    {W::kHistoryTitle, "VELTRIX card history"},
    {W::kBandLegend, "each check's limits as it applied them"},
    {W::kNominalBandLegend, "nominal limits only (the check did not record its own)"},
    {W::kVerdictPass, "PASS"},
    {W::kVerdictFail, "FAIL"},
    {W::kAllPassed, "Every check passed."},
    {W::kRunPassed, "Every check that ran passed."},
    {W::kNotComplete, "Not complete:"},
    {W::kFailedChecks, "Failed:"},
    {W::kNoAnswer, "No card answered at the address checked."},
    {W::kCard, "Card"},
    {W::kSerial, "Serial number"},
    {W::kAddressChecked, "Address checked"},
    {W::kStoredAddress, "Stored address"},
    {W::kRange, "Range"},
    {W::kUnipolar, "unipolar, 0 to 5 V"},
    {W::kBipolar, "bipolar, -2.5 to +2.5 V"},
    {W::kStation, "Station"},
    {W::kOperator, "Operator"},
    {W::kCheckedAt, "Checked"},
    {W::kProgram, "Program"},
    {W::kRecord, "Record"},
    {W::kRecordInText, "record"},
    {W::kCheckUuid, "Check id"},
    {W::kPlug, "Test plug"},
    {W::kExpectFile, "Limits from"},
    {W::kCustomer, "Customer"},
    {W::kOrder, "Order"},
    {W::kNote, "Note"},
    {W::kRedacted, "Customer and note"},
    {W::kRemovedBy, "removed by"},
    {W::kRemovedAt, "at"},
    {W::kNotRecorded, "not recorded"},
    {W::kNone, "none"},
    {W::kChecks, "Checks"},
    {W::kCheckNumber, "No."},
    {W::kCheckName, "Check"},
    {W::kStatus, "Status"},
    {W::kEvidence, "Figures and faults"},
    {W::kMeasurements, "The D/A transfer, its figures and the inputs"},
    {W::kFigure, "Figure"},
    {W::kValue, "Value"},
    {W::kLimit, "Limit"},
    {W::kLimitInText, "limit"},
    {W::kOffset, "Offset"},
    {W::kGain, "Gain"},
    {W::kInl, "INL"},
    {W::kDnl, "DNL"},
    {W::kMissingCodes, "Missing codes"},
    {W::kNonMonotonic, "Non-monotonic steps"},
    {W::kNoise, "Noise"},
    {W::kConversionTime, "Conversion time"},
    {W::kDeviation, "Time deviation"},
    {W::kWithin, "within"},
    {W::kOver, "over"},
    {W::kUnder, "under"},
    {W::kFault, "fault"},
    {W::kMarginal, "marginal"},
    {W::kMarginalFigures, "Marginal, decided by the decision rule:"},
    {W::kCodes, "codes"},
    {W::kPercent, "%"},
    {W::kMicroseconds, "\u00b5s"},
    {W::kTransferCaption,
     "Reading of the D/A input against the D/A code (top) and the differential non-linearity "
     "of each step against its limits (bottom)."},
    {W::kInput, "Input"},
    {W::kExpected, "Expected V"},
    {W::kReading, "Reading V"},
    {W::kDeviationVolts, "Deviation V"},
    {W::kDacInput, "D/A output"},
    {W::kNoExpectation, "no expected voltages given"},
    {W::kEarlierChecks, "Earlier checks of this card"},
    {W::kNoRecords, "No records are available: this check was not looked up in a store."},
    {W::kNoEarlierChecks, "No earlier check of this card is on record."},
    {W::kMoreEarlierChecks, "Earlier checks not shown:"},
    {W::kAllOnHistoryPage, "the card's history page shows every check."},
    {W::kDate, "Date"},
    {W::kVerdict, "Verdict"},
    {W::kDrifting, "Drifting:"},
    {W::kNoDrift, "No figure drifts toward its limit."},
    {W::kDriftOnScreen, "(each change shown on screen)"},
    {W::kSignature, "Signature"},
    {W::kSignatureDate, "Date"},
    {W::kHistoryChecks, "Checks"},
    {W::kHistoryCharts, "Figures over time"},
    {W::kCheckId, "Check"},
    {W::kCheckInText, "check"},
    {W::kPass, "PASS"},
    {W::kFail, "FAIL"},
    {W::kPageNumber, "page"},
    {W::kPageOf, "of"},
    {W::kSheetTitle, "VELTRIX day sheet"},
    {W::kSheetFrom, "From"},
    {W::kSheetTo, "to"},
    {W::kEveryStation, "every station"},
    {W::kRealChecks, "real cards (simulated ones left out)"},
    {W::kSimulatedChecks, "simulated cards alone"},
    {W::kRealAndSimulated, "real and simulated cards"},
    {W::kSimulatedMark, "simulated"},
    {W::kNotCompleteMark, "not complete"},
    {W::kPassNotComplete, "PASS, not complete"},
    {W::kSheetCounts, "Counts"},
    {W::kSheetAll, "All"},
    {W::kTime, "Time"},
    {W::kFirstFailing, "First failing check"},
    {W::kNoCheckInSpan, "No check in this span."},
    {W::kSheetDrifting, "Cards drifting toward a limit"},
    {W::kNoCardDrifting, "No card of these checks drifts toward a limit."},
};

constexpr bool InOrder() {
  // cppcheck-suppress knownConditionTrueFalse ; false is what the assertion catches
  if (std::size(kEnglish) != static_cast<size_t>(Word::kWordCount)) return false;
  for (size_t i = 0; i < std::size(kEnglish); ++i) {
    if (static_cast<size_t>(kEnglish[i].first) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "one row per word, in the enum's order");

}  // namespace

std::string_view Say(Word word) {
  return kEnglish[static_cast<size_t>(word)].second;
}

Word FigureWord(trend_figures::Figure figure) {
  switch (figure) {
    case trend_figures::Figure::kOffset:
      return Word::kOffset;
    case trend_figures::Figure::kGain:
      return Word::kGain;
    case trend_figures::Figure::kInl:
      return Word::kInl;
    case trend_figures::Figure::kDnl:
      return Word::kDnl;
    case trend_figures::Figure::kNoise:
      return Word::kNoise;
    case trend_figures::Figure::kTimeDeviation:
      break;
  }
  return Word::kDeviation;
}

Word UnitWord(trend_figures::Figure figure) {
  return trend_figures::SpecOf(figure).unit == "%" ? Word::kPercent : Word::kCodes;
}

}  // namespace report_page
