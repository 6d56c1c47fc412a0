// The PostgreSQL client (libpq and SOCI's PostgreSQL back end), loaded the
// first time a PostgreSQL store is named and never for an SQLite one, so a
// program reading an SQLite file does not pay at every start for loading
// libpq and the network, TLS and Kerberos libraries it brings.
#pragma once

#include <libpq-fe.h>

namespace soci {
class backend_factory;
}

namespace records::postgres_client {

// SOCI's PostgreSQL back end. Throws StoreError (records/store.h) when the
// client cannot be loaded.
const soci::backend_factory& Factory();

// libpq's own, as its manual describes them; these too throw StoreError
// when the client cannot be loaded.
PQconninfoOption* ConninfoParse(const char* conninfo, char** errmsg);
void ConninfoFree(PQconninfoOption* options);
void FreeMemory(void* pointer);

}  // namespace records::postgres_client
