#include "terminal/answer_reader.h"

#include <time.h>

#include "platform/monotonic_time.h"
#include "terminal/terminal_signals.h"

namespace terminal {

void AnswerReader::Start(TerminalInput* input, bool ask) {
  input_ = input;
  pacing_.Start(ask);
}

void AnswerReader::Probed(int64_t now_ns) {
  input_->decoder().ExpectReport();
  pacing_.Probed(now_ns);
}

bool AnswerReader::FrameMayGo(int64_t now_ns) {
  if (!pacing_.asking()) return pacing_.Ready(now_ns);
  Collect();
  const bool ready = pacing_.Ready(now_ns);
  // A probe that timed out: its answer is no longer expected.
  if (pacing_.TakeForget()) input_->decoder().ForgetReports();
  return ready;
}

void AnswerReader::Asked(int64_t now_ns) {
  input_->decoder().ExpectReport();
  pacing_.Asked(now_ns);
}

bool AnswerReader::Read(int64_t now_ns) {
  if (!pacing_.asking() || pacing_.outstanding() == 0 || now_ns < next_read_ns_) return false;
  next_read_ns_ = now_ns + kPollNs;
  input_->Poll();
  Collect();
  return true;
}

void AnswerReader::AwaitLast() {
  Collect();
  const int64_t end = pacing_.LastAnswerDueNs();
  if (end < 0) return;
  for (int64_t now = platform::NowNs(); pacing_.outstanding() > 0 && now < end;
       now = platform::NowNs()) {
    if (signals::Termination() != 0 || input_->lost()) return;
    if (signals::AnyPending()) {
      // A resize or suspend noted and left for the console to answer would
      // end every wait at once: the terminal is read at the poll pace instead.
      input_->Poll();
      const timespec pause{0, kPollNs};
      nanosleep(&pause, nullptr);
    } else {
      input_->Wait(end - now);
    }
    Collect();
  }
}

}  // namespace terminal
