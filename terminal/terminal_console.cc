#include "terminal/terminal_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "platform/end_deferral.h"
#include "platform/exit_status.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "platform/monotonic_time.h"
#include "terminal/drawing_ports.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_signals.h"

namespace terminal {
namespace {

// This many key polls between two reads of the terminal, with nothing drawn,
// are a program that only waits for a key.
constexpr uint64_t kSpinPolls = 1000;
// Such a program then waits in the kernel this long per poll,
constexpr int64_t kIdleWaitNs = 10'000'000;
// until it takes longer than this between two polls: it is working again.
constexpr int64_t kIdleGapNs = 100'000;
// The most key polls or tick reads between two clock reads: bounds the delay
// when a loop's pace drops without a key read or a pause in between.
constexpr int64_t kMaxClockStride = 64;
// The port layer draws the frame that answers a key once the screen has stood
// still this long over the accesses: longer than a loop takes between two
// numbers it writes (item 2's sixteen conversions), so no frame catches a
// screen half written, and short beside a frame.
constexpr int64_t kSettleNs = 2'000'000;

// The parent of pid, from /proc, or 0.
pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* stat = std::fopen(path, "r");
  if (stat == nullptr) return 0;
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[n] = '\0';
  const char* end = std::strrchr(text, ')');  // the name may hold anything
  int parent = 0;
  if (end == nullptr || std::sscanf(end + 1, " %*c %d", &parent) != 1) return 0;
  return parent;
}

// A shell can resume the job when the process group is not orphaned: some
// member's parent sits in another group of the same session. The programs
// run alone in their group or under wrappers of their own group.
bool ShellCanResume() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t pid = getppid();
  for (int depth = 0; depth < 32 && pid > 0; ++depth) {
    const pid_t pid_group = getpgid(pid);
    if (pid_group < 0) return false;
    if (pid_group != group) return getsid(pid) == session;
    pid = ParentOf(pid);
  }
  return false;
}

// Sleeps the whole span, whatever signals interrupt it.
void SleepNs(int64_t ns) {
  const int64_t end = platform::NowNs() + ns;
  for (int64_t left = ns; left > 0; left = end - platform::NowNs()) {
    timespec span{static_cast<time_t>(left / 1'000'000'000),
                  static_cast<long>(left % 1'000'000'000)};
    nanosleep(&span, nullptr);
  }
}

}  // namespace

int RunOnTerminal(int (*program)()) {
  const char* name = program_invocation_short_name;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    platform::WriteMessage(std::cerr, name, "needs a terminal on standard input and output");
    return platform::exit_status::terminal_program::kFailed;
  }
  TerminalConsole console;
  if (!console.Open(name)) return platform::exit_status::terminal_program::kFailed;
  platform::InstallConsole(&console);
  platform::Ports* const ports = platform::InstalledPorts();
  std::optional<DrawingPorts> drawing;
  if (ports != nullptr) platform::InstallPorts(&drawing.emplace(*ports, console));
  int status;
  bool by_signal = false;
  try {
    status = program();
  } catch (const TerminalConsole::Ended& ended) {
    status = ended.status;
    by_signal = true;
  }
  // A signal noted during the program's last steps (the last EEPROM write
  // runs to its end) still gives its status.
  if (const int signo = signals::Termination()) {
    status = platform::exit_status::SignalStatus(signo);
    by_signal = true;
  }
  platform::InstallPorts(ports);
  platform::InstallConsole(nullptr);
  console.Close(by_signal);
  return status;
}

TerminalConsole::~TerminalConsole() {
  Close();
}

bool TerminalConsole::Open(const char* program_name) {
  // Only the character set follows the locale; number formats stay as the
  // programs write them.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (tcgetattr(STDIN_FILENO, &saved_mode_) != 0) {
    platform::WriteMessage(
        std::cerr, program_name,
        std::string("cannot read the terminal's modes: ") + std::strerror(errno));
    return false;
  }
  signals::Install(STDOUT_FILENO, STDIN_FILENO, saved_mode_, "");
  std::string error;
  if (!curses_.Open(utf8, &error)) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_mode_);
    signals::Uninstall();
    platform::WriteMessage(std::cerr, program_name, error);
    return false;
  }
  signals::SetReset(curses_.reset_string());
  signals::SetLastRow(curses_.LastRowMove());
  SetInputMode();
  input_.emplace(STDIN_FILENO, utf8);
  line_.Open(STDOUT_FILENO);
  // A line of unknown speed is paced by the terminal's answers.
  answers_.Start(&*input_, !line_.paced() && curses_.can_ask());
  open_ = true;
  return true;
}

// Keys come unechoed, byte by byte and unchanged (no CR to LF, no flow
// control, no literal-next). The terminal's own interrupt, quit and suspend
// characters (Ctrl+C, Ctrl+\, Ctrl+Z) still raise their signals, without
// flushing what was typed before them. Output modes stay as curses set them.
void TerminalConsole::SetInputMode() {
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_lflag |= ISIG | NOFLSH;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  curses_.RecordProgramMode();
}

