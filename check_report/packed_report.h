// The compact form a store keeps a report in. The picture's sweep (4096
// readings) and DNL (one step each) are nine tenths of a report's JSON; the
// compact form keeps the rest of the document on one line and codes the
// sweep by its steps, the DNL by how far it is from the steps recomputed
// from the sweep (nothing, for the report aiocheck wrote), both in a few
// bits a value. A report is packed only where its compact form unpacks to
// exactly its own bytes; any other text is kept as it is, and unpacking
// gives back a text that is no compact form unchanged.
#pragma once

#include <string>
#include <string_view>

namespace check_report {

// The text a store keeps for a report: its compact form where that is
// shorter and unpacks to the same bytes, else the report as it is.
std::string PackedReport(std::string_view report_json);

// The report a stored text holds: a compact form unpacked, any other text
// as it is (also a compact form that has been damaged, which then reads as
// no report).
std::string UnpackedReport(std::string_view stored);

// Whether a stored text is in the compact form (by its first line, which
// no JSON text begins with).
bool IsPackedReport(std::string_view stored);

}  // namespace check_report
