// The terminal key decoder under arbitrary bytes from the terminal, in
// arbitrary reads: every key sequence it produces is well formed (a 0 is
// always followed by a known scan code, the pair never split by a drain of
// the queue), it produces a bounded number of keys per byte, printable
// characters pass as themselves, and the way the bytes are split into reads
// does not change the keys.
//
// Input: byte 0 bit 0 = the terminal sends UTF-8; then chunks, each a header
// byte (bits 0..4 the length, bit 6: the Esc delay passes after it and the
// slow reader takes its keys) and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/key_queue.h"

namespace {

using platform::KeyDecoder;
using platform::KeyQueue;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;

  // Byte by byte, the keys taken after each byte.
  KeyDecoder single(utf8);
  KeyQueue single_queue;
  Keys single_keys;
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
      const bool ground = !single.pending();
      single.Feed(byte, single_queue);
      const Keys keys = Drain(single_queue, utf8);
      Check(keys.size() <= 2, "more than two keys from one byte");
      if (ground && byte >= 0x20 && byte < 0x7F) {
        Check(keys.size() == 1 && keys[0] == byte, "a printable character did not pass as itself");
      }
      Append(single_keys, keys);
    }
    chunked.Feed(chunk, chunked_queue);
    Append(chunked_keys, Drain(chunked_queue, utf8));  // at most 62 keys: nothing dropped

    slow.Feed(chunk, slow_queue);
    if (header & 0x40) {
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
