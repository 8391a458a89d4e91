#!/usr/bin/env bash
# Makes a Wine prefix ready for the program: created once, then the Chinese UI font face mapped to
# the Debian CJK font so that labels and buttons show their text instead of boxes. A prefix made
# before wine32 was installed has an empty syswow64 and cannot run 32-bit programs: it is made anew.
set -euo pipefail
prefix=$1
# shellcheck source=lib/utf8-locale.sh
source "$(dirname "$0")/lib/utf8-locale.sh"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
runs_32bit() {
  [ -n "$(ls -A "$prefix/drive_c/windows/syswow64" 2>/dev/null)" ]
}
# A kernel without a 32-bit mode gives a prefix with only its 64-bit half (scripts/ia32.sh).
ia32=$("$(dirname "$0")/ia32.sh" mode 2>/dev/null)
[ -f "$prefix/.zorvi-ready" ] && { [ "$ia32" != native ] || runs_32bit; } && exit 0
rm -rf "$prefix"

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# The 64-bit loader runs both widths in a prefix made after wine32 was installed.
loader=/usr/lib/wine/wine64
"$loader" wineboot -i >/dev/null 2>&1
# The program's own face, and Tahoma, which Wine's message boxes and dialogs use.
for face in "Microsoft YaHei UI" "Tahoma"; do
  "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
done
wineserver -w
[ "$ia32" != native ] || runs_32bit ||
  { echo "wine-prefix: $prefix was made without its 32-bit half (syswow64 is empty)" >&2; exit 1; }
touch "$prefix/.zorvi-ready"
