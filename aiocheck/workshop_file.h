// The workshop file: who makes the checks of this station, for the service
// report. /etc/veltrix/workshop.toml, or the file VELTRIX_WORKSHOP names;
// keys name, address (a list of lines), contact and station, all optional.
// Read before the card is touched: a file that cannot be read or holds an
// unknown key stops the run.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "check_report/report.h"

namespace aiocheck {

inline constexpr const char* kWorkshopFile = "/etc/veltrix/workshop.toml";
inline constexpr const char* kWorkshopVariable = "VELTRIX_WORKSHOP";

class WorkshopFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file at path. Throws WorkshopFileError with the one-line message.
check_report::Workshop LoadWorkshopFile(const std::string& path);

// The workshop of this station: the file VELTRIX_WORKSHOP names (which
// must be there), else kWorkshopFile where it is, else none.
std::optional<check_report::Workshop> StationWorkshop();

}  // namespace aiocheck
