// An open service-record store, SQLite or PostgreSQL behind SOCI's one
// API. Opening checks the store before anything is written to it: a file
// that is no database, a database that is not a records store, and a store
// of a newer schema are refused and left as they are; an older one is
// migrated forward in one transaction.
#pragma once

#include <sys/types.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "records/target.h"

namespace soci {
class session;
}

namespace records {

// Why a store cannot be opened, read or written, in one line (without the
// store's name, which the caller puts in front).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Access {
  kRead,   // the store must exist; aiorecords' queries
  kWrite,  // an SQLite file is created where its folder exists
};

class Store {
 public:
  // Throws StoreError. The store is migrated to this program's schema.
  static std::unique_ptr<Store> Open(const Target& target, Access access);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Engine engine() const { return target_.engine; }
  const Target& target() const { return target_; }
  soci::session& session() { return *session_; }

  // A transaction that writes: on SQLite it takes the write lock at once
  // (BEGIN IMMEDIATE), so it waits for another writer up to the busy wait
  // instead of failing half-way.
  void BeginWrite();
  void Commit();
  void Rollback() noexcept;

 private:
  Store(const Target& target, std::unique_ptr<soci::session> session, mode_t umask);
  Target target_;
  std::unique_ptr<soci::session> session_;
  mode_t saved_umask_;
};

// The schema version this program writes; an older store is migrated to it.
inline constexpr int kSchemaVersion = 2;

// The message of a SOCI or engine error in one line, any password masked.
std::string OneLine(const std::string& message);
// "cannot be used: " and the engine's own reason, for a StoreError.
std::string Reason(const std::exception& error);

}  // namespace records
