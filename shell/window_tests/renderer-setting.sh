#!/usr/bin/env bash
# The program started with a WebKit renderer setting (the ones users set when the web view shows a
# blank window on their graphics stack) paints its first screen and is still running afterwards.
#   renderer-setting.sh PROGRAM VARIABLE        (inside run-in-session)
set -uo pipefail
program=$1
setting=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
env "$setting=1" WEXLY_STARTUP_PROBE=front "$program" 2>"$log" >/dev/null &
pid=$!
deadline=$((SECONDS + 60))
until grep -q '^startup: first-paint ' "$log"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: with $setting=1 the program ended (status $?) before its first screen was painted" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    kill -KILL "$pid"
    echo "FAIL: with $setting=1 no first painted screen within 60 s" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  sleep 0.1
done
# The first screen's route change has run; a crash in it would have ended the program by now.
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "FAIL: with $setting=1 the program ended (status $?) right after its first screen" >&2
  exit 1
fi
kill -TERM "$pid"
wait "$pid"
echo "with $setting=1 the first screen was painted"
