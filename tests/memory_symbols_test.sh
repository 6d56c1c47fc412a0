#!/usr/bin/env bash
# Which programs carry the code that writes or erases a card's memory, read
# off their symbols with nm -C. "read-only": none of the programs given may
# show an EepromWrite, EepromErase*, EWEN or EWDS symbol (aiocheck, which
# promises never to change a memory and runs with cap_sys_rawio). "programs":
# each must show them (aiosetup), so the check is seen to find them where
# they are. Either way a program must show card::EepromRead, so a stripped
# binary, which shows nothing, cannot pass.
# Usage: memory_symbols_test.sh read-only|programs PROGRAM...
set -euo pipefail
mode=$1
shift
programming='EepromWrite|EepromErase|EWEN|EWDS'
status=0
for program in "$@"; do
  if ! symbols=$(nm -C "$program"); then
    echo "FAIL: nm -C $program"
    status=1
    continue
  fi
  if ! grep -q 'card::EepromRead(' <<<"$symbols"; then
    echo "FAIL: $program shows no card::EepromRead symbol (stripped?), so nothing is judged"
    status=1
    continue
  fi
  found=$(grep -E "$programming" <<<"$symbols" || true)
  case $mode in
    read-only)
      if [ -n "$found" ]; then
        echo "FAIL: $program carries the memory's programming code:"
        echo "$found"
        status=1
      fi
      ;;
    programs)
      [ -n "$found" ] || { echo "FAIL: $program shows none of $programming"; status=1; }
      ;;
    *)
      echo "usage: $0 read-only|programs PROGRAM..." >&2
      exit 2
      ;;
  esac
done
exit "$status"
