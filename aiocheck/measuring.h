// The measuring of a check run, its only port work: every access to the
// card is one of the card layer's operations (card/), the same the other
// programs make. The configuration memory is read with READ instructions
// only; the program links no code that could write or erase it.
#pragma once

#include "aiocheck/check_options.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/measurements.h"
#include "platform/monotonic_time.h"
#include "platform/thread_preemptions.h"

namespace aiocheck {

// What the conversion time is taken with: the monotonic clock in ns, and
// the count of the thread's preemptions, which tells a block that ran
// undisturbed from one the host's load lengthened.
struct TimingClock {
  int64_t (*now_ns)() = platform::NowNs;
  int64_t (*preemptions)() = platform::ThreadPreemptions;
};

// Measures the card at options.address into m, with at least
// expect.conversions_per_code conversions at each D/A code of the sweep
// (more when the inputs show noise). Starts and ends with the D/A output and
// the digital outputs at 0; on a stop signal (StopSignal, check_signals.h)
// it sets them to 0 and throws Stopped. progress, if set, is called during
// the sweep with the codes done so far.
void MeasureCard(const CheckOptions& options, const Expectations& expect, Measurements& m,
                 void (*progress)(int done, int total) = nullptr, TimingClock clock = {});

// D/A output to code 0 and the digital outputs to 0 at options' address.
void SetOutputsToZero(uint16_t address);

}  // namespace aiocheck
