#include "records/target.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "records/postgres_client.h"
#include "records/store.h"

namespace records {
namespace {

constexpr std::string_view kForms =
    "give sqlite:PATH, a path with a / or ending in .sqlite, .sqlite3 or .db, a "
    "postgresql:// or postgres:// URI, or libpq's keyword=value form";

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsPostgresUri(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// libpq's keyword form: blanks, a word, blanks, "=".
bool IsKeywordForm(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const size_t word = at;
  while (at < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[at])) != 0 || text[at] == '_')) {
    ++at;
  }
  if (at == word) return false;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at < text.size() && text[at] == '=';
}

// "scheme:" of a URI of any kind ("mysql://", "postgresql:records"): a
// letter, then letters, digits, "+", "-" or ".", then ":".
size_t SchemeLength(std::string_view text) {
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text[0])) == 0) return 0;
  size_t at = 1;
  while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) != 0 ||
                              text[at] == '+' || text[at] == '-' || text[at] == '.')) {
    ++at;
  }
  return at < text.size() && text[at] == ':' ? at + 1 : 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URI component with its %XX decoded, as libpq decodes keys and values.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 &&
        HexValue(text[at + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
      at += 2;
    } else {
      decoded += text[at];
    }
  }
  return decoded;
}

// The characters of a PostgreSQL name that may hold a password, marked in
// secret. More is marked than libpq would read as the password wherever the
// two could differ: a password with an unencoded "@", "?" or quote in it is
// still hidden whole.
void MarkUriSecrets(std::string_view uri, std::vector<bool>& secret) {
  const size_t start = uri.find("://") + 3;
  // libpq ends the user-info at the first "@" before the first "/"; a
  // password with an "@" of its own ends at the last one, and one with a
  // "/" at the last "@" before the query.
  const size_t slash = std::min(uri.find('/', start), uri.size());
  const size_t query = std::min(uri.find('?', start), uri.size());
  size_t at_sign = std::string_view::npos;
  for (const size_t end : {slash, query}) {
    const size_t last = uri.substr(0, end).rfind('@');
    if (last != std::string_view::npos && last >= start &&
        (at_sign == std::string_view::npos || last > at_sign)) {
      at_sign = last;
    }
  }
  if (at_sign != std::string_view::npos) {
    const size_t colon = uri.find(':', start);
    if (colon < at_sign) {
      for (size_t i = colon + 1; i < at_sign; ++i) secret[i] = true;
    }
  }
  // Every parameter whose key reads "password" once decoded.
  if (query == uri.size()) return;
  for (size_t pos = query + 1; pos <= uri.size();) {
    size_t next = uri.find('&', pos);
    if (next == std::string_view::npos) next = uri.size();
    const std::string_view pair = uri.substr(pos, next - pos);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && PercentDecoded(pair.substr(0, equals)) == "password") {
      for (size_t i = pos + equals + 1; i < next; ++i) secret[i] = true;
    }
    pos = next + 1;
  }
}

// The same for libpq's keyword form, read as libpq reads it: a value is a
// word up to a blank, or quoted in '...', a backslash taking the next
// character as it is in both.
void MarkKeywordSecrets(std::string_view text, std::vector<bool>& secret) {
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const size_t key_begin = at;
    while (at < text.size() && text[at] != '=' && !IsBlank(text[at])) ++at;
    const std::string_view key = text.substr(key_begin, at - key_begin);
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at >= text.size() || text[at] != '=') return;
    ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    const size_t value_begin = at;
    const bool quoted = at < text.size() && text[at] == '\'';
    if (quoted) ++at;
    while (at < text.size()) {
      if (text[at] == '\\') {
        at += 2;
        continue;
      }
      if (quoted ? text[at] == '\'' : IsBlank(text[at])) break;
      ++at;
    }
    if (quoted && at < text.size()) ++at;  // the closing quote
    at = std::min(at, text.size());
    if (key == "password") {
      for (size_t i = value_begin; i < at; ++i) secret[i] = true;
    }
  }
}

// The text with each run of secret characters as ***.
std::string Masked(std::string_view text, const std::vector<bool>& secret) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!secret[i]) {
      out += text[i];
    } else if (i == 0 || !secret[i - 1]) {
      out += "***";
    }
  }
  return out;
}

std::string MaskedName(std::string_view text) {
  std::vector<bool> secret(text.size(), false);
  if (text.find("://") != std::string_view::npos) {
    MarkUriSecrets(text, secret);
  } else {
    MarkKeywordSecrets(text, secret);
  }
  return Masked(text, secret);
}

// libpq's words for a name it cannot read, in one line. Where the name
// holds a password libpq may quote a piece of it ("missing "=" after
// "..."), so what a message shows from a hidden name's text goes.
std::string ParseFailure(const char* message, NameSource source) {
  std::string line;
  bool in_quote = false;
  for (const char* c = message; c != nullptr && *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\r') continue;
    if (source == NameSource::kVariable && *c == '"') {
      if (!in_quote) line += "\"...\"";
      in_quote = !in_quote;
      continue;
    }
    if (!in_quote) line += *c;
  }
  return "libpq cannot read it: " + line;
}

