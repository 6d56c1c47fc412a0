// Where the service records are kept, as the user names it. A name is one
// of a few forms that cannot be taken for one another, and anything else
// is refused rather than guessed at (a mistyped PostgreSQL name must not
// become a local file):
//   word=value ...             libpq's keyword form (tried first)
//   sqlite:PATH                an SQLite file
//   a path with a / in it, or ending in .sqlite, .sqlite3 or .db
//   postgresql://... postgres://...   a PostgreSQL URI
// PostgreSQL names are read with libpq's own parser, so the password rule
// and the masking see what libpq sees; the name goes whole to libpq, so
// sockets, sslmode, service files and ~/.pgpass work as libpq documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace records {

enum class Engine { kSqlite, kPostgresql };

struct Target {
  Engine engine = Engine::kSqlite;
  std::string location;  // the file path, or the connection string as given
  std::string shown;     // for messages and records: any password as ***
};

// The default store of the real aiocheck and of aiorecords.
inline constexpr std::string_view kDefaultStore = "/var/lib/veltrix/records.sqlite";
// The variable that names the store when no option does.
inline constexpr const char* kTargetVariable = "VELTRIX_RECORDS";

// Where a store's name came from: a password is refused in one that every
// user can read (a command line), and a name that holds one is shown
// masked in messages even when libpq cannot read it.
enum class NameSource { kCommandLine, kVariable };

// Reads a target. Returns the reason it is refused, or "" with target
// filled: an empty text, a text in none of the forms, a PostgreSQL name
// libpq refuses, an SQLite path with a double quote or a control byte (the
// engine's connect string cannot carry them), and a password given on the
// command line (the password belongs in ~/.pgpass, PGPASSFILE, a service
// file or the variable). The reason never shows a password.
std::string ParseTarget(std::string_view text, NameSource source, Target& target);

// The text with every password of a PostgreSQL URI in it as ***: the
// user-info's secret and every password parameter, however encoded. For
// messages of the engines, which may quote a name.
std::string MaskPassword(std::string_view text);

// A PostgreSQL target as SOCI's back end must be given it. SOCI splits a
// connect string at blanks and reads double quotes of its own, which would
// change a name in libpq's keyword form: it gets the options libpq read
// from the name, as one URI of percent-encoded parameters, which it passes
// through unchanged.
std::string SociConnectString(const Target& target);

// Whether a PostgreSQL target sets the server's statement timeout itself
// (in its options keyword).
bool SetsStatementTimeout(const Target& target);

// The store to use: the option where one was given, else the variable
// where read_variable, else fallback (empty: none). Returns the reason as
// ParseTarget does, naming where the target came from; nullopt target
// when there is none.
std::string ChooseTarget(const std::optional<std::string>& option, bool read_variable,
                         std::string_view fallback, std::optional<Target>& target);

}  // namespace records
