// Preloaded in place of glibc's getpwuid_r so a test can give the real user
// a login name and a full name of its choosing (FAKE_PW_NAME, FAKE_PW_GECOS),
// as a long passwd entry would; the rest of the entry is the real one.
#include <dlfcn.h>
#include <pwd.h>

#include <cstdlib>

// glibc names the parameters with reserved identifiers.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int getpwuid_r(uid_t uid, passwd* entry, char* buffer, size_t size, passwd** found) {
  using Real = int (*)(uid_t, passwd*, char*, size_t, passwd**);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's answer
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getpwuid_r"));
  const int status = real(uid, entry, buffer, size, found);
  if (status != 0 || *found == nullptr) return status;
  // The environment's strings outlive the call, as the buffer would.
  if (char* name = std::getenv("FAKE_PW_NAME")) entry->pw_name = name;
  if (char* gecos = std::getenv("FAKE_PW_GECOS")) entry->pw_gecos = gecos;
  return 0;
}
