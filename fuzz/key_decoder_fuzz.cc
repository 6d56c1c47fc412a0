// The terminal key decoder under arbitrary bytes from the terminal, in
// arbitrary reads: every key sequence it produces is well formed (a 0 is
// always followed by a known scan code, the pair never split by a drain of
// the queue), it produces a bounded number of keys per byte, and the way the
// bytes are split into reads does not change the keys. A grammar of escape
// sequences kept here, apart from the decoder, says what each byte is: a
// printable character outside a sequence passes as itself; the bytes of a
// sequence, and a printable key right after Esc (Alt with it), give no key;
// a sequence's last byte gives at most its key; no other byte gives a
// printable key.
//
// Input: byte 0 bit 0 = the terminal sends UTF-8; then chunks, each a header
// byte (bits 0..4 the length, bit 6: the Esc delay passes after it, every
// decoder is flushed and the slow reader takes its keys) and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"
#include "platform/key_queue.h"
#include "terminal/key_decoder.h"

namespace {

using platform::KeyQueue;
using terminal::KeyDecoder;
using Keys = std::vector<uint8_t>;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key_decoder_fuzz: %s\n", what);
  std::abort();
}

bool KnownScanCode(uint8_t s) {
  namespace scan = platform::scan;
  if (s >= scan::kF1 && s <= scan::kF10) return true;
  switch (s) {
    case scan::kF11:
    case scan::kF12:
    case scan::kHome:
    case scan::kUp:
    case scan::kPageUp:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kDown:
    case scan::kPageDown:
    case scan::kInsert:
    case scan::kDelete:
      return true;
    default:
      return false;
  }
}

// Takes what the queue holds, checking it as one batch of whole keys.
Keys Drain(KeyQueue& queue, bool utf8) {
  Keys keys;
  while (!queue.empty()) keys.push_back(queue.Pop());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) {
      Check(i + 1 < keys.size(), "a 0 without its scan code");
      Check(KnownScanCode(keys[++i]), "a 0 followed by no known scan code");
    } else if (!utf8) {
      Check(keys[i] < 0x80, "a byte above 127 came through without UTF-8");
    }
  }
  return keys;
}

void Append(Keys& to, const Keys& keys) {
  to.insert(to.end(), keys.begin(), keys.end());
}

bool Printable(uint8_t b) {
  return b >= 0x20 && b < 0x7F;
}

// What a byte is within the stream of escape sequences: after ESC [ or ESC O,
// bytes 0x20..0x3F (parameters, intermediates) go on, and so does the second
// [ of the linux console's ESC [ [ A..E; 0x40..0x7E ends the sequence; any
// other byte ends it and counts on its own. ESC [ M is an X10 mouse report:
// three raw bytes follow.
class Grammar {
 public:
  enum class Role : uint8_t {
    kText,      // outside any sequence
    kSilent,    // gives no key: Esc, a sequence's inner bytes, Alt's key
    kLast,      // ends a CSI or SS3 sequence
    kAfterEsc,  // ends a lone Esc: the Esc key, then the byte on its own
  };

  explicit Grammar(bool utf8) : utf8_(utf8) {}
  bool in_ss3() const { return at_ == At::kSs3; }

  // The Esc delay passed: a lone Esc is the Esc key (true), an unfinished
  // sequence is dropped; what comes next is text again.
  bool Flush() {
    const bool lone_esc = at_ == At::kEscape;
    at_ = At::kText;
    return lone_esc;
  }

  Role Step(uint8_t b) {
    switch (at_) {
      case At::kText:
        if (b == platform::kEscKey) at_ = At::kEscape;
        return b == platform::kEscKey ? Role::kSilent : Role::kText;
      case At::kEscape:
        if (b == '[' || b == 'O') {
          at_ = b == '[' ? At::kCsiFirst : At::kSs3;
          return Role::kSilent;
        }
        if (Printable(b) || (utf8_ && b >= 0xC2 && b <= 0xF4)) {
          at_ = At::kText;  // Alt with a key, a character beyond ASCII too
          return Role::kSilent;
        }
        at_ = b == platform::kEscKey ? At::kEscape : At::kText;
        return Role::kAfterEsc;
      case At::kMouse:
        if (--mouse_left_ == 0) at_ = At::kText;
        return Role::kSilent;
      default:
        break;
    }
    const bool first = at_ == At::kCsiFirst;
    if (b >= 0x20 && b <= 0x3F) {
      if (first) at_ = At::kCsi;
      return Role::kSilent;
    }
    if (b >= 0x40 && b <= 0x7E) {
      if (first && b == 'M') {
        at_ = At::kMouse;
        mouse_left_ = 3;
      } else if (first && b == '[') {
        at_ = At::kCsi;
        return Role::kSilent;
      } else {
        at_ = At::kText;
      }
      return Role::kLast;
    }
    at_ = b == platform::kEscKey ? At::kEscape : At::kText;
    return b == platform::kEscKey ? Role::kSilent : Role::kText;
  }

