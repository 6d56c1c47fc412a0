// Runs a real-port program as built (aiotest, aiosetup) against the simulated
// bench, so its own port instructions are tested where no port may be
// touched. The program runs traced: its ioperm calls are answered with
// success without reaching the kernel (iopl with EPERM), so it never holds a
// grant; each in or out instruction then faults, and the tracer carries it
// out on the bench instead (decoded at the instruction pointer, performed
// through the bench's ports, the result put into the accumulator) and
// resumes the program behind it. Everything else, the privilege drop
// included, runs as it would on a PC with the card.
//
// Usage: port_tracer PROGRAM [ARGUMENT...]
// The bench and its logs are the -sim programs' (VELTRIX_SIM_BENCH,
// VELTRIX_SIM_PORTLOG, VELTRIX_SIM_VCD); the cards' memories are kept for
// the run only. Exit status: the program's; 128 + n when signal n ended it;
// 1 when it could not be traced or the bench not built.
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exit_status.h"
#include "platform/ports.h"
#include "sim/entry/sim_main.h"
#include "tests/tools/port_instruction.h"

namespace {

char** traced_argv = nullptr;
volatile pid_t traced_pid = 0;

// SIGTERM and SIGHUP sent to the tracer go on to the program; Ctrl+C and
// Ctrl+\ reach the program from the terminal by themselves.
void Forward(int signo) {
  if (traced_pid > 0) kill(traced_pid, signo);
}

// Performs the faulting instruction at the program's instruction pointer on
// the bench; false when it is no port instruction.
bool EmulatePortInstruction(pid_t pid) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  uint8_t code[16];
  for (size_t i = 0; i < sizeof code; i += sizeof(long)) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKTEXT, pid, regs.rip + i, nullptr);
    if (errno != 0) return false;
    std::memcpy(code + i, &word, sizeof word);
  }
  const auto instruction = tracer::DecodePortInstruction(code, sizeof code);
  if (!instruction) return false;
  const uint16_t port =
      instruction->port_in_dx ? static_cast<uint16_t>(regs.rdx) : instruction->port_imm;
  // A wide access reaches an 8-bit card as byte cycles at port, port + 1, ...
  uint64_t value = 0;
  for (int i = 0; i < instruction->width; ++i) {
    const auto byte_port = static_cast<uint16_t>(port + i);
    if (instruction->is_in) {
      value |= uint64_t{PortIn(byte_port)} << (8 * i);
    } else {
      PortOut(byte_port, static_cast<uint8_t>(regs.rax >> (8 * i)));
    }
  }
  if (instruction->is_in) {
    // in AL and in AX keep the rest of RAX; in EAX clears the upper half.
    const uint64_t mask =
        instruction->width == 4 ? ~uint64_t{0} : (uint64_t{1} << (8 * instruction->width)) - 1;
    regs.rax = (regs.rax & ~mask) | value;
  }
  regs.rip += instruction->length;
  return ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}

// At a system call's entry: ioperm and iopl never reach the kernel. Returns
// the result to put in at its exit, or 1 for a call left alone.
long AnswerAtEntry(pid_t pid) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return 1;
  long answer;
  if (regs.orig_rax == SYS_ioperm) {
    answer = 0;
  } else if (regs.orig_rax == SYS_iopl) {
    answer = -EPERM;
  } else {
    return 1;
  }
  regs.orig_rax = static_cast<unsigned long long>(-1);  // no call at all
  ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
  return answer;
}

void AnswerAtExit(pid_t pid, long answer) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return;
  regs.rax = static_cast<unsigned long long>(answer);
  ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
}

// A fault of the processor's (no signal sent by a process).
bool FaultedHere(pid_t pid) {
  siginfo_t info{};
  return ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) == 0 && info.si_code == SI_KERNEL;
}

int Trace() {
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("port_tracer: fork");
    return 1;
  }
  if (pid == 0) {
    // In a sanitizer build the leak check at the end traces the process
    // itself, which a traced process cannot: it is left to the -sim runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(traced_argv[0], traced_argv);
    std::fprintf(stderr, "port_tracer: %s: %s\n", traced_argv[0], std::strerror(errno));
    _exit(127);
  }
  traced_pid = pid;
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  struct sigaction forward {};
  forward.sa_handler = Forward;
  sigaction(SIGTERM, &forward, nullptr);
  sigaction(SIGHUP, &forward, nullptr);
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return 1;  // stopped at exec
  // An exec of the traced process (a launcher starting its program) is
  // followed: it stops with an event of its own, not a SIGTRAP to deliver.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
  bool in_call = false;  // between a system call's entry and its exit
  long answer = 1;
  int deliver = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return platform::exit_status::SignalStatus(WTERMSIG(status));
    const int signo = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) continue;
    if (signo == (SIGTRAP | 0x80)) {
      if (!in_call) {
        answer = AnswerAtEntry(pid);
      } else if (answer != 1) {
        AnswerAtExit(pid, answer);
      }
      in_call = !in_call;
    } else if (signo != SIGSEGV || !FaultedHere(pid) || !EmulatePortInstruction(pid)) {
      deliver = signo;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: port_tracer PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  traced_argv = argv + 1;
  return sim::RunSimulatedWithoutTerminal(Trace, {}, 1);
}
