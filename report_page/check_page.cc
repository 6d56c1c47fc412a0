#include "report_page/check_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/shown_text.h"
#include "platform/utc_time.h"
#include "report_page/html_text.h"
#include "report_page/page_parts.h"
#include "report_page/page_words.h"
#include "transfer_plot/transfer_plot.h"

namespace report_page {
namespace {

namespace cr = check_report;

constexpr size_t kInputCount = 16;

// A value and its uncertainty, the sign between thin spaces: narrow enough
// for two tables of inputs side by side on a sheet.
constexpr std::string_view kPlusMinus = "\u2009\u00B1\u2009";

// The program that checks a card of the simulated bench.
constexpr std::string_view kSimulatedProgram = "aiocheck-sim";

std::string S(Word word) {
  return std::string(Say(word));
}

// A whole number as a figure, "" for none.
std::optional<double> Number(std::optional<int64_t> value) {
  if (!value) return std::nullopt;
  return static_cast<double>(*value);
}

// The report's text, or what the run knew, or "not recorded"; escaped.
std::string Fact(const std::string& text, const std::string& fallback) {
  const std::string& value = text.empty() ? fallback : text;
  return value.empty() ? S(Word::kNotRecorded) : EscapedShort(value, kNameBytes);
}

void Term(std::string& out, Word word, const std::string& escaped_value) {
  out += "<dt>" + S(word) + "</dt><dd>" + escaped_value + "</dd>\n";
}

// A term whose text may run long (up to 200 characters from outside): on a
// line of the block's whole width, where it takes the fewest lines.
void WholeTerm(std::string& out, Word word, const std::string& escaped_value) {
  out += "<dt class=\"whole\">" + S(word) + "</dt><dd class=\"whole\">" + escaped_value + "</dd>\n";
}

std::string FailedChecks(const cr::Report& report) {
  std::string failed;
  for (const cr::CheckRow& row : report.checks) {
    if (row.status != cr::kFail) continue;
    if (!failed.empty()) failed += ", ";
    failed += Figure(Number(row.number), "%.0f") + " " + EscapedShort(row.name, kNameBytes);
  }
  return failed;
}

bool CardAnswered(const cr::Report& report) {
  return report.memory.has_value();
}

std::string Omissions(const cr::Report& report) {
  std::string text;
  for (const cr::Omission& omission : report.not_complete) {
    if (!text.empty()) text += "; ";
    text += EscapedShort(omission.text, kEvidenceBytes);
  }
  return text;
}

void Verdict(std::string& out, const cr::Report& report) {
  const bool pass = report.verdict == cr::kPass;
  out += std::string("<section class=\"verdict ") + (pass ? "pass" : "fail") + "\">\n";
  out += "<p class=\"word\" id=\"verdict\">" + S(pass ? Word::kVerdictPass : Word::kVerdictFail) +
         "</p>\n<div class=\"summary\"><h1>" + S(Word::kCheckTitle) + "</h1>\n<p>";
  if (pass) {
    out += S(report.complete ? Word::kAllPassed : Word::kRunPassed);
  } else if (!CardAnswered(report)) {
    out += S(Word::kNoAnswer);
  } else {
    out += S(Word::kFailedChecks) + " " + FailedChecks(report);
  }
  out += "</p>";
  if (!report.complete) {
    out += "\n<p id=\"not-complete\">" + S(Word::kNotComplete) + " " + Omissions(report) + "</p>";
  }
  if (!report.marginal.empty()) {
    std::string names;
    for (const cr::MarginalFigure& f : report.marginal) {
      names += (names.empty() ? "" : ", ") + Escaped(f.figure);
    }
    out += "\n<p id=\"marginal\">" + S(Word::kMarginalFigures) + " " + names + "</p>";
  }
  out += "</div>\n</section>\n";
}

void Identity(std::string& out, const cr::Report& report, const RunFacts& fallback) {
  const cr::Memory memory = report.memory.value_or(cr::Memory());
  out += "<section class=\"bare\" id=\"card\">\n<h2>" + S(Word::kCard) +
         "</h2>\n<dl class=\"facts\">\n";
  const std::string serial = memory.serial.value_or("");
  Term(out, Word::kSerial,
       CardAnswered(report) ? "<span id=\"serial\">" + EscapedShort(serial, kNameBytes) + "</span>"
                            : S(Word::kNone));
  // The host name is the station's key; the workshop's name for it beside.
  std::string station = Fact(report.station, fallback.station);
  if (report.workshop && !report.workshop->station.empty()) {
    station += " (" + EscapedShort(report.workshop->station, kNameBytes) + ")";
  }
  Term(out, Word::kStation, station);
  const auto address = report.address;
  Term(out, Word::kAddressChecked,
       address ? HexAddress(static_cast<long long>(*address)) : S(Word::kNotRecorded));
  // The full name where the system knew it (and it is more than the
  // login), the login beside it.
  std::string operator_name = Fact(report.operator_name, fallback.operator_name);
  if (report.operator_full_name && !report.operator_full_name->empty() &&
      *report.operator_full_name != report.operator_name) {
    operator_name =
        EscapedShort(*report.operator_full_name, kNameBytes) + " (" + operator_name + ")";
  }
  Term(out, Word::kOperator, operator_name);
  const auto stored = memory.stored_address;
  Term(out, Word::kStoredAddress,
       stored ? HexAddress(static_cast<long long>(*stored)) : S(Word::kNone));
  std::string when = fallback.checked_at;
  if (fallback.stored_started_us) {
    when = platform::FormatLocal(*fallback.stored_started_us);
  } else if (const auto local = LocalTimeOfUtc(report.started)) {
    when = *local;
  }
  Term(out, Word::kCheckedAt, when.empty() ? S(Word::kNotRecorded) : Escaped(when));
  const std::string& range = report.range;
  Term(out, Word::kRange,
       range == "unipolar"  ? S(Word::kUnipolar)
       : range == "bipolar" ? S(Word::kBipolar)
                            : EscapedShort(range, kNameBytes));
  std::string program = EscapedShort(report.program, kNameBytes);
  std::string version = report.version;
  if (version.empty()) version = fallback.version;
  if (!version.empty()) program += " " + EscapedShort(version, kNameBytes);
  Term(out, Word::kProgram, program);
  // The check's own id, which names it in every store; the store's record
  // number beside it.
  std::string record;
  if (const auto id = Number(report.record_id)) record = Figure(id, "%.0f");
  if (report.check_id && !report.check_id->empty()) {
    std::string id =
        "<span id=\"check-id\">" + EscapedShort(*report.check_id, kNameBytes + 4) + "</span>";
    if (!record.empty()) id += " (" + S(Word::kRecordInText) + " " + record + ")";
    WholeTerm(out, Word::kCheckUuid, id);
  } else if (!record.empty()) {
    Term(out, Word::kRecord, record);
  }
  // The limits behind the verdict: the expect file, its digest, its plug.
  if (report.expect_file) {
    const cr::ExpectFile& e = *report.expect_file;
    if (!e.plug.empty()) WholeTerm(out, Word::kPlug, EscapedShort(e.plug, kEvidenceBytes));
    WholeTerm(out, Word::kExpectFile,
              "<span id=\"expect-file\">" + EscapedShort(e.file, kEvidenceBytes) +
                  "</span>, SHA-256 <span id=\"expect-sha256\">" + Escaped(e.sha256) + "</span>");
  }
  // What the check was for, as given when it was made.
  for (const auto& [word, text, id] : {std::tuple{Word::kCustomer, &report.customer, "customer"},
                                       std::tuple{Word::kOrder, &report.order, "order"},
                                       std::tuple{Word::kNote, &report.note, "note"}}) {
    if (!*text || (*text)->empty()) continue;
    WholeTerm(
        out, word,
        "<span id=\"" + std::string(id) + "\">" + EscapedShort(**text, kEvidenceBytes) + "</span>");
  }
  // Where they stood, a redacted check says that they were removed, by whom
  // and when.
  if (fallback.redacted_by || fallback.redacted_us) {
    const std::string by = fallback.redacted_by ? EscapedShort(*fallback.redacted_by, kNameBytes)
                                                : S(Word::kNotRecorded);
    const std::string at = fallback.redacted_us
                               ? Escaped(platform::FormatLocal(*fallback.redacted_us))
                               : S(Word::kNotRecorded);
    WholeTerm(out, Word::kRedacted,
              "<span id=\"redacted\">" + S(Word::kRemovedBy) + " " + by + " " +
                  S(Word::kRemovedAt) + " " + at + "</span>");
  }
  out += "</dl>\n</section>\n";
}

// The workshop that made the check, at the top of the page.
void WorkshopHeader(std::string& out, const cr::Report& report) {
  if (!report.workshop) return;
  const cr::Workshop& w = *report.workshop;
  // Each part followed by a space: on paper the parts run on as text, a
  // line breaking between them or inside a long one.
  out += "<header class=\"workshop\" id=\"workshop\">";
  if (!w.name.empty()) out += "<strong>" + EscapedShort(w.name, kEvidenceBytes) + "</strong> ";
  for (const std::string& line : w.address) {
    out += "<span>" + EscapedShort(line, kEvidenceBytes) + "</span> ";
  }
  if (!w.contact.empty()) out += "<span>" + EscapedShort(w.contact, kEvidenceBytes) + "</span> ";
  out += "</header>\n";
}

void Checks(std::string& out, const cr::Report& report) {
  out += "<section class=\"bare\">\n<h2>" + S(Word::kChecks) +
         "</h2>\n<div class=\"wide\"><table id=\"checks\">\n";
  out += "<thead><tr><th>" + S(Word::kCheckNumber) + "</th><th>" + S(Word::kCheckName) +
         "</th><th>" + S(Word::kStatus) + "</th><th>" + S(Word::kEvidence) +
         "</th></tr></thead>\n<tbody>\n";
  for (const cr::CheckRow& row : report.checks) {
    const std::string status = EscapedShort(row.status, kNameBytes);
    Append(out, {"<tr><td class=\"num\">", Figure(Number(row.number), "%.0f"),
                 "</td><td class=\"name\">", EscapedShort(row.name, kNameBytes),
                 "</td><td class=\"", status, "\">", status, "</td><td class=\"evidence\">",
                 EscapedShort(row.evidence, kEvidenceBytes), "</td></tr>\n"});
  }
  out += "</tbody></table></div>\n</section>\n";
}

// A status cell: within, over or under its limit, or a fault; its class
// names which for the style sheet (red but for within).
std::string JudgedCell(Word word) {
  const char* kind = word == Word::kWithin  ? "within"
                     : word == Word::kUnder ? "under"
                     : word == Word::kFault ? "fault"
                                            : "over";
  std::string cell;
  Append(cell, {"<td class=\"", kind, "\">", Say(word), "</td>"});
  return cell;
}

// A figure against its limit, shown to the decimals that show it on the
// side of its limit it lies (a size of 4.03 against 4 is "4.03", never
// "4.0"), its uncertainty to the same decimals ("+/-" where the report
// carries one) and "marginal" where the report found it so.
void FigureRow(std::string& out, Word name, std::optional<double> value,
               std::optional<double> limit, const char* format, const std::string& unit,
               std::optional<double> uncertainty = std::nullopt, bool marginal = false) {
  if (!value) return;
  const bool signed_figure = std::string_view(format).starts_with("%+");
  int decimals = std::string_view(format).back() == 'f' ? format[signed_figure ? 3 : 2] - '0' : 0;
  const auto with = [&](const char* sign) {
    return std::string(sign) + "." + std::to_string(decimals) + "f";
  };
  std::string judged = "<td></td>";
  std::string limit_text;
  if (limit) {
    constexpr double kResidue = 1e-6;  // as the check compares
    const bool within = std::abs(*value) <= *limit + kResidue;
    constexpr int kMostDecimals = 6;
    while (decimals < kMostDecimals && (std::abs(std::stod(Figure(value, with("%").c_str()))) <=
                                        std::stod(Figure(limit, with("%").c_str()))) != within) {
      ++decimals;
    }
    judged = JudgedCell(within ? Word::kWithin : *value < 0 ? Word::kUnder : Word::kOver);
    if (marginal) {
      judged.insert(judged.size() - 5,
                    "<span class=\"marginal\">, " + S(Word::kMarginal) + "</span>");
    }
    // A signed figure's limit holds on both sides of zero.
    limit_text = (signed_figure ? "\u00B1" : "") + Figure(limit, with("%").c_str());
  }
  std::string value_text = Figure(value, with(signed_figure ? "%+" : "%").c_str());
  if (uncertainty) Append(value_text, {kPlusMinus, Figure(uncertainty, with("%").c_str())});
  // The unit with the figure's name, so the value and its limit are short
  // enough for a row to fit one line beside the picture.
  const std::string named = unit.empty() ? S(name) : S(name) + " (" + unit + ")";
  out += "<tr><td>" + named + "</td><td class=\"num\">" + value_text + "</td><td class=\"num\">" +
         limit_text + "</td>" + judged + "</tr>\n";
}

std::optional<double> Sum(std::optional<double> a, std::optional<double> b) {
  if (!a) return std::nullopt;
  return *a + b.value_or(0);
}

bool Marginal(const cr::Report& report, std::string_view figure) {
  return std::any_of(report.marginal.begin(), report.marginal.end(),
                     [&](const cr::MarginalFigure& f) { return f.figure == figure; });
}

void Figures(std::string& out, const cr::Report& report) {
  const cr::Transfer t = report.transfer.value_or(cr::Transfer());
  const cr::Limits& l = report.limits;
  const cr::ConversionTime c = report.conversion_time.value_or(cr::ConversionTime());
  out += "<div class=\"wide\"><table id=\"figures\">\n<thead><tr><th>" + S(Word::kFigure) +
         "</th><th>" + S(Word::kValue) + "</th><th>" + S(Word::kLimit) + "</th><th>" +
         S(Word::kStatus) + "</th></tr></thead>\n<tbody>\n";
  const std::string codes = S(Word::kCodes), percent = S(Word::kPercent);
  if (t.follows) {
    FigureRow(out, Word::kOffset, t.offset_codes, l.offset_codes, "%+.1f", codes,
              t.offset_uncertainty_codes, Marginal(report, "offset"));
    FigureRow(out, Word::kGain, t.gain_percent, l.gain_percent, "%+.2f", percent,
              t.gain_uncertainty_percent, Marginal(report, "gain"));
    FigureRow(out, Word::kInl, t.inl_codes, Sum(l.inl_codes, t.inl_allowance), "%+.2f", codes,
              t.inl_uncertainty_codes, Marginal(report, "INL"));
    FigureRow(out, Word::kDnl, t.dnl_codes, Sum(l.dnl_codes, t.dnl_allowance), "%+.2f", codes,
              t.dnl_uncertainty_codes, Marginal(report, "DNL"));
    FigureRow(out, Word::kMissingCodes, Number(t.missing_codes),
              Number(t.missing_allowed).value_or(0), "%.0f", "");
    FigureRow(out, Word::kNonMonotonic, Number(t.non_monotonic), 0.0, "%.0f", "");
    FigureRow(out, Word::kNoise, t.noise_codes, t.noise_limit_codes, "%.2f", codes,
              t.noise_uncertainty_codes, Marginal(report, "noise"));
  }
  FigureRow(out, Word::kConversionTime, c.microseconds, std::nullopt, "%.1f",
            S(Word::kMicroseconds), c.uncertainty_microseconds);
  FigureRow(out, Word::kDeviation, c.deviation_percent, l.conversion_time_percent, "%+.1f", percent,
            std::nullopt, Marginal(report, "conversion time"));
  out += "</tbody></table></div>\n";
}

void InputTable(std::string& out, const cr::Inputs& inputs, size_t from, size_t to) {
  const std::vector<cr::InputReading>& readings = inputs.readings;
  const auto tolerance = inputs.tolerance;
  out += "<div class=\"wide\"><table class=\"inputs\">\n<thead><tr><th>" + S(Word::kInput) +
         "</th><th>" + S(Word::kExpected) + "</th><th>" + S(Word::kReading) + "</th><th>" +
         S(Word::kDeviationVolts) + "</th><th>" + S(Word::kStatus) +
         "</th></tr></thead>\n<tbody>\n";
  for (size_t i = from; i < to && i < readings.size(); ++i) {
    const cr::InputReading& r = readings[i];
    const auto input = r.input;
    const auto volts = r.volts;
    const auto expected = r.expected;
    bool faulty = false;
    for (const cr::InputFault& f : inputs.faults) {
      faulty = faulty || f.input == input || f.other == input;
    }
    std::string status = "<td></td>";
    std::string deviation;
    if (r.dac) {
      // No deviation to show: the words take its cell too, on one line.
      status.clear();
      Append(status, {"<td colspan=\"2\">", Say(Word::kDacInput), "</td>"});
    } else if (expected && volts) {
      deviation = Figure(*volts - *expected, "%+.4f");
      if (r.uncertainty_volts) Append(deviation, {kPlusMinus, Figure(r.uncertainty_volts, "%.4f")});
      // Where the reading lies; a named fault (a short, a moving input)
      // whose reading happens to lie within says so instead.
      const bool within = tolerance && std::abs(*volts - *expected) <= *tolerance;
      status = JudgedCell(within               ? (faulty ? Word::kFault : Word::kWithin)
                          : *volts < *expected ? Word::kUnder
                                               : Word::kOver);
    } else if (faulty) {
      status = JudgedCell(Word::kFault);
    }
    Append(out,
           {"<tr><td class=\"num\">", Figure(Number(input), "%.0f"), "</td><td class=\"num\">",
            Figure(expected, "%.3f"), "</td><td class=\"num\">", Figure(volts, "%.3f"), "</td>",
            r.dac ? "" : "<td class=\"num\">" + deviation + "</td>", status, "</tr>\n"});
  }
  out += "</tbody></table></div>\n";
}

void Inputs(std::string& out, const cr::Report& report) {
  if (!report.inputs || report.inputs->readings.empty()) return;
  const cr::Inputs& inputs = *report.inputs;
  if (!inputs.judged) {
    out += "<p class=\"note\">" + S(Word::kNoExpectation) + "</p>\n";
  }
  // Two tables of eight side by side: a sheet has the width, not the height.
  out += "<div class=\"halves\">\n";
  InputTable(out, inputs, 0, kInputCount / 2);
  InputTable(out, inputs, kInputCount / 2, kInputCount);
  out += "</div>\n";
}

// The sweep's picture beside the figures, the inputs below, so a healthy
// card's report fits one printed page.
void Transfer(std::string& out, const cr::Report& report) {
  out += "<section>\n<h2>" + S(Word::kMeasurements) + "</h2>\n<div class=\"pair\">\n";
  if (report.transfer) {
    out += "<figure>";
    out += transfer_plot::TransferPlotSvg(transfer_plot::PlotDataFromReport(report));
    out += "<figcaption>" + S(Word::kTransferCaption) + "</figcaption></figure>\n";
  }
  out += "<div>\n";
  Figures(out, report);
  out += "</div>\n</div>\n";
  Inputs(out, report);
  out += "</section>\n";
}

// A card drifting in more figures than a sheet has lines for: on paper one
// line names them all, and the screen keeps each one's change.
constexpr size_t kDriftNotesOnPaper = 2;

std::string CheckDrift(const std::vector<DriftFlag>& drift) {
  if (drift.size() <= kDriftNotesOnPaper) return DriftNotes(drift);
  std::string out = "<div class=\"screen-only\">\n" + DriftNotes(drift) + "</div>\n";
  out += "<p class=\"note drift paper-only\">" + S(Word::kDrifting);
  for (size_t i = 0; i < drift.size(); ++i) {
    out += (i == 0 ? " " : ", ") + Escaped(drift[i].figure);
  }
  out += " " + S(Word::kDriftOnScreen) + "</p>\n";
  return out;
}

void Earlier(std::string& out, const CardRecords& records) {
  out += "<section id=\"earlier\">\n<h2>" + S(Word::kEarlierChecks) + "</h2>\n";
  if (!records.available) {
    out += "<p class=\"note\">" + S(Word::kNoRecords) + "</p>\n</section>\n";
    return;
  }
  if (records.earlier.empty()) {
    out += "<p class=\"note\">" + S(Word::kNoEarlierChecks) + "</p>\n";
  } else {
    out += "<div class=\"wide\"><table>\n<thead><tr><th>" + S(Word::kDate) + "</th><th>" +
           S(Word::kVerdict) + "</th><th>" + S(Word::kOffset) + " (" + S(Word::kCodes) +
           ")</th><th>" + S(Word::kGain) + " (" + S(Word::kPercent) + ")</th><th>" + S(Word::kInl) +
           " (" + S(Word::kCodes) + ")</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < records.earlier.size() && i < kEarlierChecksShown; ++i) {
      const EarlierCheck& e = records.earlier[i];
      const std::string verdict = Escaped(e.verdict);
      Append(out, {"<tr><td>", Escaped(e.when), "</td><td class=\"", verdict, "\">", verdict,
                   "</td><td class=\"num\">", Figure(e.offset_codes, "%+.2f"),
                   "</td><td class=\"num\">", Figure(e.gain_percent, "%+.3f"),
                   "</td><td class=\"num\">", Figure(e.inl_codes, "%+.2f"), "</td></tr>\n"});
    }
    out += "</tbody></table></div>\n";
    const size_t shown = std::min(records.earlier.size(), kEarlierChecksShown);
    if (records.earlier_count > shown) {
      Append(out, {"<p class=\"note\" id=\"more-earlier\">", Say(Word::kMoreEarlierChecks), " ",
                   std::to_string(records.earlier_count - shown), "; ",
                   Say(Word::kAllOnHistoryPage), "</p>\n"});
    }
  }
  out += CheckDrift(records.drift);
  out += "</section>\n";
}

// A check of a simulated card: as the report says, or, in a report written
// before reports said so, as the program that made it tells.
bool Simulated(const cr::Report& report) {
  return report.simulated.value_or(report.program == kSimulatedProgram);
}

// Every printed sheet of a training record says so at its top.
std::string TrainingSheets() {
  std::string style = "@page { @top-center { content: \"";
  style += Say(Word::kTrainingRecord);
  style +=
      "\"; font-family: \"DejaVu Sans\", sans-serif; font-size: 10pt; font-weight: bold;"
      " color: #8a4b00; } }\n";
  return style;
}

// Every printed sheet names the workshop in its bottom left corner: its name
// and contact, as a CSS string (every character but letters, digits and
// spaces escaped, so no text can end the string or the style sheet), cut so
// that it stays one line beside the sheet's number (the page's top has it
// whole).
constexpr size_t kSheetFootBytes = 80;

std::string WorkshopSheets(const cr::Workshop& workshop) {
  std::string line = workshop.name;
  if (!workshop.contact.empty()) line += (line.empty() ? "" : " \u00B7 ") + workshop.contact;
  if (line.empty()) return "";
  return "@page { @bottom-left { content: " +
         CssString(platform::ShownText(line, kSheetFootBytes)) +
         "; font-family: \"DejaVu Sans\", sans-serif; font-size: 10pt; color: #333; } }\n";
}

void Signature(std::string& out) {
  out += "<section class=\"sign\">\n<p>" + S(Word::kSignature) + "</p>\n<p>" +
         S(Word::kSignatureDate) + "</p>\n</section>\n";
}

}  // namespace

