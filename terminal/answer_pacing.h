// The pace of a line whose speed is unknown (a pseudo-terminal at its
// default speed, a line that reports speed 0): after a frame the program
// asks the terminal where its cursor is (DSR 6n) and sends the next frame
// once the answer comes, so the terminal works through one frame at a time
// and always shows the latest screen, however slow its far end.
//
// It asks once before the first frame; a terminal that has not answered
// within kProbeNs is silent: it is not asked again (until a redraw request
// asks it once more) and gets at most one frame every kSilentFrameNs, the
// latest screen each time: nothing says how fast its line is, and a slow
// one would otherwise fill with old frames until a key's answer waits
// behind seconds of them. One that answered is
// waited on after every frame; should an answer be lost, the next frame goes
// kGiveUpNs after the request, the request still outstanding (its late
// answer is no key) but no longer waited for: answers come in order, so one
// more answer than the requests given up frees the next frame. Otherwise a
// single lost answer would hold every later frame for kGiveUpNs.
#pragma once

#include <cstdint>

namespace terminal {

class AnswerPacing {
 public:
  static constexpr int64_t kProbeNs = 1'000'000'000;
  static constexpr int64_t kGiveUpNs = 5'000'000'000;
  static constexpr int64_t kSilentFrameNs = 1'000'000'000;

  // Paces by answers from now on (a line of unknown speed whose terminal
  // can be asked), or never.
  void Start(bool ask) { state_ = ask ? State::kUnasked : State::kOff; }
  bool asking() const { return state_ != State::kOff && state_ != State::kSilent; }

  // A request is to be sent on its own now (before the first frame).
  bool ProbeDue() const { return state_ == State::kUnasked; }
  void Probed(int64_t now_ns);
  // The next frame may go: no answer is awaited, or the wait is over. A
  // probe that timed out makes the terminal silent: then forget() holds
  // once, for the reader to stop expecting its answer.
  bool Ready(int64_t now_ns);
  // A request is to follow each frame that sends anything.
  bool AsksAfterFrames() const { return state_ == State::kAnswers || state_ == State::kProbing; }
  // A request followed a frame.
  void Asked(int64_t now_ns);
  // A frame that sent anything went.
  void FrameSent(int64_t now_ns) { last_frame_ns_ = now_ns; }
  // Answers that came.
  void Answered(uint32_t answers);
  // A redraw request: a silent terminal is asked once more.
  void Reprobe() {
    if (state_ != State::kSilent) return;
    state_ = State::kProbing;  // the request goes after the redrawn frame
    reprobe_ = true;
  }
  bool TakeForget() {
    const bool forget = forget_;
    forget_ = false;
    return forget;
  }
  // How long until Ready may change by time alone (-1: never).
  int64_t WaitNs(int64_t now_ns) const;
  uint32_t outstanding() const { return outstanding_; }
  // Until when an answer still owed may come: as long after the last request
  // as the probe waits for one (answers come in order); -1 when none is owed.
  int64_t LastAnswerDueNs() const { return outstanding_ > 0 ? last_request_ns_ + kProbeNs : -1; }

 private:
  enum class State : uint8_t { kOff, kUnasked, kProbing, kAnswers, kSilent };

  // A silent terminal's next frame slot (a redraw's frame too) has come.
  bool SilentSlot(int64_t now_ns) const { return now_ns - last_frame_ns_ >= kSilentFrameNs; }

  State state_ = State::kOff;
  uint32_t outstanding_ = 0;
  uint32_t given_up_ = 0;  // of the outstanding requests, the oldest not waited for
  int64_t deadline_ns_ = 0;
  int64_t last_request_ns_ = 0;
  int64_t last_frame_ns_ = INT64_MIN / 2;  // none yet
  bool forget_ = false;
  bool reprobe_ = false;
};

}  // namespace terminal
