// The report of one card check, as aiocheck writes it and as every reader
// takes it back: the store, import and export, the service report pages and
// the transfer picture. The JSON form (report_json.h) is made from the
// member lists below, so a member is added in one place: its field in the
// struct (whose default is what a report without it reads as), and one line
// in the struct's Members list with its key and, for a member new since the
// first form, the form it came in; writing and reading both follow the list.
//
// A member that a report may lack reads as its default: "" for a text, the
// field's default for a flag, none for a number or an object, empty for a
// list. A report of the first form has no "format" and reads as
// kFirstFormat.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace check_report {

// The forms of the report: the first had no "format" member; a member new
// in a later form names it in its Members line (v("key", s.field, form)),
// and a report is written with the members of its form alone. This program
// writes kFormat.
inline constexpr int kFirstFormat = 1;
inline constexpr int kSecondFormat = 2;
inline constexpr int kFormat = kSecondFormat;

// The verdict, exactly one of these two.
inline constexpr std::string_view kPass = "PASS";
inline constexpr std::string_view kFail = "FAIL";

// The type a Members list is for, const or not.
template <class S, class T>
concept Of = std::same_as<std::remove_const_t<S>, T>;

// Codes a picture is drawn from (the sweep's readings, the steps' DNL),
// written to a hundredth of a code, a whole code without a fraction.
struct PlotCodes {
  std::vector<double> codes;
  bool operator==(const PlotCodes&) const = default;
};

struct CheckRow {
  std::optional<int64_t> number;
  std::string name, status, evidence;
  bool operator==(const CheckRow&) const = default;
};
void Members(const auto& v, Of<CheckRow> auto& s) {
  v("number", s.number);
  v("name", s.name);
  v("status", s.status);
  v("evidence", s.evidence);
}

// A check the verdict does not cover: left out, or run without being judged
// in full; text is the verdict line's words for it.
struct Omission {
  std::optional<int64_t> check;
  std::string text;
  bool operator==(const Omission&) const = default;
};
void Members(const auto& v, Of<Omission> auto& s) {
  v("check", s.check);
  v("text", s.text);
}

// A judged figure so near its limit that its uncertainty leaves its
// verdict in doubt, decided by the decision rule: figure as the report names
// it ("noise", "offset", "gain", "INL", "DNL", "input 5", "conversion
// time"), its value, expanded uncertainty and limit in the figure's unit.
struct MarginalFigure {
  std::optional<int64_t> check;
  std::string figure;
  std::optional<double> value, uncertainty, limit;
  bool operator==(const MarginalFigure&) const = default;
};
// The visitor is a reader's too, which fills s: it stays non-const.
// cppcheck-suppress constParameter
void Members(auto& v, Of<MarginalFigure> auto& s) {
  v("check", s.check);
  v("figure", s.figure);
  v("value", s.value);
  v("uncertainty", s.uncertainty);
  v("limit", s.limit);
}

struct Memory {
  std::optional<int64_t> stored_code, stored_address;
  std::optional<std::string> serial;  // printable, other bytes as \xNN
  bool matches = false, jumper = false, erased = false;
  std::vector<int64_t> bytes;  // the locations read, the address code's first
  bool operator==(const Memory&) const = default;
};
void Members(const auto& v, Of<Memory> auto& s) {
  v("stored_code", s.stored_code);
  v("stored_address", s.stored_address);
  v("serial", s.serial);
  v("matches", s.matches);
  v("jumper", s.jumper);
  v("erased", s.erased);
  v("bytes", s.bytes);
}

// A digital line that reads back wrong: "stuck" (at level), "shorted" (to
// partners) or "unexplained".
struct DigitalFault {
  std::optional<int64_t> bit;
  std::string kind;
  std::optional<int64_t> level;
  std::optional<std::vector<int64_t>> partners;
  bool operator==(const DigitalFault&) const = default;
};
void Members(const auto& v, Of<DigitalFault> auto& s) {
  v("bit", s.bit);
  v("kind", s.kind);
  v("level", s.level);
  v("partners", s.partners);
}

struct Digital {
  std::vector<std::array<int64_t, 2>> patterns;  // written, read
  std::vector<DigitalFault> faults;
  bool operator==(const Digital&) const = default;
};
void Members(const auto& v, Of<Digital> auto& s) {
  v("patterns", s.patterns);
  v("faults", s.faults);
}

