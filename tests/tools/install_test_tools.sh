#!/usr/bin/env bash
# Puts the terminals the end-to-end tests drive on the machine, where it can: GNU screen, the
# terminfo entries that Debian keeps in ncurses-term (st, rxvt-unicode, putty, vte, konsole)
# and kitty's own (kitty-terminfo, xterm-kitty). Installs only as root with apt-get; otherwise,
# or when the packages cannot be fetched, it says so and the tests that need them are skipped.
# Never fails the build.
set -u

missing=()
command -v screen >/dev/null 2>&1 || missing+=(screen)
infocmp st-256color >/dev/null 2>&1 || missing+=(ncurses-term)
infocmp xterm-kitty >/dev/null 2>&1 || missing+=(kitty-terminfo)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "note: ${missing[*]} not installed; the tests that need them are skipped" >&2
  exit 0
fi

install() {
  DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >/dev/null 2>&1
}
if ! install; then
  timeout 300 apt-get update -q >/dev/null 2>&1
  install || echo "note: could not install ${missing[*]}; the tests that need them are skipped" >&2
fi
exit 0
