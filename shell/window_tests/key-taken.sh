#!/usr/bin/env bash
# Another client holds Super+Shift+N: start-up writes its line, and the program goes on running.
# Arguments: the window-test binary (which can hold the key) and the program.
set -uo pipefail
tests=$1 app=$2
tmp=$(mktemp -d)
holder_pid= app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

mkfifo "$tmp/hold"
"$tests" --hold-quick-capture-key < "$tmp/hold" > "$tmp/holder.out" &
holder_pid=$!
exec 3> "$tmp/hold"
wait_for() {  # file text seconds
  local end=$((SECONDS + $3))
  while ((SECONDS < end)); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
wait_for "$tmp/holder.out" held 10 || { echo "the holder did not take the key"; exit 1; }

"$app" 2> "$tmp/app.err" > /dev/null &
app_pid=$!
line="wexly-desktop: failed to register Cmd+Shift+N: Super+Shift+N is already grabbed by another client"
if ! wait_for "$tmp/app.err" "$line" 20; then
  echo "missing line: $line"; cat "$tmp/app.err"; exit 1
fi
kill -0 "$app_pid" 2>/dev/null || { echo "the program stopped"; cat "$tmp/app.err"; exit 1; }
echo "ok: $line"