// A bit held at one level: of the D/A output ("dac_output") or of the
// comparison D/A ("trial").
struct StuckBit {
  std::string kind;
  std::optional<int64_t> bit, level;
  bool operator==(const StuckBit&) const = default;
};
void Members(const auto& v, Of<StuckBit> auto& s) {
  v("kind", s.kind);
  v("bit", s.bit);
  v("level", s.level);
}

// One explanation of the sweep that the plug cannot tell from the others.
struct Candidate {
  std::vector<StuckBit> stuck_bits;
  std::optional<double> offset_codes;
  bool operator==(const Candidate&) const = default;
};
void Members(const auto& v, Of<Candidate> auto& s) {
  v("stuck_bits", s.stuck_bits);
  v("offset_codes", s.offset_codes);
}

struct Transfer {
  bool follows = false;
  // noise_codes: the level's noise (the rounding taken off), the reads'
  // own spread noise_reading_codes; *_uncertainty_*: expanded (k = 2).
  std::optional<double> noise_codes, noise_uncertainty_codes, noise_reading_codes,
      noise_limit_codes;
  bool noise_within = false;
  std::optional<double> residual_codes;
  bool at_most_conversions = false;
  std::optional<int64_t> reconverted_codes, conversions_per_code, missing_allowed;
  std::vector<Candidate> candidates;
  bool ambiguous = false;
  std::optional<int64_t> first_code, last_code;
  std::optional<double> offset_codes, offset_uncertainty_codes, gain_percent,
      gain_uncertainty_percent, inl_codes, inl_uncertainty_codes;
  std::optional<int64_t> inl_at;
  std::optional<double> dnl_codes, dnl_uncertainty_codes;
  std::optional<int64_t> dnl_at, missing_codes, first_missing, non_monotonic, first_non_monotonic;
  std::optional<double> inl_allowance, dnl_allowance;
  bool clipped_low = false, clipped_high = false, passed = false;
  std::vector<StuckBit> stuck_bits;  // the first candidate's, or none
  std::optional<int64_t> explanation_offset;
  PlotCodes sweep;  // the reading at each D/A code
  PlotCodes dnl;    // dnl[i]: the step from first_code + i to the next
  bool operator==(const Transfer&) const = default;
};
void Members(const auto& v, Of<Transfer> auto& s) {
  v("follows", s.follows);
  v("noise_codes", s.noise_codes);
  v("noise_uncertainty_codes", s.noise_uncertainty_codes, kSecondFormat);
  v("noise_reading_codes", s.noise_reading_codes, kSecondFormat);
  v("noise_limit_codes", s.noise_limit_codes);
  v("noise_within", s.noise_within);
  v("residual_codes", s.residual_codes);
  v("at_most_conversions", s.at_most_conversions);
  v("reconverted_codes", s.reconverted_codes);
  v("conversions_per_code", s.conversions_per_code);
  v("missing_allowed", s.missing_allowed);
  v("candidates", s.candidates);
  v("ambiguous", s.ambiguous);
  v("first_code", s.first_code);
  v("last_code", s.last_code);
  v("offset_codes", s.offset_codes);
  v("offset_uncertainty_codes", s.offset_uncertainty_codes, kSecondFormat);
  v("gain_percent", s.gain_percent);
  v("gain_uncertainty_percent", s.gain_uncertainty_percent, kSecondFormat);
  v("inl_codes", s.inl_codes);
  v("inl_uncertainty_codes", s.inl_uncertainty_codes, kSecondFormat);
  v("inl_at", s.inl_at);
  v("dnl_codes", s.dnl_codes);
  v("dnl_uncertainty_codes", s.dnl_uncertainty_codes, kSecondFormat);
  v("dnl_at", s.dnl_at);
  v("missing_codes", s.missing_codes);
  v("first_missing", s.first_missing);
  v("non_monotonic", s.non_monotonic);
  v("first_non_monotonic", s.first_non_monotonic);
  v("inl_allowance", s.inl_allowance);
  v("dnl_allowance", s.dnl_allowance);
  v("clipped_low", s.clipped_low);
  v("clipped_high", s.clipped_high);
  v("passed", s.passed);
  v("stuck_bits", s.stuck_bits);
  v("explanation_offset", s.explanation_offset);
  v("sweep", s.sweep);
  v("dnl", s.dnl);
}

