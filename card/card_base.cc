#include "card/card_base.h"

namespace card {

uint16_t CardBase = 0;

}  // namespace card
