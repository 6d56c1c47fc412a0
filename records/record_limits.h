// What a check may hold before the store takes it: every field within its
// range and length, so a report from outside (an import) can neither break
// a store's column types (a 2^40 address on PostgreSQL's 32-bit INTEGER) nor
// fill listings and pages with megabytes (a 1 MB station name), and a
// report the store took can always be exported again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "check_report/report.h"
#include "records/check_record.h"

namespace records {

// The largest report, in bytes, and the deepest nesting of its arrays and
// objects: checked on the text before it is parsed. aiocheck's reports are
// some 50 kB and 5 levels deep.
inline constexpr size_t kLargestReport = size_t{16} << 20;
inline constexpr int kDeepestReport = 64;

// Texts the report is given (station, operator, program, version, range,
// serial, a check's name and status, a fault's kind, and what the check was
// for: the operator's full name, order, customer, note, the workshop's
// texts, the expect file's name and plug), in characters. aiocheck refuses
// a longer one before the card is touched, so each check it makes can be
// imported.
inline constexpr size_t kLongestText = 200;
// The most lines of the workshop's address.
inline constexpr size_t kMostAddressLines = 8;
// The texts aiocheck writes itself: a check's evidence (at most some 400
// characters) and the whole text report (some 3 kB).
inline constexpr size_t kLongestEvidence = 4000;
inline constexpr size_t kLongestTextReport = size_t{64} << 10;

// Why the check breaks a limit ("station: 1048576 characters, more than
// 200"), or "" when it keeps them all.
std::string LimitBroken(const CheckRecord& record);

// Why the texts of the report that the check record does not hold (the
// operator's full name, the workshop's, the expect file's) break a limit,
// or "".
std::string ReportTextBroken(const check_report::Report& report);

// Why a text given for field is longer than kLongestText ("--note: 201
// characters, more than 200"), or "".
std::string TextTooLong(const std::string& field, const std::string& text);

// text cut to at most most characters, never inside one.
std::string FirstCharacters(const std::string& text, size_t most);

// Why an integer field is outside lowest..highest ("address 1099511627776:
// not 0 to 65535"), or "".
std::string OutOfRange(const char* field, int64_t value, int64_t lowest, int64_t highest);

// The number of characters of UTF-8 text (a byte of no character counts
// as one).
size_t Characters(const std::string& text);

}  // namespace records
