#include "records/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "records/postgres_client.h"
#include "records/schema.h"

namespace records {
namespace {

// The busy wait on a locked SQLite file and the PostgreSQL timeouts, unless
// the target sets its own.
constexpr int kWaitSeconds = 5;
// Store files are the group's: rw for owner and group, nothing for others.
constexpr mode_t kStoreUmask = 007;
// Serialises migrations of one PostgreSQL database (any fixed number).
constexpr long long kMigrationLock = 0x56454C5452495801LL;

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// SQLite: an existing regular file, or (for writing) one created 0660 in an
// existing folder. Never follows a link into another file for creation.
void PrepareFile(const std::string& path, Access access) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw StoreError("is not a file");
    return;
  }
  if (errno != ENOENT) throw StoreError(Errno("cannot be reached"));
  if (access == Access::kRead) throw StoreError("does not exist");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) {
    if (errno == EEXIST) return;  // another run made it just now
    if (errno == ENOENT) throw StoreError("cannot be created: its folder does not exist");
    throw StoreError(Errno("cannot be created"));
  }
  close(fd);
}

// libpq reads ~/.pgpass from HOME, which a program started through sudo may
// have as root's: the operator's own file is the real user's.
void PointAtOperatorsPasswordFile() {
  if (std::getenv("PGPASSFILE") != nullptr) return;
  char buffer[4096];
  passwd user{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &user, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    setenv("PGPASSFILE", (std::string(found->pw_dir) + "/.pgpass").c_str(), 1);
  }
}

// libpq's connect timeout unless the name, a service file or the
// environment sets one: a default through the environment, which libpq
// takes after the name and the service file.
void DefaultConnectTimeout() {
  if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) {
    setenv("PGCONNECT_TIMEOUT", std::to_string(kWaitSeconds).c_str(), 1);
  }
}

// Whether the target or PGOPTIONS sets the statement timeout; the store
// sets its own otherwise, so a hung server cannot hold a run.
bool StatementTimeoutGiven(const Target& target) {
  const char* options = std::getenv("PGOPTIONS");
  return SetsStatementTimeout(target) ||
         (options != nullptr && std::strstr(options, "statement_timeout") != nullptr);
}

// While a file is not yet known to be a store of this program, closing it
// must not checkpoint its write-ahead log into it: a refused store is left
// byte for byte as it was.
void CheckpointOnClose(soci::session& sql, bool allowed) {
  auto* backend = static_cast<soci::sqlite3_session_backend*>(sql.get_backend());
  sqlite_api::sqlite3_db_config(backend->conn_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, allowed ? 0 : 1,
                                nullptr);
}

// A file's first switch to the write-ahead log takes the write lock from
// within a read, and SQLite refuses that at once instead of waiting (two
// runs doing it would wait for each other): runs that create a store
// together meet here, so the switch is tried again until the busy wait is
// up, as any other write waits.
void UseWriteAheadLog(soci::session& sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  for (int attempt = 0;; ++attempt) {
    try {
      std::string mode;
      sql << "PRAGMA journal_mode = WAL", soci::into(mode);
      return;
    } catch (const soci::sqlite3_soci_error& error) {
      if ((error.result() & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) {
        throw;
      }
    }
    // Short pauses of varying length, so the runs do not retry in step.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + attempt % 7 * 3));
  }
}

long long Count(soci::session& sql, const std::string& query) {
  long long n = 0;
  sql << query, soci::into(n);
  return n;
}

// The store's schema version: 0 for an empty database. Only reads. On
// SQLite whether the version table exists and what else the file holds are
// read in one statement, so a store created by another run meanwhile is
// seen whole. On PostgreSQL the version table is read directly, with no
// look into the catalogue for every command: only where that fails (a
// store not yet created) is the catalogue asked whether the table is
// there, and in a transaction, which a failed statement would end, it is
// asked first.
bool HasVersionTable(soci::session& sql) {
  return Count(sql,
               "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n"
               " ON n.oid = c.relnamespace WHERE n.nspname = current_schema()"
               " AND c.relname = 'store_schema'") > 0;
}

int ReadVersion(soci::session& sql, Engine engine, bool in_transaction) {
  if (engine == Engine::kSqlite) {
    long long ours = 0, tables = 0;
    sql << "SELECT coalesce(sum(name = 'store_schema'), 0), count(*) FROM sqlite_master"
           " WHERE name NOT LIKE 'sqlite_%'",
        soci::into(ours), soci::into(tables);
    // An SQLite file is the store alone: one with other tables is not ours.
    if (ours == 0 && tables > 0) throw StoreError("is a database but not a VELTRIX records store");
    if (ours == 0) return 0;
  } else if (in_transaction && !HasVersionTable(sql)) {
    return 0;
  }
  int version = 0;
  soci::indicator ind = soci::i_null;
  try {
    sql << "SELECT max(version) FROM store_schema", soci::into(version, ind);
  } catch (const soci::soci_error&) {
    if (engine != Engine::kPostgresql || in_transaction) throw;
    if (!HasVersionTable(sql)) return 0;
    // Another run created the store since: read it as it now is.
    sql << "SELECT max(version) FROM store_schema", soci::into(version, ind);
  }
  // An empty version table (max of no rows) is no version.
  if (ind != soci::i_ok) return 0;
  return version;
}

void RefuseNewer(int version) {
  if (version > kSchemaVersion) {
    throw StoreTooNew("has schema version " + std::to_string(version) + ", newer than version " +
                      std::to_string(kSchemaVersion) +
                      " that this program knows; it is left unchanged (update the program)");
  }
}

}  // namespace

