// The bench file's keys of a card's faults and living inputs: the
// [card.faults] table, a signal in place of an input's voltage, and
// noise_lsb. Each check fails with the bench file's one-line message.
#pragma once

#include <toml++/toml.h>

#include <string>

#include "sim/model/card_faults.h"
#include "sim/model/input_signal.h"
#include "toml_file/toml_values.h"

namespace sim {

// card[n].faults: a table of the fault keys.
CardFaults ReadFaults(const toml_file::Values& faults);

// card[n].inputs[i] given as { sine = { volts = 1, offset = 2.5, hz = 0.5 } }
// (or triangle, square); it must stay within low..high volts.
InputSignal ReadSignal(const toml_file::Reporter& reporter, const toml::node& element,
                       const std::string& key, double low, double high);

// card[n].noise_lsb: the standard deviation of the converter's noise in codes.
double ReadNoise(const toml_file::Values& noise);

}  // namespace sim
