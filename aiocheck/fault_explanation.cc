#include "aiocheck/fault_explanation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace aiocheck {
namespace {

constexpr int kTopCode = kCodes - 1;
// What a prediction may miss by beyond the noise left in a mean (the noise
// is estimated, and rounding bends small noise): added to each residual's
// standard deviation.
constexpr double kModelFloor = 0.1;
// A candidate fits when the mean squared residual, in units of what it may
// miss by, stays under this over the best share of the codes (the rest lie
// where a trial fault's jumps make the mean of a few conversions wild).
constexpr double kFitScore = 4.0;
constexpr double kScoredShare = 0.97;
constexpr double kCappedSquare = 100;
// Candidates within this of the best cost read alike on this plug.
constexpr double kTieScore = 0.5;
// A twin's offset beyond the limit must lie within this many codes of the
// shift the other inputs show (a held low trial bit moves them by a code or
// two more).
constexpr double kShiftReach = 2.5;
// A histogram code the candidate cannot give that was read, or one it would
// give this many times that was never read, contradicts it; a few such
// codes are the noise estimate's doing.
constexpr double kNeverGiven = 1e-3;
constexpr double kSurelyGiven = 10;
constexpr int kAllowedContradictions = 8;
// The noise (one conversion's standard deviation, codes) the trial bits are
// also tried at, above the noise the inputs show.
constexpr std::array<double, 7> kTrialNoise = {0, 0.15, 0.3, 0.5, 0.7, 1.0, 1.3};
// Two bits must explain the sweep this much better (in cost) than the best
// one bit to be named instead.
constexpr double kPairGain = 2.0;
// Three bits are sought from this many of the pairs that came closest, and
// this many of those with a trial bit are judged at other noises too.
constexpr size_t kTripleSeeds = 16;
constexpr size_t kNoisierPairs = 16;
constexpr double kCleanScore = 1.5;
// Inputs whose expected code a trial fault cannot give, read only as codes
// it can, that rule out a sound converter; and as many more inputs a
// candidate cannot read as the plug's voltages than another can, that rule
// it out.
constexpr int kDecidingInputs = 3;
// An input reads as a candidate's converter would read its voltage when its
// mean lies within this many codes (and noise) of the answer to a level as
// near the voltage (with the candidate's offset).
constexpr double kInputReach = 3;
constexpr double kInputNoiseReach = 3;

bool Judged(double reading) {
  return reading >= 0.5 && reading <= kTopCode - 0.5;
}

double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The mean squared residual over the best share of the codes (the fit),
// and over every code, each capped, plus the log of each code's variance:
// twice the negative log-likelihood less a constant, which ranks candidates
// judged at different noise (a candidate judged too quiet pays for every
// reading its noise cannot reach).
void Score(std::vector<std::pair<double, double>>& scored, Explanation& e) {
  if (scored.empty()) return;
  double all = 0;
  for (const auto& [square, log_spread] : scored)
    all += std::min(square, kCappedSquare) + log_spread;
  e.cost = all / static_cast<double>(scored.size());
  const auto kept =
      static_cast<std::ptrdiff_t>(std::ceil(kScoredShare * static_cast<double>(scored.size())));
  std::nth_element(scored.begin(), scored.begin() + kept - 1, scored.end());
  double squares = 0;
  for (auto it = scored.begin(); it != scored.begin() + kept; ++it) squares += it->first;
  e.score = squares / static_cast<double>(kept);
}

double TrimmedMean(std::vector<double>& squares) {
  if (squares.empty()) return 0;
  const auto kept =
      static_cast<std::ptrdiff_t>(std::ceil(kScoredShare * static_cast<double>(squares.size())));
  std::nth_element(squares.begin(), squares.begin() + kept - 1, squares.end());
  double sum = 0;
  for (auto it = squares.begin(); it != squares.begin() + kept; ++it) sum += *it;
  return sum / static_cast<double>(kept);
}

// A candidate's predictions for every D/A code, and how well they meet the
// sweep.
class Evaluator {
 public:
  Evaluator(const Measurements& m, double reading_noise, std::span<const uint16_t> others,
            std::span<const double> expected)
      : m_(m),
        reading_noise_(reading_noise),
        noise_(UnderlyingNoise(reading_noise)),
        others_(others),
        expected_(expected) {
    scratch_.reserve(kCodes);
    scored_.reserve(kCodes);
  }

