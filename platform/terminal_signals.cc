#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform::terminal_signals {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t any_pending = 0;
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t resize = 0;

// What the emergency paths restore; set before the handlers can run.
int output_fd = -1;
int input_fd = -1;
termios saved_mode;
char reset_string[128];
volatile sig_atomic_t reset_length = 0;

bool installed = false;
struct sigaction previous[NSIG];
sigset_t wake_signals;
// A crash by stack overflow leaves no stack for the handler: it runs here.
alignas(16) char alternate_stack[64 * 1024];
stack_t previous_stack;

void RestoreTerminal() {
  if (reset_length > 0) {
    ssize_t ignored = write(output_fd, reset_string, static_cast<size_t>(reset_length));
    (void)ignored;
  }
  tcsetattr(input_fd, TCSANOW, &saved_mode);
}

void OnTermination(int signo) {
  if (termination != 0) {
    RestoreTerminal();  // the first one went unanswered
    _exit(128 + signo);
  }
  termination = signo;
  any_pending = 1;
}

void OnResize(int) {
  resize = 1;
  any_pending = 1;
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
  output_fd = out_fd;
  input_fd = in_fd;
  saved_mode = saved;
  SetReset(reset);
  termination = 0;
  resize = 0;
  any_pending = 0;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, &previous_stack);

  sigemptyset(&wake_signals);
  for (int signo : kTerminationSignals) {
    Catch(signo, OnTermination, SA_RESTART);
    sigaddset(&wake_signals, signo);
  }
  Catch(SIGWINCH, OnResize, SA_RESTART);
  sigaddset(&wake_signals, SIGWINCH);
  for (int signo : kCrashSignals) Catch(signo, OnCrash, SA_ONSTACK);
  installed = true;
}

void SetReset(std::string_view reset) {
  reset_length = 0;  // no half-copied string on an emergency path
  const size_t length = std::min(reset.size(), sizeof reset_string);
  std::memcpy(reset_string, reset.data(), length);
  reset_length = static_cast<sig_atomic_t>(length);
}

void Uninstall() {
  if (!installed) return;
  for (int signo : kTerminationSignals) sigaction(signo, &previous[signo], nullptr);
  sigaction(SIGWINCH, &previous[SIGWINCH], nullptr);
  for (int signo : kCrashSignals) sigaction(signo, &previous[signo], nullptr);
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
  any_pending = 0;
  const bool resized = resize != 0;
  resize = 0;
  if (termination != 0) any_pending = 1;
  return resized;
}

const sigset_t& WakeSignals() {
  return wake_signals;
}

}  // namespace platform::terminal_signals