 private:
  enum class At : uint8_t { kText, kEscape, kCsiFirst, kCsi, kSs3, kMouse };
  bool utf8_;
  At at_ = At::kText;
  int mouse_left_ = 0;
};

bool AnyPrintable(const Keys& keys) {
  return std::any_of(keys.begin(), keys.end(), Printable);
}

// The keys of one byte fed, by what the grammar says the byte is.
void CheckByte(Grammar::Role role, bool ss3, uint8_t byte, const Keys& keys) {
  using Role = Grammar::Role;
  Check(keys.size() <= 2, "more than two keys from one byte");
  switch (role) {
    case Role::kText:
      if (Printable(byte)) {
        Check(keys.size() == 1 && keys[0] == byte, "a printable character did not pass as itself");
      } else {
        Check(!AnyPrintable(keys), "a control byte gave a printable key");
      }
      break;
    case Role::kSilent:
      Check(keys.empty(), "a byte of an escape sequence, or Alt's key, gave a key");
      break;
    case Role::kLast:
      if (keys.size() == 1) {
        static constexpr std::string_view kKeypad = "0123456789*+,-./\r";
        Check(ss3 && kKeypad.find(static_cast<char>(keys[0])) != std::string_view::npos,
              "an escape sequence ended in a character that no keypad key sends");
      } else {
        Check(keys.empty() || keys[0] == 0, "an escape sequence ended in a typed character");
      }
      break;
    case Role::kAfterEsc:
      Check(!keys.empty() && keys[0] == 27 && !AnyPrintable(keys),
            "Esc then a control byte gave other than the Esc key and that byte");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;

  // Byte by byte, the keys taken after each byte.
  KeyDecoder single(utf8);
  KeyQueue single_queue;
  Keys single_keys;
  Grammar grammar(utf8);
  // One read per chunk, the keys taken after each read.
  KeyDecoder chunked(utf8);
  KeyQueue chunked_queue;
  Keys chunked_keys;
  // A slow reader: reads pile up in the queue until the Esc delay passes.
  KeyDecoder slow(utf8);
  KeyQueue slow_queue;

  size_t at = 1;
  while (at < size) {
    const uint8_t header = data[at++];
    const size_t length = std::min<size_t>(header & 0x1F, size - at);
    const std::span<const uint8_t> chunk(data + at, length);
    at += length;

    for (uint8_t byte : chunk) {
      const bool ss3 = grammar.in_ss3();
      const Grammar::Role role = grammar.Step(byte);
      single.Feed(byte, single_queue);
      const Keys keys = Drain(single_queue, utf8);
      CheckByte(role, ss3, byte, keys);
      Append(single_keys, keys);
    }
    chunked.Feed(chunk, chunked_queue);
    Append(chunked_keys, Drain(chunked_queue, utf8));  // at most 62 keys: nothing dropped

    slow.Feed(chunk, slow_queue);
    if (header & 0x40) {
      const Keys expected = grammar.Flush() ? Keys{27} : Keys{};
      single.Flush(single_queue);
      Check(!single.pending(), "still pending after the Esc delay");
      const Keys keys = Drain(single_queue, utf8);
      Check(keys == expected, "the Esc delay gave other than a lone Esc's key");
      Append(single_keys, keys);
      chunked.Flush(chunked_queue);
      Append(chunked_keys, Drain(chunked_queue, utf8));
      slow.Flush(slow_queue);
      Check(!slow.pending(), "still pending after the Esc delay");
      Drain(slow_queue, utf8);
    }
  }

  const bool was_pending = single.pending();
  single.Flush(single_queue);
  const Keys last = Drain(single_queue, utf8);
  Check(last.size() <= (was_pending ? 1u : 0u), "the Esc delay gave more than a lone Esc");
  Append(single_keys, last);
  chunked.Flush(chunked_queue);
  Append(chunked_keys, Drain(chunked_queue, utf8));
  Check(single_keys == chunked_keys, "splitting the bytes into reads changed the keys");
  slow.Flush(slow_queue);
  Drain(slow_queue, utf8);
  return 0;
}
