#!/usr/bin/env bash
# The Debian package's whole path, as root on a Debian machine: builds the
# package (the package preset, in a scratch tree), checks its fields, contents
# and manual pages and runs lintian on it; installs it with dpkg and checks
# the group, owner, mode and capability of the real-port programs (and of
# their launchers, open to all), that a user outside the group, and one added
# to it after the session began, get the launcher's one line and the
# program's refusal status while a member reaches the program's refusal or
# its screen, and that a -sim program runs for anyone; upgrades from the 1.0
# layout (the programs themselves in /usr/bin) and checks the modes moved;
# removes and purges it
# and checks that nothing of it stays; builds it a second time in another tree
# and compares the bytes. Checks the service records' folder and store: made
# for the group, read by a member and refused to others, kept by a removal,
# kept by a purge once they hold anything (and said where), gone with a
# purge while empty. Cleans up (package, test users, the records' folder it
# made) on every way out. Skips (77) when not root, when the package is
# installed already, or when a records folder exists (it may hold records).
# Usage: package_test.sh SOURCE_DIR ERASE_KEY
set -euo pipefail
src=$(cd "$1" && pwd)
erase_key=$2
package=veltrix-service
group=veltrix
outsider=veltrix-pt-out
member=veltrix-pt-in
here=$(dirname "$(readlink -f "$0")")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installs a package, needs root"; exit 77; }
for tool in cmake cpack dpkg-deb dpkg-parsechangelog lintian getcap setcap groff readelf nm useradd flock; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/run-tests installs it)"; exit 1; }
done

# One run at a time on a machine: other build trees run this test too.
mkdir -p /run/lock
exec 9>/run/lock/veltrix-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
  echo "SKIP: $package is installed on this machine; not touching it"
  exit 77
fi
records_dir=/var/lib/veltrix
store=$records_dir/records.sqlite
if [ -e "$records_dir" ]; then
  echo "SKIP: $records_dir exists on this machine (it may hold service records); not touching it"
  exit 77
fi
spool_dir=/var/spool/veltrix
if [ -e "$spool_dir" ]; then
  echo "SKIP: $spool_dir exists on this machine (it may hold checks); not touching it"
  exit 77
fi
if getent group "$group" >/dev/null; then
  echo "SKIP: the group $group exists on this machine (a purge leaves it); not touching it"
  exit 77
fi

scratch=$(mktemp -d)
installed=0
made_group=0
cleanup() {
  if [ "$installed" -eq 1 ]; then dpkg --purge "$package" >/dev/null 2>&1 || true; fi
  if [ "$made_group" -eq 1 ]; then groupdel "$group" 2>/dev/null || true; fi
  for user in "$outsider" "$member"; do
    if getent passwd "$user" >/dev/null; then userdel "$user" 2>/dev/null || true; fi
  done
  rm -rf "$scratch" "$records_dir" "$spool_dir"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# The package from a tree of its own; cpack takes its time stamps from the
# newest commit.
build() {
  local tree=$1
  { (cd "$src" && cmake --preset package -B "$tree") &&
    cmake --build "$tree" -j "$(nproc)" &&
    (cd "$tree" && cpack -G DEB -B "$tree/out"); } >"$tree.log" 2>&1 ||
    { cat "$tree.log"; echo "FAIL: building the package in $tree"; exit 1; } >&2
  local debs=("$tree"/out/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one package: ${debs[*]}" >&2; exit 1; }
  printf '%s\n' "${debs[0]}"
}
deb=$(build "$scratch/first")
programs=(aiotest aiosetup aiocheck)
sims=(aiotest-sim aiosetup-sim aiocheck-sim)
opens=(aiorecords)

# Control fields: the version is the project's (as --version prints it) with
# the changelog's Debian revision.
field() { dpkg-deb -f "$deb" "$1"; }
project_version=$(sed -n 's/^project(veltrix_service VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
changelog_version=$(dpkg-parsechangelog -l "$src/cmake/debian/changelog" -SVersion)
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$changelog_version" ] || fail "Version '$(field Version)', changelog $changelog_version"
[ "${changelog_version%-*}" = "$project_version" ] || fail "changelog $changelog_version, project $project_version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
for dependency in libncursesw6 adduser libcap2-bin; do
  case ", $(field Depends)" in
    *", $dependency"*) ;;
    *) fail "Depends lacks $dependency: '$(field Depends)'" ;;
  esac
done
# The store library's core and the two back ends the programs use, no other.
for dependency in libsoci-core4.0 libsoci-sqlite3-4.0 libsoci-postgresql4.0; do
  case ", $(field Depends)" in
    *", $dependency"*) ;;
    *) fail "Depends lacks $dependency: '$(field Depends)'" ;;
  esac
