// Entry and control flow of aiotest: the start-up dialog (banner, card
// address, polarity) and the main menu loop that dispatches one digit key to
// one test.
#pragma once

namespace aiotest {

// Runs the whole program (start-up dialog, then the menu loop) on the
// installed console and ports; returns the exit status, 0.
int Main();

}  // namespace aiotest
