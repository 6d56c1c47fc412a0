#!/bin/sh
# A throwaway PostgreSQL server for the tests: Debian's server binaries,
# a cluster in DIR listening on a Unix socket in DIR only (no TCP), run by
# an unprivileged user (initdb refuses root: as root the cluster belongs to
# postgres, or nobody where that user is missing), removed by "stop".
#   pg_test_server.sh start DIR   -> the server runs; exit 77 without the binaries
#   pg_test_server.sh stop DIR    -> stopped and DIR removed
#   pg_test_server.sh halt DIR    -> stopped, the cluster kept (an outage)
#   pg_test_server.sh resume DIR  -> a halted cluster serving again
# Roles: veltrix_test (superuser, trusted on the socket) and station_pw,
# which must give the password "station-secret" (for the refusal cases).
set -eu
action=$1
dir=$2
bin=${VELTRIX_PG_BIN:-/usr/lib/postgresql/15/bin}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  getent passwd postgres >/dev/null || owner=nobody
fi

serve() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=60" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
}

case $action in
start)
  if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "no PostgreSQL server binaries in $bin (Debian package postgresql)" >&2
    exit 77
  fi
  # A server left by an earlier run that was cut off goes first.
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U veltrix_test --auth=trust -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  # station_pw must give its password; every other role is trusted.
  as_owner sh -c "printf '%s\n' 'local all station_pw scram-sha-256' 'local all all trust' \
    >'$dir/data/pg_hba.conf'"
  serve
  "$bin/psql" -X -q -h "$dir" -U veltrix_test -d postgres \
    -c "CREATE ROLE station_pw LOGIN PASSWORD 'station-secret'" >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
halt)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  serve
  ;;
*)
  echo "usage: $0 start|stop|halt|resume DIR" >&2
  exit 2
  ;;
esac
