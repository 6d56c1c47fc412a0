// The checks of a card check: the number and name each has in every report,
// in the text report's rows, the JSON report's "checks" and the store's
// check items and faults, in the order they run.
#pragma once

#include <array>
#include <string_view>

namespace check_report {

struct CheckKind {
  int number;
  std::string_view name;
};

inline constexpr CheckKind kCardAnswers{1, "card answers"};
inline constexpr CheckKind kStoredAddress{2, "stored address"};
inline constexpr CheckKind kDigitalLoopback{3, "digital loopback"};
inline constexpr CheckKind kDacTransfer{4, "D/A transfer"};
inline constexpr CheckKind kInputReadings{5, "inputs"};
inline constexpr CheckKind kConversionTime{6, "conversion time"};

inline constexpr std::array<CheckKind, 6> kChecks = {kCardAnswers, kStoredAddress, kDigitalLoopback,
                                                     kDacTransfer, kInputReadings, kConversionTime};

}  // namespace check_report
