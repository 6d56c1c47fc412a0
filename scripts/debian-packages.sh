# shellcheck shell=bash
# Sourced by the set-up commands: installs the Debian packages named as
# arguments that are not installed yet, as root or through sudo. Reads
# nothing from standard input, so it also runs unattended.
ensure_debian_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qx 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing Debian packages: ${missing[*]}; run this as root or install sudo." >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "Installing Debian packages: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}

# What the build needs, and what the test suite needs on top: GoogleTest, the
# pseudo-terminal tests' Python with pyte, sigrok-cli and gtkwave (vcd2fst,
# fst2vcd) for the trace, binutils (nm) for the memory-symbol check, the
# PostgreSQL 15 server and psql for the service records' throwaway server
# (tests/tools/pg_test_server.sh) and sqlite3, the command the records' tests
# look into and set up SQLite stores with, Chromium, tidy, poppler-utils (pdfinfo,
# pdftotext) and the DejaVu fonts for the report pages' browser tests (the
# fonts fix the page counts), git for the include-floor test's scratch
# repository, and for the package test dpkg-dev, lintian, setcap/getcap and
# groff's man checks, faketime for the dated tests on faked clocks
# (scripts/run-clock-tests). The service records are built on SOCI
# (libsoci-dev), whose headers need Boost's, libpq's and SQLite's.
# shellcheck disable=SC2034 # used by the scripts that source this file
veltrix_build_packages=(cmake ninja-build g++ pkg-config libncurses-dev libtomlplusplus-dev
  nlohmann-json3-dev libsoci-dev libboost-dev libpq-dev libsqlite3-dev
  libgtest-dev libgmock-dev python3 python3-pyte)
# shellcheck disable=SC2034
veltrix_test_packages=("${veltrix_build_packages[@]}" sigrok-cli gtkwave dpkg-dev fakeroot lintian
  libcap2-bin groff-base adduser binutils postgresql-15 sqlite3 chromium tidy poppler-utils fonts-dejavu-core
  git faketime)
