#include "records/postgres_client.h"

#include <dlfcn.h>

#include <string>

#include "records/store.h"

namespace records::postgres_client {
namespace {

// The libraries by their sonames (the build finds them), from the system's
// library folders only: a program started with a capability ignores
// LD_LIBRARY_PATH, and no variable names another file.
struct Client {
  using ParseFunction = PQconninfoOption* (*)(const char*, char**);
  using FreeOptionsFunction = void (*)(PQconninfoOption*);
  using FreeFunction = void (*)(void*);
  using FactoryFunction = const soci::backend_factory* (*)();

  std::string error;  // why the client could not be loaded, "" when it was
  ParseFunction parse = nullptr;
  FreeOptionsFunction free_options = nullptr;
  FreeFunction free_memory = nullptr;
  FactoryFunction factory = nullptr;
};

template <typename Function>
Function Find(void* library, const char* name, std::string& error) {
  void* symbol = ::dlsym(library, name);
  if (!symbol && error.empty()) error = std::string("no ") + name + " in the PostgreSQL client";
  // A function's address as dlsym hands it out (POSIX guarantees the cast).
  return reinterpret_cast<Function>(symbol);
}

Client Load() {
  Client client;
  void* backend = ::dlopen(VELTRIX_SOCI_POSTGRESQL_SONAME, RTLD_NOW | RTLD_LOCAL);
  void* libpq = backend ? ::dlopen(VELTRIX_LIBPQ_SONAME, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!backend || !libpq) {
    const char* reason = ::dlerror();
    client.error = std::string("the PostgreSQL client cannot be loaded: ") +
                   (reason ? reason : "unknown reason");
    return client;
  }
  client.factory = Find<Client::FactoryFunction>(backend, "factory_postgresql", client.error);
  client.parse = Find<Client::ParseFunction>(libpq, "PQconninfoParse", client.error);
  client.free_options = Find<Client::FreeOptionsFunction>(libpq, "PQconninfoFree", client.error);
  client.free_memory = Find<Client::FreeFunction>(libpq, "PQfreemem", client.error);
  return client;
}

// Loaded once, on first use; kept for the rest of the run.
const Client& Loaded() {
  static const Client client = Load();
  if (!client.error.empty()) throw StoreError(client.error);
  return client;
}

}  // namespace

const soci::backend_factory& Factory() {
  return *Loaded().factory();
}

PQconninfoOption* ConninfoParse(const char* conninfo, char** errmsg) {
  return Loaded().parse(conninfo, errmsg);
}

void ConninfoFree(PQconninfoOption* options) {
  if (options) Loaded().free_options(options);
}

void FreeMemory(void* pointer) {
  if (pointer) Loaded().free_memory(pointer);
}

}  // namespace records::postgres_client
