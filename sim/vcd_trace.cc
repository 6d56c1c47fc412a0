#include "sim/vcd_trace.h"

#include <algorithm>
#include <array>

namespace sim {
namespace {

constexpr int kWiresPerCard = 4;
constexpr const char* kLineNames[kWiresPerCard] = {"cs", "sk", "di", "do"};
constexpr int kDataOutWire = 3;
constexpr uint64_t kNever = UINT64_MAX;
// How far ahead a busy memory is watched for its ready level: well beyond
// any self-timed cycle.
constexpr uint64_t kReadyHorizonNs = 1'000'000'000;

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

std::vector<std::string> VcdTrace::WireNames(size_t card_count) {
  std::vector<std::string> names;
  for (size_t card = 0; card < card_count; ++card) {
    for (const char* line : kLineNames) {
      names.push_back("card" + std::to_string(card + 1) + "_" + line);
    }
  }
  return names;
}

void VcdTrace::Limit(uint64_t bytes) {
  file_.Limit(bytes, "$comment cut: the trace reached its limit of " + std::to_string(bytes) +
                         " bytes $end");
}

VcdTrace::VcdTrace(const std::string& path, Bench& bench) : bench_(bench), file_(path) {
  Limit(LogFile::kDefaultLimit);
  std::string header =
      "$version VELTRIX simulated bench $end\n"
      "$timescale 1 us $end\n"
      "$scope module bench $end\n";
  const std::vector<std::string> names = WireNames(bench.card_count());
  for (size_t wire = 0; wire < names.size(); ++wire) {
    header += "$var wire 1 " + WireId(wire) + " " + names[wire] + " $end\n";
  }
  header += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  file_.Append(header);
  for (size_t card = 0; card < bench.card_count(); ++card) {
    lines_.push_back(Sample(card, 0));
    const std::array<bool, kWiresPerCard> levels = Levels(lines_.back().levels);
    for (int i = 0; i < kWiresPerCard; ++i) PutChange(card * kWiresPerCard + i, levels[i]);
  }
  file_.Append("$end\n");
}

// The card's lines after an access; a reload or a self-timed cycle is the
// card's business, the trace only looks.
VcdTrace::Lines VcdTrace::Sample(size_t card, uint64_t now_ns) const {
  const VeltrixCard& c = bench_.card(card);
  Lines now{c.config_lines(now_ns), kNever};
  if (!now.levels.dout) now.rises_ns = DataOutRise(c, now_ns);
  return now;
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
  bool timed = false;
  for (size_t card = 0; card < lines_.size(); ++card) {
    const std::array<bool, kWiresPerCard> was = Levels(lines_[card].levels);
    lines_[card] = Sample(card, now_ns);
    const std::array<bool, kWiresPerCard> is = Levels(lines_[card].levels);
    for (int i = 0; i < kWiresPerCard; ++i) {
      if (was[i] == is[i]) continue;
      if (!timed) PutTime(std::max(now_ns / 1000, last_us_ + 1));
      timed = true;
      PutChange(card * kWiresPerCard + i, is[i]);
    }
  }
}

void VcdTrace::Close(uint64_t now_ns) {
  if (closed_) return;
  PutRises(now_ns);
  PutTime(std::max(now_ns / 1000, last_us_ + 1));
  file_.Flush();
  closed_ = true;
}

void VcdTrace::PutChange(size_t wire, bool level) {
  char* out = file_.Reserve(16);
  char* const start = out;
  *out++ = level ? '1' : '0';
  if (wire < 94) {
    *out++ = static_cast<char>('!' + wire);
  } else {
    for (char ch : WireId(wire)) *out++ = ch;
  }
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
