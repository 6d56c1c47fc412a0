#include "sim/bench_file/bench_file.h"

#include <fcntl.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/shown_text.h"
#include "sim/bench_file/bench_faults.h"
#include "sim/bench_file/eeprom_image.h"
#include "sim/bench_file/image_folder.h"
#include "sim/bench_file/image_lock.h"
#include "toml_file/guarded_read.h"
#include "toml_file/toml_values.h"

namespace sim {
namespace {

using platform::kMaxShownValue;
using platform::ShownText;
using toml_file::Entry;
using toml_file::Hex;
using toml_file::InFileOrder;
using toml_file::LineOf;
using toml_file::Number;
using toml_file::Quoted;
using toml_file::Reporter;
using toml_file::TypeName;
using toml_file::Values;

namespace fs = std::filesystem;

constexpr int64_t kLowestAddress = 0x200;
constexpr int64_t kHighestAddress = 0x3F8;
constexpr int64_t kAddressStep = 8;
constexpr int64_t kMaxCycleNs = 1'000'000'000;  // a second per access is slow enough
using card::kInputs;
using card::kSpanVolts;

// A card as messages name it, by its place in the bench from 1: "card[2]".
std::string CardName(size_t number) {
  return "card[" + std::to_string(number) + "]";
}

uint16_t Address(const Values& values) {
  const auto* v = values.node().as_integer();
  if (!v) values.Expected("an address such as 0x300");
  const int64_t address = v->get();
  if (address % kAddressStep != 0) values.Fail(Hex(address) + " is not a multiple of 8");
  if (address < kLowestAddress || address > kHighestAddress) {
    values.Fail(Hex(address) + " is outside " + Hex(kLowestAddress) + " to " +
                Hex(kHighestAddress));
  }
  return static_cast<uint16_t>(address);
}

std::string Serial(const Values& values) {
  const std::string& serial = values.String("six characters");
  const size_t characters = static_cast<size_t>(
      std::count_if(serial.begin(), serial.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  if (characters != card::kSerialLength) values.Fail(Quoted(serial) + " is not six characters");
  if (std::any_of(serial.begin(), serial.end(), [](char c) { return (c & 0x80) != 0; })) {
    values.Fail(Quoted(serial) + " has a character outside ASCII");
  }
  return serial;
}

InputRange Range(const Values& values) {
  const std::string& range = values.String("\"unipolar\" or \"bipolar\"");
  if (range == "unipolar") return InputRange::kUnipolar;
  // cppcheck-suppress missingReturn ; Values::Fail does not return
  if (range == "bipolar") return InputRange::kBipolar;
  values.Fail(Quoted(range) + " is not \"unipolar\" or \"bipolar\"");
}

std::optional<uint8_t> DigitalInputs(const Values& values) {
  const char* const what = "\"loopback\" or a byte 0..255";
  if (const auto* text = values.node().as_string()) {
    if (text->get() == "loopback") return std::nullopt;
    values.Fail(Quoted(text->get()) + " is not " + what);
  }
  if (!values.node().is_integer()) values.Expected(what);
  return static_cast<uint8_t>(values.Integer(0, 255));
}

// One [[card]] table as read, before its image is looked at.
struct CardEntry {
  CardSetup setup;         // setup.eeprom: what a new image holds
  std::string image_name;  // as the bench gives it; empty: run only
  uint32_t line = 0;       // of the card's table
  uint32_t image_line = 0;
  uint8_t key_address_code = 0;  // location 0 as the bench keys give it
};

class CardReader {
 public:
  CardReader(const Reporter& reporter, size_t number)
      : reporter_(reporter), name_(CardName(number)) {}

  CardEntry Read(const toml::table& table) {
    card_.setup = CardSetup::Default();
    card_.setup.eeprom.fill(card::kErased);  // a new memory is erased
    card_.line = LineOf(table);
    const std::vector<Entry> entries = InFileOrder(table);
    for (const Entry& entry : entries) Take(Values(reporter_, entry, name_ + "." + entry.name));
    ReadInputs();
    return card_;
  }

 private:
  void Take(const Values& values) {
    const std::string name = values.key().substr(name_.size() + 1);
    CardSetup& setup = card_.setup;
    if (name == "eeprom") {
      card_.image_name = values.String("a file name");
      card_.image_line = values.line();
    } else if (name == "address") {
      setup.eeprom[card::kAddressLocation] = card::AddressCode(Address(values));
    } else if (name == "serial") {
      const std::string serial = Serial(values);
      std::copy(serial.begin(), serial.end(), setup.eeprom.begin() + card::kSerialLocation);
    } else if (name == "jumper") {
      setup.jumper = values.Boolean();
    } else if (name == "range") {
      setup.range = Range(values);
    } else if (name == "inputs") {
      inputs_.emplace(values);  // checked once the range is known
    } else if (name == "dac_to_input") {
      setup.dac_to_input = static_cast<int>(values.Integer(0, kInputs));
    } else if (name == "digital_inputs") {
      setup.digital_inputs = DigitalInputs(values);
    } else if (name == "eeprom_faulty") {
      setup.eeprom_faulty = values.Boolean();
    } else if (name == "faults") {
      setup.faults = ReadFaults(values);
    } else if (name == "noise_lsb") {
      setup.noise_lsb = ReadNoise(values);
    } else {
      values.Fail("unknown key");
    }
  }

  void ReadInputs() {
    const bool bipolar = card_.setup.range == InputRange::kBipolar;
    const double low = bipolar ? -kSpanVolts / 2 : 0.0;
    const double high = low + kSpanVolts;
    if (!inputs_) {
      if (bipolar) {
        for (double& volts : card_.setup.inputs) volts -= kSpanVolts / 2;
      }
      return;
    }
    const auto* array = inputs_->node().as_array();
    if (!array) inputs_->Expected("sixteen voltages");
    if (array->size() != static_cast<size_t>(kInputs)) {
      inputs_->Fail("expected sixteen voltages, not " + std::to_string(array->size()));
    }
    for (int i = 0; i < kInputs; ++i) {
      const toml::node& element = (*array)[static_cast<size_t>(i)];
      const std::string key = name_ + ".inputs[" + std::to_string(i + 1) + "]";
      if (element.is_table()) {
        card_.setup.signals[static_cast<size_t>(i)] =
            ReadSignal(reporter_, element, key, low, high);
        continue;
      }
      const std::optional<double> volts =
          element.is_number() ? element.value<double>() : std::nullopt;
      if (!volts)
        reporter_.Fail(LineOf(element), key, "expected a voltage, not " + TypeName(element));
      if (!(*volts >= low && *volts <= high)) {
        reporter_.Fail(
            LineOf(element), key,
            Number(*volts) + " V is outside " + Number(low) + " to " + Number(high) + " V");
      }
      card_.setup.inputs[static_cast<size_t>(i)] = *volts;
    }
  }

  const Reporter& reporter_;
  const std::string name_;
  CardEntry card_;
  std::optional<Values> inputs_;
};

struct BusKeys {
  // cppcheck-suppress legacyUninitvar ; the member has its default
  uint64_t cycle_ns = BenchSetup{}.cycle_ns;
  uint64_t seed = 0;
};

BusKeys Bus(const Reporter& reporter, const toml::node& bus, uint32_t line) {
  const auto* table = bus.as_table();
  if (!table) reporter.Fail(line, "bus", "expected a [bus] table, not " + TypeName(bus));
  BusKeys keys;
  for (const Entry& entry : InFileOrder(*table)) {
    const Values values(reporter, entry, "bus." + entry.name);
    if (entry.name == "cycle_ns") {
      keys.cycle_ns = static_cast<uint64_t>(values.Integer(0, kMaxCycleNs));
    } else if (entry.name == "seed") {
      keys.seed = static_cast<uint64_t>(values.Integer(0, std::numeric_limits<int64_t>::max()));
    } else {
      values.Fail("unknown key");
    }
  }
  return keys;
}

// [logs] limit_bytes: what each log of a run may grow to.
constexpr int64_t kMinLogLimit = 4096;
constexpr int64_t kMaxLogLimit = int64_t{1} << 40;
uint64_t LogLimit(const Reporter& reporter, const toml::node& logs, uint32_t line) {
  const auto* table = logs.as_table();
  if (!table) reporter.Fail(line, "logs", "expected a [logs] table, not " + TypeName(logs));
  uint64_t limit = LogFile::kDefaultLimit;
  for (const Entry& entry : InFileOrder(*table)) {
    const Values values(reporter, entry, "logs." + entry.name);
    if (entry.name != "limit_bytes") values.Fail("unknown key");
    limit = static_cast<uint64_t>(values.Integer(kMinLogLimit, kMaxLogLimit));
  }
  return limit;
}

// [trace] signals: the groups of variables the trace carries.
TraceSignals Signals(const Reporter& reporter, const Values& values) {
  const char* const what = "\"memory\" or \"registers\"";
  const auto* array = values.node().as_array();
  if (!array) values.Expected("a list such as [\"memory\", \"registers\"]");
  if (array->empty()) values.Fail("names no signals: give " + std::string(what) + " or both");
  TraceSignals signals{false, false};
  for (const toml::node& element : *array) {
    const uint32_t line = LineOf(element);
    const auto* name = element.as_string();
    if (!name) {
      reporter.Fail(line, values.key(),
                    "expected " + std::string(what) + ", not " + TypeName(element));
    }
    bool* group = name->get() == "memory"      ? &signals.memory
                  : name->get() == "registers" ? &signals.registers
                                               : nullptr;
    if (!group) reporter.Fail(line, values.key(), Quoted(name->get()) + " is not " + what);
    if (*group) reporter.Fail(line, values.key(), Quoted(name->get()) + " is named twice");
    *group = true;
  }
  return signals;
}

TraceSignals TraceTable(const Reporter& reporter, const toml::node& trace, uint32_t line) {
  const auto* table = trace.as_table();
  if (!table) reporter.Fail(line, "trace", "expected a [trace] table, not " + TypeName(trace));
  TraceSignals signals;
  for (const Entry& entry : InFileOrder(*table)) {
    const Values values(reporter, entry, "trace." + entry.name);
    if (entry.name != "signals") values.Fail("unknown key");
    signals = Signals(reporter, values);
  }
  return signals;
}

std::vector<CardEntry> Cards(const Reporter& reporter, const toml::node& cards, uint32_t line) {
  const auto* array = cards.as_array();
  if (!array || !array->is_array_of_tables()) {
    reporter.Fail(line, "card", "expected [[card]] tables, not " + TypeName(cards));
  }
  std::vector<CardEntry> entries;
  for (const toml::node& card : *array) {
    entries.push_back(CardReader(reporter, entries.size() + 1).Read(*card.as_table()));
  }
  return entries;
}

// Where a card answers at power-up, as the card decides it.
uint16_t PowerUpAddress(const CardSetup& setup) {
  return card::PowerUpAddress(setup.eeprom[card::kAddressLocation], setup.jumper);
}

// Two names of one image: the same path once resolved, or one file (a link).
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  const auto resolved = [](const fs::path& p) {
    std::error_code ignored;
    const fs::path canonical = fs::weakly_canonical(p, ignored);
    return ignored ? fs::absolute(p, ignored).lexically_normal() : canonical;
  };
  return resolved(a) == resolved(b);
}

bool HasControlByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
  });
}

