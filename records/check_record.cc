#include "records/check_record.h"

#include "check_report/check_numbers.h"
#include "check_report/report_json.h"
#include "platform/utc_time.h"
#include "records/check_identity.h"
#include "records/record_limits.h"

namespace records {
namespace {

namespace cr = check_report;

// An integer field within lowest..highest, or NotAReport naming it: a
// number the store's columns cannot hold is refused, never cut.
std::optional<int64_t> Bounded(std::optional<int64_t> value, const char* field, int64_t lowest,
                               int64_t highest) {
  if (value) {
    if (const std::string why = OutOfRange(field, *value, lowest, highest); !why.empty()) {
      throw NotAReport(why);
    }
  }
  return value;
}

// The ranges of the card's numbers: a port address, the address a memory
// code stands for (0xFF << 3), the bits of a register, 4096 codes, sixteen
// inputs (counted from 1 as the operator counts them), the checks.
constexpr int64_t kHighestPort = 0xFFFF;
constexpr int64_t kHighestStoredAddress = 0xFF << 3;
constexpr int64_t kHighestBit = 15;
constexpr int64_t kCodes = 4096;
constexpr int64_t kHighestInput = 16;
constexpr int64_t kHighestCheck = 99;

void AddFigures(CheckItem& item, const cr::Report& report) {
  const cr::Limits& limits = report.limits;
  if (item.number == cr::kDacTransfer.number) {
    const cr::Transfer t = report.transfer.value_or(cr::Transfer());
    item.offset_codes = t.offset_codes;
    item.gain_percent = t.gain_percent;
    item.inl_codes = t.inl_codes;
    item.dnl_codes = t.dnl_codes;
    item.noise_codes = t.noise_codes;
    item.noise_limit = t.noise_limit_codes;
    if (!item.noise_limit) item.noise_limit = limits.noise_codes;
    if (!item.noise_codes && report.inputs) item.noise_codes = report.inputs->noise_codes;
    item.missing_codes = Bounded(t.missing_codes, "missing_codes", 0, kCodes);
    item.non_monotonic = Bounded(t.non_monotonic, "non_monotonic", 0, kCodes);
    item.offset_limit = limits.offset_codes;
    item.gain_limit = limits.gain_percent;
    item.inl_limit = limits.inl_codes;
    item.dnl_limit = limits.dnl_codes;
    item.acceptance_nominal = !report.acceptance;
    if (report.acceptance) {
      const cr::Acceptance& a = *report.acceptance;
      item.offset_acceptance = a.offset_codes;
      item.gain_acceptance = a.gain_percent;
      item.inl_acceptance = a.inl_codes;
      item.dnl_acceptance = a.dnl_codes;
      item.noise_acceptance = a.noise_codes;
    } else {
      item.offset_acceptance = item.offset_limit;
      item.gain_acceptance = item.gain_limit;
      item.inl_acceptance = item.inl_limit;
      item.dnl_acceptance = item.dnl_limit;
      item.noise_acceptance = item.noise_limit;
    }
  } else if (item.number == cr::kConversionTime.number) {
    const cr::ConversionTime c = report.conversion_time.value_or(cr::ConversionTime());
    item.conversion_us = c.microseconds;
    item.deviation_percent = c.deviation_percent;
    item.time_limit_percent = limits.conversion_time_percent;
    item.acceptance_nominal = !report.acceptance;
    item.time_acceptance_percent =
        report.acceptance ? report.acceptance->conversion_time_percent : item.time_limit_percent;
  }
}

NamedFault BitFault(const cr::StuckBit& f) {
  return {
      cr::kDacTransfer.number,         f.kind, Bounded(f.bit, "bit", 0, kHighestBit), {}, {}, {},
      Bounded(f.level, "level", 0, 1), {}};
}

void AddFaults(CheckRecord& record, const cr::Report& report) {
  if (report.digital) {
    for (const cr::DigitalFault& f : report.digital->faults) {
      NamedFault fault{cr::kDigitalLoopback.number,           f.kind, {},
                       Bounded(f.bit, "bit", 0, kHighestBit), {},     {},
                       Bounded(f.level, "level", 0, 1),       {}};
      if (f.partners && !f.partners->empty()) {
        fault.other = Bounded(f.partners->front(), "partner", 0, kHighestBit);
      }
      record.faults.push_back(fault);
    }
  }
  if (report.transfer) {
    for (const cr::StuckBit& f : report.transfer->stuck_bits) record.faults.push_back(BitFault(f));
    // Where the plug cannot tell several explanations apart, each one.
    const std::vector<cr::Candidate>& candidates = report.transfer->candidates;
    if (candidates.size() > 1) {
      int64_t number = 0;
      for (const cr::Candidate& candidate : candidates) {
        ++number;
        for (const cr::StuckBit& f : candidate.stuck_bits) {
          NamedFault fault = BitFault(f);
          fault.candidate = number;
          fault.offset_codes = candidate.offset_codes;
          record.faults.push_back(fault);
        }
      }
    }
  }
  if (report.inputs) {
    for (const cr::InputFault& f : report.inputs->faults) {
      record.faults.push_back({cr::kInputReadings.number,
                               f.kind,
                               {},
                               {},
                               Bounded(f.input, "input", 0, kHighestInput),
                               Bounded(f.other, "other", 0, kHighestInput),
                               {},
                               f.volts});
    }
  }
}

}  // namespace

CheckTerms TermsOf(const cr::Report& report) {
  CheckTerms terms;
  terms.order = report.order;
  terms.customer = report.customer;
  terms.note = report.note;
  if (report.format < cr::kSecondFormat) return terms;
  terms.complete = report.complete;
  if (!report.complete) {
    std::string omitted;
    for (const cr::Omission& o : report.not_complete) {
      if (!omitted.empty()) omitted += "; ";
      omitted += o.text;
    }
    terms.not_complete = omitted;
  }
  terms.marginal = static_cast<int64_t>(report.marginal.size());
  return terms;
}

CheckRecord RecordFromReport(const std::string& json_text, const std::string& text) {
  const cr::Report report = cr::ParseReport(json_text);
  if (const std::string why = ReportTextBroken(report); !why.empty()) throw NotAReport(why);
  CheckRecord r;
  if (report.check_id) {
    if (!IsCheckId(*report.check_id)) throw NotAReport("check_id is no UUID");
    r.check_id = CheckIdOf(*report.check_id);
  } else {
    r.check_id = DerivedCheckId(json_text);
  }
  r.simulated = report.simulated.value_or(report.program == "aiocheck-sim");
  r.started = report.started;
  r.station = report.station;
  r.verdict = report.verdict;
  // The report's times were read strictly by ParseReport; the store keeps
  // them in UTC whatever offset the report gave.
  r.started_us = platform::ParseTime(r.started).value_or(0);
  r.started = platform::FormatUtc(r.started_us);
  r.ended = report.ended;
  if (!r.ended.empty()) r.ended = platform::FormatUtc(platform::ParseTime(r.ended).value_or(0));
  r.operator_name = report.operator_name;
  r.program = report.program;
  r.version = report.version;
  r.address = Bounded(report.address, "address", 0, kHighestPort);
  r.range = report.range;
  if (report.memory) {
    r.serial = report.memory->serial;
    r.stored_address =
        Bounded(report.memory->stored_address, "stored_address", 0, kHighestStoredAddress);
  }
  for (const cr::CheckRow& row : report.checks) {
    CheckItem item;
    item.number = static_cast<int>(Bounded(row.number, "number", 0, kHighestCheck).value_or(0));
    item.name = row.name;
    item.status = row.status;
    item.evidence = row.evidence;
    AddFigures(item, report);
    if (item.status == cr::kFail) {
      r.failing += (r.failing.empty() ? "" : ",") + std::to_string(item.number);
    }
    r.items.push_back(item);
  }
  if (report.inputs) {
    for (const cr::InputReading& reading : report.inputs->readings) {
      r.readings.push_back(
          {static_cast<int>(Bounded(reading.input, "input", 0, kHighestInput).value_or(0)),
           reading.volts, reading.expected, reading.code});
    }
  }
  AddFaults(r, report);
  r.terms = TermsOf(report);
  r.report_json = json_text;
  r.report_text = text.empty() ? report.text_report : text;
  if (const std::string why = LimitBroken(r); !why.empty()) throw NotAReport(why);
  return r;
}

}  // namespace records
