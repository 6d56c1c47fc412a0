/*
 * Turns the text a user gives for a records store into a Target, and hides passwords wherever such
 * a text is shown. ChooseTarget takes the first source that is set and hands it to ParseTarget,
 * which tells PostgreSQL URIs from SQLite paths and fills the target only on success. Refusing and
 * masking a password both rest on ForEachSecret, so a further form of secret has to be added there
 * to reach both.
 */
#include "records/target.h"

#include <cstdlib>

namespace records {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool IsPostgresUri(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// The end of a URI's authority part (user-info, host, port): the first
// '/', '?' or '#' after the scheme.
size_t AuthorityEnd(std::string_view uri, size_t start) {
  const size_t end = uri.find_first_of("/?#", start);
  return end == std::string_view::npos ? uri.size() : end;
}

// Where a password stands in a postgres URI: [begin, end) of each secret.
// The user-info's "user:secret@" and every "password=secret" parameter.
template <typename Visit>
void ForEachSecret(std::string_view uri, Visit visit) {
  // The caller must have tested the text with IsPostgresUri, so "://" is there to be found.
  const size_t start = uri.find("://") + 3;
  const size_t authority_end = AuthorityEnd(uri, start);
  const std::string_view authority = uri.substr(start, authority_end - start);
  // The last '@' ends the user-info; a host list has no '@'.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const size_t colon = authority.substr(0, at).find(':');
    if (colon != std::string_view::npos) visit(start + colon + 1, start + at);
  }
  const size_t query = uri.find('?', authority_end);
  if (query == std::string_view::npos) return;
  size_t pos = query + 1;
  while (pos < uri.size()) {
    size_t next = uri.find('&', pos);
    if (next == std::string_view::npos) next = uri.size();
    const std::string_view pair = uri.substr(pos, next - pos);
    // 9 is the length of "password=". Ranges are visited from left to right without overlap, and
    // MaskPassword relies on that order.
    if (StartsWith(pair, "password=")) visit(pos + 9, next);
    pos = next + 1;
  }
}

bool HasPassword(std::string_view uri) {
  bool found = false;
  ForEachSecret(uri, [&](size_t, size_t) { found = true; });
  return found;
}

}  // namespace

std::string MaskPassword(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t begin = text.find("postgres", pos);
    if (begin == std::string_view::npos) break;
    const std::string_view rest = text.substr(begin);
    if (!IsPostgresUri(rest)) {
      // The bare word "postgres" without a URI scheme is copied, and the search goes on behind its
      // 8 letters.
      out.append(text.substr(pos, begin + 8 - pos));
      pos = begin + 8;
      continue;
    }
    // The URI runs to the next blank or quote.
    size_t end = text.find_first_of(" \t\n'\"", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view uri = text.substr(begin, end - begin);
    out.append(text.substr(pos, begin - pos));
    // The offset in uri up to which the text is already in out; each secret is skipped by moving
    // it to the secret's end.
    size_t copied = 0;
    ForEachSecret(uri, [&](size_t from, size_t to) {
      out.append(uri.substr(copied, from - copied));
      out.append("***");
      copied = to;
    });
    out.append(uri.substr(copied));
    pos = end;
  }
  // What follows the last URI, or the whole text when there was none.
  out.append(text.substr(pos < text.size() ? pos : text.size()));
  return out;
}

std::string ParseTarget(std::string_view text, bool allow_password, Target& target) {
  if (text.empty()) return "an empty store name";
  if (IsPostgresUri(text)) {
    if (!allow_password && HasPassword(text)) {
      return "a password on the command line is refused (any user can read it); put it in "
             "~/.pgpass, PGPASSFILE, a service file or VELTRIX_RECORDS";
    }
    // location keeps the password because the connection needs it; messages must use shown.
    target = {Engine::kPostgresql, std::string(text), MaskPassword(text)};
    return "";
  }
  std::string_view path = text;
  if (StartsWith(path, "sqlite:")) path.remove_prefix(7);
  if (path.empty()) return "an empty store path";
  for (const char c : path) {
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and be
    // taken for control bytes.
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "a store path with a double quote or a control byte";
    }
  }
  target = {Engine::kSqlite, std::string(path), std::string(path)};
  return "";
}

std::string ChooseTarget(const std::optional<std::string>& option, std::string_view fallback,
                         std::optional<Target>& target) {
  // Cleared first, so a refusal never leaves the caller with an earlier target.
  target.reset();
  Target parsed;
  if (option) {
    const std::string reason = ParseTarget(*option, false, parsed);
    // The refused text is repeated in the message, so it has to be masked first.
    if (!reason.empty()) return "--records " + MaskPassword(*option) + ": " + reason;
  } else if (const char* variable = std::getenv(kTargetVariable); variable && *variable) {
    // A password is accepted here. An empty variable counts as unset and lets the fallback apply.
    const std::string reason = ParseTarget(variable, true, parsed);
    if (!reason.empty()) return std::string(kTargetVariable) + ": " + reason;
  } else if (!fallback.empty()) {
    std::string reason = ParseTarget(fallback, false, parsed);
    if (!reason.empty()) return reason;
  } else {
    return "";
  }
  target = parsed;
  return "";
}

}  // namespace records
