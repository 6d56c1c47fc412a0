#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace terminal {
namespace {

using Keys = std::vector<uint8_t>;

Keys Drain(platform::KeyQueue& queue) {
  Keys keys;
  while (!queue.empty()) keys.push_back(queue.Pop());
  return keys;
}

// Feeds the chunks as separate reads, then lets the Esc delay pass.
Keys Decode(const std::vector<std::string>& chunks, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  platform::KeyQueue queue;
  Keys keys;
  for (const std::string& chunk : chunks) {
    decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()), queue);
    for (uint8_t k : Drain(queue)) keys.push_back(k);
  }
  decoder.Flush(queue);
  for (uint8_t k : Drain(queue)) keys.push_back(k);
  return keys;
}

Keys Decode(const std::string& bytes, bool utf8 = true) {
  return Decode(std::vector<std::string>{bytes}, utf8);
}

Keys Ext(uint8_t scan_code) {
  return {0, scan_code};
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"letters and digits", "aZ0 ~", {'a', 'Z', '0', ' ', '~'}},
      {"enter as CR", "\r", {13}},
      {"enter as LF", "\n", {13}},
      {"CR LF is one enter", "1\r\n2", {'1', 13, '2'}},
      {"two enters", "\r\r\n\n", {13, 13, 13}},
      {"backspace as DEL and BS", "\x7f\b", {8, 8}},
      {"ctrl letters", "\x01\x1a\t", {1, 26, 9}},
      {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"lone esc", "\x1b", {27}},
      {"two escs", "\x1b\x1b", {27, 27}},
      {"Alt with a key dropped whole", "\033x\0331\033b\033B\033 \033~", {}},
      {"Alt with a letter beyond ASCII",
       "\x1b\xc3\xa9"
       "a",
       {'a'}},
      {"esc then enter", "\x1b\r", {27, 13}},
      {"esc then backspace", "\x1b\x7f", {27, 8}},
      {"X10 mouse reports", "\x1b[M 1!\x1b[M#\xff\x80z", {'z'}},
      {"SGR and urxvt mouse reports", "\x1b[<0;17;5M\x1b[<0;17;5m\x1b[32;17;5M", {}},
      {"bracketed paste markers", "\x1b[200~12\x1b[201~", {'1', '2'}},
      {"focus reports", "\x1b[I\x1b[O", {}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"home end", "\x1b[H\x1b[F", {0, 71, 0, 79}},
      {"application cursor keys", "\x1bOA\x1bOD\x1bOH\x1bOF", {0, 72, 0, 75, 0, 71, 0, 79}},
      {"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1-F5 vt220",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"F11 F12", "\x1b[23~\x1b[24~", {0, 133, 0, 134}},
      {"editing keys",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81}},
      {"rxvt home end", "\x1b[7~\x1b[8~", {0, 71, 0, 79}},
      {"linux console F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"modifiers ignored",
       "\x1b[1;5A\x1b[5;3~\x1b[1;2P\x1b[24;5~\x1bO5S",
       {0, 72, 0, 73, 0, 59, 0, 134, 0, 62}},
      {"keypad application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", {'0', '9', '+', 13}},
      {"unknown tilde key swallowed", "a\x1b[99~b\x1b[25~", {'a', 'b'}},
      {"unknown final swallowed", "\x1b[Z\x1b[1;5Z\x1b[E\x1bOz", {}},
      {"reports swallowed", "\x1b[?1;2c\x1b[12;40R\x1b[>0;95;0c", {}},
      {"intermediate swallowed",
       "\x1b[1 q"
       "x",
       {'x'}},
      {"huge parameter", "\x1b[123456789012345~\x1b[" + std::string(200, '1') + "A", {}},
      {"many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10A", {0, 72}},
      {"unfinished CSI swallowed", "\x1b[1;", {}},
      {"unfinished SS3 swallowed", "\x1bO", {}},
      {"unfinished linux key swallowed", "\x1b[[", {}},
      {"linux key with parameters swallowed", "\x1b[[1A\x1b[[ B\x1b[[5;2~x", {'x'}},
      {"control inside a sequence", "\x1b[1\r", {13}},
      {"esc inside a sequence", "\x1b[1\x1b[B", {0, 80}},
      {"DEL inside a sequence", "\x1b[\x7f", {8}},
      {"UTF-8 to code page", "\xc3\xa9\xc2\xb5\xe2\x95\x94\xc2\xa0", {130, 230, 201, 255}},
      {"UTF-8 not in code page",
       "a\xe2\x82\xac\xf0\x9f\x98\x80"
       "b",
       {'a', 'b'}},
      {"UTF-8 control glyph not a key", "\xe2\x98\xba", {}},
      {"stray continuation",
       "\x80\xbf"
       "a",
       {'a'}},
      {"cut-short character",
       "\xc3"
       "a\xe2\x95",
       {'a'}},
      {"overlong and surrogate", "\xc0\x80\xe0\x80\xa9\xed\xa0\x80\xf4\x90\x80\x80", {}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesStreams) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

