#include "aiocheck/judging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "card/card_addresses.h"
#include "card/card_registers.h"
#include "card/conversion_window.h"
#include "check_report/check_numbers.h"
#include "platform/shown_text.h"

namespace aiocheck {
namespace {

namespace cr = check_report;

constexpr uint8_t kErasedByte = 0xFF;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string Hex(int value) {
  return Format("0x%03X", value);
}

void Add(CheckResults& r, const cr::CheckKind& check, CheckStatus status, std::string evidence) {
  r.rows.push_back({check.number, std::string(check.name), status, std::move(evidence)});
}

void JudgeAnswer(CheckResults& r) {
  const Measurements& m = r.measurements;
  std::string evidence;
  if (m.card_answers) {
    evidence = "the comparator responds";
  } else if (m.comparator_high_seen) {
    evidence = "the comparator reads 1 even at trial code 0: nothing answers (floating bus)";
  } else {
    evidence = "the comparator reads 0 even at trial code 4095 on every input";
  }
  if (r.options.digital_loopback) {
    evidence += Format("; digital 0x00 reads 0x%02X, 0xFF reads 0x%02X", m.digital_after_00,
                       m.digital_after_ff);
  }
  Add(r, cr::kCardAnswers, m.card_answers ? CheckStatus::kPass : CheckStatus::kFail,
      Hex(r.options.address) + ": " + evidence);
}

void JudgeEeprom(CheckResults& r) {
  const Measurements& m = r.measurements;
  EepromResult& memory = r.memory;
  memory.stored_code = m.memory[card::kAddressLocation];
  memory.stored_address = static_cast<uint16_t>(memory.stored_code << 3);
  memory.serial = platform::ShownBytes(std::string_view(
      reinterpret_cast<const char*>(&m.memory[card::kSerialFirst]), card::kSerialLength));
  memory.erased =
      std::all_of(m.memory.begin(), m.memory.end(), [](uint8_t b) { return b == kErasedByte; });
  memory.matches = memory.stored_code == card::AddressCode(r.options.address);
  const bool slot_code = std::any_of(card::AddressSlots.begin(), card::AddressSlots.end(),
                                     [&](const card::AddressSlot& s) {
                                       return card::AddressCode(s.address) == memory.stored_code;
                                     });
  memory.jumper = !memory.matches && r.options.address == card::JUMPER_ADDRESS && slot_code;
  // An erased location holds no address: 0xFF names none a card can have.
  std::string evidence;
  if (memory.erased) {
    evidence = "the memory is erased (every location reads 0xFF): no address, no serial";
  } else if (memory.stored_code == kErasedByte) {
    evidence = Format("stored address erased (0xFF), serial \"%s\"", memory.serial.c_str());
  } else {
    evidence = Format("stored address code 0x%02X (%s), serial \"%s\"", memory.stored_code,
                      Hex(memory.stored_address).c_str(), memory.serial.c_str());
  }
  if (memory.jumper) {
    evidence += ": the card answers at " + Hex(r.options.address) +
                " through its address jumper, its memory names " + Hex(memory.stored_address);
  } else if (!memory.matches && !memory.erased) {
    evidence += ": not the address the card answers at, " + Hex(r.options.address);
  }
  Add(r, cr::kStoredAddress, memory.matches ? CheckStatus::kPass : CheckStatus::kFail, evidence);
}

std::string DescribeLine(const DigitalLineFault& f) {
  switch (f.kind) {
    case DigitalLineFault::Kind::kStuck:
      return Format("bit %d stuck at %d", f.bit, f.level);
    case DigitalLineFault::Kind::kShorted: {
      std::string text = Format("bit %d shorted to bit", f.bit);
      int count = 0;
      for (int b = 0; b < 8; ++b) {
        if (!((f.partners >> b) & 1)) continue;
        text += Format(count++ ? ", %d" : " %d", b);
      }
      return text + " (reads their AND)";
    }
    case DigitalLineFault::Kind::kUnexplained:
      break;
  }
  return Format("bit %d reads wrong", f.bit);
}

void JudgeDigital(CheckResults& r) {
  if (!r.options.digital_loopback) {
    Add(r, cr::kDigitalLoopback, CheckStatus::kSkipped, "the plug does not wire the outputs back");
    return;
  }
  r.digital = AnalyseDigital(r.measurements.digital);
  const DigitalResult& d = *r.digital;
  std::string evidence =
      Format("%d of %d patterns read back wrong", d.failing_patterns, kDigitalPatterns);
  for (const DigitalLineFault& f : d.faults) evidence += "; " + DescribeLine(f);
  Add(r, cr::kDigitalLoopback, d.faults.empty() ? CheckStatus::kPass : CheckStatus::kFail,
      evidence);
}

// The held bits and the comparator offset they need, as fitted: whole
// codes where it fits to a tenth, and said to be over its limit where it
// is, whatever else the bits explain.
std::string DescribeFaults(const Explanation& e, double offset_limit) {
  std::string text;
  for (const BitFault& f : e.faults) {
    if (!text.empty()) text += " and ";
    text += Format(f.kind == BitFault::Kind::kDacBit ? "D/A output bit %d stuck at %d"
                                                     : "comparison D/A (trial) bit %d stuck at %d",
                   f.bit, f.level);
  }
  constexpr double kWhole = 0.05;
  const double whole = std::round(e.offset);
  if (std::abs(e.offset - whole) < kWhole) {
    if (whole != 0) text += Format(" with an offset of %+.0f codes", whole);
  } else {
    text += Format(" with an offset of %+.1f codes", e.offset);
  }
  if (!WithinLimit(e.offset, offset_limit)) text += Format(" (over its limit of %g)", offset_limit);
  return text;
}

// A judged figure as the report shows it: to the decimals that decide
// (FigureVerdict), its expanded uncertainty to the same decimals, and its
// limit, "marginal" beside it where the figure is.
struct FigureText {
  double value, uncertainty, limit;
  FigureVerdict verdict;
  bool sign;                 // shown with its sign
  const char* limit_format;  // where the value needs no more decimals
  std::string Value() const {
    return Format(sign ? "%+.*f +/- %.*f" : "%.*f +/- %.*f", verdict.decimals, value,
                  verdict.decimals, uncertainty);
  }
  std::string Limit() const {
    return verdict.decimals > Decimals(limit_format) ? Format("%.*f", verdict.decimals, limit)
                                                     : Format(limit_format, limit);
  }
  // "(limit 1.5)", "(limit 1.5, marginal)".
  std::string Limits() const {
    return "(limit " + Limit() + (verdict.marginal ? ", marginal)" : ")");
  }
  // The decimals a "%.Nf" or "%.Ng" format shows at most.
  static int Decimals(const char* format) { return format[2] - '0'; }
};

// The held bits that explain the sweep; two or more read alike here.
std::string DescribeBits(const TransferResult& t, double offset_limit) {
  std::string text;
  for (const Explanation& e : t.candidates) {
    if (!text.empty()) text += ", or ";
    text += DescribeFaults(e, offset_limit);
  }
  if (t.candidates.size() > 1) text += ": this plug cannot tell them apart";
  return text;
}

void JudgeTransfer(CheckResults& r, const NoiseEstimate& noise,
                   const std::vector<uint16_t>& other_readings) {
  if (r.options.dac_input == 0) {
    Add(r, cr::kDacTransfer, CheckStatus::kSkipped, "no input wired to the D/A output");
    return;
  }
  std::vector<double> expected;
  if (r.expect.inputs) {
    for (int i = 0; i < kInputs; ++i) {
      if (i + 1 == r.options.dac_input) continue;
      const double volts = (*r.expect.inputs)[i] + (r.options.unipolar ? 0.0 : 2.5);
      expected.push_back(volts * kCodes / 5.0);
    }
  }
  r.transfer = AnalyseTransfer(r.measurements, r.expect.limits, noise, other_readings, expected);
  const TransferResult& t = *r.transfer;
  const Limits& l = r.expect.limits;
  std::string evidence = Format("input %d: ", r.options.dac_input);
  const FigureText noise_text{
      t.noise_codes, t.noise_uncertainty, t.noise_limit, t.noise_verdict, false, "%.2g"};
  if (!t.noise_within) {
    evidence += "the converter's noise of " + noise_text.Value() + " codes is over its limit of " +
                noise_text.Limit() + "; ";
  }
  if (!t.follows) {
    evidence += "does not follow the D/A output";
  } else {
    const FigureText offset{
        t.offset_codes, t.offset_uncertainty, l.offset_codes, t.offset_verdict, true, "%.1f"};
    const FigureText gain{t.gain_percent, t.gain_uncertainty, l.gain_percent, t.gain_verdict, true,
                          "%.2f"};
    const FigureText inl{
        t.inl_codes, t.inl_uncertainty, l.inl_codes + t.inl_allowance, t.inl_verdict, true, "%.2f"};
    const FigureText dnl{
        t.dnl_codes, t.dnl_uncertainty, l.dnl_codes + t.dnl_allowance, t.dnl_verdict, true, "%.2f"};
    evidence += "noise " + noise_text.Value() + " codes " + noise_text.Limits() + ", offset " +
                offset.Value() + " codes " + offset.Limits() + ", gain " + gain.Value() + " % " +
                gain.Limits() + ", INL " + inl.Value() + Format(" codes at %d ", t.inl_at) +
                inl.Limits() + ", DNL " + dnl.Value() + Format(" codes at %d ", t.dnl_at) +
                dnl.Limits() + Format(", %d missing codes", t.missing_codes);
    if (t.first_missing >= 0) evidence += Format(" (first %d)", t.first_missing);
    evidence += Format(", %d non-monotonic steps", t.non_monotonic);
    if (t.first_non_monotonic >= 0) {
      evidence += Format(" (first falling at D/A code %d)", t.first_non_monotonic);
    }
    evidence += Format(", %d conversion%s a code", r.measurements.conversions_per_code,
                       r.measurements.conversions_per_code == 1 ? "" : "s");
    if (t.at_most_conversions) {
      evidence += Format(" (the most; %.2f codes of noise left in a mean widen the margins)",
                         t.residual_codes);
    }
    if (t.clipped_low) evidence += Format(", D/A codes 0 to %d read 0", t.first_code - 1);
    if (t.clipped_high) evidence += Format(", D/A codes %d to 4095 read 4095", t.last_code + 1);
  }
  if (!t.candidates.empty()) evidence += ": " + DescribeBits(t, l.offset_codes);
  Add(r, cr::kDacTransfer, t.passed ? CheckStatus::kPass : CheckStatus::kFail, evidence);
}

std::string DescribeInput(const InputFault& f) {
  switch (f.kind) {
    case InputFault::Kind::kOutOfTolerance:
      return Format("input %d reads %.3f V, expected %.3f V (%+.*f +/- %.*f V)", f.input, f.volts,
                    f.expected, f.decimals, f.volts - f.expected, f.decimals, f.uncertainty);
    case InputFault::Kind::kShorted:
      return Format("inputs %d and %d shorted (both %.3f V, expected %.3f V and %.3f V)", f.input,
                    f.other, f.volts, f.expected, f.other_expected);
    case InputFault::Kind::kMoving:
      break;
  }
  return Format("input %d moves by %.3f V between reads (open input or a changing signal)", f.input,
                f.wander_volts);
}

// The input (0..15) that lies furthest from its voltage; -1 for none.
int LargestDeviation(const CheckResults& r) {
  int largest = -1;
  for (int i = 0; i < kInputs; ++i) {
    if (i + 1 == r.options.dac_input) continue;
    if (largest < 0 ||
        std::abs(r.inputs.deviation_volts[i]) > std::abs(r.inputs.deviation_volts[largest])) {
      largest = i;
    }
  }
  return largest;
}

void JudgeInputs(CheckResults& r, bool converter_unexplained) {
  const InputResult& in = r.inputs;
  std::string evidence;
  if (!in.faults.empty()) {
    for (const InputFault& f : in.faults) {
      if (!evidence.empty()) evidence += "; ";
      evidence += DescribeInput(f);
    }
  } else if (converter_unexplained) {
    evidence = "not judged: the converter fails check 4 in a way no held bit explains; read";
  } else if (in.judged) {
    evidence = Format("all within %.3f V of the expected voltages", r.expect.tolerance);
    if (in.through_converter) {
      evidence += " as the converter of check 4 reads them";
    } else if (const int i = LargestDeviation(r); i >= 0) {
      const int d = in.verdicts[i].decimals;
      evidence += Format(", the most %+.*f +/- %.*f V at input %d", d, in.deviation_volts[i], d,
                         in.uncertainty_volts[i], i + 1);
    }
  } else {
    evidence = "no expected voltages; read";
  }
  // The readings themselves, so a listed run shows them on the row.
  if (!in.judged || !in.faults.empty() || converter_unexplained) {
    evidence += ":";
    for (int i = 0; i < kInputs; ++i) {
      if (i + 1 == r.options.dac_input) continue;
      evidence += Format(" %d=%.3f", i + 1, in.volts[i]);
    }
  }
  CheckStatus status =
      in.judged && !converter_unexplained ? CheckStatus::kPass : CheckStatus::kListed;
  if (!in.passed) status = CheckStatus::kFail;
  Add(r, cr::kInputReadings, status, evidence);
}

void JudgeTiming(CheckResults& r) {
  TimingResult& t = r.timing = AnalyseTiming(r.measurements, r.expect.limits);
  const int d = t.verdict.decimals;
  std::string evidence = Format(
      "%.*f +/- %.*f us a conversion (the fastest of %d blocks of %d), nominal %.1f us (%d "
      "cycles), %+.*f %% (limit %.*f %%%s)",
      d, t.microseconds, d, t.uncertainty_microseconds, t.blocks, kBlockConversions,
      t.nominal_microseconds, card::kConversionAccesses, d, t.deviation_percent, d > 1 ? d : 0,
      r.expect.limits.conversion_time_percent, t.verdict.marginal ? ", marginal" : "");
  if (t.warning) {
    evidence +=
        "; warning: the host never let a block run undisturbed, so the time is not "
        "judged";
  }
  Add(r, cr::kConversionTime, t.passed ? CheckStatus::kPass : CheckStatus::kFail, evidence);
}

// The other inputs' readings, rounded, for telling a trial fault from a D/A
// output fault.
std::vector<uint16_t> OtherReadings(const CheckResults& r) {
  std::vector<uint16_t> readings;
  for (int i = 0; i < kInputs; ++i) {
    if (i + 1 == r.options.dac_input) continue;
    for (const auto& reads : r.measurements.inputs[i]) {
      readings.insert(readings.end(), reads.begin(), reads.end());
    }
  }
  return readings;
}

// A held trial bit moves the codes of the inputs near the levels it
// bends, and their reads then spread more or less than the noise: where
// check 4 names one, the noise is taken again without them and the sweep
// judged with it. Where it moves every input's codes (a low bit, whose
// pattern repeats every few codes), the noise is fitted through it.
void JudgeAgainWithoutMovedInputs(CheckResults& r) {
  if (!r.transfer || r.transfer->candidates.empty()) return;
  const Explanation& e = r.transfer->candidates.front();
  const bool trial = std::any_of(e.faults.begin(), e.faults.end(), [](const BitFault& f) {
    return f.kind == BitFault::Kind::kTrialBit;
  });
  if (!trial) return;
  const std::array<bool, kInputs> moved =
      MovedInputs(r.measurements, {e.faults, e.offset, e.noise}, r.transfer->noise_codes);
  NoiseEstimate noise = EstimateNoise(r.measurements, kInputGroups, moved);
  if (noise.freedom == 0) noise = EstimateNoiseThrough(r.measurements, e.faults);
  if (noise.freedom == 0) return;
  r.rows.pop_back();
  r.inputs.noise_codes = noise.reading;
  JudgeTransfer(r, noise, OtherReadings(r));
}

// The judged figures the decision rule decided, in the order of the checks.
void NoteMarginal(CheckResults& r) {
  const auto note = [&](int check, std::string name, double value, double uncertainty, double limit,
                        const FigureVerdict& v) {
    if (v.marginal) r.marginal.push_back({check, std::move(name), value, uncertainty, limit});
  };
  if (r.transfer) {
    const TransferResult& t = *r.transfer;
    const Limits& l = r.expect.limits;
    note(cr::kDacTransfer.number, "noise", t.noise_codes, t.noise_uncertainty, t.noise_limit,
         t.noise_verdict);
    if (t.follows) {
      note(cr::kDacTransfer.number, "offset", t.offset_codes, t.offset_uncertainty, l.offset_codes,
           t.offset_verdict);
      note(cr::kDacTransfer.number, "gain", t.gain_percent, t.gain_uncertainty, l.gain_percent,
           t.gain_verdict);
      note(cr::kDacTransfer.number, "INL", t.inl_codes, t.inl_uncertainty,
           l.inl_codes + t.inl_allowance, t.inl_verdict);
      note(cr::kDacTransfer.number, "DNL", t.dnl_codes, t.dnl_uncertainty,
           l.dnl_codes + t.dnl_allowance, t.dnl_verdict);
    }
  }
  if (r.inputs.judged && !r.inputs.through_converter) {
    for (int i = 0; i < kInputs; ++i) {
      if (i + 1 == r.options.dac_input) continue;
      note(cr::kInputReadings.number, "input " + std::to_string(i + 1), r.inputs.deviation_volts[i],
           r.inputs.uncertainty_volts[i], r.expect.tolerance, r.inputs.verdicts[i]);
    }
  }
  const TimingResult& t = r.timing;
  if (t.blocks > 0 && !t.warning) {
    note(cr::kConversionTime.number, "conversion time", t.deviation_percent,
         t.uncertainty_microseconds / t.nominal_microseconds * 100,
         r.expect.limits.conversion_time_percent, t.verdict);
  }
}

void Omit(CheckResults& r, const cr::CheckKind& check, const std::string& what) {
  r.omissions.push_back({check.number, "check " + std::to_string(check.number) + " " + what});
}

// What the run left out or could not judge, and why, in the order of the
// checks.
void NoteOmissions(CheckResults& r, bool converter_unexplained) {
  if (!r.measurements.card_answers) {
    r.omissions.push_back({cr::kStoredAddress.number, "checks 2 to 6 not run (no card answers)"});
    return;
  }
  if (!r.options.digital_loopback) Omit(r, cr::kDigitalLoopback, "not run (--no-digital-loopback)");
  if (r.options.dac_input == 0) Omit(r, cr::kDacTransfer, "not run (--dac-input 0)");
  if (!r.expect.inputs) {
    Omit(r, cr::kInputReadings,
         r.options.expect_path.empty() ? "not judged against voltages (no --expect)"
                                       : "not judged against voltages (no inputs in --expect)");
  } else if (converter_unexplained) {
    Omit(r, cr::kInputReadings, "not judged against voltages (check 4 fails unexplained)");
  }
  if (r.timing.warning)
    Omit(r, cr::kConversionTime, "not judged (the host never let a block run undisturbed)");
}

}  // namespace

const char* StatusName(CheckStatus status) {
  switch (status) {
    case CheckStatus::kPass:
      return "PASS";
    case CheckStatus::kFail:
      return "FAIL";
    case CheckStatus::kSkipped:
      return "SKIP";
    case CheckStatus::kListed:
      break;
  }
  return "LIST";
}

CheckResults JudgeCard(const CheckOptions& options, const Expectations& expect,
                       const Measurements& m) {
  CheckResults r;
  r.options = options;
  r.expect = expect;
  r.measurements = m;
  JudgeAnswer(r);
  if (m.card_answers) {
    JudgeEeprom(r);
    JudgeDigital(r);
    r.inputs.noise_codes = NoiseCodes(m);
    JudgeTransfer(r, EstimateNoise(m), OtherReadings(r));
    JudgeAgainWithoutMovedInputs(r);
    // The inputs are read through what check 4 found: a held trial bit
    // bends every input's reading, and that is no fault of the inputs.
    std::vector<ConverterFault> converters;
    bool unexplained = false;
    // The comparator's offset, by which every input reads shifted.
    double offset = 0;
    if (r.transfer) {
      for (const Explanation& e : r.transfer->candidates)
        converters.push_back({e.faults, e.offset, e.noise});
      unexplained = r.transfer->follows && converters.empty() &&
                    r.transfer->missing_codes > r.transfer->missing_allowed;
      if (!converters.empty()) {
        offset = converters.front().offset;
      } else if (r.transfer->follows) {
        offset = r.transfer->offset_codes;
      }
    }
    Expectations judged = expect;
    if (unexplained) judged.inputs.reset();
    r.inputs = AnalyseInputs(m, judged, options.unipolar, options.dac_input, converters, offset);
    JudgeInputs(r, unexplained);
    JudgeTiming(r);
    NoteOmissions(r, unexplained);
    NoteMarginal(r);
  } else {
    for (const cr::CheckKind& check : cr::kChecks) {
      if (check.number != cr::kCardAnswers.number) {
        Add(r, check, CheckStatus::kSkipped, "no card answers");
      }
    }
    NoteOmissions(r, false);
  }
  r.passed = std::none_of(r.rows.begin(), r.rows.end(),
                          [](const CheckRow& row) { return row.status == CheckStatus::kFail; });
  return r;
}

}  // namespace aiocheck
