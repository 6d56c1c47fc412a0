#include "aiorecords/export_csv.h"

#include <charconv>
#include <cstdio>

#include "check_report/check_numbers.h"
#include "platform/utc_time.h"

namespace aiorecords {
namespace {

constexpr int kInputs = 16;

// As printf's %.10g writes it (to_chars is that, without the locale and
// the format's parsing, for a million rows of sixteen readings).
std::string Number(const std::optional<double>& value) {
  if (!value) return "";
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, *value, std::chars_format::general, 10);
  return std::string(text, end.ptr);
}

std::string Integer(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

// "0x200", as the programs show an address.
std::string HexAddress(const std::optional<int64_t>& address) {
  if (!address) return "";
  char text[32];
  std::snprintf(text, sizeof text, "0x%03llX", static_cast<long long>(*address));
  return text;
}

// "3 stuck bit 2 at 1; 5 shorted input 3 with input 4": each fault by its
// check's number, its kind and the lines, inputs and level it names.
std::string FaultNames(const std::vector<records::NamedFault>& faults) {
  std::string names;
  for (const records::NamedFault& f : faults) {
    if (!names.empty()) names += "; ";
    names += std::to_string(f.check_number) + " " + f.kind;
    if (f.bit) names += " bit " + std::to_string(*f.bit);
    if (f.line) names += " line " + std::to_string(*f.line);
    if (f.input) names += " input " + std::to_string(*f.input);
    if (f.other) {
      names +=
          f.check_number == check_report::kDigitalLoopback.number ? " with line " : " with input ";
      names += std::to_string(*f.other);
    }
    if (f.level) names += " at " + std::to_string(*f.level);
    if (f.volts) names += " " + Number(f.volts) + " V";
    if (f.candidate) names += " (explanation " + std::to_string(*f.candidate) + ")";
  }
  return names;
}

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvText(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

void WriteCsvHeader(std::ostream& out) {
  out << "id,started,ended,station,operator,program,version,address,range,serial,stored_address,"
         "verdict,failing,offset_codes,gain_percent,inl_codes,dnl_codes,conversion_us,"
         "address_hex,faults";
  for (int input = 1; input <= kInputs; ++input) out << ",input_" << input << "_volts";
  out << ",simulated,check_uuid,order,customer,note,complete,marginal,stored_by,stored_at,"
         "imported_from,spooled_by\r\n";
}

void WriteCsvRow(std::ostream& out, const records::ExportRow& row) {
  const records::CheckSummary& c = row.check;
  const records::HistoryRow& f = row.figures;
  using trend_figures::At, trend_figures::Figure;
  std::optional<double> volts[kInputs];
  for (const records::InputReading& reading : row.readings) {
    if (reading.input >= 1 && reading.input <= kInputs && !volts[reading.input - 1]) {
      volts[reading.input - 1] = reading.volts;
    }
  }
  const std::string fields[] = {std::to_string(c.id),
                                c.started,
                                c.ended,
                                CsvText(c.station),
                                CsvText(c.operator_name),
                                CsvText(c.program),
                                CsvText(c.version),
                                Integer(c.address),
                                CsvText(c.range),
                                CsvText(c.serial.value_or("")),
                                Integer(c.stored_address),
                                c.verdict,
                                c.failing,
                                Number(At(f.value, Figure::kOffset)),
                                Number(At(f.value, Figure::kGain)),
                                Number(At(f.value, Figure::kInl)),
                                Number(At(f.value, Figure::kDnl)),
                                Number(f.conversion_us),
                                HexAddress(c.address),
                                CsvText(FaultNames(row.faults))};
  // The row put together first and written at once.
  std::string line;
  line.reserve(512);
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += CsvField(field);
  }
  for (const std::optional<double>& v : volts) {
    line += ',';
    line += Number(v);
  }
  // 1 for a simulated card, 0 for a real one; the id empty where the store
  // is older than the column (the report's own is not read for a CSV).
  line += c.simulated ? ",1," : ",0,";
  line += CsvField(c.check_id.value_or(""));
  // What the check was for, as text; complete 1 or 0 and the count of
  // marginal figures; each empty where the store or the report does not say.
  const records::CheckTerms& terms = c.terms;
  for (const std::optional<std::string>* text : {&terms.order, &terms.customer, &terms.note}) {
    line += ',';
    line += CsvField(CsvText(text->value_or("")));
  }
  line += ',';
  if (terms.complete) line += *terms.complete ? '1' : '0';
  line += ',';
  line += Integer(terms.marginal);
  // Who stored it and when (UTC, as started), and how it came; empty where
  // the store does not know.
  for (const std::string& field :
       {CsvText(c.stored_by.value_or("")),
        c.stored_us ? platform::FormatUtc(*c.stored_us) : std::string(),
        CsvText(c.imported_from.value_or("")), CsvText(c.spooled_by.value_or(""))}) {
    line += ',';
    line += CsvField(field);
  }
  line += "\r\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace aiorecords