// Reads can cut a sequence anywhere: every split, and one byte per read,
// decode the same.
TEST(KeyDecoder, SplitReadsDecodeAlike) {
  for (const Case& c : Cases()) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(Decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.keys)
          << c.name << ", cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(bytes), c.keys) << c.name << ", byte by byte";
  }
}

// Every byte that is not yet a key keeps the decoder pending, so the reader
// times it; the delay passing (Flush) makes a lone Esc the key and drops a
// begun sequence whole.
TEST(KeyDecoder, PendingUntilTheBytesAreAKey) {
  KeyDecoder decoder;
  platform::KeyQueue queue;
  for (uint8_t b : std::string("\x1b[1;5")) {
    decoder.Feed(b, queue);
    EXPECT_TRUE(decoder.pending()) << "after " << static_cast<int>(b);
  }
  EXPECT_TRUE(queue.empty());
  decoder.Feed('A', queue);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(Drain(queue), Ext(72));

  decoder.Feed(0x1b, queue);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(queue.empty()) << "a lone Esc waits for the delay";
  decoder.Flush(queue);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(Drain(queue), Keys{27});
}

// The Esc delay passes after each chunk: what was cut off is dropped whole,
// and what comes after it is keys again, never swallowed as its rest.
TEST(KeyDecoder, CutOffSequencesAreDroppedWhole) {
  struct PausedCase {
    const char* name;
    std::vector<std::string> chunks;
    Keys keys;
  };
  const PausedCase cases[] = {
      {"Alt+[ then digits", {"\x1b[", "3", "3", "3", "0"}, {'3', '3', '3', '0'}},
      {"Alt+[ then an entry", {"\x1b[", "16\r"}, {'1', '6', 13}},
      {"Alt+O then a letter", {"\x1bO", "P"}, {'P'}},
      {"function key cut after its digits", {"\x1b[15", "~"}, {'~'}},
      {"modified key cut off", {"\x1b[1;5", "A"}, {'A'}},
      {"linux console key cut off", {"\x1b[[", "A"}, {'A'}},
      {"mouse report cut off", {"\x1b[M ", "1!"}, {'1', '!'}},
      {"report cut off, then a function key", {"\x1b[12;4", "\x1b[15~"}, Ext(63)},
      {"lone Esc then a digit", {"\x1b", "1"}, {27, '1'}},
      {"character cut off", {"\xe2\x95", "a"}, {'a'}},
      {"whole keys unaffected", {"\x1b[15~", "\x1bOP", "5"}, {0, 63, 0, 59, '5'}},
  };
  for (const PausedCase& c : cases) {
    KeyDecoder decoder;
    platform::KeyQueue queue;
    Keys keys;
    for (const std::string& chunk : c.chunks) {
      decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()), queue);
      decoder.Flush(queue);
      EXPECT_FALSE(decoder.pending()) << c.name;
      for (uint8_t k : Drain(queue)) keys.push_back(k);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, WithoutUtf8HighBytesAreDropped) {
  EXPECT_EQ(Decode("a\xc3\xa9\xe9"
                   "b",
                   /*utf8=*/false),
            (Keys{'a', 'b'}));
}

// Random bytes never yield a 0 that is not followed by a known scan code,
// so a program never takes a stray byte for an extended key.
TEST(KeyDecoder, RandomBytesGiveOnlyWellFormedKeys) {
  const std::vector<uint8_t> scan_codes = {59,  60, 61, 62, 63, 64, 65, 66, 67, 68, 133,
                                           134, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  // Bytes that make sequences likely.
  const std::string alphabet = "\x1b[O;~0123456789ABCDEFHPQRSz?\r\n\x7f\x80\xc3\xa9\xe2";
  std::mt19937 random(437);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % alphabet.size()];
    }
    Keys keys = Decode(bytes);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != 0) continue;
      ASSERT_LT(i + 1, keys.size()) << "0 at the end, from " << testing::PrintToString(bytes);
      EXPECT_NE(std::find(scan_codes.begin(), scan_codes.end(), keys[i + 1]), scan_codes.end())
          << "from " << testing::PrintToString(bytes);
      ++i;
    }
    const size_t cut = length == 0 ? 0 : random() % length;
    EXPECT_EQ(Decode({bytes.substr(0, cut), bytes.substr(cut)}), keys)
        << testing::PrintToString(bytes) << " cut at " << cut;
  }
}

