#include "aiotest/program_state.h"

namespace aiotest {

uint16_t CardBase = 0;
bool UnipolarMode = true;
uint8_t MenuKey = 0;

}  // namespace aiotest
