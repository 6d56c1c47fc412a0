#!/usr/bin/env bash
# Builds the Debian package of a configured build tree into a scratch
# directory and checks its control fields and contents with dpkg-deb: the
# programs the build has, executable and nothing more, the manual pages with
# the configured erase key only in aiosetup(1), and the library dependencies.
# Usage: package_test.sh BUILD_DIR ERASE_KEY [PROGRAM...]
set -euo pipefail
build=$1
erase_key=$2
shift 2
programs=("$@")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/*.deb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || { echo "FAIL: not one package: ${debs[*]}"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veltrix-service ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
if [ ${#programs[@]} -gt 0 ]; then
  case "$(field Depends)" in
    *libncursesw6*) ;;
    *) fail "Depends lacks libncursesw6: '$(field Depends)'" ;;
  esac
fi

# The listing: mode and path of every entry, links as "path -> target".
listing=$(dpkg-deb -c "$deb" | awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, path }')
entry() { printf '%s\n' "$listing" | grep -E "^[^ ]+ \./usr/$1( |\$)" || true; }

installed=$(printf '%s\n' "$listing" | sed -n 's|^-[^ ]* \./usr/bin/||p' | sort | xargs)
wanted=$(printf '%s\n' "${programs[@]}" | sort | xargs)
[ "$installed" = "$wanted" ] || fail "usr/bin holds '$installed', not '$wanted'"
for program in "${programs[@]}"; do
  case "$(entry "bin/$program")" in
    -rwxr-xr-x*) ;;
    *) fail "$program is not a plain executable: '$(entry "bin/$program")'" ;;
  esac
  case "$program" in
    *-sim)
      case "$(entry "share/man/man1/$program.1.gz")" in
        l*"-> ${program%-sim}.1.gz") ;;
        *) fail "no manual link for $program: '$(entry "share/man/man1/$program.1.gz")'" ;;
      esac
      ;;
  esac
done

# The shipped benches come with the simulated programs, as examples.
if printf '%s\n' "${programs[@]}" | grep -q -- '-sim$'; then
  for bench in "$(dirname "$0")"/../sim/benches/*.toml; do
    [ -n "$(entry "share/doc/veltrix-service/examples/benches/$(basename "$bench")")" ] ||
      fail "bench $(basename "$bench") not packaged"
  done
fi

dpkg-deb -x "$deb" "$scratch/root"
man=$scratch/root/usr/share/man
for page in man1/aiotest.1 man1/aiosetup.1 man1/aiocheck.1 man5/veltrix-bench.5; do
  name=${page#*/}
  [ -f "$man/$page.gz" ] || { fail "no $page.gz"; continue; }
  zcat "$man/$page.gz" >"$scratch/$name"
  if grep -q '@[A-Z_]*@' "$scratch/$name"; then fail "$name has an unset placeholder"; fi
  if command -v groff >/dev/null; then
    warnings=$(groff -man -t -ww -z "$scratch/$name" 2>&1)
    [ -z "$warnings" ] || fail "$name does not format cleanly: $warnings"
  fi
done
# The erase key is for service staff: named in the SERVICE section of
# aiosetup(1) and nowhere else.
service=$(sed -n '/^\.SH SERVICE/,/^\.SH /p' "$scratch/aiosetup.1")
printf '%s\n' "$service" | grep -qw "$erase_key" || fail "SERVICE section lacks the erase key $erase_key"
outside=$(sed '/^\.SH SERVICE/,/^\.SH /d' "$scratch/aiosetup.1"; cat "$scratch/aiotest.1" "$scratch/aiocheck.1")
if printf '%s\n' "$outside" | grep -qw "$erase_key"; then fail "erase key named outside SERVICE"; fi

exit $((failures > 0))
