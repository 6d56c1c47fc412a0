// Who a store of an SQLite file says did something (stored a check,
// redacted one): the system user running the program. A PostgreSQL store
// says it itself (session_user).
#pragma once

#include <string>

namespace records {

// The real user's login name, or the number where it has no passwd entry.
std::string SystemUser();

}  // namespace records