// Locks the images and reads the existing ones into the cards; returns
// which ones are missing. Whether an image exists is looked at only under
// its lock: a run that decided before it (and was held up between) would
// create the image afresh over what a writer saved meanwhile. A writer also
// clears what killed saves left.
std::vector<bool> ReadImages(const Reporter& reporter, std::vector<CardEntry>& cards,
                             const fs::path& dir, BenchFile& file) {
  std::vector<bool> missing(cards.size(), false);
  for (size_t i = 0; i < cards.size(); ++i) {
    if (file.images[i].empty()) continue;
    const std::string key = CardName(i + 1) + ".eeprom";
    const std::string& name = cards[i].image_name;
    const auto fail = [&](const std::string& what) {
      reporter.Fail(cards[i].image_line, key, ShownText(name, kMaxShownValue) + " " + what);
    };
    // The system would take a name only up to a NUL: "c.bin\0" is "c.bin".
    if (HasControlByte(name)) {
      reporter.Fail(cards[i].image_line, key, Quoted(name) + " holds a control byte");
    }
    for (size_t j = 0; j < i; ++j) {
      if (!file.images[j].empty() && SameFile(file.images[i], file.images[j])) {
        fail("is " + CardName(j + 1) + "'s memory too");
      }
    }
    std::string failure;
    // Links are refused before anything is created beside the image.
    if (!FoldersWithoutLinks(dir, name, &failure)) fail(failure);
    std::error_code link_error;
    if (fs::is_symlink(fs::symlink_status(file.images[i], link_error))) {
      fail("is a symbolic link: name the image itself");
    }
    if (!ImageWritable(file.images[i], &failure)) fail(failure);
    ImageLock lock;
    if (!lock.Take(file.images[i], file.use, &failure)) fail(failure);
    file.locks.push_back(std::move(lock));
    if (file.use == ImageUse::kWrite) RemoveLeftTemporaries(file.images[i]);
    std::error_code status_error;
    const fs::file_status status = fs::symlink_status(file.images[i], status_error);
    missing[i] = status.type() == fs::file_type::not_found;
    if (!missing[i] && !ReadImage(file.images[i], &cards[i].setup.eeprom, &failure)) fail(failure);
  }
  return missing;
}

