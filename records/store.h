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

// A store of a newer schema than this program knows: it refuses every
// check until the program is updated.
class StoreTooNew : public StoreError {
 public:
  using StoreError::StoreError;
};

enum class Access {
  kRead,   // the store must exist; aiorecords' queries
  kWrite,  // an SQLite file is created where its folder exists
};

class Store {
 public:
  // Throws StoreError. A new (empty) store is created at this program's
  // schema version; an older store is left at its own (version()).
  static std::unique_ptr<Store> Open(const Target& target, Access access);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Engine engine() const { return target_.engine; }
  const Target& target() const { return target_; }
  soci::session& session() { return *session_; }
  // The store's schema version: what it can hold.
  int version() const { return version_; }

  // Brings the store to kSchemaVersion in one transaction, under a lock
  // that makes a second migration wait and then find nothing to do.
  // Returns the version the store had under that lock. Throws StoreError;
  // the store is then as it was.
  int Migrate();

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
  int version_ = 0;
};

// The schema version this program creates and migrates a store to.
inline constexpr int kSchemaVersion = 3;

// The message of a SOCI or engine error in one line, any password masked.
std::string OneLine(const std::string& message);
// "cannot be used: " and the engine's own reason, for a StoreError.
std::string Reason(const std::exception& error);

}  // namespace records
