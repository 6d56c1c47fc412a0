#include "sim/recording/vcd_trace.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace sim {
namespace {

constexpr int kWiresPerCard = 4;
constexpr const char* kLineNames[kWiresPerCard] = {"cs", "sk", "di", "do"};
constexpr int kDataOutWire = 3;
constexpr uint64_t kNever = UINT64_MAX;
// How far ahead a busy memory is watched for its ready level: well beyond
// any self-timed cycle.
constexpr uint64_t kReadyHorizonNs = 1'000'000'000;

// A card's register-level variables: four reals, the comparator, then the
// eight outputs and the eight inputs.
enum RegisterVariable : size_t {
  kDacCode,
  kDacVolts,
  kTrialCode,
  kMuxChannel,
  kComparator,
  kFirstOutput,
  kFirstInput = kFirstOutput + 8,
  kRegisterVariables = kFirstInput + 8,
};
constexpr int kFirstWire = kComparator;

std::string RegisterName(size_t index) {
  switch (index) {
    case kDacCode:
      return "dac_code";
    case kDacVolts:
      return "dac_volts";
    case kTrialCode:
      return "trial_code";
    case kMuxChannel:
      return "mux_channel";
    case kComparator:
      return "comparator";
  }
  if (index < kFirstInput) return "out" + std::to_string(index - kFirstOutput);
  return "in" + std::to_string(index - kFirstInput);
}

std::string CardPrefix(size_t card) {
  return "card" + std::to_string(card + 1) + "_";
}

// When a low data-out line goes high by itself if the lines stay as they
// are (the end of a self-timed write cycle), to the microsecond; kNever if
// it stays low.
uint64_t DataOutRise(const VeltrixCard& card, uint64_t now_ns) {
  uint64_t low = now_ns;
  uint64_t high = now_ns + kReadyHorizonNs;
  if (!card.config_lines(high).dout) return kNever;
  while (high - low > 1000) {
    const uint64_t middle = low + (high - low) / 2;
    (card.config_lines(middle).dout ? high : low) = middle;
  }
  return high;
}

// The wires of one card in declaration order.
std::array<bool, 4> Levels(const card::ConfigLines& lines) {
  return {lines.cs, lines.sk, lines.di, lines.dout};
}

// VCD identifiers: printable characters from '!' on, base 94.
std::string WireId(size_t wire) {
  std::string id;
  do {
    id += static_cast<char>('!' + wire % 94);
    wire /= 94;
  } while (wire);
  return id;
}

}  // namespace

std::vector<std::string> VcdTrace::VariableNames(size_t card_count, TraceSignals signals) {
  std::vector<std::string> names;
  for (size_t card = 0; signals.memory && card < card_count; ++card) {
    for (const char* line : kLineNames) names.push_back(CardPrefix(card) + line);
  }
  for (size_t card = 0; signals.registers && card < card_count; ++card) {
    for (size_t i = 0; i < kRegisterVariables; ++i) {
      names.push_back(CardPrefix(card) + RegisterName(i));
    }
  }
  return names;
}

VcdTrace::VcdTrace(const std::string& path, Bench& bench, TraceSignals signals,
                   uint64_t limit_bytes)
    : bench_(bench), signals_(signals), file_(path) {
  const std::string cut_line =
      "$comment cut: the trace reached its limit of " + std::to_string(limit_bytes) + " bytes $end";
  file_.Limit(limit_bytes, cut_line);
  const std::string opening =
      "$version VELTRIX simulated bench $end\n"
      "$timescale 1 us $end\n"
      "$scope module bench $end\n";
  const std::string closing = "$upscope $end\n$enddefinitions $end\n";
  const std::vector<std::string> names = VariableNames(bench.card_count(), signals);
  const size_t eeprom_variables = signals.memory ? bench.card_count() * kWiresPerCard : 0;
  std::vector<std::string> declarations;
  size_t declared = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool real = i >= eeprom_variables &&
                      (i - eeprom_variables) % kRegisterVariables < static_cast<size_t>(kFirstWire);
    declarations.push_back((real ? "$var real 64 " : "$var wire 1 ") + WireId(i) + " " + names[i] +
                           " $end\n");
    declared += declarations.back().size();
  }
  // The start values take at most this much; a limit that leaves no room
  // for the whole header and them would cut the header, and a dump whose
  // header does not end is no dump: the declarations that fit are kept, the
  // header ends, and the trace ends there.
  constexpr size_t kMaxStartValue = 40;  // "r<shortest double> <id>\n"
  const size_t start = std::string_view("#0\n$dumpvars\n$end\n").size();
  const uint64_t room = limit_bytes - std::min<uint64_t>(limit_bytes, cut_line.size() + 1);
  if (opening.size() + declared + closing.size() + start + names.size() * kMaxStartValue > room) {
    std::string header = opening;
    for (const std::string& declaration : declarations) {
      if (header.size() + declaration.size() + closing.size() > room) break;
      header += declaration;
    }
    file_.Append(header + closing);
    file_.Cut();
    closed_ = true;
    return;
  }
  std::string header = opening;
  for (const std::string& declaration : declarations) header += declaration;
  file_.Append(header + closing + "#0\n$dumpvars\n");
  PutStart();
  file_.Append("$end\n");
}

void VcdTrace::PutStart() {
  for (size_t card = 0; signals_.memory && card < bench_.card_count(); ++card) {
    lines_.push_back(Sample(card, 0));
    const std::array<bool, kWiresPerCard> levels = Levels(lines_.back().levels);
    for (int i = 0; i < kWiresPerCard; ++i) PutChange(card * kWiresPerCard + i, levels[i]);
  }
  for (size_t card = 0; signals_.registers && card < bench_.card_count(); ++card) {
    registers_.push_back(SampleRegisters(card));
    PutRegisters(card, registers_.back(), registers_.back(), true);
  }
}