done
case "$(field Depends)" in
  *libsoci-mysql* | *libsoci-odbc* | *libsoci-firebird*) fail "Depends names an unused back end: '$(field Depends)'" ;;
esac
[ "$(field Suggests)" = "sigrok-cli, gtkwave" ] || fail "Suggests is '$(field Suggests)'"

# The listing: mode and path of every entry, links as "path -> target".
listing=$(dpkg-deb -c "$deb" | awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, path }')
entry() { printf '%s\n' "$listing" | grep -E "^[^ ]+ \./usr/$1( |\$)" || true; }
in_bin=$(printf '%s\n' "$listing" | sed -n 's|^-[^ ]* \./usr/bin/||p' | sort | xargs)
wanted=$(printf '%s\n' "${programs[@]}" "${sims[@]}" "${opens[@]}" | sort | xargs)
[ "$in_bin" = "$wanted" ] || fail "usr/bin holds '$in_bin', not '$wanted'"
for program in "${programs[@]}" "${sims[@]}" "${opens[@]}"; do
  case "$(entry "bin/$program")" in
    -rwxr-xr-x*) ;;
    *) fail "$program is not a plain executable in the package: '$(entry "bin/$program")'" ;;
  esac
done
# The real-port programs themselves, in the package's own folder; what
# usr/bin holds under their names are their launchers.
port_dir=/usr/libexec/veltrix
in_port_dir=$(printf '%s\n' "$listing" | sed -n 's|^-[^ ]* \./usr/libexec/veltrix/||p' | sort | xargs)
wanted=$(printf '%s\n' "${programs[@]}" | sort | xargs)
[ "$in_port_dir" = "$wanted" ] || fail "$port_dir holds '$in_port_dir', not '$wanted'"
for program in "${programs[@]}"; do
  case "$(entry "libexec/veltrix/$program")" in
    -rwxr-xr-x*) ;;
    *) fail "$program is not a plain executable in $port_dir: '$(entry "libexec/veltrix/$program")'" ;;
  esac
done
for program in "${sims[@]}"; do
  case "$(entry "share/man/man1/$program.1.gz")" in
    l*"-> ${program%-sim}.1.gz") ;;
    *) fail "no manual link for $program: '$(entry "share/man/man1/$program.1.gz")'" ;;
  esac
done
doc=share/doc/$package
for file in copyright changelog.Debian.gz README.md service-report.png; do
  [ -n "$(entry "$doc/$file")" ] || fail "no /usr/$doc/$file"
done
for bench in "$src"/sim/benches/*.toml "$src"/sim/benches/*.gtkw; do
  [ -n "$(entry "$doc/examples/benches/$(basename "$bench")")" ] ||
    fail "bench $(basename "$bench") not packaged"
done

dpkg-deb -x "$deb" "$scratch/root"
head -1 "$scratch/root/usr/$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
zcat "$scratch/root/usr/$doc/changelog.Debian.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -SVersion)" = "$changelog_version" ] ||
  fail "changelog.Debian.gz is not the changelog"

# Manual pages: every placeholder filled in, paths under the package's
# prefix, clean under groff.
man=$scratch/root/usr/share/man
for page in man1/aiotest.1 man1/aiosetup.1 man1/aiocheck.1 man1/aiorecords.1 man5/veltrix-bench.5 man5/veltrix-workshop.5; do
  name=${page#*/}
  [ -f "$man/$page.gz" ] || { fail "no $page.gz"; continue; }
  zcat "$man/$page.gz" >"$scratch/$name"
  if grep -q '@[A-Z_]*@' "$scratch/$name"; then fail "$name has an unset placeholder"; fi
  if grep -q '/usr/local' "$scratch/$name"; then fail "$name names /usr/local"; fi
  # Printed, and on a terminal as man lays it out (one long page).
  for device in ps utf8; do
    warnings=$(groff -man -t -ww -z -T"$device" "$scratch/$name" 2>&1)
    [ -z "$warnings" ] || fail "$name does not format cleanly for $device: $warnings"
  done
