// Where the service records are kept, as the user names it: a path or
// sqlite:PATH for an SQLite file, a postgresql:// or postgres:// URI for a
// PostgreSQL database. The URI is handed whole to libpq, so sockets,
// sslmode, service files and ~/.pgpass work as libpq documents them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace records {

enum class Engine { kSqlite, kPostgresql };

struct Target {
  Engine engine = Engine::kSqlite;
  std::string location;  // the file path, or the URI as given
  std::string shown;     // for messages and records: any password as ***
};

// The default store of the real aiocheck and of aiorecords.
inline constexpr std::string_view kDefaultStore = "/var/lib/veltrix/records.sqlite";
// The variable that names the store when no option does.
inline constexpr const char* kTargetVariable = "VELTRIX_RECORDS";

// Reads a target. Returns the reason it is refused, or "" with target
// filled: an empty text, an SQLite path with a double quote or a control
// byte (the engine's connect string cannot carry them), and, unless
// allow_password, a URI holding a password (every user can read a command
// line; the password belongs in ~/.pgpass, PGPASSFILE, a service file or
// the variable).
std::string ParseTarget(std::string_view text, bool allow_password, Target& target);

// The text with the password of every postgres URI in it as ***: the
// user-info part (user:secret@) and a password= parameter.
std::string MaskPassword(std::string_view text);

// The store to use: the option where one was given, else the variable,
// else fallback (empty: none). The option refuses a password, the variable
// may hold one. Returns the reason as ParseTarget does, naming where the
// target came from; nullopt target when there is none.
std::string ChooseTarget(const std::optional<std::string>& option, std::string_view fallback,
                         std::optional<Target>& target);

}  // namespace records
