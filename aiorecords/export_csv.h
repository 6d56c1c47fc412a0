// The CSV form of export --csv: RFC 4180 (a header row, fields quoted with
// their quotes doubled where they hold a comma, a quote or a line end,
// CRLF line ends), made from the store's columns alone. A text cell that a
// spreadsheet would read as a formula is written as text.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "records/queries.h"

namespace aiorecords {

// The header row; columns come after the existing ones as they are added,
// so a script that reads them by position keeps working.
void WriteCsvHeader(std::ostream& out);

// One check's row.
void WriteCsvRow(std::ostream& out, const records::ExportRow& row);

// A field as RFC 4180 has it.
std::string CsvField(std::string_view text);

// A text from outside (a station, a serial) as a cell: one that starts with
// =, +, -, @, a tab or a carriage return, which a spreadsheet would take as
// a formula, gets a leading apostrophe, as a spreadsheet writes text.
std::string CsvText(std::string_view text);

}  // namespace aiorecords