done
for program in "${programs[@]}"; do
  grep -q "/usr/bin/$program" "$scratch/$program.1" || fail "$program.1 does not name /usr/bin/$program"
  grep -q "adduser.*$group" "$scratch/$program.1" || fail "$program.1 does not say adduser NAME $group"
done
# The erase key is for service staff: named in the SERVICE section of
# aiosetup(1) and nowhere else.
service=$(sed -n '/^\.SH SERVICE/,/^\.SH /p' "$scratch/aiosetup.1")
printf '%s\n' "$service" | grep -qw "$erase_key" || fail "SERVICE section lacks the erase key $erase_key"
outside=$(sed '/^\.SH SERVICE/,/^\.SH /d' "$scratch/aiosetup.1"; cat "$scratch/aiotest.1" "$scratch/aiocheck.1")
if printf '%s\n' "$outside" | grep -qw "$erase_key"; then fail "erase key named outside SERVICE"; fi

# lintian at its default level: no error and no warning; and none of its
# hardening hints (which it gives at the level below).
lintian_status=0
lintian -I --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports the findings above (status $lintian_status)"
if grep -q ' hardening-' "$scratch/lintian.log"; then fail "lintian finds programs not hardened"; fi

# Hardened: every compilation of the package's build with Debian's flags, and
# the programs position-independent, with read-only relocations bound at
# start, stack protector and checked calls.
python3 - "$scratch/first/compile_commands.json" <<'EOF_PY' || fail "compilations without the hardening flags"
import json, sys
flags = ["-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-fstack-clash-protection",
         "-fcf-protection"]
for entry in json.load(open(sys.argv[1])):
    missing = [f for f in flags if f not in entry["command"].split()]
    if missing:
        sys.exit(f"{entry['file']}: without {' '.join(missing)}")
EOF_PY
binaries=()
for program in "${programs[@]}" "${sims[@]}" "${opens[@]}"; do binaries+=("usr/bin/$program"); done
for program in "${programs[@]}"; do binaries+=("usr/libexec/veltrix/$program"); done
for binary in "${binaries[@]}"; do
  program=/$binary
  binary=$scratch/root/$binary
  readelf -hW "$binary" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
  readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program is not bound at start (-z now)"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  # A launcher calls none of the functions that have checked forms.
  case "$program" in
    /usr/bin/aiotest | /usr/bin/aiosetup | /usr/bin/aiocheck) ;;
    *) grep -Eq '__[a-z_]+_chk@' <<<"$symbols" || fail "$program calls no checked (fortified) function" ;;
  esac
done

# The check that writes nothing to a card's memory carries no code that could
# (the shipped files are stripped; the tree's are the same code with symbols).
"$here/memory_symbols_test.sh" read-only "$scratch/first/aiocheck/aiocheck" \
  "$scratch/first/aiocheck/aiocheck-sim" || fail "aiocheck carries the memory's programming code"

# The 1.0 layout to upgrade from: the real-port programs themselves in
# /usr/bin, given to the group there by mode overrides and the capability,
# as the 1.0 package's postinst did (and its postrm removed on purge).
old=$scratch/old
mkdir -p "$old/DEBIAN" "$old/usr/bin"
for program in "${programs[@]}"; do
  install -m 0755 "$scratch/root$port_dir/$program" "$old/usr/bin/$program"
done
cat >"$old/DEBIAN/control" <<EOF_CONTROL
Package: $package
Version: 1.0.0-0veltrix1
Architecture: $(dpkg --print-architecture)
Maintainer: $(field Maintainer)
Depends: adduser, libcap2-bin
Description: the 1.0 layout of the real-port programs, to upgrade from
EOF_CONTROL
cat >"$old/DEBIAN/postinst" <<'EOF_POSTINST'
#!/bin/sh
set -e
if [ "$1" = configure ]; then
  getent group veltrix >/dev/null || addgroup --quiet --system veltrix
  for program in /usr/bin/aiotest /usr/bin/aiosetup /usr/bin/aiocheck; do
    dpkg-statoverride --list "$program" >/dev/null ||
      dpkg-statoverride --update --add root veltrix 0750 "$program"
    setcap cap_sys_rawio+ep "$program" || true
  done
