#include "terminal/answer_pacing.h"

#include <algorithm>

namespace terminal {

void AnswerPacing::Probed(int64_t now_ns) {
  state_ = State::kProbing;
  ++outstanding_;
  deadline_ns_ = now_ns + kProbeNs;
  last_request_ns_ = now_ns;
}

bool AnswerPacing::Ready(int64_t now_ns) {
  switch (state_) {
    case State::kOff:
      return true;
    case State::kSilent:
      return SilentSlot(now_ns);
    case State::kUnasked:
      return false;
    case State::kProbing:
      if (outstanding_ == 0) {
        if (reprobe_) return SilentSlot(now_ns);  // the redraw of a silent terminal
        state_ = State::kAnswers;
        return true;
      }
      if (now_ns < deadline_ns_) return false;
      state_ = State::kSilent;  // no answer: today's way, nothing awaited
      outstanding_ = 0;
      given_up_ = 0;
      forget_ = true;
      return true;
    case State::kAnswers:
      if (outstanding_ <= given_up_) return true;
      if (now_ns < deadline_ns_) return false;
      given_up_ = outstanding_;
      return true;
  }
  return true;
}

void AnswerPacing::Asked(int64_t now_ns) {
  ++outstanding_;
  deadline_ns_ = now_ns + (state_ == State::kProbing ? kProbeNs : kGiveUpNs);
  last_request_ns_ = now_ns;
  reprobe_ = false;
}

void AnswerPacing::Answered(uint32_t answers) {
  outstanding_ -= std::min(outstanding_, answers);
  given_up_ = std::min(given_up_, outstanding_);
  if (answers > 0 && state_ == State::kProbing && outstanding_ == 0) {
    state_ = State::kAnswers;
    reprobe_ = false;
  }
}

int64_t AnswerPacing::WaitNs(int64_t now_ns) const {
  const bool silent_slot =
      state_ == State::kSilent || (state_ == State::kProbing && outstanding_ == 0 && reprobe_);
  if (silent_slot) {
    return SilentSlot(now_ns) ? -1 : last_frame_ns_ + kSilentFrameNs - now_ns;
  }
  if ((state_ != State::kProbing && state_ != State::kAnswers) || outstanding_ <= given_up_) {
    return -1;
  }
  return std::max<int64_t>(deadline_ns_ - now_ns, 0);
}

}  // namespace terminal