  // offset: the comparator's offset to judge the faults at; fitted where
  // none is given.
  Explanation Evaluate(std::vector<BitFault> faults, int& contradictions,
                       std::optional<double> fixed_offset = std::nullopt) {
    // The trial faults' answer to every whole input code, -1 to 4096 (the
    // answers beyond are those of the ends).
    for (size_t i = 0; i < table_.size(); ++i) {
      table_[i] = TrialReading(static_cast<int>(i) - 1, faults);
    }
    for (int c = 0; c < kCodes; ++c) held_[static_cast<size_t>(c)] = HeldDacCode(c, faults);
    const double offset = fixed_offset ? *fixed_offset : FitOffset();
    Predict(offset, true);
    scored_.clear();
    const double n = m_.conversions_per_code;
    for (int c = 0; c < kCodes; ++c) {
      const double e = m_.sweep[c] - mean_[static_cast<size_t>(c)];
      const double spread = variance_[static_cast<size_t>(c)] / n + kModelFloor * kModelFloor;
      scored_.push_back({e * e / spread, std::log(spread)});
    }
    Explanation e;
    e.faults = std::move(faults);
    e.offset = offset;
    e.noise = reading_noise_;
    Score(scored_, e);
    e.input_misses = InputMisses(offset);
    contradictions = 0;
    for (int k = 1; k < kTopCode; ++k) {
      const uint32_t seen = m_.histogram[k];
      const double expected = given_[static_cast<size_t>(k)];
      if ((seen > 0 && expected < kNeverGiven) || (seen == 0 && expected >= kSurelyGiven)) {
        ++contradictions;
      }
    }
    return e;
  }

  double noise() const { return reading_noise_; }

  // True when every one of readings is a code the trial faults can give.
  bool CanGive(std::span<const uint16_t> readings) const {
    std::array<bool, kCodes> given{};
    for (const uint16_t answer : table_) given[answer] = true;
    return std::all_of(readings.begin(), readings.end(), [&](uint16_t r) { return given[r]; });
  }

 private:
  // The offset: first from the noiseless answers, then twice from the
  // noisy means.
  double FitOffset() {
    scratch_.clear();
    for (int c = 0; c < kCodes; ++c) {
      const uint16_t answer = Answer(held_[static_cast<size_t>(c)]);
      if (answer > 0 && answer < kTopCode && Judged(m_.sweep[c])) {
        scratch_.push_back(m_.sweep[c] - answer);
      }
    }
    double offset = Median(scratch_);
    for (int pass = 0; pass < 2; ++pass) {
      Predict(offset, false);
      scratch_.clear();
      for (int c = 0; c < kCodes; ++c) {
        const double p = mean_[static_cast<size_t>(c)];
        if (p > 0.5 && p < kTopCode - 0.5 && Judged(m_.sweep[c]))
          scratch_.push_back(m_.sweep[c] - p);
      }
      offset += Median(scratch_);
    }
    // Where the residuals split evenly between two values (a held low bit
    // read without noise moves every other code), their median falls on
    // either: the offsets a code either side are tried too.
    const double median_offset = offset;
    double best_squares = Residue(offset);
    for (const double other : {median_offset - 1, median_offset + 1}) {
      const double squares = Residue(other);
      if (squares < best_squares) {
        best_squares = squares;
        offset = other;
      }
    }
    return offset;
  }

  // The other inputs whose mean reading lies far from every answer this
  // converter gives to a level near the plug's voltage, offset as fitted.
  int InputMisses(double offset) const {
    if (expected_.empty() || others_.size() % expected_.size() != 0) return 0;
    const size_t reads = others_.size() / expected_.size();
    const double reach = kInputReach + kInputNoiseReach * noise_;
    int misses = 0;
    for (size_t i = 0; i < expected_.size(); ++i) {
      if (!Judged(expected_[i])) continue;
      double sum = 0;
      for (size_t k = 0; k < reads; ++k) sum += others_[i * reads + k];
      const double mean = sum / static_cast<double>(reads);
      const double level = expected_[i] + offset;
      bool given = false;
      for (auto y = static_cast<int>(std::floor(level - reach));
           !given && y <= static_cast<int>(std::ceil(level + reach)); ++y) {
        given = std::abs(Answer(y) - mean) <= reach;
      }
      misses += given ? 0 : 1;
    }
    return misses;
  }

