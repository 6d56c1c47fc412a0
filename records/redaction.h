// Redacting a check: its customer and note blanked, in their columns and
// in the stored report (from which its page is drawn), and who did it and
// when recorded as the store sets them: on PostgreSQL session_user and the
// server's clock, in an SQLite file the system user and clock. Only the
// store's owner redacts: a station's role, which may add and read checks,
// may not.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "records/store.h"

namespace records {

// A redaction this store does not allow; what() says why in one line.
class RedactionRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Redaction {
  std::string by;
  int64_t at_us = 0;
  bool already = false;  // redacted before: nothing changed, by and at as then
};

// Throws RedactionRefused where the store cannot record a redaction (a
// store older than schema version 3): asked before the check is looked up.
void RefuseOlderStore(const Store& store);

// Redacts the check of that number in one transaction, or finds it
// redacted already. None where the store holds no such check. Throws
// RedactionRefused (a store older than schema version 3, which has no
// columns to record it; a PostgreSQL role that is not the store's owner) or
// StoreError; the store is then as it was.
std::optional<Redaction> RedactCheck(Store& store, int64_t id);

}  // namespace records
