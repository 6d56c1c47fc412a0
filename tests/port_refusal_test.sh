#!/usr/bin/env bash
# The port grant seen from outside, through the probe: refused, it writes
# exactly one line on stderr naming the ports, the reason and the remedy and
# exits 1; granted, no privilege is left afterwards. First against the real
# kernel, then with ioperm replaced by a preloaded stand-in so that the grant
# and each refusal are taken on any machine. After a grant the probe must not
# be dumpable (no debugger can attach), must not be root (a program root
# started goes to the sudo user or nobody), and must have forgotten the
# variables that point the terminal library at a user's own descriptions.
# Usage: port_refusal_test.sh PROBE FAKE_IOPERM_LIBRARY
set -euo pipefail
probe=$(readlink -f "$1")
fake=$(readlink -f "$2")
nobody=65534
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the probe behind the given command prefix; sets status, out and err.
run() {
  local errfile
  errfile=$(mktemp)
  status=0
  out=$("$@" "$probe" 2>"$errfile" </dev/null) || status=$?
  err=$(cat "$errfile")
  rm -f "$errfile"
}

# The same with ioperm failing with errno $1 (0: granted).
run_faked() {
  local error=$1
  shift
  run "$@" env LD_PRELOAD="$fake" FAKE_IOPERM_ERRNO="$error" \
    TERMINFO=/tmp TERMINFO_DIRS=/tmp TERMCAP=/tmp HOME=/tmp
}

# The line must name this reason, unless a kernel lockdown overrides it.
reason() {
  case "$(sed -n 's/.*\[\([a-z]*\)\].*/\1/p' /sys/kernel/security/lockdown 2>/dev/null)" in
    integrity | confidentiality) echo 'kernel lockdown is in' ;;
    *) echo "$1" ;;
  esac
}

# $1: what ran, $2: text the single line must hold.
expect_refusal() {
  local lines
  lines=$(printf '%s\n' "$err" | grep -c '' || true)
  [ "$status" -eq 1 ] || fail "$1: status $status, not 1"
  { [ -n "$err" ] && [ "$lines" -eq 1 ]; } || fail "$1: stderr is not one line: '$err'"
  [ -z "$out" ] || fail "$1: wrote to stdout: '$out'"
  case "$err" in
    "port_access_probe: "*"I/O ports 0x200-0x3FF"*) ;;
    *) fail "$1: line does not name the program and the ports: '$err'" ;;
  esac
  case "$err" in
    *"$2"*) ;;
    *) fail "$1: line does not say '$2': '$err'" ;;
  esac
}

field() {
  printf '%s\n' "$out" | grep "^$1:" | cut -d: -f2- | xargs
}

# $1: what ran, $2: the uid and gid expected in every slot afterwards.
expect_dropped() {
  [ "$status" -eq 0 ] || fail "$1: status $status: $err"
  local name
  for name in Uid Gid; do
    [ "$(field $name)" = "$2 $2 $2 $2" ] || fail "$1: $name is '$(field $name)', not all $2"
  done
  for name in CapInh CapPrm CapEff; do
    [ "$(field $name)" = 0000000000000000 ] || fail "$1: $name is '$(field $name)'"
  done
  [ "$(field NoNewPrivs)" = 1 ] || fail "$1: no_new_privs is '$(field NoNewPrivs)'"
  [ "$(field Dumpable)" = 0 ] || fail "$1: dumpable is '$(field Dumpable)'"
  [ -z "$(field Terminfo)" ] || fail "$1: still set: '$(field Terminfo)'"
}

if [ "$(id -u)" -ne 0 ]; then
  # Without root only the refusals can be shown.
  run env
  if [ "$status" -eq 0 ]; then
    expect_dropped "as $(id -un), granted" "$(id -u)"
  else
    expect_refusal "as $(id -un)" "$(reason '')"
  fi
  run_faked 1
  expect_refusal "as $(id -un), EPERM" "$(reason "sudo setcap cap_sys_rawio+ep $probe")"
  run_faked 0 env SUDO_UID=0 SUDO_GID=0
  expect_dropped "as $(id -un), granted, SUDO_UID 0 planted" "$(id -u)"
  exit $((failures > 0))
fi

command -v setpriv >/dev/null || { echo "setpriv (util-linux) is missing"; exit 77; }
as_nobody=(setpriv "--reuid=$nobody" "--regid=$nobody" --clear-groups)
"${as_nobody[@]}" test -x "$probe" -a -r "$fake" ||
  { echo "user $nobody cannot reach the probe"; exit 77; }

# The supplementary groups a root run ends with: nobody gets the port group
# alone (where the system has it), a sudo user its own groups.
sorted_groups() { tr ' ' '\n' | sed '/^$/d' | sort -n | xargs; }
nobody_groups=$(getent group veltrix | cut -d: -f3 || true)
sudo_groups=$(id -G 1000 2>/dev/null | sorted_groups || true)

# The real kernel. Whatever it decides, nobody is never granted.
run env -u SUDO_UID -u SUDO_GID setpriv --groups=100
root_status=$status
if [ "$status" -eq 0 ]; then
  expect_dropped "as root" $nobody
  [ "$(field Groups)" = "$nobody_groups" ] || fail "as root: groups '$(field Groups)' left"
else
  expect_refusal "as root" "$(reason '')"
fi
root_line=$err
run "${as_nobody[@]}"
case "$root_line" in
  *"is not available"*) expect_refusal "as nobody" "is not available" ;;
  *) expect_refusal "as nobody" "$(reason "have $probe installed for the group")" ;;
esac
if [ "$root_status" -eq 0 ]; then
  # Started like a set-user-ID root program by nobody: back to nobody.
  run setpriv --ruid=$nobody --rgid=$nobody --groups=100
  expect_dropped "set-user-ID root run by nobody" $nobody
  [ -z "$(field Groups)" ] || fail "set-user-ID: groups '$(field Groups)' left"
fi

# The stand-in ioperm: each reason in turn, and the grant.
run_faked 1 "${as_nobody[@]}"
expect_refusal "EPERM as nobody" "$(reason "run as root, or have $probe installed for the group")"
run_faked 1 setpriv --bounding-set=-sys_rawio
expect_refusal "EPERM as root without CAP_SYS_RAWIO" "$(reason 'running as root but without CAP_SYS_RAWIO')"
run_faked 38 env # ENOSYS
expect_refusal "ENOSYS" "ioperm system call is not available here"
run_faked 0 env -u SUDO_UID -u SUDO_GID setpriv --groups=100
expect_dropped "granted as root" $nobody
[ "$(field Groups)" = "$nobody_groups" ] || fail "granted as root: groups '$(field Groups)' left"
run_faked 0 env SUDO_UID=1000 SUDO_GID=1000 setpriv --groups=100
expect_dropped "granted as root through sudo" 1000
[ "$(field Groups | sorted_groups)" = "$sudo_groups" ] ||
  fail "granted through sudo: groups '$(field Groups)', not the user's own '$sudo_groups'"

# Root that may not change groups cannot shed them: a failed drop refuses too.
run_faked 0 setpriv --bounding-set=-setgid
expect_refusal "granted as root without CAP_SETGID" "privileges could not be dropped (setgroups: "

exit $((failures > 0))
