// Every text the pages write themselves, in one table (page_words.cc), so a
// translation is a new table rather than an edit of the layout. What the
// check report says of a card (the checks' names, their evidence, the
// faults) comes from the report itself, in its own words.
#pragma once

#include <string_view>

#include "trend_figures/trend_figures.h"

namespace report_page {

enum class Word {
  kLanguage,  // the page's lang attribute
  kCheckTitle,
  kTrainingRecord,  // a simulated card's page, across its top
  kHistoryTitle,
  kBandLegend,         // the history chart's legend: each check's own band
  kNominalBandLegend,  // and the checks whose band is the limit as given
  kVerdictPass,
  kVerdictFail,
  kAllPassed,
  kRunPassed,    // a PASS that left checks out
  kNotComplete,  // followed by what was left out
  kFailedChecks,
  kNoAnswer,
  kCard,
  kSerial,
  kAddressChecked,
  kStoredAddress,
  kRange,
  kUnipolar,
  kBipolar,
  kStation,
  kOperator,
  kCheckedAt,
  kProgram,
  kRecord,
  kRecordInText,  // inside a sentence
  kCheckUuid,     // the check's own id, in every store
  kPlug,
  kExpectFile,
  kCustomer,
  kOrder,
  kNote,
  kRedacted,   // the customer and note a redaction removed
  kRemovedBy,  // "removed by" someone "at" a time
  kRemovedAt,
  kNotRecorded,
  kNone,
  kChecks,
  kCheckNumber,
  kCheckName,
  kStatus,
  kEvidence,
  kMeasurements,  // heading of the transfer plot, the figures and the inputs
  kFigure,
  kValue,
  kLimit,
  kLimitInText,  // inside a sentence
  kOffset,
  kGain,
  kInl,
  kDnl,
  kMissingCodes,
  kNonMonotonic,
  kNoise,
  kConversionTime,
  kDeviation,
  kWithin,
  kOver,
  kUnder,
  kFault,
  kMarginal,         // a figure its uncertainty leaves in doubt
  kMarginalFigures,  // followed by their names
  kCodes,
  kPercent,
  kMicroseconds,
  kTransferCaption,
  kInput,
  kExpected,
  kReading,
  kDeviationVolts,
  kDacInput,
  kNoExpectation,
  kEarlierChecks,
  kNoRecords,
  kNoEarlierChecks,
  kMoreEarlierChecks,  // before their count
  kAllOnHistoryPage,
  kDate,
  kVerdict,
  kDrifting,
  kNoDrift,
  kDriftOnScreen,  // after the drifting figures' names, on paper
  kSignature,
  kSignatureDate,
  kHistoryChecks,
  kHistoryCharts,
  kCheckId,
  kCheckInText,  // inside a sentence
  kPass,
  kFail,
  kPageNumber,  // "page" 2 "of" 3, in the sheet's margin
  kPageOf,
  kSheetTitle,  // a span's checks at a glance
  kSheetFrom,   // "From" the first moment "to" the last
  kSheetTo,
  kEveryStation,
  kRealChecks,  // which checks the sheet holds
  kSimulatedChecks,
  kRealAndSimulated,
  kSimulatedMark,    // beside a simulated card's check
  kNotCompleteMark,  // after a verdict that left a check out or unjudged
  kPassNotComplete,  // the counts' column of such PASSes
  kSheetCounts,
  kSheetAll,  // the counts' total row
  kTime,
  kFirstFailing,
  kNoCheckInSpan,
  kSheetDrifting,
  kNoCardDrifting,
  kWordCount  // not a word: the table's size
};

std::string_view Say(Word word);

// A trend figure's name and unit as the pages write them.
Word FigureWord(trend_figures::Figure figure);
Word UnitWord(trend_figures::Figure figure);

}  // namespace report_page
