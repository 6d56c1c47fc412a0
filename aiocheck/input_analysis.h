// Judging the sixteen inputs: each against the voltage the test plug puts on
// it, pairs that read alike though their voltages differ (a short between
// multiplexer inputs), and inputs whose reading moves between reads taken
// far apart (an open input, or one that carries a changing signal: a few
// reads cannot tell a slow wander from a wave between its peaks).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "aiocheck/converter_model.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/figure_decision.h"
#include "aiocheck/measurements.h"

namespace aiocheck {

struct InputFault {
  enum class Kind { kOutOfTolerance, kShorted, kMoving };
  Kind kind;
  int input;      // 1..16
  int other = 0;  // kShorted: the input it reads like
  double volts = 0;
  double expected = 0;        // kOutOfTolerance, kShorted: the input's
  double other_expected = 0;  // kShorted
  double wander_volts = 0;    // kMoving: largest difference between reads
  double uncertainty = 0;     // of volts, expanded (k = 2)
  int decimals = 4;           // of the deviation shown, the ones that decide
};

// A converter that check 4 found faulty, through which the inputs are
// read: its held bits (those of the D/A output do not touch the inputs) and
// the comparator's offset.
struct ConverterFault {
  std::vector<BitFault> faults;
  double offset = 0;
  double noise_codes = 0;  // the noise it reads with (a held trial bit hides some)
};

// The converter's noise as judged, from reads in a row of the inputs.
struct NoiseEstimate {
  double reading = 0;  // one conversion's standard deviation, as read
  // The level's noise behind it: the rounding's 1/12 code squared taken off
  // once the noise spans codes (UnderlyingNoise).
  double codes = 0;
  int freedom = 0;         // the degrees of freedom of the pooled reads
  double uncertainty = 0;  // expanded (k = 2), of codes
};

struct InputResult {
  std::array<double, kInputs> mean_codes{};
  std::array<double, kInputs> volts{};
  // Each input's reading less its expected voltage (with expectations), and
  // the reading's expanded uncertainty (k = 2), in volts.
  std::array<double, kInputs> deviation_volts{};
  std::array<double, kInputs> uncertainty_volts{};
  // Each deviation against the tolerance (judged inputs, read through a
  // sound converter).
  std::array<FigureVerdict, kInputs> verdicts{};
  // The standard deviation of one conversion, from reads taken in a row.
  double noise_codes = 0;
  bool judged = false;  // expected voltages were given
  // Judged through a faulty converter: an input passes when that converter
  // would read it so.
  bool through_converter = false;
  std::vector<InputFault> faults;
  bool passed = true;
};

// Volts of a (mean) code in the range: 5 V over 4096 codes, 0 V at code 0
// (unipolar) or 2048 (bipolar).
double CodeToVolts(double code, bool unipolar);

// The standard deviation of one conversion, in codes, from the reads in a
// row of the first groups of m.inputs (with all of them, also the further
// noise reads), pooled over the inputs whose spread is like the others' (a
// floating input or a changing signal is left out). A group with a read at
// a rail is left out: the rail pins the codes, which then show less noise.
// skip: inputs left out as well (1..16 at index input - 1; a held bit
// moves their codes).
NoiseEstimate EstimateNoise(const Measurements& m, int groups = kInputGroups,
                            std::span<const bool> skip = {});
double NoiseCodes(const Measurements& m, int groups = kInputGroups);

// The noise fitted through a converter with these held trial bits, from
// every steady input's reads in a row: where the held bits move every
// input's codes, none is left to take the noise from as read.
NoiseEstimate EstimateNoiseThrough(const Measurements& m, std::span<const BitFault> faults);

// The inputs whose codes a converter with these held trial bits and offset
// moves: some level within the reach of the noise around the input's
// reading converts to another code than the sound converter's.
std::array<bool, kInputs> MovedInputs(const Measurements& m, const ConverterFault& converter,
                                      double noise_codes);

// The noise the sweep's conversions a code are chosen for: an upper
// estimate where the reads show some noise, since noise below half a code
// shows in few of them; 0 where none shows.
double NoiseForConversions(const Measurements& m, int groups);

// dac_input (1..16, 0 none) is left out of every judgement. converters: the
// faulty converters check 4 cannot tell apart; where one has held trial
// bits, every input is judged through each of them and is named only when
// none would read it so. offset_codes: the comparator's offset check 4
// found, by which every input reads shifted.
InputResult AnalyseInputs(const Measurements& m, const Expectations& expect, bool unipolar,
                          int dac_input, std::span<const ConverterFault> converters = {},
                          double offset_codes = 0);

}  // namespace aiocheck
