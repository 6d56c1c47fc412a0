// The signals that concern a program on the terminal.
//
// - Every catchable signal whose default action ends the process (SIGINT,
//   SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGTRAP, SIGSYS,
//   the real-time signals, ...) but the crashes below: the program is to
//   end. The handler only notes the signal; the console ends the program at
//   its next key poll, key wait, pause or port access (after the end of an
//   EEPROM write or erase in progress, platform/end_deferral.h), so the
//   terminal is restored by the normal way out.
//   Should a second one come while the first is still unanswered (the
//   program is stuck outside the console, or waits in a write nobody
//   takes), the handler restores the terminal itself, writes out the
//   buffered logs, neither waiting on a reader, and exits.
// - SIGPIPE, SIGXFSZ: ignored, so a log whose reader quit or that reached
//   the file-size limit fails its write (EPIPE, EFBIG), which is reported
//   after the run like a full disk, and the run goes on. They stay ignored
//   after Uninstall, as the logs are written out after the terminal.
// - SIGWINCH: noted, for the console to fit the new size.
// - SIGTSTP (Ctrl+Z): noted, for the console to suspend the program where a
//   shell can resume it (StopUntilContinued), at the same points as a
//   termination and after an EEPROM write or erase in progress.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: the handler restores the
//   terminal with async-signal-safe calls only (write of a prepared reset
//   string, tcsetattr of the saved modes), writes out the logs, then raises
//   the signal again under its previous disposition, so core dumps and
//   sanitizers still see it.
// Whenever a signal ends the program the cursor is left at column 1 of the
// terminal's last row, followed by a line feed, so what the shell writes
// next lands below the program's last screen.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace terminal::signals {

// Installs the handlers (before curses starts, so it keeps its own away
// from these signals). On the emergency paths reset is written to out_fd and
// the mode saved is restored on in_fd; both are copied.
void Install(int out_fd, int in_fd, const termios& saved, std::string_view reset);
// Sets the reset string once the terminal's capabilities are known.
void SetReset(std::string_view reset);
// Sets what moves the cursor to column 1 of the terminal's last row, for the
// emergency paths; again whenever the terminal changes size.
void SetLastRow(std::string_view move);
// A function that writes out buffered logs with async-signal-safe calls
// only, run on the emergency paths after the terminal is restored; nullptr
// for none. It stays set across Install and Uninstall.
void SetEmergencyFlush(void (*flush)());
// The terminal is restored, but the handlers stay until the program has
// written out what it still writes (its logs), so that a signal meanwhile
// (a second Ctrl+C, Ctrl+\ once the quit key works again) cannot end it by
// the default action with its logs' tails and its status lost: a
// termination signal is only noted from now on (Termination() gives the
// first one), and the emergency paths no longer touch the terminal.
void TerminalRestored();
// Puts back the dispositions found at Install (but SIGPIPE's and SIGXFSZ's).
void Uninstall();

// True when any signal has been noted since the flags were last taken.
bool AnyPending();
// The termination signal noted, or 0. It stays noted (the program is ending).
int Termination();
// True once for each SIGWINCH burst.
bool TakeResize();
// A SIGTSTP has been noted and not yet taken.
bool SuspendPending();
void TakeSuspend();
// Stops the process by SIGTSTP at its default, as a shell's job control
// expects, and returns once it is continued (fg), the handler back.
void StopUntilContinued();

// The signals whose arrival must wake a wait: block them, check the flags,
// then wait with ppoll and the mask from before, so none slips in between.
const sigset_t& WakeSignals();

}  // namespace terminal::signals