  // The mean squared residual of the predictions at this offset, in units
  // of what each may miss by.
  double Residue(double offset) {
    Predict(offset, false);
    const double n = m_.conversions_per_code;
    double sum = 0;
    for (int c = 0; c < kCodes; ++c) {
      const double e = m_.sweep[c] - mean_[static_cast<size_t>(c)];
      sum += std::min(e * e / (variance_[static_cast<size_t>(c)] / n + kModelFloor * kModelFloor),
                      kCappedSquare);
    }
    return sum;
  }

  uint16_t Answer(int input) const {
    const int index = std::clamp(input, -1, kCodes) + 1;
    return table_[static_cast<size_t>(index)];
  }

  void Predict(double offset, bool histogram) {
    const NoiseWeights w(offset, noise_);
    if (histogram) given_.fill(0);
    const double n = m_.conversions_per_code;
    for (int c = 0; c < kCodes; ++c) {
      const int level = held_[static_cast<size_t>(c)] + w.base();
      double mean = 0, squares = 0;
      for (int d = -w.reach(); d <= w.reach(); ++d) {
        const double weight = w.weight(d + w.base());
        const double answer = Answer(level + d);
        mean += weight * answer;
        squares += weight * answer * answer;
        if (histogram) given_[static_cast<size_t>(answer)] += n * weight;
      }
      mean_[static_cast<size_t>(c)] = mean;
      variance_[static_cast<size_t>(c)] = std::max(0.0, squares - mean * mean);
    }
  }

