// The store's tables, the same on both engines but for the id's type and
// the floating-point type, and the steps that bring an older store to the
// current version.
#pragma once

#include <string>
#include <vector>

#include "records/target.h"

namespace soci {
class session;
}

namespace records {

// The statements that take a store from version from to from + 1
// (from = 0: an empty store) for the first two versions, which are
// statements alone.
std::vector<std::string> MigrationStep(Engine engine, int from);

// Takes the store from version from to from + 1, inside the caller's
// transaction.
void ApplyStep(soci::session& sql, Engine engine, int from);

}  // namespace records