fi
EOF_POSTINST
cat >"$old/DEBIAN/postrm" <<'EOF_POSTRM'
#!/bin/sh
set -e
if [ "$1" = purge ]; then
  for program in /usr/bin/aiotest /usr/bin/aiosetup /usr/bin/aiocheck; do
    if dpkg-statoverride --list "$program" >/dev/null; then dpkg-statoverride --remove "$program"; fi
  done
fi
EOF_POSTRM
chmod 0755 "$old/DEBIAN/postinst" "$old/DEBIAN/postrm"
dpkg-deb --root-owner-group --build "$old" "$scratch/old.deb" >/dev/null
dpkg -i "$scratch/old.deb" >"$scratch/install-old.log" 2>&1 ||
  { cat "$scratch/install-old.log"; fail "dpkg -i of the 1.0 layout"; exit 1; }
installed=1
made_group=1
[ "$(stat -c '%U:%G %a' /usr/bin/aiotest)" = "root:$group 750" ] ||
  fail "the 1.0 layout's /usr/bin/aiotest is $(stat -c '%U:%G %a' /usr/bin/aiotest)"

# Upgraded: the real-port programs belong to root and the group, 0750, with
# the capability (or the postinst said why the file system cannot hold it);
# their launchers under the old names are open to all, without a capability
# or an override. The same holds for a fresh install (below).
dpkg -i "$deb" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "dpkg -i"; exit 1; }
gid=$(getent group "$group" | cut -d: -f3)
[ -n "$gid" ] || fail "no group $group after the install"
[ -n "$gid" ] && [ "$gid" -lt 1000 ] || fail "group $group is no system group (gid $gid)"
capabilities=1
check_installed() {
  local log=$1 program path
  for program in "${programs[@]}"; do
    path=$port_dir/$program
    [ "$(stat -c '%U:%G %a' "$path")" = "root:$group 750" ] ||
      fail "$path is $(stat -c '%U:%G %a' "$path"), not root:$group 750"
    [ "$(dpkg-statoverride --list "$path")" = "root $group 750 $path" ] ||
      fail "no statoverride for $path: '$(dpkg-statoverride --list "$path" || true)'"
    if ! getcap "$path" | grep -q 'cap_sys_rawio=ep'; then
      capabilities=0
      grep -q "$path cannot carry the capability cap_sys_rawio" "$log" ||
        fail "$path has no capability and the install did not say why: $(cat "$log")"
    fi
    path=/usr/bin/$program
    [ "$(stat -c '%U:%G %a' "$path")" = "root:root 755" ] ||
      fail "the launcher $path is $(stat -c '%U:%G %a' "$path"), not root:root 755"
    [ -z "$(getcap "$path")" ] || fail "the launcher $path has a capability"
    ! dpkg-statoverride --list "$path" >/dev/null || fail "the launcher $path has an override"
  done
}
check_installed "$scratch/install.log"
[ "$capabilities" -eq 1 ] || echo "NOTE: this file system holds no file capabilities; checked the message instead"
for program in "${sims[@]}"; do
  [ "$(stat -c '%U:%G %a' "/usr/bin/$program")" = "root:root 755" ] ||
    fail "/usr/bin/$program is $(stat -c '%U:%G %a' "/usr/bin/$program"), not open to all"
  [ -z "$(getcap "/usr/bin/$program")" ] || fail "/usr/bin/$program has a capability"
done

# Users: one outside the group, one admitted as the manual pages say.
runs=(/usr/bin/python3 "$here/package_user_runs.py")
useradd --system --no-create-home --shell /usr/sbin/nologin "$outsider"
useradd --system --no-create-home --shell /usr/sbin/nologin "$member"
adduser --quiet "$member" "$group"
version_line="(VELTRIX service software) $project_version"
# Whatever the arguments, a user who may not run the program gets the
# launcher's line and the program's own refusal status (aiocheck's is 3).
for program in "${programs[@]}"; do
  refusal_status=1
  [ "$program" != aiocheck ] || refusal_status=3
  for args in --version "" --no-such-option; do
    status=0
    out=$("${runs[@]}" as "$outsider" "/usr/bin/$program" $args 2>&1) || status=$?
    [ "$status" -eq "$refusal_status" ] &&
      [ "$out" = "$program: only members of the group $group may use the card; an administrator admits you with: sudo adduser $outsider $group (it counts from your next login)" ] ||
      fail "$outsider ran $program $args (status $status): $out"
    status=0
    out=$("${runs[@]}" stale "$member" "/usr/bin/$program" $args 2>&1) || status=$?
    [ "$status" -eq "$refusal_status" ] &&
      [ "$out" = "$program: only members of the group $group may use the card; $member was added to it after this session began: log out and in again" ] ||
      fail "$member in a session without the group ran $program $args (status $status): $out"
  done
  out=$("${runs[@]}" as "$member" "/usr/bin/$program" --version 2>&1) ||
    fail "$member cannot run $program --version: $out"
  [[ "$out" == *"$program $version_line"* ]] || fail "$program --version says '$out'"
