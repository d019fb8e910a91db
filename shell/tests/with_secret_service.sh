#!/bin/sh
# Runs a command inside a private D-Bus session in a scratch home. The bus activates no services, so
# only what this script starts answers on it:
#   (default)              gnome-keyring unlocked, with its default collection
#   WEXLY_KEYRING=absent   gnome-keyring without any collection (nothing was ever unlocked) and no
#                          prompter to create one
#   WEXLY_KEYRING=none     no Secret Service at all; the test may start one later
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY
cat > "$scratch/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
exec dbus-run-session --config-file="$scratch/bus.conf" -- sh -c '
  case "${WEXLY_KEYRING:-}" in
    absent)
      eval "$(gnome-keyring-daemon --start --components=secrets)"
      export WEXLY_SECRET_SERVICE_TEST=absent ;;
    none)
      export WEXLY_SECRET_SERVICE_TEST=none ;;
    *)
      eval "$(printf "wexly-test" | gnome-keyring-daemon --unlock --components=secrets)"
      export WEXLY_SECRET_SERVICE_TEST=unlocked ;;
  esac
  export GNOME_KEYRING_CONTROL
  "$@"' sh "$@"
