/*
 * Gives the dialog's shared addresses and entries their storage, zero at start.
 */
#include "aiosetup/program_state.h"

namespace aiosetup {

uint16_t OldAddress = 0;
uint16_t NewAddress = 0;
int16_t Key = 0;
uint8_t Answer = 0;

}  // namespace aiosetup
