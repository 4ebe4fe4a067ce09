#!/usr/bin/env bash
# Runs a command with wine set up for it alone: a scratch WINEPREFIX, made first (its first
# start, which asks for no Mono or Gecko) and removed with its wineserver afterwards however
# the command ends; no debug channels; no display needed.
#   tests/tools/with_wine_prefix.sh COMMAND [ARGUMENT...]
set -u
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/grixzarn-wine-XXXXXX")" || exit 1
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP
# The prefix is made here, once, so that the tests run side by side in a ready one.
wineboot --init >/dev/null 2>&1 || wine cmd /c exit >/dev/null 2>&1
"$@"