// The image that moved a card away from where its bench keys put it: one
// read from disk that holds another address, not overruled by the jumper.
std::string AddressImage(const CardEntry& card, bool missing) {
  if (card.image_name.empty() || missing || card.setup.jumper) return {};
  if (card.setup.eeprom[card::kAddressLocation] == card.key_address_code) return {};
  return card.image_name;
}

// Two cards at one address. Where an image put one there (aiosetup-sim moved
// a card onto another), the bench would stay refused with no program left to
// move the card back: the message names the image and the way out, as a
// technician would pull one card from a real bus.
void CheckAddresses(const Reporter& reporter, const std::vector<CardEntry>& cards,
                    const std::vector<bool>& missing) {
  for (size_t i = 0; i < cards.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const uint16_t address = PowerUpAddress(cards[i].setup);
      if (address != PowerUpAddress(cards[j].setup)) continue;
      std::string what = "answers at " + Hex(address) + " like " + CardName(j + 1);
      std::string image = AddressImage(cards[i], missing[i]);
      if (image.empty()) image = AddressImage(cards[j], missing[j]);
      if (!image.empty()) {
        what += ", as " + ShownText(image, kMaxShownValue) +
                " holds: take one card out of the bench and move the other with"
                " aiosetup-sim, or delete the image";
      }
      reporter.Fail(cards[i].line, CardName(i + 1), what);
    }
  }
}

}  // namespace

