#include "aiocheck/measuring.h"

#include <algorithm>
#include <vector>

#include "aiocheck/check_signals.h"
#include "aiocheck/input_analysis.h"
#include "aiocheck/transfer_analysis.h"
#include "card/card_registers.h"
#include "card/conversion_window.h"
#include "card/eeprom_read.h"
#include "platform/checked_ports.h"
#include "platform/ports.h"

namespace aiocheck {
namespace {

constexpr uint16_t kTopCode = kCodes - 1;
constexpr int kProgressSteps = 64;
// Codes never read that are looked at again, the D/A codes either side of
// each, and the conversions at each of those.
constexpr size_t kConfirmedCodes = 64;
constexpr int kConfirmSpan = 2;
constexpr int kConfirmConversions = 16;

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

void ReadMemory(uint16_t address, Measurements& m) {
  card::SelectCard(address);
  card::SelectCardPorts();
  card::ControlShadow = card::CONFIG_SELECT;
  for (int location = 0; location < kMemoryLocations; ++location) {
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

void Sweep(uint8_t channel, int conversions, Measurements& m,
           void (*progress)(int done, int total)) {
  m.conversions_per_code = conversions;
  m.histogram.fill(0);
  for (int code = 0; code < kCodes; ++code) {
    card::WriteDac(static_cast<uint16_t>(code));
    uint32_t sum = 0;
    for (int i = 0; i < conversions; ++i) {
      const uint16_t reading = card::ConvertChannel(channel);
      sum += reading;
      ++m.histogram[reading];
    }
    m.sweep[code] = static_cast<double>(sum) / conversions;
    if (progress && (code + 1) % (kCodes / kProgressSteps) == 0) progress(code + 1, kCodes);
  }
  card::WriteDac(0);
}

// A few codes the sweep never read may be noise's doing: the D/A codes
// around each are converted again, many times, into the histogram only. A
// card that misses many codes misses them for a reason; they stand.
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
  if (missing.empty() || missing.size() > kConfirmedCodes) return;
  for (const int c : missing) {
    for (int d = std::max(0, c - kConfirmSpan); d <= std::min(kCodes - 1, c + kConfirmSpan); ++d) {
      card::WriteDac(static_cast<uint16_t>(d));
      for (int i = 0; i < kConfirmConversions; ++i) ++m.histogram[card::ConvertChannel(channel)];
    }
  }
  card::WriteDac(0);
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

void Measure(const CheckOptions& options, int conversions_per_code, Measurements& m,
             void (*progress)(int done, int total)) {
  ProbeCard(options.digital_loopback, m);
  if (!m.card_answers) return;
  ReadMemory(options.address, m);
  if (options.digital_loopback) WalkDigital(m);
  ReadInputs(0, m);
  if (options.dac_input != 0) {
    // A noisy card needs more conversions a code before its sweep shows
    // every code.
    const int conversions = ConversionsPerCode(NoiseCodes(m, 1), conversions_per_code);
    Sweep(static_cast<uint8_t>(options.dac_input - 1), conversions, m, progress);
    ConfirmMissingCodes(static_cast<uint8_t>(options.dac_input - 1), m);
  }
  ReadInputs(1, m);
  m.window_conversions = card::CountConversionsInWindow();
  ReadInputs(2, m);
}

}  // namespace

void SetOutputsToZero(uint16_t address) {
  card::SelectCard(address);
  card::WriteDac(0);
  card::WriteDigital(0);
}

void MeasureCard(const CheckOptions& options, int conversions_per_code, Measurements& m,
                 void (*progress)(int done, int total)) {
  m = Measurements{};
  SetOutputsToZero(options.address);
  try {
    const StoppableScope stoppable;
    Measure(options, conversions_per_code, m, progress);
  } catch (const Stopped&) {
    SetOutputsToZero(options.address);
    throw;
  }
  SetOutputsToZero(options.address);
}

}  // namespace aiocheck
