#!/usr/bin/env bash
# Whether this machine runs 32-bit x86 Linux code, which the 32-bit half of Wine (and so the
# shipped 32-bit ZorviSync.exe under Wine) is made of. Most x86-64 kernels do. A kernel under some
# hypervisors has no 32-bit mode at all: every i386 program fails there with "Exec format error".
# Emulating it (qemu-user) is no way out: 32-bit Wine under qemu-user takes some 50 s to start a
# process and fails in ways a real machine does not.
#
#   ia32.sh mode            prints native (32-bit programs run here) or none, and why on stderr
#   ia32.sh width <file>    prints PE32 (a 32-bit Windows program) or PE32+ (a 64-bit one)
set -euo pipefail
LOADER=/usr/lib/wine/wine   # wine32's loader: an i386 program that answers --version

mode() {
  local error
  if [ ! -x "$LOADER" ]; then
    echo "ia32: $LOADER is missing: run scripts/setup-debian.sh" >&2
    echo none
  elif ! error=$("$LOADER" --version 2>&1 >/dev/null); then
    echo "ia32: this kernel does not run 32-bit programs ($LOADER: ${error##*: })" >&2
    echo none
  else
    echo native
  fi
}

# The optional header's magic, found through the PE header offset at 0x3c.
width() {
  local header magic
  header=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$header" ] || { echo "ia32: $1 is not a Windows program" >&2; return 1; }
  magic=$(od -An -t x2 -j $((header + 24)) -N 2 "$1" 2>/dev/null | tr -d ' ')
  case $magic in
    010b) echo PE32 ;;
    020b) echo PE32+ ;;
    *) echo "ia32: $1 is not a Windows program" >&2; return 1 ;;
  esac
}

case ${1:-} in
  mode) mode ;;
  width) [ $# -eq 2 ] || { echo "usage: ia32.sh width <file>" >&2; exit 2; }; width "$2" ;;
  *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