// Before the shell gets the terminal: the answers still on their way are
// read and dropped, so none reaches it as typed text. Keys typed meanwhile
// were typed for the shell and are dropped with them.
void TerminalConsole::HandOverTerminal() {
  const size_t keys = input_->keys().size();
  answers_.AwaitLast();
  input_->KeepKeys(keys);
}

void TerminalConsole::Close(bool to_last_row) {
  if (!open_) return;
  open_ = false;
  // An end by a signal is not held up: it ends within one bus cycle.
  if (!to_last_row) HandOverTerminal();
  curses_.Close(screen(), to_last_row);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_mode_);
  signals::TerminalRestored();  // the caller uninstalls once its files are out
}

bool TerminalConsole::KeyAvailable() {
  if (signals::AnyPending()) HandleSignals();
  // A key waiting: the program answers it next, and the frame that shows
  // the answer goes then (TakeKey), so the screen as it stands now, soon
  // replaced, is not sent first.
  if (!input_->keys().empty()) return true;
  if (idle_) return WaitIdle();
  ++polls_since_read_;
  if (--key_clock_.countdown > 0) return false;
  const int64_t now = key_clock_.Read();
  if (now >= next_poll_ns_) return PollInput(now);
  Present(false, now);
  return false;
}

// The clock, and the number of calls until it is read again: as many as took
// about kClockCheckNs at the pace of the calls since the last read.
int64_t TerminalConsole::ClockCheck::Read() {
  const int64_t now = platform::NowNs();
  const int64_t gap = std::max<int64_t>(now - last_ns, 1);
  stride = std::clamp<int64_t>(stride * kClockCheckNs / gap, 1, kMaxClockStride);
  countdown = stride;
  last_ns = now;
  return now;
}

// After a key read or a pause the caller's pace is unknown: the next call
// reads the clock.
void TerminalConsole::RestartClockChecks(int64_t now_ns) {
  key_clock_.Restart(now_ns);
  access_clock_.Restart(now_ns);
}

bool TerminalConsole::PollInput(int64_t now_ns) {
  const uint64_t generation = screen().generation();
  const bool spinning = polls_since_read_ >= kSpinPolls && generation == generation_at_read_;
  polls_since_read_ = 0;
  generation_at_read_ = generation;
  next_poll_ns_ = now_ns + kPollNs;
  input_->Poll();
  CheckInputLost();
  SiftKeys();
  if (!input_->keys().empty()) return true;  // its answer's frame goes next
  Present(false, now_ns);
  if (!spinning) return false;
  idle_ = true;
  idle_since_ns_ = now_ns;
  return WaitIdle();
}

bool TerminalConsole::WaitIdle() {
  const int64_t now = platform::NowNs();
  if (screen().generation() != generation_at_read_ || now - idle_since_ns_ > kIdleGapNs) {
    idle_ = false;
    return false;
  }
  Present(true, now);
  const int64_t frame_wait = FrameWaitNs(now);
  input_->Wait(frame_wait < 0 ? kIdleWaitNs : std::min(kIdleWaitNs, frame_wait));
  if (signals::AnyPending()) HandleSignals();
  CheckInputLost();
  SiftKeys();
  idle_since_ns_ = platform::NowNs();
  return !input_->keys().empty();
}

uint8_t TerminalConsole::ReadKey() {
  for (;;) {
    if (signals::AnyPending()) HandleSignals();
    if (!input_->keys().empty()) return TakeKey();
    const int64_t now = platform::NowNs();
    Present(true, now);
    input_->Wait(FrameWaitNs(now));
    CheckInputLost();
    SiftKeys();
  }
}

// The program answers the key it takes: that frame is due at once.
uint8_t TerminalConsole::TakeKey() {
  next_frame_ns_ = 0;
  RestartClockChecks(platform::NowNs());
  const uint8_t key = input_->keys().Pop();
  scan_code_next_ = !scan_code_next_ && key == platform::kExtendedPrefix;
  return key;
}

// The size notice's key rule (size_notice.h); Ctrl+L redraws.
void TerminalConsole::SiftKeys() {
  platform::KeyQueue& keys = input_->keys();
  if (keys.empty()) return;
  if (terminal::SiftKeys(keys, curses_.too_small(), scan_code_next_)) {
    curses_.Redraw();
    answers_.Reprobe();
    next_frame_ns_ = 0;  // every caller presents next: the redraw goes at once
  }
}

void TerminalConsole::SleepMs(uint16_t ms) {
  int64_t now = platform::NowNs();
  RestartClockChecks(now);
  // cppcheck-suppress [redundantInitialization,redundantAssignment] ; misreads int64_t{ms}
  const int64_t end = now + int64_t{ms} * 1'000'000;
  // A short pause inside a drawing loop is no reason for an extra frame.
  Present(end - now >= kFrameNs, now);
  // A signal ends a pause at once, but one inside an EndDeferral (the write
  // cycle of a memory write) runs to its end; a lost terminal ends the
  // program at its next key poll or key wait.
  for (;;) {
    if (signals::AnyPending()) {
      EndOnTermination();
      HandleResize();
    }
    now = platform::NowNs();
    if (now >= end) return;
    if (signals::Termination() != 0 || input_->lost()) {
      SleepNs(end - now);
    } else {
      const int64_t frame_wait = FrameWaitNs(now);
      input_->Wait(frame_wait < 0 ? end - now : std::min(end - now, frame_wait));
      SiftKeys();
    }
    Present(false, platform::NowNs());
  }
}

