#include "terminal/size_notice.h"

#include <cstdint>
#include <cstdio>

#include "platform/key_codes.h"
#include "platform/screen_buffer.h"

namespace terminal {

SizeNotice NoticeFor(TerminalSize size) {
  SizeNotice notice;
  auto& text = notice.text;
  std::snprintf(text[0].data(), text[0].size(), "Terminal too small: %d x %d", size.cols,
                size.rows);
  std::snprintf(text[1].data(), text[1].size(), "Needs at least %d x %d.", kMinimumColumns,
                kMinimumRows);
  std::snprintf(text[2].data(), text[2].size(), "Keys typed now are dropped.");
  std::snprintf(text[3].data(), text[3].size(), "On a serial line: stty rows %d cols %d",
                platform::ScreenBuffer::kRows, platform::ScreenBuffer::kColumns);
  return notice;
}

bool SiftKeys(platform::KeyQueue& keys, bool blind, bool scan_code_first) {
  bool redraw = false;
  bool scan_code = scan_code_first;
  bool keep_scan_code = true;
  for (size_t n = keys.size(); n > 0; --n) {
    const uint8_t key = keys.Pop();
    if (scan_code) {
      scan_code = false;
      if (keep_scan_code) keys.Push(key);
    } else if (key == platform::kExtendedPrefix) {
      scan_code = true;
      keep_scan_code = !blind;
      if (keep_scan_code) keys.Push(key);
    } else if (key == platform::kRedrawKey) {
      redraw = true;
    } else if (!blind) {
      keys.Push(key);
    }
  }
  return redraw;
}

}  // namespace terminal