BenchFile LoadBenchFile(const std::string& path, ImageUse use) {
  const Reporter reporter(path);
  const toml::table document = toml_file::ReadFile(reporter, "a bench file");
  BenchFile file;
  file.use = use;
  file.setup.cards.clear();
  std::vector<CardEntry> cards;
  BusKeys bus;
  for (const Entry& entry : InFileOrder(document)) {
    if (entry.name == "bus") {
      bus = Bus(reporter, *entry.node, entry.line);
    } else if (entry.name == "card") {
      cards = Cards(reporter, *entry.node, entry.line);
    } else if (entry.name == "logs") {
      file.log_limit_bytes = LogLimit(reporter, *entry.node, entry.line);
    } else if (entry.name == "trace") {
      file.trace_signals = TraceTable(reporter, *entry.node, entry.line);
    } else {
      reporter.Fail(entry.line, entry.name, "unknown key");
    }
  }

  file.setup.cycle_ns = bus.cycle_ns;

  const fs::path dir = fs::path(path).parent_path();
  for (const CardEntry& card : cards) {
    file.images.push_back(card.image_name.empty() ? fs::path() : dir / card.image_name);
    file.image_names.push_back(card.image_name);
  }
  for (CardEntry& card : cards) card.key_address_code = card.setup.eeprom[card::kAddressLocation];
  const std::vector<bool> missing = ReadImages(reporter, cards, dir, file);
  CheckAddresses(reporter, cards, missing);
  for (size_t i = 0; i < cards.size(); ++i) {
    std::string failure;
    if (missing[i] && !SaveImage(file.images[i], cards[i].setup.eeprom, &failure)) {
      reporter.Fail(cards[i].image_line, CardName(i + 1) + ".eeprom",
                    ShownText(cards[i].image_name, kMaxShownValue) + " " + failure);
    }
    file.setup.cards.push_back(cards[i].setup);
  }
  file.setup.SeedCards(bus.seed);
  return file;
}

void SaveImagesOnChange(Bench& bench, const BenchFile& file, std::string* first_failure) {
  if (file.use != ImageUse::kWrite) return;  // a reader's lock is shared
  for (size_t i = 0; i < file.images.size(); ++i) {
    if (file.images[i].empty()) continue;
    SaveOnChange(bench.card(i).config_eeprom(), file.images[i], file.image_names[i], first_failure);
  }
}

}  // namespace sim
