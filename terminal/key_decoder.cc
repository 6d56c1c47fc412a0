#include "terminal/key_decoder.h"

#include "platform/key_codes.h"
#include "terminal/cp437.h"

namespace terminal {
namespace {

constexpr int kParamLimit = 10000;  // larger numbers stay at this value

bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsParameter(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}

// The key of "CSI n ~" (vt220, xterm, linux console), or 0.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return platform::scan::kHome;
    case 2:
      return platform::scan::kInsert;
    case 3:
      return platform::scan::kDelete;
    case 4:
    case 8:
      return platform::scan::kEnd;
    case 5:
      return platform::scan::kPageUp;
    case 6:
      return platform::scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(platform::scan::kF1 + (n - 11));  // F1..F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(platform::scan::kF1 + 5 + (n - 17));  // F6..F10
    case 23:
      return platform::scan::kF11;
    case 24:
      return platform::scan::kF12;
    default:
      return 0;
  }
}

// The key of a letter final byte shared by CSI and SS3, or 0.
uint8_t LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return platform::scan::kUp;
    case 'B':
      return platform::scan::kDown;
    case 'C':
      return platform::scan::kRight;
    case 'D':
      return platform::scan::kLeft;
    case 'H':
      return platform::scan::kHome;
    case 'F':
      return platform::scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(platform::scan::kF1 + (final_byte - 'P'));  // F1..F4
    default:
      return 0;
  }
}

