// For tests: reads recorded port accesses back as the EEPROM instructions
// they form, the way the memory sees them, so that a test can state what an
// operation did at which card ("0x203 WRITE 0 66") instead of byte lists, with
// the console's waits between them ("wait 100").
//
// Per control port: a bit is taken on every rising SK while CS is high, with
// the DI level of the write before (as the memory takes it); the instruction
// is decoded when CS falls. Leading zeros before the start bit are skipped, a
// select with no clock (the write-cycle wait) gives nothing, and any byte with
// the reload bit gives RELOAD. A whole address map scan, the reads of location
// 0 at the sixteen slots in key order, each followed by the reads of 1..6 or
// not, each read followed by its 10 ms wait, collapses to "scan".
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "card/card_addresses.h"
#include "sim/model/veltrix_card_registers.h"
#include "testing/recording_ports.h"
#include "testing/test_screen.h"

namespace test_support {

inline std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

inline unsigned BitsToNumber(const std::vector<int>& bits, size_t from, size_t count) {
  unsigned n = 0;
  for (size_t i = from; i < from + count; ++i) n = n << 1 | unsigned(bits[i]);
  return n;
}

// One instruction from the bits clocked in after the start bit.
inline std::string DecodeInstruction(const std::vector<int>& bits) {
  if (bits.size() < 8) return "SHORT " + std::to_string(bits.size());
  const unsigned opcode = BitsToNumber(bits, 0, 2);
  const unsigned address = BitsToNumber(bits, 2, 6);
  const size_t extra = bits.size() - 8;
  std::string text;
  if (opcode == 2) {
    text = "READ " + Hex(address);
    if (extra != 8) text += " (" + std::to_string(extra) + " data clocks)";
    return text;
  }
  if (opcode == 1) {
    if (extra != 8) return "WRITE " + Hex(address) + " (" + std::to_string(extra) + " data bits)";
    return "WRITE " + Hex(address) + " " + Hex(BitsToNumber(bits, 8, 8));
  }
  if (opcode == 3) text = "ERASE " + Hex(address);
  if (opcode == 0) {
    const char* names[4] = {"EWDS", "WRAL", "ERAL", "EWEN"};
    text = names[address >> 4];
  }
  if (extra != 0) text += " (+" + std::to_string(extra) + " clocks)";
  return text;
}

// A console wait, with the number of port accesses made before it.
struct Wait {
  size_t after_accesses;
  uint16_t ms;
  bool operator==(const Wait&) const = default;
};

inline void PrintTo(const Wait& w, std::ostream* os) {
  *os << w.ms << " ms after " << w.after_accesses << " accesses";
}

// The test screen that also notes where its waits fall among the accesses.
class WaitLog : public TestScreen {
 public:
  WaitLog(platform::VirtualClock& clock, const RecordingPorts& ports)
      : TestScreen(clock), ports_(ports) {}
  void SleepMs(uint16_t ms) override {
    waits.push_back({ports_.accesses().size(), ms});
    TestScreen::SleepMs(ms);
  }
  std::vector<Wait> waits;

 private:
  const RecordingPorts& ports_;
};

// An instruction and the index of the access that completed it.
struct Decoded {
  size_t at;
  std::string text;
};

struct LineState {
  uint8_t last = sim::card::kConfigSelect;
  bool started = false;
  std::vector<int> bits;
};

inline std::vector<Decoded> DecodeAt(const std::vector<PortAccess>& accesses) {
  std::map<uint16_t, LineState> lines;
  std::vector<Decoded> ops;
  for (size_t i = 0; i < accesses.size(); ++i) {
    const PortAccess& a = accesses[i];
    if (!a.is_write) continue;
    LineState& s = lines[a.port];
    const std::string where = "0x" + Hex(a.port) + " ";
    using namespace sim::card;
    const bool cs = a.value & kLineCs, sk = a.value & kLineSk;
    const bool was_cs = s.last & kLineCs, was_sk = s.last & kLineSk, was_di = s.last & kLineDi;
    if (a.value & kReload) ops.push_back({i, where + "RELOAD"});
    if (cs && was_cs && sk && !was_sk) {
      if (s.started) {
        s.bits.push_back(was_di);
      } else {
        s.started = was_di;
      }
    }
    if (was_cs && !cs) {
      if (s.started) ops.push_back({i, where + DecodeInstruction(s.bits)});
      s.started = false;
      s.bits.clear();
    }
    s.last = a.value;
  }
  return ops;
}

inline std::vector<std::string> DecodeInstructions(const std::vector<PortAccess>& accesses) {
  std::vector<std::string> ops;
  for (Decoded& d : DecodeAt(accesses)) ops.push_back(std::move(d.text));
  return ops;
}

// The length of a whole scan starting at ops[i], or 0.
inline size_t ScanLength(const std::vector<std::string>& ops, size_t i) {
  const size_t start = i;
  auto take = [&](const std::string& op) {
    if (i + 1 >= ops.size() || ops[i] != op || ops[i + 1] != "wait 10") return false;
    i += 2;
    return true;
  };
  for (const card::AddressSlot& slot : card::AddressSlots) {
    const std::string where = "0x" + Hex(slot.address + 3u) + " READ ";
    if (!take(where + "0")) return 0;
    if (take(where + "1")) {
      for (unsigned location = 2; location <= 6; ++location) {
        if (!take(where + Hex(location))) return 0;
      }
    }
  }
  return i - start;
}

// The instructions and waits in order, every whole scan shown as "scan".
inline std::vector<std::string> Operations(const std::vector<PortAccess>& accesses,
                                           const std::vector<Wait>& waits = {}) {
  std::vector<std::string> ops;
  size_t w = 0;
  for (Decoded& d : DecodeAt(accesses)) {
    for (; w < waits.size() && waits[w].after_accesses <= d.at; ++w) {
      ops.push_back("wait " + std::to_string(waits[w].ms));
    }
    ops.push_back(std::move(d.text));
  }
  for (; w < waits.size(); ++w) ops.push_back("wait " + std::to_string(waits[w].ms));
  std::vector<std::string> summary;
  for (size_t i = 0; i < ops.size();) {
    if (size_t n = ScanLength(ops, i)) {
      summary.push_back("scan");
      i += n;
    } else {
      summary.push_back(ops[i++]);
    }
  }
  return summary;
}

}  // namespace test_support