struct InputReading {
  std::optional<int64_t> input;  // 1..16
  std::optional<double> volts, code;
  bool dac = false;  // the input wired to the D/A output
  std::optional<double> expected;
  std::optional<double> uncertainty_volts;  // of volts, expanded (k = 2)
  std::optional<double> deviation_volts;    // volts less expected
  bool operator==(const InputReading&) const = default;
};
void Members(const auto& v, Of<InputReading> auto& s) {
  v("input", s.input);
  v("volts", s.volts);
  v("code", s.code);
  v("uncertainty_volts", s.uncertainty_volts, kSecondFormat);
  v("dac", s.dac);
  v("expected", s.expected);
  v("deviation_volts", s.deviation_volts, kSecondFormat);
}

// An input "out_of_tolerance", "shorted" (to other) or "moving".
struct InputFault {
  std::string kind;
  std::optional<int64_t> input, other;
  std::optional<double> volts, expected, other_expected, wander_volts;
  std::optional<double> uncertainty_volts;  // out_of_tolerance: of volts
  bool operator==(const InputFault&) const = default;
};
void Members(const auto& v, Of<InputFault> auto& s) {
  v("kind", s.kind);
  v("input", s.input);
  v("other", s.other);
  v("volts", s.volts);
  v("expected", s.expected);
  v("other_expected", s.other_expected);
  v("wander_volts", s.wander_volts);
  v("uncertainty_volts", s.uncertainty_volts, kSecondFormat);
}

struct Inputs {
  std::vector<InputReading> readings;
  std::vector<InputFault> faults;
  std::optional<double> noise_codes;
  bool judged = false;  // expected voltages were given
  bool through_converter = false;
  std::optional<double> tolerance;
  bool operator==(const Inputs&) const = default;
};
void Members(const auto& v, Of<Inputs> auto& s) {
  v("readings", s.readings);
  v("faults", s.faults);
  v("noise_codes", s.noise_codes);
  v("judged", s.judged);
  v("through_converter", s.through_converter);
  v("tolerance", s.tolerance);
}

struct ConversionTime {
  std::optional<int64_t> conversions, blocks, block_conversions, fastest_block_ns, agreeing_blocks,
      unpreempted_blocks;
  bool undisturbed = false, warning = false;
  std::optional<double> microseconds, nominal_microseconds, deviation_percent;
  bool passed = false;
  std::optional<double> uncertainty_microseconds;  // expanded (k = 2)
  bool operator==(const ConversionTime&) const = default;
};
void Members(const auto& v, Of<ConversionTime> auto& s) {
  v("conversions", s.conversions);
  v("blocks", s.blocks);
  v("block_conversions", s.block_conversions);
  v("fastest_block_ns", s.fastest_block_ns);
  v("agreeing_blocks", s.agreeing_blocks);
  v("unpreempted_blocks", s.unpreempted_blocks);
  v("undisturbed", s.undisturbed);
  v("warning", s.warning);
  v("microseconds", s.microseconds);
  v("uncertainty_microseconds", s.uncertainty_microseconds, kSecondFormat);
  v("nominal_microseconds", s.nominal_microseconds);
  v("deviation_percent", s.deviation_percent);
  v("passed", s.passed);
}

struct Limits {
  std::optional<double> offset_codes, gain_percent, inl_codes, dnl_codes, noise_codes,
      conversion_time_percent, bus_cycle_us;
  bool operator==(const Limits&) const = default;
};
void Members(const auto& v, Of<Limits> auto& s) {
  v("offset_codes", s.offset_codes);
  v("gain_percent", s.gain_percent);
  v("inl_codes", s.inl_codes);
  v("dnl_codes", s.dnl_codes);
  v("noise_codes", s.noise_codes);
  v("conversion_time_percent", s.conversion_time_percent);
  v("bus_cycle_us", s.bus_cycle_us);
}

// The sizes each judged figure could have had and passed, as the check
// applied its limits: the limit widened by the margins the noise left in
// the sweep's means (INL, DNL), less the figure's uncertainty where the
// decision rule is guarded. A figure the check did not judge has none.
struct Acceptance {
  std::optional<double> offset_codes, gain_percent, inl_codes, dnl_codes, noise_codes,
      conversion_time_percent;
  bool operator==(const Acceptance&) const = default;
};
void Members(const auto& v, Of<Acceptance> auto& s) {
  v("offset_codes", s.offset_codes);
  v("gain_percent", s.gain_percent);
  v("inl_codes", s.inl_codes);
  v("dnl_codes", s.dnl_codes);
  v("noise_codes", s.noise_codes);
  v("conversion_time_percent", s.conversion_time_percent);
}

