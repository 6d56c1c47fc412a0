// The programs' exit statuses, in one place: the README and the manual pages
// promise them, and the same number means different things to the terminal
// programs and to the card check, so each program family names its own.
#pragma once

namespace platform::exit_status {

// Every program: it did what it was asked.
inline constexpr int kSuccess = 0;
// Every program: a command line that was refused (with the usage on stderr).
inline constexpr int kUsage = 2;

// Every program: ended by signal n, as a shell reports a process the signal
// killed (Ctrl+C, SIGINT, gives 130).
constexpr int SignalStatus(int signal) {
  return 128 + signal;
}

// aiotest and aiosetup, on the ports or on the simulated bench.
namespace terminal_program {
// The program could not run or not finish cleanly: the ports were refused,
// there was no usable terminal, the bench, an image or a log failed, or the
// help text could not be written. Never a judgement of the card.
inline constexpr int kFailed = 1;
}  // namespace terminal_program

// aiocheck, on the ports or on the simulated bench.
namespace card_check {
inline constexpr int kPass = 0;
// A check failed: the card's fault, and only that.
inline constexpr int kFail = 1;
// The check could not be made or reported: a usage, --expect or bench error,
// or a report that could not be written.
inline constexpr int kError = 2;
// The ports were refused: a missing grant is never taken for a failed card.
inline constexpr int kNoPorts = 3;
// The card passed and every file was written, but the check could not be
// recorded in the store (the JSON report can be imported later).
inline constexpr int kNotRecorded = 4;
}  // namespace card_check

// aiorecords, the reader of the service records.
namespace service_records {
// Nothing matched (list, history, export, show of an unknown id), or
// import refused a file.
inline constexpr int kNothing = 1;
// The store refused a change it was asked for (redact): the role is not
// the store's owner, or the store must be migrated first. Nothing changed.
inline constexpr int kRefused = 3;
// The store cannot be reached or read.
inline constexpr int kNoStore = 4;
}  // namespace service_records

}  // namespace platform::exit_status