done
# A member reaches the refusal or the screen; with the capability on the file
# (and in the bounding set) the refusal is never the missing capability.
# aiosetup is left out: on a machine whose kernel grants the ports, its
# first screen scans them.
reached=$("${runs[@]}" reach "$member" /usr/bin/aiotest) || fail "member: $reached"
echo "member running aiotest: $reached"
rawio_bounded=$(( (0x$(sed -n 's/^CapBnd:\t//p' /proc/self/status) >> 17) & 1 ))
if [ "$capabilities" -eq 1 ] && [ "$rawio_bounded" -eq 1 ] && [[ "$reached" == *"no CAP_SYS_RAWIO"* ]]; then
  fail "the member did not get the file's capability: $reached"
fi
"${runs[@]}" sim "$outsider" /usr/bin/aiotest-sim || fail "aiotest-sim as $outsider"

# The service records: the group's folder (set-group-ID) and an empty store
# the group may write; a member reads it (no check yet: status 1), anyone
# else is refused with the store's reason (status 4).
[ "$(stat -c '%U:%G %a' "$records_dir")" = "root:$group 2770" ] ||
  fail "$records_dir is $(stat -c '%U:%G %a' "$records_dir"), not root:$group 2770"
[ "$(stat -c '%U:%G %a' "$spool_dir")" = "root:$group 3770" ] ||
  fail "$spool_dir is $(stat -c '%U:%G %a' "$spool_dir"), not root:$group 3770"
[ "$(stat -c '%U:%G %a %s' "$store")" = "root:$group 660 0" ] ||
  fail "$store is $(stat -c '%U:%G %a %s' "$store"), not an empty root:$group 660 file"
status=0
out=$("${runs[@]}" as "$member" /usr/bin/aiorecords list 2>&1) || status=$?
[ "$status" -eq 1 ] && [[ "$out" == *"no check matches"* ]] ||
  fail "$member listing the empty store: status $status: $out"
# A member's check lands in the group's store under the member's name (a
# loaded machine may fail the check's timing: the record is what counts).
status=0
out=$("${runs[@]}" as "$member" /usr/bin/aiocheck-sim --records "$store" 2>&1) || status=$?
{ [ "$status" -eq 0 ] || [ "$status" -eq 1 ]; } && [[ "$out" == *"recorded as check 1 in $store"* ]] ||
  fail "$member recording a check: status $status: $out"
out=$("${runs[@]}" as "$member" /usr/bin/aiorecords list --all 2>&1) ||
  fail "$member listing the store: $out"
[[ "$out" == "1  "*"  $member  VX0001  0x200  "* ]] || fail "the store lists '$out'"
status=0
out=$("${runs[@]}" as "$outsider" /usr/bin/aiorecords list 2>&1) || status=$?
[ "$status" -eq 4 ] && [[ "$out" == *"$store"* ]] ||
  fail "$outsider listing the store: status $status: $out"
for file in "$store" "$store-wal" "$store-shm"; do
  [ ! -e "$file" ] || [ "$(stat -c '%G %a' "$file")" = "$group 660" ] ||
    fail "$file is $(stat -c '%G %a' "$file") after a member's run, not $group 660"
done

# Removed: the files go, the group and the overrides stay until the purge;
# the group stays after it too, with its members (a system group).
dpkg -L "$package" >"$scratch/files"
dpkg -r "$package" >"$scratch/remove.log" 2>&1 || { cat "$scratch/remove.log"; fail "dpkg -r"; }
for program in "${programs[@]}" "${sims[@]}"; do
  [ ! -e "/usr/bin/$program" ] || fail "/usr/bin/$program stays after the removal"
