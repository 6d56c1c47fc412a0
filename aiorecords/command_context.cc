#include "aiorecords/command_context.h"

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "aiorecords/exit_status.h"
#include "platform/message.h"
#include "records/target.h"

namespace aiorecords {

std::unique_ptr<records::Store> OpenStore(CommandContext& context, records::Access access,
                                          bool* usage_error) {
  *usage_error = false;
  std::optional<records::Target> target;
  const std::string refusal =
      records::ChooseTarget(context.records, records::kDefaultStore, target);
  if (!refusal.empty() || !target) {
    platform::Message(*context.err, context.program) << refusal;
    *usage_error = true;
    return nullptr;
  }
  try {
    return records::Store::Open(*target, access);
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << target->shown << " " << error.what();
    return nullptr;
  }
}

int Refuse(CommandContext& context, const std::string& what) {
  platform::Message(*context.err, context.program) << what << " (see " << context.program << " -h)";
  return kExitUsage;
}

namespace {

// The length of the valid UTF-8 sequence at text[at] for a character a
// terminal prints (not a C0 or C1 control), or 0.
size_t PrintableSequence(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(at + i) & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ||
      point < 0xA0) {
    return 0;
  }
  return length;
}

}  // namespace

std::string Shown(const std::string& text, bool keep_line_ends) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    if (keep_line_ends && text[at] == '\n') {
      shown += '\n';
      ++at;
      continue;
    }
    const size_t length = PrintableSequence(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
    shown += escaped;
    ++at;
  }
  return shown;
}

}  // namespace aiorecords
