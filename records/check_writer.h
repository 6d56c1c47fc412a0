// Writing checks into a store: each check with its items, readings and
// faults in one transaction, so a run killed at any moment leaves the
// check whole or absent. Only bound parameters carry the report's text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "records/check_record.h"
#include "records/store.h"

namespace records {

// A check the store will not take, whatever is tried again: its start is
// more than a day ahead of the store's clock. what() says why.
class CheckRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the check in a transaction of its own and returns its id, into
// the columns of the store's own schema version (what an older store has
// no column for stays in the stored report). Throws CheckRefused or
// StoreError; the store is then as it was.
int64_t WriteCheck(Store& store, const CheckRecord& record);

// The check of that id in the store, if any, and whether its report is the
// same as the record's (as canonical JSON, the store-given fields left
// out): a check is recognised by its id alone.
struct FoundCheck {
  int64_t id = 0;
  bool same_report = false;
};
std::optional<FoundCheck> FindCheck(Store& store, const CheckRecord& record);

// The store's row number of the check with that UUID, if any.
std::optional<int64_t> CheckNumber(Store& store, const std::string& check_id);

// Inserts the check inside a transaction the caller holds (a batch of
// checks, as the benchmark's generator writes them).
int64_t InsertCheck(Store& store, const CheckRecord& record);

}  // namespace records