done
getent group "$group" >/dev/null || fail "the removal took the group (only the purge should)"
[ -s "$store" ] || fail "the removal took the service records"
# A check kept while its store was away.
install -o "$member" -g "$group" -m 0640 /dev/null "$spool_dir/kept.check"
dpkg --purge "$package" >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; fail "dpkg --purge"; }
installed=0
[ -f "$spool_dir/kept.check" ] || fail "the purge took a spool that holds a check"
grep -q "checks not yet recorded are kept in $spool_dir" "$scratch/purge.log" ||
  fail "the purge did not say where the spool was left: $(cat "$scratch/purge.log")"
[ -s "$store" ] || fail "the purge took a store that holds a check"
grep -q "records are kept in $store; the package installed again reads them" "$scratch/purge.log" ||
  fail "the purge did not say where the records were left: $(cat "$scratch/purge.log")"
getent group "$group" >/dev/null || fail "the purge took the group $group"
id -nG "$member" | grep -qw "$group" || fail "the purge took $member out of the group $group"
for program in "${programs[@]}"; do
  for path in "/usr/bin/$program" "$port_dir/$program"; do
    ! dpkg-statoverride --list "$path" >/dev/null || fail "statoverride of $path stays"
  done
done
while read -r path; do
  # Directories the package shares with others stay; its own do not.
  if [ -d "$path" ]; then
    case "$path" in */$package | */$package/*) fail "$path stays after the purge" ;; esac
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path stays after the purge"
  fi
done <"$scratch/files"
if dpkg-query -W "$package" >/dev/null 2>&1; then fail "dpkg still knows $package"; fi
# A purge with the store and the spool still empty, as the install made
# them, takes them.
rm -rf "$records_dir" "$spool_dir"
dpkg -i "$deb" >"$scratch/install2.log" 2>&1 || { cat "$scratch/install2.log"; fail "dpkg -i again"; }
installed=1
check_installed "$scratch/install2.log"
dpkg --purge "$package" >"$scratch/purge2.log" 2>&1 || { cat "$scratch/purge2.log"; fail "dpkg --purge again"; }
installed=0
[ ! -e "$records_dir" ] || fail "the purge left the empty records folder: $(ls -la "$records_dir")"
[ ! -e "$spool_dir" ] || fail "the purge left the empty spool: $(ls -la "$spool_dir")"

# The group was made by this test's install: it goes before the next step.
groupdel "$group"
made_group=0

# cmake --install: into a staging folder (as cpack installs) nothing is
# given to the group; by root onto the running system (here a prefix of its
# own) the same group, mode and capability as the package's.
DESTDIR=$scratch/stage cmake --install "$scratch/first" >"$scratch/stage.log" 2>&1 ||
  { cat "$scratch/stage.log"; fail "cmake --install into a staging folder"; }
for program in "${programs[@]}"; do
  for path in "$scratch/stage/usr/bin/$program" "$scratch/stage$port_dir/$program"; do
    [ "$(stat -c '%U:%G %a' "$path")" = "root:root 755" ] ||
      fail "staged $path is $(stat -c '%U:%G %a' "$path")"
  done
done
! getent group "$group" >/dev/null || fail "a staged install created the group $group"
made_group=1
cmake --install "$scratch/first" --prefix "$scratch/live" >"$scratch/live.log" 2>&1 ||
  { cat "$scratch/live.log"; fail "cmake --install onto the system"; }
for program in "${programs[@]}"; do
  path=$scratch/live/libexec/veltrix/$program
  [ "$(stat -c '%U:%G %a' "$path")" = "root:$group 750" ] ||
    fail "cmake-installed $program is $(stat -c '%U:%G %a' "$path"), not root:$group 750"
  if [ "$capabilities" -eq 1 ] && ! getcap "$path" | grep -q 'cap_sys_rawio=ep'; then
    fail "cmake-installed $program has no capability"
  fi
done
for program in "${sims[@]}"; do
  [ "$(stat -c '%a' "$scratch/live/bin/$program")" = 755 ] || fail "cmake-installed $program is closed"
done
if getent group "$group" >/dev/null; then groupdel "$group"; fi
made_group=0

# Reproducible: the same commit built in another tree gives the same bytes.
second=$(build "$scratch/second")
cmp "$deb" "$second" || fail "two builds of one commit differ"

[ "$failures" -eq 0 ] && echo "package $(field Version): all checks passed"
exit $((failures > 0))
