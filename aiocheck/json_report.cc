#include "aiocheck/json_report.h"

#include "aiocheck/uncertainty.h"
#include "check_report/report_json.h"

namespace aiocheck {
namespace {

namespace cr = check_report;

std::vector<cr::CheckRow> Rows(const CheckResults& r) {
  std::vector<cr::CheckRow> rows;
  for (const CheckRow& row : r.rows) {
    rows.push_back({row.number, row.name, StatusName(row.status), row.evidence});
  }
  return rows;
}

// What the verdict does not cover: the checks left out or not judged.
std::vector<cr::Omission> NotComplete(const CheckResults& r) {
  std::vector<cr::Omission> omissions;
  for (const Omission& o : r.omissions) omissions.push_back({o.check, o.text});
  return omissions;
}

cr::Memory Eeprom(const CheckResults& r) {
  const EepromResult& m = r.memory;
  cr::Memory memory;
  memory.stored_code = m.stored_code;
  memory.stored_address = m.stored_address;
  memory.serial = m.serial;
  memory.matches = m.matches;
  memory.jumper = m.jumper;
  memory.erased = m.erased;
  memory.bytes.assign(r.measurements.memory.begin(), r.measurements.memory.end());
  return memory;
}

cr::Digital Digital(const DigitalResult& d, const Measurements& m) {
  cr::Digital digital;
  for (const DigitalRead& read : m.digital) digital.patterns.push_back({read.written, read.read});
  for (const DigitalLineFault& f : d.faults) {
    cr::DigitalFault fault;
    fault.bit = f.bit;
    switch (f.kind) {
      case DigitalLineFault::Kind::kStuck:
        fault.kind = "stuck";
        fault.level = f.level;
        break;
      case DigitalLineFault::Kind::kShorted:
        fault.kind = "shorted";
        fault.partners.emplace();
        for (int b = 0; b < 8; ++b) {
          if ((f.partners >> b) & 1) fault.partners->push_back(b);
        }
        break;
      case DigitalLineFault::Kind::kUnexplained:
        fault.kind = "unexplained";
        break;
    }
    digital.faults.push_back(fault);
  }
  return digital;
}

std::vector<cr::StuckBit> Bits(const std::vector<BitFault>& faults) {
  std::vector<cr::StuckBit> bits;
  bits.reserve(faults.size());
  for (const BitFault& f : faults) {
    bits.push_back({f.kind == BitFault::Kind::kDacBit ? "dac_output" : "trial", f.bit, f.level});
  }
  return bits;
}

cr::Transfer Transfer(const TransferResult& t, const Measurements& m) {
  cr::Transfer transfer;
  transfer.follows = t.follows;
  transfer.noise_codes = t.noise_codes;
  transfer.noise_uncertainty_codes = t.noise_uncertainty;
  transfer.noise_reading_codes = t.noise_reading;
  transfer.noise_limit_codes = t.noise_limit;
  transfer.noise_within = t.noise_within;
  transfer.residual_codes = t.residual_codes;
  transfer.at_most_conversions = t.at_most_conversions;
  transfer.reconverted_codes = m.reconverted_codes;
  transfer.conversions_per_code = m.conversions_per_code;
  transfer.missing_allowed = t.missing_allowed;
  // Every explanation this plug cannot tell apart, the first as stuck_bits.
  for (const Explanation& e : t.candidates)
    transfer.candidates.push_back({Bits(e.faults), e.offset});
  transfer.ambiguous = t.candidates.size() > 1;
  transfer.first_code = t.first_code;
  transfer.last_code = t.last_code;
  transfer.offset_codes = t.offset_codes;
  transfer.offset_uncertainty_codes = t.offset_uncertainty;
  transfer.gain_percent = t.gain_percent;
  transfer.gain_uncertainty_percent = t.gain_uncertainty;
  transfer.inl_codes = t.inl_codes;
  transfer.inl_uncertainty_codes = t.inl_uncertainty;
  transfer.inl_at = t.inl_at;
  transfer.dnl_codes = t.dnl_codes;
  transfer.dnl_uncertainty_codes = t.dnl_uncertainty;
  transfer.dnl_at = t.dnl_at;
  transfer.missing_codes = t.missing_codes;
  transfer.first_missing = t.first_missing;
  transfer.non_monotonic = t.non_monotonic;
  transfer.first_non_monotonic = t.first_non_monotonic;
  transfer.inl_allowance = t.inl_allowance;
  transfer.dnl_allowance = t.dnl_allowance;
  transfer.clipped_low = t.clipped_low;
  transfer.clipped_high = t.clipped_high;
  transfer.passed = t.passed;
  transfer.stuck_bits = Bits(t.explanation);
  transfer.explanation_offset = t.explanation_offset;
  // The readings and steps behind the picture, so a stored report draws it
  // again (transfer_plot/).
  transfer.sweep.codes.assign(m.sweep.begin(), m.sweep.end());
  for (int c = t.first_code; c < t.last_code; ++c) transfer.dnl.codes.push_back(t.dnl[c]);
  return transfer;
}

cr::Inputs Inputs(const CheckResults& r) {
  cr::Inputs inputs;
  for (int i = 0; i < kInputs; ++i) {
    cr::InputReading reading;
    reading.input = i + 1;
    reading.volts = r.inputs.volts[i];
    reading.code = r.inputs.mean_codes[i];
    reading.dac = i + 1 == r.options.dac_input;
    reading.uncertainty_volts = r.inputs.uncertainty_volts[i];
    if (r.expect.inputs) {
      reading.expected = (*r.expect.inputs)[i];
      reading.deviation_volts = r.inputs.deviation_volts[i];
    }
    inputs.readings.push_back(reading);
  }
  for (const InputFault& f : r.inputs.faults) {
    cr::InputFault fault;
    fault.input = f.input;
    fault.volts = f.volts;
    switch (f.kind) {
      case InputFault::Kind::kOutOfTolerance:
        fault.kind = "out_of_tolerance";
        fault.expected = f.expected;
        fault.uncertainty_volts = f.uncertainty;
        break;
      case InputFault::Kind::kShorted:
        fault.kind = "shorted";
        fault.other = f.other;
        fault.expected = f.expected;
        fault.other_expected = f.other_expected;
        break;
      case InputFault::Kind::kMoving:
        fault.kind = "moving";
        fault.wander_volts = f.wander_volts;
        break;
    }
    inputs.faults.push_back(fault);
  }
  inputs.noise_codes = r.inputs.noise_codes;
  inputs.judged = r.inputs.judged;
  inputs.through_converter = r.inputs.through_converter;
  inputs.tolerance = r.expect.tolerance;
  return inputs;
}

cr::ConversionTime Timing(const TimingResult& t) {
  cr::ConversionTime timing;
  timing.conversions = t.conversions;
  timing.blocks = t.blocks;
  timing.block_conversions = kBlockConversions;
  timing.fastest_block_ns = t.fastest_block_ns;
  timing.agreeing_blocks = t.agreeing_blocks;
  timing.unpreempted_blocks = t.unpreempted_blocks;
  timing.undisturbed = t.undisturbed;
  timing.warning = t.warning;
  timing.microseconds = t.microseconds;
  timing.uncertainty_microseconds = t.uncertainty_microseconds;
  timing.nominal_microseconds = t.nominal_microseconds;
  timing.deviation_percent = t.deviation_percent;
  timing.passed = t.passed;
  return timing;
}

// The band each judged figure was decided against.
cr::Acceptance AcceptanceOf(const CheckResults& r) {
  cr::Acceptance a;
  if (r.measurements.card_answers && r.transfer) {
    const TransferResult& t = *r.transfer;
    a.noise_codes = t.noise_verdict.acceptance;
    if (t.follows) {
      a.offset_codes = t.offset_verdict.acceptance;
      a.gain_percent = t.gain_verdict.acceptance;
      a.inl_codes = t.inl_verdict.acceptance;
      a.dnl_codes = t.dnl_verdict.acceptance;
    }
  }
  const TimingResult& timing = r.timing;
  if (r.measurements.card_answers && timing.blocks > 0 && !timing.warning) {
    a.conversion_time_percent = timing.verdict.acceptance;
  }
  return a;
}

}  // namespace

cr::Report ReportOf(const CheckResults& r, const std::string& program, const RunFacts& facts) {
  cr::Report report;
  if (!facts.check_id.empty()) report.check_id = facts.check_id;
  report.program = program;
  report.version = facts.version;
  report.simulated = r.options.simulated;
  report.started = facts.started;
  report.ended = facts.ended;
  report.station = facts.station;
  report.operator_name = facts.operator_name;
  report.operator_full_name = facts.operator_full_name;
  report.workshop = r.options.workshop;
  report.order = r.options.order;
  report.customer = r.options.customer;
  report.note = r.options.note;
  if (!r.expect.file.empty()) {
    report.expect_file = cr::ExpectFile{r.expect.file, r.expect.file_sha256, r.expect.plug};
  }
  report.address = r.options.address;
  report.range = r.options.unipolar ? "unipolar" : "bipolar";
  report.dac_input = r.options.dac_input;
  report.digital_loopback = r.options.digital_loopback;
  report.verdict = r.passed ? cr::kPass : cr::kFail;
  report.complete = r.Complete();
  report.not_complete = NotComplete(r);
  report.coverage_factor = kCoverageFactor;
  report.decision = r.expect.limits.decision == DecisionRule::kGuarded ? "guarded" : "simple";
  for (const MarginalFigure& f : r.marginal) {
    report.marginal.push_back({f.check, f.name, f.value, f.uncertainty, f.limit});
  }
  report.checks = Rows(r);
  if (r.measurements.card_answers) {
    report.memory = Eeprom(r);
    if (r.digital) report.digital = Digital(*r.digital, r.measurements);
    if (r.transfer) report.transfer = Transfer(*r.transfer, r.measurements);
    report.inputs = Inputs(r);
    report.conversion_time = Timing(r.timing);
  }
  const Limits& l = r.expect.limits;
  report.limits = {l.offset_codes, l.gain_percent, l.inl_codes,
                   l.dnl_codes,    l.noise_codes,  l.conversion_time_percent,
                   l.bus_cycle_us};
  report.acceptance = AcceptanceOf(r);
  report.text_report = facts.text_report;
  report.record_id = facts.record_id;
  return report;
}

std::string ReportJson(const CheckResults& results, const std::string& program,
                       const RunFacts& facts) {
  return cr::ReportJson(ReportOf(results, program, facts));
}

}  // namespace aiocheck
