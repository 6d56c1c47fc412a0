#include "aiorecords/command_context.h"

#include <cctype>
#include <ostream>
#include <string_view>

#include "aiorecords/exit_status.h"
#include "platform/command_line.h"
#include "platform/message.h"
#include "platform/shown_text.h"
#include "records/check_identity.h"
#include "records/check_writer.h"
#include "records/target.h"

namespace aiorecords {

std::unique_ptr<records::Store> OpenStore(CommandContext& context, records::Access access,
                                          bool* usage_error, const StoreFailed& failed) {
  *usage_error = false;
  std::optional<records::Target> target;
  const std::string refusal =
      records::ChooseTarget(context.records, true, records::kDefaultStore, target);
  if (!refusal.empty() || !target) {
    platform::Message(*context.err, context.program) << refusal;
    *usage_error = true;
    return nullptr;
  }
  try {
    auto store = records::Store::Open(*target, access);
    // Once a command: what the store cannot hold yet is kept in its reports
    // until its owner migrates it.
    if (store->version() < records::kSchemaVersion && context.note_older_store) {
      platform::Message(*context.err, context.program)
          << "the store " << target->shown << " has schema version " << store->version()
          << "; its owner can bring it to version " << records::kSchemaVersion << " with \""
          << context.program << " migrate\" once every station runs this version";
    }
    return store;
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << target->shown << " " << error.what();
    if (failed) failed(*target, error);
    return nullptr;
  }
}

bool IsCheckName(const std::string& operand) {
  if (records::IsCheckId(operand)) return true;
  const auto number = platform::ParseDecimal(operand);
  return number && *number >= 1;
}

std::optional<int64_t> NamedCheck(CommandContext& context, records::Store& store,
                                  const std::string& operand, int* status) {
  if (!records::IsCheckId(operand)) return platform::ParseDecimal(operand);
  std::string id = operand;
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  try {
    if (const auto number = records::CheckNumber(store, id)) return number;
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store.target().shown << " " << error.what();
    *status = kExitStore;
    return std::nullopt;
  }
  platform::Message(*context.err, context.program)
      << "no check " << id << " in " << store.target().shown;
  *status = kExitNothing;
  return std::nullopt;
}

int Refuse(CommandContext& context, const std::string& what) {
  platform::Message(*context.err, context.program) << what << " (see " << context.program << " -h)";
  return kExitUsage;
}

std::string Shown(const std::string& text, bool keep_line_ends) {
  if (!keep_line_ends) return platform::ShownText(text);
  std::string shown;
  size_t line = 0;
  for (size_t end; (end = text.find('\n', line)) != std::string::npos; line = end + 1) {
    shown += platform::ShownText(std::string_view(text).substr(line, end - line));
    shown += '\n';
  }
  shown += platform::ShownText(std::string_view(text).substr(line));
  return shown;
}

}  // namespace aiorecords