  const Measurements& m_;
  const double reading_noise_;
  const double noise_;
  std::array<uint16_t, kCodes + 2> table_{};
  std::array<int, kCodes> held_{};
  std::array<double, kCodes> mean_{};
  std::array<double, kCodes> variance_{};
  std::array<double, kCodes> given_{};
  std::vector<double> scratch_;
  std::vector<std::pair<double, double>> scored_;
  std::span<const uint16_t> others_;
  std::span<const double> expected_;
};

double LineScore(const Measurements& m, const SweepFit& line, double reading_noise) {
  std::vector<double> squares;
  squares.reserve(kCodes);
  const double spread =
      reading_noise * reading_noise / m.conversions_per_code + kModelFloor * kModelFloor;
  for (int c = 0; c < kCodes; ++c) {
    if (!Judged(m.sweep[c])) continue;
    const double e = m.sweep[c] - (line.offset + line.slope * c);
    squares.push_back(e * e / spread);
  }
  return TrimmedMean(squares);
}

bool HasTrial(std::span<const BitFault> faults) {
  return std::any_of(faults.begin(), faults.end(),
                     [](const BitFault& f) { return f.kind == BitFault::Kind::kTrialBit; });
}

// How far the other inputs read from the codes the plug puts on them, the
// median over those away from the rails: what a comparator offset would
// shift them by. None without expectations. others holds each input's reads
// in a row, in the order of expected.
std::optional<double> InputShift(std::span<const uint16_t> others,
                                 std::span<const double> expected) {
  if (expected.empty() || others.size() % expected.size() != 0) return std::nullopt;
  const size_t reads = others.size() / expected.size();
  std::vector<double> shifts;
  for (size_t i = 0; i < expected.size(); ++i) {
    double sum = 0;
    for (size_t k = 0; k < reads; ++k) sum += others[i * reads + k];
    const double mean = sum / static_cast<double>(reads);
    if (Judged(mean) && Judged(expected[i])) shifts.push_back(mean - expected[i]);
  }
  if (shifts.empty()) return std::nullopt;
  return Median(shifts);
}

// Two held bits of one D/A at the same bit cannot be.
bool Clash(const BitFault& a, const BitFault& b) {
  return a.kind == b.kind && a.bit == b.bit;
}

// A set of bits by their places among the single bits, and its cost.
struct Ranked {
  double cost;
  std::array<size_t, 3> bits;  // a pair repeats its first
};

// Three bits: each of the pairs that came closest (ranked) with a third,
// and then, around the best three, each of them with one bit changed, so
// that threes that read alike are all found. evaluate gives a set's
// explanation and whether it explains the sweep better than any two bits;
// those within kTieScore of the best are kept.
template <typename Evaluate>
std::vector<Explanation> SearchTriples(std::span<const BitFault> singles,
                                       std::vector<Ranked>& ranked, Evaluate evaluate) {
  const size_t seeds = std::min(ranked.size(), kTripleSeeds);
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(seeds),
                    ranked.end(), [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
  std::vector<std::array<size_t, 3>> tried;
  std::vector<Ranked> found;
  std::vector<Explanation> triples;
  const auto attempt = [&](size_t a, size_t b, size_t c) {
    if (a == b || b == c || a == c || Clash(singles[a], singles[b]) ||
        Clash(singles[b], singles[c]) || Clash(singles[a], singles[c])) {
      return;
    }
    std::array<size_t, 3> key = {a, b, c};
    std::sort(key.begin(), key.end());
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) return;
    tried.push_back(key);
    auto [e, fits] = evaluate({singles[key[0]], singles[key[1]], singles[key[2]]});
    if (!fits) return;
    found.push_back({e.cost, key});
    triples.push_back(std::move(e));
  };
  for (size_t s = 0; s < seeds; ++s) {
    for (size_t k = 0; k < singles.size(); ++k) attempt(ranked[s].bits[0], ranked[s].bits[1], k);
  }
  if (triples.empty()) return triples;
  const auto best = std::min_element(
      found.begin(), found.end(), [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
  const std::array<size_t, 3> around = best->bits;
  const double best_cost = best->cost;
  for (size_t place = 0; place < around.size(); ++place) {
    for (size_t k = 0; k < singles.size(); ++k) {
      std::array<size_t, 3> changed = around;
      changed[place] = k;
      attempt(changed[0], changed[1], changed[2]);
    }
  }
  double least = best_cost;
  for (const Explanation& e : triples) least = std::min(least, e.cost);
  std::erase_if(triples, [&](const Explanation& e) { return e.cost > least + kTieScore; });
  return triples;
}

}  // namespace

std::vector<Explanation> ExplainSweep(const Measurements& m, const SweepFit& line,
                                      double reading_noise, double offset_limit,
                                      std::span<const uint16_t> others,
                                      std::span<const double> expected) {
  // An offset beyond the limit is a second fault: a candidate that needs
  // none goes first, and a line that needs one is no sound converter.
  const auto plausible = [&](double offset) { return std::abs(offset) <= offset_limit + 0.5; };
  const bool line_fits = line.sound && LineScore(m, line, reading_noise) <= kFitScore;
  if (line_fits && plausible(line.offset)) return {};
  std::vector<BitFault> singles;
  for (const auto kind : {BitFault::Kind::kDacBit, BitFault::Kind::kTrialBit}) {
    for (int bit = 0; bit < 12; ++bit) {
      for (int level = 0; level <= 1; ++level) singles.push_back({kind, bit, level});
    }
  }
  std::vector<Explanation> fitting;
  const auto fits = [&](const Evaluator& evaluator, const Explanation& e, int contradictions) {
    return e.score <= kFitScore && contradictions <= kAllowedContradictions &&
           (!HasTrial(e.faults) || evaluator.CanGive(others));
  };
  auto evaluator = std::make_unique<Evaluator>(m, reading_noise, others, expected);
  // A held trial bit folds the inputs' noise onto other codes, so they
  // show more or less of it than the sweep meets: each trial candidate is
  // judged at the noise that suits it best.
  std::vector<std::unique_ptr<Evaluator>> noisier;
  for (const double noise : kTrialNoise) {
    if (noise != reading_noise)
      noisier.push_back(std::make_unique<Evaluator>(m, noise, others, expected));
  }
  for (const BitFault& f : singles) {
    int contradictions = 0;
    Explanation best = evaluator->Evaluate({f}, contradictions);
    bool best_fits = fits(*evaluator, best, contradictions);
    if (f.kind == BitFault::Kind::kTrialBit) {
      for (const auto& other : noisier) {
        Explanation e = other->Evaluate({f}, contradictions);
        const bool e_fits = fits(*other, e, contradictions);
        if (e_fits && (!best_fits || e.cost < best.cost)) {
          best = std::move(e);
          best_fits = true;
        }
      }
    }
    if (best_fits) fitting.push_back(std::move(best));
  }
  // Two bits where no one bit explains the sweep cleanly at the inputs'
  // noise (a trial bit judged at more noise may hide a second bit's small
  // steps), or where every one bit leaves inputs that do not read as the
  // plug's voltages through it (a held trial bit behind a D/A bit can make
  // the sweep of another D/A bit alone); they must do clearly better than
  // the best one bit, on the sweep or on the inputs.
  const auto fewest_misses = [](const std::vector<Explanation>& candidates) {
    int fewest = std::numeric_limits<int>::max();
    for (const Explanation& e : candidates) fewest = std::min(fewest, e.input_misses);
    return fewest;
  };
  // The evaluator that judges at this noise.
  const auto evaluator_at = [&](double noise) -> Evaluator& {
    for (const auto& other : noisier) {
      if (other->noise() == noise) return *other;
    }
    return *evaluator;
  };
  const int single_misses = fewest_misses(fitting);
  if (single_misses >= kDecidingInputs ||
      std::none_of(fitting.begin(), fitting.end(), [&](const Explanation& e) {
        return e.score <= kCleanScore && e.noise == reading_noise;
      })) {
    double best_single = std::numeric_limits<double>::infinity();
    for (const Explanation& e : fitting) best_single = std::min(best_single, e.cost);
    std::vector<Explanation> pairs;
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < singles.size(); ++i) {
      for (size_t j = i + 1; j < singles.size(); ++j) {
        if (Clash(singles[i], singles[j])) continue;
        int contradictions = 0;
        Explanation e = evaluator->Evaluate({singles[i], singles[j]}, contradictions);
        ranked.push_back({e.cost, {i, j, i}});
        const bool better =
            e.cost < best_single - kPairGain || (e.cost <= best_single + kTieScore &&
                                                 e.input_misses + kDecidingInputs <= single_misses);
        if (fits(*evaluator, e, contradictions) && better) pairs.push_back(std::move(e));
      }
    }
    // A held trial bit folds the inputs' noise onto other codes (above): the
    // pairs with one that came closest are judged at the other noises too.
    std::sort(ranked.begin(), ranked.end(),
              [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
    size_t judged = 0;
    // The noise at which a pair came closest, fitting or not.
    double closest_cost = std::numeric_limits<double>::infinity();
    double closest_noise = reading_noise;
    for (const Ranked& r : ranked) {
      if (judged == kNoisierPairs) break;
      const std::vector<BitFault> faults = {singles[r.bits[0]], singles[r.bits[1]]};
      if (!HasTrial(faults)) continue;
      ++judged;
      for (const auto& other : noisier) {
        int contradictions = 0;
        Explanation e = other->Evaluate(faults, contradictions);
        if (e.cost < closest_cost) {
          closest_cost = e.cost;
          closest_noise = other->noise();
        }
        if (!fits(*other, e, contradictions) || e.cost >= best_single - kPairGain) continue;
        const auto same = std::find_if(pairs.begin(), pairs.end(),
                                       [&](const Explanation& p) { return p.faults == faults; });
        if (same == pairs.end()) {
          pairs.push_back(std::move(e));
        } else if (e.cost < same->cost) {
          *same = std::move(e);
        }
      }
    }
    // Three bits where no two explain the sweep cleanly either, or leave
    // inputs unread.
    std::vector<Explanation> triples;
    const int pair_misses = pairs.empty() ? single_misses : fewest_misses(pairs);
    if (pair_misses >= kDecidingInputs ||
        std::none_of(pairs.begin(), pairs.end(), [&](const Explanation& e) {
          return e.score <= kCleanScore && e.noise == reading_noise;
        })) {
      double best_pair = best_single;
      // Where no pair fits, the noise at which one came closest.
      double pair_noise = pairs.empty() ? closest_noise : reading_noise;
      for (const Explanation& e : pairs) {
        if (e.cost < best_pair) {
          best_pair = e.cost;
          pair_noise = e.noise;
        }
      }
      // Judged at the inputs' noise, and where the best pair needed more
      // noise (which hides a third bit's small steps), at that noise too.
      triples = SearchTriples(singles, ranked, [&](const std::vector<BitFault>& f) {
        Explanation best;
        bool explains = false;
        for (Evaluator* at : {evaluator.get(), &evaluator_at(pair_noise)}) {
          int contradictions = 0;
          Explanation e = at->Evaluate(f, contradictions);
          // At the pair's own noise, a third bit that reads better than the
          // pair by more than a tie.
          const double gain = at->noise() == pair_noise ? kTieScore : kPairGain;
          const bool better =
              e.cost < best_pair - gain ||
              (e.cost <= best_pair + kTieScore && e.input_misses + kDecidingInputs <= pair_misses);
          if (better && fits(*at, e, contradictions) && (!explains || e.cost < best.cost)) {
            best = std::move(e);
            explains = true;
          }
          if (pair_noise == reading_noise) break;
        }
        return std::make_pair(std::move(best), explains);
      });
    }
    if (!triples.empty()) {
      fitting = std::move(triples);
    } else if (!pairs.empty()) {
      fitting = std::move(pairs);
    }
  }
  // A held trial bit reads exactly as the same bit at the other level with
  // the comparator 2^bit codes further the other way: each candidate's twins
  // are judged at that offset, at the noise it was judged at (an offset
  // fitted to the twin may miss by a fraction of a code where the readings
  // split between codes, and the twin would seem to read worse).
  const size_t found = fitting.size();
  for (size_t i = 0; i < found; ++i) {
    const Explanation base = fitting[i];
    for (size_t k = 0; k < base.faults.size(); ++k) {
      if (base.faults[k].kind != BitFault::Kind::kTrialBit) continue;
      std::vector<BitFault> faults = base.faults;
      BitFault& flipped = faults[k];
      flipped.level = 1 - flipped.level;
      const double shift = 1 << flipped.bit;
      Evaluator& at = evaluator_at(base.noise);
      int contradictions = 0;
      Explanation twin =
          at.Evaluate(faults, contradictions, base.offset + (flipped.level ? shift : -shift));
      if (!fits(at, twin, contradictions)) continue;
      const auto same = std::find_if(fitting.begin(), fitting.end(),
                                     [&](const Explanation& e) { return e.faults == faults; });
      if (same == fitting.end()) {
        fitting.push_back(std::move(twin));
      } else if (twin.cost < same->cost) {
        *same = std::move(twin);
      }
    }
  }
  // The inputs decide between a trial fault and D/A bits that read alike.
  const auto decides = [&](const Explanation& e) {
    if (!HasTrial(e.faults)) return false;
    std::array<bool, kCodes> given{};
    for (int x = -1; x <= kCodes; ++x) given[TrialReading(x, e.faults)] = true;
    int off = 0;
    for (const double code : expected) {
      const long c = std::lround(code);
      if (c > 0 && c < kTopCode && !given[static_cast<size_t>(c)]) ++off;
    }
    return off >= kDecidingInputs;
  };
  if (std::any_of(fitting.begin(), fitting.end(), decides)) {
    std::erase_if(fitting, [](const Explanation& e) { return !HasTrial(e.faults); });
  }
  // So do the inputs that one candidate reads as the plug's voltages and
  // another cannot.
  const int misses = fewest_misses(fitting);
  std::erase_if(fitting,
                [&](const Explanation& e) { return e.input_misses >= misses + kDecidingInputs; });
  // A candidate that needs an offset beyond the limit gives way to one that
  // does not, unless it reads alike (as well as the best of those) and the
  // other inputs read as shifted by that offset too: then the plug cannot
  // tell them apart, and it is named too, with its offset.
  double best_plausible = std::numeric_limits<double>::infinity();
  for (const Explanation& e : fitting) {
    if (plausible(e.offset)) best_plausible = std::min(best_plausible, e.cost);
  }
  const std::optional<double> shift = InputShift(others, expected);
  if (std::isfinite(best_plausible)) {
    std::erase_if(fitting, [&](const Explanation& e) {
      return !plausible(e.offset) && (std::abs(e.cost - best_plausible) > kTieScore || !shift ||
                                      std::abs(e.offset - *shift) > kShiftReach);
    });
  } else if (line_fits) {
    return {};  // an offset alone explains the sweep as well
  }
  std::stable_sort(fitting.begin(), fitting.end(),
                   [](const Explanation& a, const Explanation& b) { return a.cost < b.cost; });
  if (!fitting.empty()) {
    const double best = std::isfinite(best_plausible) ? best_plausible : fitting.front().cost;
    std::erase_if(fitting, [&](const Explanation& e) { return e.cost > best + kTieScore; });
    // Of those that read alike, the one with the smaller offset first.
    std::stable_sort(fitting.begin(), fitting.end(),
                     [](const Explanation& a, const Explanation& b) {
                       return std::abs(a.offset) < std::abs(b.offset);
                     });
  }
  return fitting;
}

}  // namespace aiocheck
