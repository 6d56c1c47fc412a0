/*
 * Defines the two globals that the dialog, menu and items share.
 */
#include "aiotest/program_state.h"

namespace aiotest {

bool UnipolarMode = true;
uint8_t MenuKey = 0;

}  // namespace aiotest
