#!/bin/sh
# Runs a command inside a private D-Bus session with gnome-keyring unlocked, in a scratch home.
# With WEXLY_KEYRING=absent the daemon runs without any keyring (nothing was ever unlocked).
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY
exec dbus-run-session -- sh -c '
  if [ "${WEXLY_KEYRING:-}" = absent ]; then
    eval "$(gnome-keyring-daemon --start --components=secrets)"
    export WEXLY_SECRET_SERVICE_TEST=absent
  else
    eval "$(printf "wexly-test" | gnome-keyring-daemon --unlock --components=secrets)"
    export WEXLY_SECRET_SERVICE_TEST=unlocked
  fi
  export GNOME_KEYRING_CONTROL
  "$@"' sh "$@"
