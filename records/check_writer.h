// Writing checks into a store: each check with its items, readings and
// faults in one transaction, so a run killed at any moment leaves the
// check whole or absent. Only bound parameters carry the report's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/check_record.h"
#include "records/store.h"

namespace records {

// Writes the check in a transaction of its own and returns its id. Throws
// StoreError; the store is then as it was.
int64_t WriteCheck(Store& store, const CheckRecord& record);

// The id of a check of that station, start and serial (none: no card
// answered), if the store holds one: the same report imported again.
std::optional<int64_t> FindCheck(Store& store, const std::string& station, int64_t started_us,
                                 const std::optional<std::string>& serial);

// Inserts the check inside a transaction the caller holds (a batch of
// checks, as the benchmark's generator writes them).
int64_t InsertCheck(Store& store, const CheckRecord& record);

}  // namespace records