// The terminal's answers to cursor position requests: parts fed as reads,
// "|" where the Esc delay passes between two of them.
TEST(KeyDecoder, PositionReportsAreAnswersOnlyWhileAwaited) {
  struct ReportCase {
    const char* what;
    int expected;  // requests outstanding
    std::vector<std::string> parts;
    Keys keys;
    uint32_t answers;
  };
  const ReportCase cases[] = {
      {"an awaited report is no key", 1, {"a\x1b[12;40Rb"}, {'a', 'b'}, 1},
      {"row 1 too", 1, {"\x1b[1;5R"}, {}, 1},
      {"none awaited: a modified F3 as ever", 0, {"\x1b[1;5R"}, Ext(61), 0},
      {"none awaited: another report dropped as ever", 0, {"\x1b[12;40Rx"}, {'x'}, 0},
      {"two awaited, two answers", 2, {"\x1b[3;1R\x1b[4;1R"}, {}, 2},
      {"one awaited: the second is a key again", 1, {"\x1b[1;2R\x1b[1;2R"}, Ext(61), 1},
      {"split by a slow line, within the delay", 1, {"\x1b[1", "2;4", "0R"}, {}, 1},
      {"cut by the Esc delay: the rest is no text", 1, {"\x1b[12;4", "|", "0R", "7"}, {'7'}, 1},
      {"cut after the digits, the R alone", 1, {"\x1b[12;40", "|", "R"}, {}, 1},
      {"a cut Alt+[ and digits typed after it stay text",
       1,
       {"\x1b[", "|", "16\r"},
       {'1', '6', 13},
       0},
      {"digits held after a cut go out when the delay passes",
       1,
       {"\x1b[5", "|", "12", "|"},
       {'1', '2'},
       0},
      {"a function key is still a key while one is awaited",
       1,
       {"\x1bOR\x1b[15~"},
       Keys{0, 61, 0, 63},
       0},
  };
  for (const ReportCase& c : cases) {
    KeyDecoder decoder;
    platform::KeyQueue queue;
    for (int i = 0; i < c.expected; ++i) decoder.ExpectReport();
    for (const std::string& part : c.parts) {
      if (part == "|") {
        decoder.Flush(queue);
      } else {
        decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(part.data()), part.size()), queue);
      }
    }
    EXPECT_EQ(Drain(queue), c.keys) << c.what;
    EXPECT_EQ(decoder.TakeReports(), c.answers) << c.what;
  }
}

TEST(KeyDecoder, ForgottenReportsAreKeysAgain) {
  KeyDecoder decoder;
  platform::KeyQueue queue;
  decoder.ExpectReport();
  decoder.ForgetReports();  // the terminal never answered
  const std::string late = "\x1b[1;3R";
  decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(late.data()), late.size()), queue);
  EXPECT_EQ(Drain(queue), Ext(61));
  EXPECT_EQ(decoder.TakeReports(), 0u);
}

TEST(KeyQueue, FullQueueDropsWholeKeys) {
  platform::KeyQueue queue;
  for (size_t i = 0; i + 1 < platform::KeyQueue::kCapacity; ++i) queue.Push('a');
  queue.PushExtended(platform::scan::kF1);  // needs two places, one is left
  EXPECT_EQ(queue.size(), platform::KeyQueue::kCapacity - 1);
  queue.Push('b');
  queue.Push('c');  // full
  EXPECT_EQ(queue.size(), platform::KeyQueue::kCapacity);
  Keys keys = Drain(queue);
  EXPECT_EQ(keys.back(), 'b');
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 0), 0);

  // The ring wraps around.
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < platform::KeyQueue::kCapacity / 2; ++i)
      queue.PushExtended(static_cast<uint8_t>(i));
    for (size_t i = 0; i < platform::KeyQueue::kCapacity / 2; ++i) {
      ASSERT_EQ(queue.Pop(), 0);
      ASSERT_EQ(queue.Pop(), i);
    }
  }
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace terminal