void TerminalConsole::DrawDue(bool settled_only) {
  const int64_t now = access_clock_.Read();
  const uint64_t generation = screen().generation();
  if (generation != generation_at_clock_) still_since_ns_ = now;
  generation_at_clock_ = generation;
  const bool settled = now - still_since_ns_ >= kSettleNs;
  if (settled_only && (!settled || next_frame_ns_ != 0)) return;
  // A loop that only touches the ports reads no keys: an awaited answer is
  // read here, and the keys that came with it are sifted.
  if (answers_.Read(now)) SiftKeys();
  Present(false, now);
}

void TerminalConsole::HandleSignals() {
  if (int signo = signals::Termination()) throw Ended{platform::exit_status::SignalStatus(signo)};
  HandleSuspend();
  HandleResize();
}

void TerminalConsole::EndOnTermination() {
  if (platform::EndDeferral::Active()) return;
  if (int signo = signals::Termination()) throw Ended{platform::exit_status::SignalStatus(signo)};
  HandleSuspend();
}

// Ctrl+Z, as full-screen programs answer it: the terminal as the shell had
// it and the cursor below the screen, the job stopped; on fg the program's
// modes back and the whole screen drawn again. Where no shell could resume
// the job (its process group is orphaned, as under ssh -t host aiotest) it
// would stop for ever: the key is dropped. An EEPROM write or erase in
// progress completes first.
void TerminalConsole::HandleSuspend() {
  if (!signals::SuspendPending() || platform::EndDeferral::Active()) return;
  signals::TakeSuspend();
  if (!ShellCanResume()) return;
  HandOverTerminal();
  // A termination signal during the wait ends the program instead.
  if (const int signo = signals::Termination()) {
    throw Ended{platform::exit_status::SignalStatus(signo)};
  }
  const std::string restore = curses_.reset_string() + curses_.LastRowMove() + "\r\n";
  ssize_t ignored = write(STDOUT_FILENO, restore.data(), restore.size());
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_mode_);
  signals::StopUntilContinued();
  // The shell may have changed the modes meanwhile: the program's again.
  tcgetattr(STDIN_FILENO, &saved_mode_);
  SetInputMode();
  ++resumes_;
  curses_.Resize();  // the size may have changed while stopped; all drawn again
  signals::SetLastRow(curses_.LastRowMove());
  RestartClockChecks(platform::NowNs());
  Present(true, platform::NowNs());
}

void TerminalConsole::HandleResize() {
  if (signals::TakeResize()) {
    // Keys typed before the terminal grew were typed blind.
    if (curses_.too_small()) {
      input_->Poll();
      SiftKeys();
    }
    curses_.Resize();
    signals::SetLastRow(curses_.LastRowMove());
    Present(true, platform::NowNs());
  }
}

void TerminalConsole::CheckInputLost() {
  if (input_->lost()) throw Ended{platform::exit_status::SignalStatus(SIGHUP)};
}

// On a slow line a frame waits until the one before it has left; what it
// then sends is the screen as it is by then.
// On a line of unknown speed it waits until the terminal has answered the
// request sent after the frame before it (AnswerPacing).
void TerminalConsole::Present(bool force, int64_t now_ns) {
  if (!force && now_ns < next_frame_ns_) return;
  if (answers_.ProbeDue()) {
    curses_.Ask();
    answers_.Probed(now_ns);
  }
  if (screen().generation() == shown_generation_ && !curses_.stale()) {
    frame_waiting_ = false;
    return;
  }
  const bool answered = answers_.FrameMayGo(now_ns);
  frame_waiting_ = !answered || !line_.Ready(now_ns);
  if (frame_waiting_) return;
  // A frame with bytes is followed by a request; one that only found the
  // screen as the terminal shows it sends nothing.
  bool asked = false;
  const size_t bytes = curses_.Draw(screen(), answers_.AsksAfterFrames(), &asked);
  line_.Sent(bytes, now_ns);
  if (bytes > 0) answers_.FrameSent(now_ns);
  if (asked) answers_.Asked(now_ns);
  shown_generation_ = screen().generation();
  next_frame_ns_ = now_ns + kFrameNs;
}

// How long a wait may last so that a frame held back for the line or for an
// answer still goes out: -1 when none is.
int64_t TerminalConsole::FrameWaitNs(int64_t now_ns) const {
  if (!frame_waiting_) return -1;
  const int64_t answer = answers_.WaitNs(now_ns);
  if (answer >= 0) return std::max(answer, kPollNs);
  return std::max(line_.WaitNs(now_ns), kPollNs);
}

}  // namespace terminal
