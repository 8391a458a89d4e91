#!/usr/bin/env bash
# Runs one Windows program, 32-bit or 64-bit, under Wine in the project's own Wine prefix (made on
# first use, with a CJK font standing in for the Chinese UI font). Without an X display it runs on
# a private Xvfb.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/utf8-locale.sh
source "$repo/scripts/lib/utf8-locale.sh"
export WINEPREFIX=${WINEPREFIX:-$repo/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ "$("$repo/scripts/ia32.sh" width "$1" 2>/dev/null)" = PE32 ] && [ "$("$repo/scripts/ia32.sh" mode)" != native ]; then
  echo "SKIPPED: $1 is a 32-bit program and this kernel does not run 32-bit code (scripts/ia32.sh)"
  exit 77
fi
"$repo/scripts/wine-prefix.sh" "$WINEPREFIX"
# The 64-bit loader starts PE32 and PE32+ programs alike in a prefix that has both halves.
exec /usr/lib/wine/wine64 "$@"
