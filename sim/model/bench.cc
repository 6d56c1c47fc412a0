#include "sim/model/bench.h"

#include "sim/model/seeded_random.h"

namespace sim {
namespace {

std::vector<std::unique_ptr<VeltrixCard>> MakeCards(const BenchSetup& setup, IsaBus& bus) {
  std::vector<std::unique_ptr<VeltrixCard>> cards;
  for (const CardSetup& card : setup.cards)
    cards.push_back(std::make_unique<VeltrixCard>(card, bus));
  return cards;
}

}  // namespace

void BenchSetup::SeedCards(uint64_t bench_seed) {
  for (size_t i = 0; i < cards.size(); ++i) cards[i].seed = SeededRandom::Derive(bench_seed, i + 1);
}

BenchSetup BenchSetup::Default() {
  BenchSetup setup;
  setup.cards.push_back(CardSetup::Default());
  setup.SeedCards(0);
  return setup;
}

Bench::Bench(const BenchSetup& setup, platform::VirtualClock& clock)
    : bus_(std::make_unique<IsaBus>(setup.cycle_ns, clock)), cards_(MakeCards(setup, *bus_)) {}

Bench::Bench(const BenchSetup& setup)
    : bus_(std::make_unique<IsaBus>(setup.cycle_ns)), cards_(MakeCards(setup, *bus_)) {}

// The cards detach from the bus before it goes (members go in reverse order).
Bench::~Bench() = default;

}  // namespace sim
