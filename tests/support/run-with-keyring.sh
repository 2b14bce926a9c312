#!/usr/bin/env bash
# Runs a command against a real Secret Service: a private D-Bus session bus, a
# private runtime directory and HOME, and an unlocked gnome-keyring-daemon.
# Nothing touches the user's own keyring. Exits with the command's exit code.
#
#   run-with-keyring.sh command [args...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

# Second stage: we are inside dbus-run-session.
if [ "${RUN_WITH_KEYRING_STAGE:-}" = "inner" ]; then
  unset RUN_WITH_KEYRING_STAGE
  # The daemon prints the variables a client needs (GNOME_KEYRING_CONTROL, …).
  keyring_env="$(printf '%s' pw | gnome-keyring-daemon --unlock --daemonize --components=secrets)"
  while IFS= read -r line; do
    case "$line" in
      *=*) export "${line?}" ;;
    esac
  done <<<"$keyring_env"

  # The daemon takes its bus name a moment after it forks. Ask the bus who
  # owns the name (asking the service itself would have the bus start a
  # second daemon) rather than guessing a delay.
  ready=0
  for _ in $(seq 1 100); do
    owner="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null || true)"
    case "$owner" in
      *"boolean true"*) ready=1 && break ;;
    esac
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "run-with-keyring: the Secret Service did not start" >&2
    exit 1
  fi

  # The daemon watches this bus and exits when dbus-run-session closes it.
  exec "$@"
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/corvessen-keyring.XXXXXXXX")"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

mkdir -m 0700 "$scratch/runtime" "$scratch/home"
status=0
env XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_CACHE_HOME="$scratch/home/.cache" \
  RUN_WITH_KEYRING_STAGE=inner \
  dbus-run-session -- "$0" "$@" || status=$?
exit "$status"