std::string DriftNotes(const std::vector<DriftFlag>& drift) {
  std::string out;
  if (drift.empty()) Append(out, {"<p class=\"note\">", Say(Word::kNoDrift), "</p>\n"});
  for (const DriftFlag& d : drift) {
    const std::string unit = Escaped(d.unit);
    Append(out, {"<p class=\"note drift\">",
                 Say(Word::kDrifting),
                 " ",
                 Escaped(d.figure),
                 " ",
                 Figure(d.oldest, "%+.3f"),
                 " &#8594; ",
                 Figure(d.newest, "%+.3f"),
                 " ",
                 unit,
                 " (",
                 Say(Word::kCheckInText),
                 " ",
                 std::to_string(d.oldest_id),
                 " &#8594; ",
                 std::to_string(d.newest_id),
                 ", ",
                 Figure(d.change, "%+.3f"),
                 " ",
                 unit,
                 "; ",
                 Say(Word::kLimitInText),
                 " ",
                 Figure(d.limit, "%.3f"),
                 ")</p>\n"});
  }
  return out;
}

std::string CheckPage(const cr::Report& report, const CardRecords& records,
                      const RunFacts& fallback) {
  std::string body;
  const bool training = Simulated(report);
  if (training) {
    Append(body, {"<p class=\"training\" id=\"training\">", Say(Word::kTrainingRecord), "</p>\n"});
  }
  WorkshopHeader(body, report);
  Verdict(body, report);
  Identity(body, report, fallback);
  Checks(body, report);
  if (CardAnswered(report)) {
    Transfer(body, report);
  }
  // The earlier checks and the signature close the page; on paper the
  // signature stands beside the earlier checks' table.
  body += "<div class=\"closing\">\n";
  Earlier(body, records);
  // A training record is signed by nobody: it certifies no card.
  if (!training) Signature(body);
  body += "</div>\n";
  std::string title = S(Word::kCheckTitle);
  if (CardAnswered(report)) title += " " + report.memory->serial.value_or("");
  title += " " + report.verdict;
  std::string sheets = training ? TrainingSheets() : std::string();
  if (report.workshop) sheets += WorkshopSheets(*report.workshop);
  return Document(title, body, sheets);
}

}  // namespace report_page