// The card's lines after an access; a reload or a self-timed cycle is the
// card's business, the trace only looks.
VcdTrace::Lines VcdTrace::Sample(size_t card, uint64_t now_ns) const {
  const VeltrixCard& c = bench_.card(card);
  Lines now{c.config_lines(now_ns), kNever};
  if (!now.levels.dout) now.rises_ns = DataOutRise(c, now_ns);
  return now;
}

VcdTrace::Registers VcdTrace::SampleRegisters(size_t card) const {
  const VeltrixCard& c = bench_.card(card);
  return {c.dac_output(), c.comparison_code(),      c.mux_channel(),
          c.comparator(), c.digital_output_lines(), c.digital_input_lines()};
}

size_t VcdTrace::RegisterVariable(size_t card, size_t index) const {
  return lines_.size() * kWiresPerCard + card * kRegisterVariables + index;
}

// The variables of what changed from was to is, or all of them.
void VcdTrace::PutRegisters(size_t card, const Registers& was, const Registers& is, bool all) {
  const auto at = [&](size_t index) { return RegisterVariable(card, index); };
  if (all || was.dac != is.dac) {
    PutReal(at(kDacCode), is.dac);
    PutReal(at(kDacVolts), VeltrixCard::CodeToVolts(is.dac, bench_.card(card).range()));
  }
  if (all || was.trial != is.trial) PutReal(at(kTrialCode), is.trial);
  if (all || was.mux != is.mux) PutReal(at(kMuxChannel), is.mux);
  if (all || was.comparator != is.comparator) PutChange(at(kComparator), is.comparator);
  for (int bit = 0; bit < 8; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    if (all || ((was.outputs ^ is.outputs) & mask)) {
      PutChange(at(kFirstOutput + bit), is.outputs & mask);
    }
    if (all || ((was.inputs ^ is.inputs) & mask)) {
      PutChange(at(kFirstInput + bit), is.inputs & mask);
    }
  }
}

// A data-out line that rose between two accesses, at the time it rose.
void VcdTrace::PutRises(uint64_t now_ns) {
  for (size_t card = 0; card < lines_.size(); ++card) {
    Lines& lines = lines_[card];
    if (lines.rises_ns > now_ns) continue;
    PutTime(std::max(lines.rises_ns / 1000, last_us_ + 1));
    PutChange(card * kWiresPerCard + kDataOutWire, true);
    lines.levels.dout = true;
    lines.rises_ns = kNever;
  }
}

void VcdTrace::OnAccess(bool, uint16_t, uint8_t, uint64_t now_ns) {
  if (closed_) return;
  PutRises(now_ns);
  timed_ = false;
  PutLineChanges(now_ns);
  PutRegisterChanges(now_ns);
}

void VcdTrace::PutLineChanges(uint64_t now_ns) {
  for (size_t card = 0; card < lines_.size(); ++card) {
    const std::array<bool, kWiresPerCard> was = Levels(lines_[card].levels);
    lines_[card] = Sample(card, now_ns);
    const std::array<bool, kWiresPerCard> is = Levels(lines_[card].levels);
    for (int i = 0; i < kWiresPerCard; ++i) {
      if (was[i] == is[i]) continue;
      PutTimeOnce(now_ns);
      PutChange(card * kWiresPerCard + i, is[i]);
    }
  }
}

void VcdTrace::PutRegisterChanges(uint64_t now_ns) {
  for (size_t card = 0; card < registers_.size(); ++card) {
    const Registers is = SampleRegisters(card);
    Registers& was = registers_[card];
    if (is.dac == was.dac && is.trial == was.trial && is.mux == was.mux &&
        is.comparator == was.comparator && is.outputs == was.outputs && is.inputs == was.inputs) {
      continue;
    }
    PutTimeOnce(now_ns);
    PutRegisters(card, was, is, false);
    was = is;
  }
}

// The access's time step, before its first change.
void VcdTrace::PutTimeOnce(uint64_t now_ns) {
  if (timed_) return;
  PutTime(std::max(now_ns / 1000, last_us_ + 1));
  timed_ = true;
}

void VcdTrace::Close(uint64_t now_ns) {
  if (closed_) return;
  PutRises(now_ns);
  PutTime(std::max(now_ns / 1000, last_us_ + 1));
  file_.Flush();
  closed_ = true;
}

void VcdTrace::PutId(char*& out, size_t variable) {
  if (variable < 94) {
    *out++ = static_cast<char>('!' + variable);
  } else {
    for (char ch : WireId(variable)) *out++ = ch;
  }
}

void VcdTrace::PutChange(size_t variable, bool level) {
  char* out = file_.Reserve(16);
  char* const start = out;
  *out++ = level ? '1' : '0';
  PutId(out, variable);
  *out++ = '\n';
  file_.Commit(static_cast<size_t>(out - start));
}

// "r<value> <id>", the value in the shortest form that reads back exactly.
void VcdTrace::PutReal(size_t variable, double value) {
  char* out = file_.Reserve(48);
  char* const start = out;
  *out++ = 'r';
  out = std::to_chars(out, out + 32, value).ptr;
  *out++ = ' ';
  PutId(out, variable);
  *out++ = '\n';
  file_.Commit(static_cast<size_t>(out - start));
}

void VcdTrace::PutTime(uint64_t us) {
  last_us_ = us;
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + us % 10);
    us /= 10;
  } while (us);
  char* out = file_.Reserve(24);
  char* const start = out;
  *out++ = '#';
  while (n) *out++ = digits[--n];
  *out++ = '\n';
  file_.Commit(static_cast<size_t>(out - start));
}

}  // namespace sim
