// Entry and control flow of aiotest: the start-up dialog (banner, card
// address, polarity) and the main menu loop that dispatches one digit key to
// one test.
#pragma once

namespace aiotest {

// What the program does, in one line, and its own version as the first
// banner row shows it after the maker's notice.
inline constexpr char kSummary[] = "Test a VELTRIX ISA measurement card";
inline constexpr char kBannerVersion[] = "V6.00  5.1.1995";

// Runs the whole program (start-up dialog, then the menu loop) on the
// installed console and ports; returns the exit status, 0.
int Main();

}  // namespace aiotest
