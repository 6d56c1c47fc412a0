#include "aiocheck/measuring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "aiocheck/check_signals.h"
#include "aiocheck/input_analysis.h"
#include "aiocheck/transfer_analysis.h"
#include "aiocheck/uncertainty.h"
#include "card/card_registers.h"
#include "card/eeprom_read.h"
#include "platform/checked_ports.h"
#include "platform/ports.h"

namespace aiocheck {
namespace {

constexpr uint16_t kTopCode = kCodes - 1;
constexpr int kProgressSteps = 64;
// Codes never read that are looked at again, how near a D/A code's mean
// reading must lie to one to be converted again, and the conversions at
// each; the most doubtful means converted again.
constexpr size_t kConfirmedMissingCodes = 256;
constexpr double kConfirmSpan = 2;
constexpr size_t kConfirmedCodes = 64;
constexpr int kConfirmConversions = 16;
// A doubtful code is converted this many times the sweep's conversions a
// code again.
constexpr int kConfirmFactor = 16;

void ProbeCard(bool digital_loopback, Measurements& m) {
  for (uint8_t channel = 0; channel < kInputs; ++channel) {
    if (!card::ComparatorAbove(channel, 0)) m.comparator_low_seen = true;
    if (card::ComparatorAbove(channel, kTopCode)) m.comparator_high_seen = true;
  }
  if (digital_loopback) {
    card::WriteDigital(0x00);
    m.digital_after_00 = card::ReadDigital();
    card::WriteDigital(0xFF);
    m.digital_after_ff = card::ReadDigital();
    card::WriteDigital(0x00);
  }
  m.card_answers = m.comparator_low_seen && m.comparator_high_seen;
}

void ReadEeprom(uint16_t address, Measurements& m) {
  card::SelectCard(address);
  card::SelectCardPorts();
  card::ControlShadow = card::CONFIG_SELECT;
  for (int location = 0; location < kEepromLocations; ++location) {
    m.memory[location] = card::EepromRead(static_cast<uint16_t>(location));
  }
}

void WalkDigital(Measurements& m) {
  int i = 0;
  const auto pattern = [&](uint8_t value) {
    card::WriteDigital(value);
    m.digital[i++] = {value, card::ReadDigital()};
  };
  for (int bit = 0; bit < 8; ++bit) pattern(static_cast<uint8_t>(1u << bit));
  for (int bit = 0; bit < 8; ++bit) pattern(static_cast<uint8_t>(~(1u << bit)));
  for (const uint8_t value : {0x00, 0xFF, 0x55, 0xAA}) pattern(value);
  card::WriteDigital(0);
}

void ReadInputs(int group, Measurements& m) {
  for (uint8_t channel = 0; channel < kInputs; ++channel) {
    for (int read = 0; read < kReadsPerGroup; ++read) {
      m.inputs[channel][group][read] = card::ConvertChannel(channel);
    }
  }
}

// The D/A codes from..to-1, each converted m.conversions_per_code times.
void Sweep(uint8_t channel, int from, int to, Measurements& m,
           void (*progress)(int done, int total)) {
  const int conversions = m.conversions_per_code;
  for (int code = from; code < to; ++code) {
    card::WriteDac(static_cast<uint16_t>(code));
    uint32_t sum = 0;
    for (int i = 0; i < conversions; ++i) {
      const uint16_t reading = card::ConvertChannel(channel);
      sum += reading;
      ++m.histogram[reading];
    }
    m.sweep[code] = static_cast<double>(sum) / conversions;
    m.code_conversions[code] = static_cast<uint16_t>(conversions);
    if (progress && (code + 1) % (kCodes / kProgressSteps) == 0) progress(code + 1, kCodes);
  }
  card::WriteDac(0);
}

// A few codes the sweep never read may be noise's doing: the D/A codes
// whose mean reading lies next to each are converted again, many times,
// into the histogram only. A card that misses many codes misses them for a
// reason; they stand.
void ConfirmMissingCodes(uint8_t channel, Measurements& m) {
  int low = kCodes, high = -1;
  for (int c = 0; c < kCodes; ++c) {
    if (m.histogram[c] == 0) continue;
    low = std::min(low, c);
    high = std::max(high, c);
  }
  std::vector<int> missing;
  for (int c = low + 1; c < high; ++c) {
    if (m.histogram[c] == 0) missing.push_back(c);
  }
  if (missing.empty() || missing.size() > kConfirmedMissingCodes) return;
  for (const int code : missing) {
    // The sweep's readings rise with the D/A code: the codes read near this
    // one lie together.
    const auto near = [&](int c) { return std::abs(m.sweep[c] - code) < kConfirmSpan; };
    for (int c = 0; c < kCodes; ++c) {
      if (!near(c)) continue;
      card::WriteDac(static_cast<uint16_t>(c));
      for (int i = 0; i < kConfirmConversions; ++i) ++m.histogram[card::ConvertChannel(channel)];
    }
  }
  card::WriteDac(0);
}

// A few D/A codes whose means break a limit, or lie so near one that the
// noise might have put them either side, are converted again, many times,
// and their means taken over all their conversions: chance does not strike
// the same code twice, a fault does.
void ConfirmDoubtfulCodes(uint8_t channel, const Limits& limits, double noise_codes,
                          Measurements& m) {
  const std::vector<int> doubtful = DoubtfulCodes(m, limits, noise_codes, kConfirmedCodes);
  const int again = std::max(kConfirmConversions, kConfirmFactor * m.conversions_per_code);
  for (const int c : doubtful) {
    card::WriteDac(static_cast<uint16_t>(c));
    uint32_t sum = 0;
    for (int i = 0; i < again; ++i) {
      const uint16_t reading = card::ConvertChannel(channel);
      sum += reading;
      ++m.histogram[reading];
    }
    m.sweep[c] = (m.sweep[c] * m.conversions_per_code + sum) / (m.conversions_per_code + again);
    m.code_conversions[c] = static_cast<uint16_t>(m.conversions_per_code + again);
  }
  m.reconverted_codes = static_cast<int>(doubtful.size());
  card::WriteDac(0);
}

// Where the noise lies within 3 standard uncertainties of its limit, every
// input is read again in further groups of reads in a row, a few groups at
// a time, until it does not or the most groups are read.
void ConfirmNoise(const Limits& limits, Measurements& m) {
  while (m.noise_groups + kNoiseGroupsAtATime <= kMostNoiseGroups) {
    const NoiseEstimate noise = EstimateNoise(m);
    const double u = noise.uncertainty / kCoverageFactor;
    if (noise.freedom == 0 || std::abs(noise.codes - limits.noise_codes) >= kNearLimit * u) {
      return;
    }
    for (uint8_t channel = 0; channel < kInputs; ++channel) {
      for (int g = m.noise_groups; g < m.noise_groups + kNoiseGroupsAtATime; ++g) {
        for (auto& read : m.noise_reads[channel][g]) read = card::ConvertChannel(channel);
      }
    }
    m.noise_groups += kNoiseGroupsAtATime;
  }
}

// Timing blocks of conversions of channel 0 until at least `blocks` have
// run in all and the clock has passed until_ns (or the record is full).
void TimeBlocks(int blocks, int64_t until_ns, TimingClock clock, Measurements& m) {
  while (m.timing_blocks < kMostTimingBlocks &&
         (m.timing_blocks < blocks || clock.now_ns() < until_ns)) {
    const int64_t preemptions = clock.preemptions();
    const int64_t start = clock.now_ns();
    for (int i = 0; i < kBlockConversions; ++i) card::ConvertChannel(0);
    const auto block = static_cast<size_t>(m.timing_blocks++);
    m.block_ns[block] = clock.now_ns() - start;
    m.block_preempted[block] = clock.preemptions() != preemptions;
  }
}

// A noted stop signal ends the measuring before the next port access.
struct StopLook {
  void BeforeAccess() { ThrowIfStopped(); }
  void AfterTickCount() {}
};

// Installs the installed ports with the stop look while it lives; the ports
// as they were come back before a Stopped leaves the scope, so the outputs
// are then set to 0 without the look.
class StoppableScope {
 public:
  StoppableScope() : outer_(*platform::InstalledPorts()), stoppable_(outer_, StopLook{}) {
    platform::InstallPorts(&stoppable_);
  }
  ~StoppableScope() { platform::InstallPorts(&outer_); }
  StoppableScope(const StoppableScope&) = delete;
  StoppableScope& operator=(const StoppableScope&) = delete;