// The workshop that made the check, as its workshop file names it.
struct Workshop {
  std::string name;
  std::vector<std::string> address;  // its lines
  std::string contact;
  std::string station;  // the station's own name, beside its host name
  bool operator==(const Workshop&) const = default;
};
void Members(const auto& v, Of<Workshop> auto& s) {
  v("name", s.name);
  v("address", s.address);
  v("contact", s.contact);
  v("station", s.station);
}

// The expect file a check was judged against: its name as given, its
// SHA-256 digest and the test plug it names.
struct ExpectFile {
  std::string file, sha256, plug;
  bool operator==(const ExpectFile&) const = default;
};
void Members(const auto& v, Of<ExpectFile> auto& s) {
  v("file", s.file);
  v("sha256", s.sha256);
  v("plug", s.plug);
}

struct Report {
  int format = kFormat;
  // The check's identity across stations and stores, a UUID; none in a report
  // written before reports carried one (the store derives one from it).
  std::optional<std::string> check_id;
  std::string program, version;
  // Whether the card was simulated; none in a report written before reports
  // said so (the program's name tells: aiocheck-sim).
  std::optional<bool> simulated;
  std::string started, ended;  // UTC, ISO 8601
  std::string station, operator_name;
  // Who and what the check was for, as given when it was made; none where
  // not given (and in reports written before they were kept).
  std::optional<std::string> operator_full_name;  // the passwd entry's name
  std::optional<Workshop> workshop;
  std::optional<std::string> order, customer, note;
  std::optional<ExpectFile> expect_file;  // none without --expect
  std::optional<int64_t> address;
  std::string range;  // "unipolar" or "bipolar"
  std::optional<int64_t> dac_input;
  bool digital_loopback = false;
  std::string verdict;  // kPass or kFail
  // Whether the verdict covers every check; a report written before reports
  // said so claims nothing either way.
  bool complete = true;
  std::vector<Omission> not_complete;
  // The coverage factor of every *_uncertainty_* figure; none in reports
  // written before they carried uncertainties.
  std::optional<double> coverage_factor;
  // "simple" (the value decides) or "guarded" (an interval that reaches
  // over the limit fails); none in reports written before.
  std::optional<std::string> decision;
  std::vector<MarginalFigure> marginal;
  std::vector<CheckRow> checks;
  // Only where the card answered (memory), and where each part was measured.
  std::optional<Memory> memory;
  std::optional<Digital> digital;
  std::optional<Transfer> transfer;
  std::optional<Inputs> inputs;
  std::optional<ConversionTime> conversion_time;
  Limits limits;
  std::string text_report;  // the text report as printed
  std::optional<int64_t> record_id;
  // How the limits were applied; none in reports written before they said
  // so (their figures were judged against limits only as given).
  std::optional<Acceptance> acceptance;
  bool operator==(const Report&) const = default;
};
void Members(const auto& v, Of<Report> auto& s) {
  v("format", s.format, kSecondFormat);
  v("check_id", s.check_id, kSecondFormat);
  v("program", s.program);
  v("version", s.version);
  v("simulated", s.simulated, kSecondFormat);
  v("started", s.started);
  v("ended", s.ended);
  v("station", s.station);
  v("operator", s.operator_name);
  v("operator_full_name", s.operator_full_name, kSecondFormat);
  v("workshop", s.workshop, kSecondFormat);
  v("order", s.order, kSecondFormat);
  v("customer", s.customer, kSecondFormat);
  v("note", s.note, kSecondFormat);
  v("expect_file", s.expect_file, kSecondFormat);
  v("address", s.address);
  v("range", s.range);
  v("dac_input", s.dac_input);
  v("digital_loopback", s.digital_loopback);
  v("verdict", s.verdict);
  v("complete", s.complete, kSecondFormat);
  v("not_complete", s.not_complete, kSecondFormat);
  v("coverage_factor", s.coverage_factor, kSecondFormat);
  v("decision", s.decision, kSecondFormat);
  v("marginal", s.marginal, kSecondFormat);
  v("checks", s.checks);
  v("memory", s.memory);
  v("digital", s.digital);
  v("transfer", s.transfer);
  v("inputs", s.inputs);
  v("conversion_time", s.conversion_time);
  v("limits", s.limits);
  v("acceptance", s.acceptance, kSecondFormat);
  v("text_report", s.text_report);
  v("record_id", s.record_id);
}

}  // namespace check_report