// The character of a keypad key in application mode (SS3 j..y, M), or 0.
uint8_t KeypadCharacter(uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return static_cast<uint8_t>('0' + (final_byte - 'p'));
  switch (final_byte) {
    case 'M':
      return platform::kEnterKey;
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, platform::KeyQueue& keys) {
  if (state_ == State::kGround) {
    Ground(byte, keys);
  } else if (state_ == State::kUtf8) {
    Utf8Continuation(byte, keys);
  } else if (state_ == State::kReportTail) {
    ReportTail(byte, keys);
  } else if (state_ == State::kMouse) {
    // Button and position bytes, any values: none is a key.
    if (--mouse_bytes_left_ == 0) state_ = State::kGround;
  } else {
    Sequence(byte, keys);
  }
}

void KeyDecoder::Flush(platform::KeyQueue& keys) {
  if (state_ == State::kEscape) keys.Push(platform::kEscKey);
  if (state_ == State::kReportTail) {
    ReleaseHeld(keys);  // digits long after a cut: typed, no report
    return;
  }
  // A cut sequence of digits and semicolons may be an awaited report split
  // by a slow line: its rest is held until it shows what it is.
  const bool report_start = state_ == State::kCsi && csi_started_ && !odd_ && first_param_ >= 0;
  state_ = report_start && reports_expected_ > 0 ? State::kReportTail : State::kGround;
  held_count_ = 0;
}

void KeyDecoder::Answer() {
  if (reports_expected_ > 0) --reports_expected_;
  ++reports_answered_;
}

void KeyDecoder::ReportTail(uint8_t byte, platform::KeyQueue& keys) {
  if (byte == 'R') {
    held_count_ = 0;
    state_ = State::kGround;
    Answer();
    return;
  }
  const bool part = (byte >= '0' && byte <= '9') || byte == ';';
  if (part && held_count_ < static_cast<int>(sizeof held_)) {
    held_[held_count_++] = byte;
    return;
  }
  ReleaseHeld(keys);
  Ground(byte, keys);
}

void KeyDecoder::ReleaseHeld(platform::KeyQueue& keys) {
  state_ = State::kGround;
  const int n = held_count_;
  held_count_ = 0;
  for (int i = 0; i < n; ++i) Ground(held_[i], keys);
}

void KeyDecoder::Ground(uint8_t byte, platform::KeyQueue& keys) {
  const bool after_cr = after_cr_;
  after_cr_ = byte == platform::kReturnCode;
  if (byte == platform::kEscKey) {
    state_ = State::kEscape;
  } else if (byte == platform::kReturnCode || byte == platform::kLineFeedCode) {
    if (!(after_cr && byte == platform::kLineFeedCode)) keys.Push(platform::kEnterKey);
  } else if (byte == platform::kDeleteByte || byte == platform::kBackCode) {
    keys.Push(platform::kBackspaceKey);
  } else if (byte == platform::kNulByte) {
    // Ctrl+Space: a 0 would read as the start of an extended key.
  } else if (byte < 0x80) {
    keys.Push(byte);
  } else if (IsUtf8Lead(byte)) {
    StartCharacter(byte, /*drop=*/false);
  }
  // Other bytes above 127 (stray continuations, invalid leads, or any of them
  // when the terminal does not send UTF-8) are dropped.
}

bool KeyDecoder::IsUtf8Lead(uint8_t byte) const {
  return utf8_ && byte >= 0xC2 && byte <= 0xF4;
}

void KeyDecoder::StartCharacter(uint8_t lead, bool drop) {
  continuation_left_ = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  continuation_count_ = continuation_left_;
  code_point_ = lead & (0x3F >> continuation_left_);
  drop_character_ = drop;
  state_ = State::kUtf8;
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  first_param_ = -1;
  param_index_ = 0;
  odd_ = false;
  csi_started_ = false;
}

void KeyDecoder::Sequence(uint8_t byte, platform::KeyQueue& keys) {
  after_cr_ = false;
  if (state_ == State::kEscape) {
    if (byte == '[') {
      StartSequence(State::kCsi);
    } else if (byte == 'O') {
      StartSequence(State::kSs3);
    } else if (byte >= 0x20 && byte < 0x7F) {
      state_ = State::kGround;  // Alt with a printable key: dropped whole
    } else if (IsUtf8Lead(byte)) {
      StartCharacter(byte, /*drop=*/true);  // Alt with a letter beyond ASCII
    } else {
      // Esc, then a control key (Enter, Backspace, another Esc): both count.
      keys.Push(platform::kEscKey);
      state_ = State::kGround;
      Ground(byte, keys);
    }
    return;
  }
  if (state_ == State::kCsi && !csi_started_ && byte == '[') {
    state_ = State::kCsiBracket;  // linux console F1..F5: ESC [ [ A..E
    return;
  }
  csi_started_ = true;
  if (state_ == State::kCsiBracket) {
    if (IsFinal(byte)) {
      if (byte >= 'A' && byte <= 'E')
        keys.PushExtended(static_cast<uint8_t>(platform::scan::kF1 + (byte - 'A')));
      state_ = State::kGround;
      return;
    }
    if (IsParameter(byte) || IsIntermediate(byte)) {
      state_ = State::kCsi;  // no linux key: swallowed to its end
      odd_ = true;
      return;
    }
  } else if (IsParameter(byte)) {
    if (byte >= '0' && byte <= '9') {
      if (param_index_ == 0) {
        int digit = byte - '0';
        first_param_ = first_param_ < 0 ? digit : first_param_ * 10 + digit;
        if (first_param_ > kParamLimit) first_param_ = kParamLimit;
      }
    } else if (byte == ';' || byte == ':') {
      ++param_index_;
    } else {
      odd_ = true;  // a private marker: a report, not a key
    }
    return;
  } else if (IsIntermediate(byte)) {
    odd_ = true;
    return;
  } else if (IsFinal(byte)) {
    const State sequence = state_;
    state_ = State::kGround;
    if (sequence == State::kCsi) {
      FinishCsi(byte, keys);
    } else {
      FinishSs3(byte, keys);
    }
    return;
  }
  // A byte that cannot continue the sequence: the sequence so far is
  // dropped and the byte counts on its own.
  state_ = State::kGround;
  Ground(byte, keys);
}

void KeyDecoder::FinishCsi(uint8_t final_byte, platform::KeyQueue& keys) {
  if (odd_) return;
  if (final_byte == 'R' && reports_expected_ > 0 && first_param_ >= 0 && param_index_ == 1) {
    Answer();
    return;
  }
  if (final_byte == 'M' && first_param_ < 0 && param_index_ == 0) {
    state_ = State::kMouse;  // X10 mouse report: three raw bytes follow
    mouse_bytes_left_ = 3;
    return;
  }
  uint8_t key = 0;
  if (final_byte == '~') {
    key = TildeKey(first_param_);
  } else if (first_param_ <= 1) {
    // A modified key is "CSI 1 ; m X"; another first number is a report
    // (a cursor position report ends in R, like F3).
    key = LetterKey(final_byte);
  }
  if (key != 0) keys.PushExtended(key);
}

void KeyDecoder::FinishSs3(uint8_t final_byte, platform::KeyQueue& keys) const {
  if (odd_) return;
  if (uint8_t key = LetterKey(final_byte)) {
    keys.PushExtended(key);
  } else if (uint8_t c = KeypadCharacter(final_byte)) {
    keys.Push(c);
  }
}

void KeyDecoder::Utf8Continuation(uint8_t byte, platform::KeyQueue& keys) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;  // the character was cut short
    Ground(byte, keys);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_left_ > 0) return;
  state_ = State::kGround;
  static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  const bool valid = code_point_ >= kSmallest[continuation_count_] && code_point_ <= 0x10FFFF &&
                     (code_point_ < 0xD800 || code_point_ > 0xDFFF);
  if (!valid || drop_character_) return;
  int c = cp437::FromUnicode(static_cast<char32_t>(code_point_));
  if (c >= 0x80) keys.Push(static_cast<uint8_t>(c));
}

}  // namespace terminal