 private:
  platform::Ports& outer_;
  platform::CheckedPorts<StopLook> stoppable_;
};

void Measure(const CheckOptions& options, const Expectations& expect, Measurements& m,
             void (*progress)(int done, int total), TimingClock clock) {
  ProbeCard(options.digital_loopback, m);
  if (!m.card_answers) return;
  ReadEeprom(options.address, m);
  if (options.digital_loopback) WalkDigital(m);
  ReadInputs(0, m);
  int64_t group_ns = clock.now_ns();
  const auto channel = static_cast<uint8_t>(options.dac_input - 1);
  const bool sweep = options.dac_input != 0;
  double noise = 0;
  if (sweep) {
    // A noisy card needs more conversions a code to leave little noise in
    // a code's mean.
    noise = NoiseCodes(m, 1);
    m.conversions_per_code =
        ConversionsPerCode(NoiseForConversions(m, 1), expect.conversions_per_code);
    m.histogram.fill(0);
    Sweep(channel, 0, kCodes / 2, m, progress);
  }
  // The groups lie far enough apart for a floating input to move between
  // them; where the sweep does not fill the time, timing blocks do.
  TimeBlocks(0, group_ns + kGroupSpacingNs, clock, m);
  ReadInputs(1, m);
  group_ns = clock.now_ns();
  if (sweep) {
    Sweep(channel, kCodes / 2, kCodes, m, progress);
    ConfirmMissingCodes(channel, m);
    ConfirmDoubtfulCodes(channel, expect.limits, noise, m);
  }
  TimeBlocks(0, group_ns + kGroupSpacingNs, clock, m);
  ReadInputs(2, m);
  if (sweep) ConfirmNoise(expect.limits, m);
  TimeBlocks(kTimingBlocks, 0, clock, m);
}

}  // namespace

void SetOutputsToZero(uint16_t address) {
  card::SelectCard(address);
  card::WriteDac(0);
  card::WriteDigital(0);
}

void MeasureCard(const CheckOptions& options, const Expectations& expect, Measurements& m,
                 void (*progress)(int done, int total), TimingClock clock) {
  m = Measurements{};
  SetOutputsToZero(options.address);
  try {
    const StoppableScope stoppable;
    Measure(options, expect, m, progress, clock);
  } catch (const Stopped&) {
    SetOutputsToZero(options.address);
    throw;
  }
  SetOutputsToZero(options.address);
}

}  // namespace aiocheck