struct ParsedOptions {
  PQconninfoOption* options = nullptr;
  ~ParsedOptions() { postgres_client::ConninfoFree(options); }
};

std::string ParsePostgres(std::string_view text, NameSource source, Target& target) {
  const std::string name(text);
  char* error = nullptr;
  ParsedOptions parsed;
  try {
    parsed.options = postgres_client::ConninfoParse(name.c_str(), &error);
  } catch (const StoreError& failure) {
    return failure.what();  // no PostgreSQL client on this system
  }
  if (parsed.options == nullptr) {
    std::string reason = ParseFailure(error != nullptr ? error : "out of memory", source);
    postgres_client::FreeMemory(error);
    return reason;
  }
  for (const PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
    if (std::string_view(option->keyword) == "password" && option->val != nullptr &&
        *option->val != '\0' && source == NameSource::kCommandLine) {
      return "a password on the command line is refused (any user can read it); put it in "
             "~/.pgpass, PGPASSFILE, a service file or VELTRIX_RECORDS";
    }
  }
  target = {Engine::kPostgresql, name, MaskedName(text)};
  return "";
}

// The options libpq reads from a name, freed with the object.
struct ParsedName {
  explicit ParsedName(const std::string& name)
      : options(postgres_client::ConninfoParse(name.c_str(), nullptr)) {}
  ~ParsedName() { postgres_client::ConninfoFree(options); }
  ParsedName(const ParsedName&) = delete;
  ParsedName& operator=(const ParsedName&) = delete;
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
      if (o->val != nullptr) visit(std::string_view(o->keyword), std::string_view(o->val));
    }
  }
  PQconninfoOption* options;
};

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

std::string ParseSqlite(std::string_view path, Target& target) {
  if (path.empty()) return "an empty store path";
  // "sqlite://x" reads as a URI, but is the file /x: never what was meant.
  if (StartsWith(path, "//")) return "sqlite: takes a path, not a URI (sqlite:/folder/file)";
  for (const char c : path) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "a store path with a double quote or a control byte";
    }
  }
  target = {Engine::kSqlite, std::string(path), std::string(path)};
  return "";
}

}  // namespace

std::string MaskPassword(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t begin = text.find("postgres", pos);
    if (begin == std::string_view::npos) break;
    if (!IsPostgresUri(text.substr(begin))) {
      out.append(text.substr(pos, begin + 8 - pos));
      pos = begin + 8;
      continue;
    }
    // A URI in a message runs to the next blank.
    size_t end = begin;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    out.append(text.substr(pos, begin - pos));
    out.append(MaskedName(text.substr(begin, end - begin)));
    pos = end;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

std::string ParseTarget(std::string_view text, NameSource source, Target& target) {
  if (text.empty()) return "an empty store name";
  if (IsKeywordForm(text) || IsPostgresUri(text)) return ParsePostgres(text, source, target);
  if (StartsWith(text, "sqlite:")) return ParseSqlite(text.substr(7), target);
  // Any other URI ("mysql://...") or name of an engine ("postgresql:records")
  // is no path, whatever it holds.
  const size_t scheme = SchemeLength(text);
  const bool uri_like = scheme > 0 && (text.substr(scheme, 2) == "//" ||
                                       StartsWith(text, "postgres") || StartsWith(text, "sqlite"));
  const bool path = text.find('/') != std::string_view::npos || EndsWith(text, ".sqlite") ||
                    EndsWith(text, ".sqlite3") || EndsWith(text, ".db");
  if (uri_like || !path) return "not a store name: " + std::string(kForms);
  return ParseSqlite(text, target);
}

std::string SociConnectString(const Target& target) {
  // A parameter of its own first, so the URI always holds an "=" (SOCI
  // reads a text without one as a key alone) and any name's own wins.
  std::string uri = "postgresql://?fallback_application_name=veltrix";
  ParsedName(target.location).ForEach([&](std::string_view keyword, std::string_view value) {
    uri += '&';
    uri += keyword;
    uri += '=';
    uri += PercentEncoded(value);
  });
  return uri;
}

bool SetsStatementTimeout(const Target& target) {
  bool sets = false;
  ParsedName(target.location).ForEach([&](std::string_view keyword, std::string_view value) {
    if (keyword == "options" && value.find("statement_timeout") != std::string_view::npos) {
      sets = true;
    }
  });
  return sets;
}

std::string ChooseTarget(const std::optional<std::string>& option, bool read_variable,
                         std::string_view fallback, std::optional<Target>& target) {
  target.reset();
  Target parsed;
  if (option) {
    const std::string reason = ParseTarget(*option, NameSource::kCommandLine, parsed);
    if (!reason.empty()) return "--records " + MaskedName(*option) + ": " + reason;
  } else if (const char* variable = read_variable ? std::getenv(kTargetVariable) : nullptr;
             variable != nullptr && *variable != '\0') {
    const std::string reason = ParseTarget(variable, NameSource::kVariable, parsed);
    if (!reason.empty()) return std::string(kTargetVariable) + ": " + reason;
  } else if (!fallback.empty()) {
    std::string reason = ParseTarget(fallback, NameSource::kCommandLine, parsed);
    if (!reason.empty()) return reason;
  } else {
    return "";
  }
  target = parsed;
  return "";
}

}  // namespace records