std::string OneLine(const std::string& message) {
  std::string line;
  bool blank = false;
  for (const char c : message) {
    if (c == '\n' || c == '\r' || c == '\t') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return MaskPassword(line);
}

std::string Reason(const std::exception& error) {
  const auto* soci_error = dynamic_cast<const soci::soci_error*>(&error);
  std::string message = soci_error ? soci_error->get_error_message() : error.what();
  // SOCI's own words in front of the engine's: "sqlite3_statement_backend::
  // prepare: ", "Cannot establish connection to the database. ".
  for (const std::string prefix : {"Cannot establish connection to the database. ",
                                   "Cannot establish connection to the database."}) {
    if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  }
  const size_t backend = message.find("_backend::");
  if (backend < 40) {  // npos (not found) is never below 40
    const size_t colon = message.find(": ", backend);
    if (colon != std::string::npos) message.erase(0, colon + 2);
  }
  return "cannot be used: " + OneLine(message);
}

Store::Store(const Target& target, std::unique_ptr<soci::session> session, mode_t umask)
    : target_(target), session_(std::move(session)), saved_umask_(umask) {}

Store::~Store() {
  session_.reset();
  ::umask(saved_umask_);
}

std::unique_ptr<Store> Store::Open(const Target& target, Access access) {
  // Kept while the store is open: SQLite makes its -wal and -shm files when
  // it needs them, and they must be the group's as the store is.
  const mode_t saved = ::umask(kStoreUmask);
  auto restore = [&] { ::umask(saved); };
  std::unique_ptr<soci::session> sql;
  try {
    if (target.engine == Engine::kSqlite) {
      PrepareFile(target.location, access);
      sql = std::make_unique<soci::session>(
          *soci::factory_sqlite3(),
          "db=\"" + target.location + "\" timeout=" + std::to_string(kWaitSeconds));
      CheckpointOnClose(*sql, false);
    } else {
      PointAtOperatorsPasswordFile();
      DefaultConnectTimeout();
      sql = std::make_unique<soci::session>(postgres_client::Factory(), SociConnectString(target));
      if (!StatementTimeoutGiven(target)) {
        *sql << "SET statement_timeout = " + std::to_string(kWaitSeconds * 1000);
      }
    }
  } catch (const StoreError&) {
    restore();
    throw;
  } catch (const std::exception& error) {
    restore();
    throw StoreError(Reason(error));
  }
  std::unique_ptr<Store> store(new Store(target, std::move(sql), saved));
  try {
    const int found = ReadVersion(*store->session_, target.engine, false);
    RefuseNewer(found);
    store->version_ = found;
    if (target.engine == Engine::kSqlite) {
      CheckpointOnClose(*store->session_, true);
      // Readers never wait for a writer, writers wait for each other; a
      // commit is on the disk before the run says it was recorded.
      if (access == Access::kWrite || found == 0) UseWriteAheadLog(*store->session_);
      *store->session_ << "PRAGMA synchronous = FULL";
      *store->session_ << "PRAGMA foreign_keys = ON";
    }
    // A new store is created at this program's version; an older one is
    // left at its own until its owner migrates it (a fleet is upgraded one
    // station at a time, and older programs still write to it).
    if (found == 0) store->Migrate();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
  return store;
}

int Store::Migrate() {
  int found = 0;
  try {
    BeginWrite();
    try {
      if (engine() == Engine::kPostgresql) {
        *session_ << "SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")";
      }
      // Read again under the lock: another run may have created or
      // migrated the store since it was opened.
      found = ReadVersion(*session_, engine(), true);
      RefuseNewer(found);
      for (int now = found; now < kSchemaVersion; ++now) ApplyStep(*session_, engine(), now);
      Commit();
    } catch (...) {
      Rollback();
      throw;
    }
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
  version_ = kSchemaVersion;
  return found;
}

void Store::BeginWrite() {
  *session_ << (engine() == Engine::kSqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Store::Commit() {
  *session_ << "COMMIT";
}

void Store::Rollback() noexcept {
  try {
    *session_ << "ROLLBACK";
  } catch (...) {
    // The engine already ended the transaction (SQLite does on a full disk).
  }
}

}  // namespace records
