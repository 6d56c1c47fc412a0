#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/exit_status.h"
#include "platform/termination_signals.h"

namespace terminal::signals {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t any_pending = 0;
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t resize = 0;
volatile sig_atomic_t suspend = 0;

// What the emergency paths restore; set before the handlers can run.
int output_fd = -1;
int input_fd = -1;
termios saved_mode;
char reset_string[128];
volatile sig_atomic_t reset_length = 0;
char last_row_string[64];
volatile sig_atomic_t last_row_length = 0;
void (*volatile emergency_flush)() = nullptr;

bool installed = false;
volatile sig_atomic_t restored = 0;  // the terminal given back, handlers kept
struct sigaction previous[NSIG];
sigset_t wake_signals;
// A crash by stack overflow leaves no stack for the handler: it runs here.
alignas(16) char alternate_stack[64 * 1024];
stack_t previous_stack;

void Put(const char* text, size_t length) {
  if (length == 0) return;
  ssize_t ignored = write(output_fd, text, length);
  (void)ignored;
}

// Copies text into a buffer an emergency path may read at any moment: the
// length is 0 while the bytes change.
void Store(std::string_view text, char* buffer, size_t size, volatile sig_atomic_t& length) {
  length = 0;
  const size_t n = std::min(text.size(), size);
  std::memcpy(buffer, text.data(), n);
  length = static_cast<sig_atomic_t>(n);
}

// A terminal that takes no more output (a stalled link, a reader that
// stopped) must not hold up an emergency exit: the writes go out without
// waiting, and the file's flags, which the shell shares, are put back.
void RestoreTerminal() {
  if (restored) {  // the terminal is the shell's again: leave it alone
    if (void (*flush)() = emergency_flush) flush();
    return;
  }
  const int flags = fcntl(output_fd, F_GETFL);
  if (flags >= 0) fcntl(output_fd, F_SETFL, flags | O_NONBLOCK);
  Put(reset_string, static_cast<size_t>(reset_length));
  Put(last_row_string, static_cast<size_t>(last_row_length));
  Put("\r\n", 2);
  if (flags >= 0) fcntl(output_fd, F_SETFL, flags);
  tcsetattr(input_fd, TCSANOW, &saved_mode);
  if (void (*flush)() = emergency_flush) flush();
}

void OnTermination(int signo) {
  if (restored) {
    // The program is writing out its logs (which may wait on a slow
    // reader): the signal gives the status once they are out.
    if (termination == 0) termination = signo;
    any_pending = 1;
    return;
  }
  if (termination != 0) {
    RestoreTerminal();  // the first one went unanswered
    _exit(platform::exit_status::SignalStatus(signo));
  }
  termination = signo;
  any_pending = 1;
}

void OnResize(int) {
  resize = 1;
  any_pending = 1;
}

void OnSuspend(int) {
  suspend = 1;
  any_pending = 1;
}

// The flags still to be answered once one of them is taken.
void RecountPending() {
  any_pending = termination != 0 || resize != 0 || suspend != 0;
}

void OnCrash(int signo) {
  RestoreTerminal();
  sigaction(signo, &previous[signo], nullptr);
  raise(signo);  // delivered under the previous disposition once this returns
}

void Catch(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, &previous[signo]);
}

}  // namespace

void Install(int out_fd, int in_fd, const termios& saved, std::string_view reset) {
  Uninstall();  // the dispositions to put back are the ones from before
  output_fd = out_fd;
  input_fd = in_fd;
  saved_mode = saved;
  SetReset(reset);
  last_row_length = 0;
  restored = 0;
  termination = 0;
  resize = 0;
  suspend = 0;
  any_pending = 0;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, &previous_stack);

  sigemptyset(&wake_signals);
  platform::ForEachTerminationSignal([](int signo) {
    Catch(signo, OnTermination, SA_RESTART);
    sigaddset(&wake_signals, signo);
  });
  Catch(SIGWINCH, OnResize, SA_RESTART);
  sigaddset(&wake_signals, SIGWINCH);
  Catch(SIGTSTP, OnSuspend, SA_RESTART);
  sigaddset(&wake_signals, SIGTSTP);
  for (int signo : kCrashSignals) Catch(signo, OnCrash, SA_ONSTACK);
  for (int signo : platform::kIgnoredSignals) signal(signo, SIG_IGN);
  installed = true;
}

void SetReset(std::string_view reset) {
  Store(reset, reset_string, sizeof reset_string, reset_length);
}

void SetLastRow(std::string_view move) {
  Store(move, last_row_string, sizeof last_row_string, last_row_length);
}

void SetEmergencyFlush(void (*flush)()) {
  emergency_flush = flush;
}

void TerminalRestored() {
  restored = 1;
}

void Uninstall() {
  if (!installed) return;
  restored = 0;
  platform::ForEachTerminationSignal(
      [](int signo) { sigaction(signo, &previous[signo], nullptr); });
  sigaction(SIGWINCH, &previous[SIGWINCH], nullptr);
  sigaction(SIGTSTP, &previous[SIGTSTP], nullptr);
  for (int signo : kCrashSignals) sigaction(signo, &previous[signo], nullptr);
  // SIGPIPE and SIGXFSZ stay ignored: the logs are written out after this.
  sigaltstack(&previous_stack, nullptr);
  installed = false;
}

bool AnyPending() {
  return any_pending != 0;
}

int Termination() {
  return termination;
}

bool TakeResize() {
  const bool resized = resize != 0;
  resize = 0;
  RecountPending();
  return resized;
}

bool SuspendPending() {
  return suspend != 0;
}

void TakeSuspend() {
  suspend = 0;
  RecountPending();
}

void StopUntilContinued() {
  struct sigaction caught {};
  sigaction(SIGTSTP, nullptr, &caught);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  pthread_sigmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);  // stops here; returns once a shell continues the job
  // cppcheck-suppress unreachableCode ; cppcheck takes every raise() for one that never returns
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &caught, nullptr);
}

const sigset_t& WakeSignals() {
  return wake_signals;
}

}  // namespace terminal::signals
