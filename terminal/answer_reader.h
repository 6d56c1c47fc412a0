// What the terminal sends back: the answers to its cursor position requests.
// This is the one place that counts them: the decoder tells them from the
// keys (key_decoder.h), every read of the terminal's input hands them over
// here, and the pacing of answer_pacing.h says from them when a frame may go. The
// writer asks before each frame and only sends.
//
// While an answer is awaited and nothing else reads the terminal (a loop
// that only touches the ports), Read reads it, at most every kPollNs, so the
// answer and the keys typed with it still count.
//
// Before the terminal is handed to the shell (the program ends, or Ctrl+Z
// stops it), AwaitLast waits for the answers still owed as long as the probe
// would take one, and drops them: once the shell reads the terminal, a late
// answer would be typed into its command line.
#pragma once

#include <cstdint>

#include "terminal/answer_pacing.h"
#include "terminal/terminal_input.h"

namespace terminal {

class AnswerReader {
 public:
  static constexpr int64_t kPollNs = 1'000'000;

  // Reads answers from input (which must outlive the reader); ask: the line's
  // speed says nothing and the terminal can be asked.
  void Start(TerminalInput* input, bool ask);
  bool asking() const { return pacing_.asking(); }

  // A request is to go on its own now (before the first frame); the writer
  // sends it and says so with Probed.
  bool ProbeDue() const { return pacing_.ProbeDue(); }
  void Probed(int64_t now_ns);
  // The next frame may go (the answers read so far counted first).
  bool FrameMayGo(int64_t now_ns);
  // A request is to follow each frame that sends anything; Asked says one did.
  bool AsksAfterFrames() const { return pacing_.AsksAfterFrames(); }
  void Asked(int64_t now_ns);
  // A frame that sent anything went (with its request, if one followed).
  void FrameSent(int64_t now_ns) { pacing_.FrameSent(now_ns); }
  // A redraw request: a silent terminal is asked once more.
  void Reprobe() { pacing_.Reprobe(); }
  // How long until FrameMayGo may change by time alone (-1: never).
  int64_t WaitNs(int64_t now_ns) const { return pacing_.WaitNs(now_ns); }

  // Reads the terminal when an answer is awaited and the last such read is
  // kPollNs ago; keys that came with it are in the input's queue. True when
  // it read.
  bool Read(int64_t now_ns);
  // Waits until every answer still owed has come or the probe's wait for the
  // last request is over, or a termination signal comes or the terminal goes
  // away; the answers are dropped. Keys read meanwhile are left in the
  // input's queue for the caller to drop.
  void AwaitLast();

 private:
  void Collect() { pacing_.Answered(input_->decoder().TakeReports()); }

  TerminalInput* input_ = nullptr;
  AnswerPacing pacing_;
  int64_t next_read_ns_ = 0;
};

}  // namespace terminal
