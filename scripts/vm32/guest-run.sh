#!/bin/bash
# One run inside the 32-bit test guest (scripts/vm32.sh), started by its init with the run's folder
# and the folder whose files go back to the host. Runs the 32-bit Windows suites with CTest on a
# private Xvfb, then starts the shipped ZorviSync.exe beside the room's stand-in nvidia-smi, has
# the room's probe read its window once its profile line is written, keeps it open a while, reads
# it again and closes it. Every step is bounded in time.
set -uo pipefail
run=$1
results=$2
repo=$run/repo
SUITES_SECONDS=2100  # within scripts/vm32.sh's bound of the whole boot and run
HOLD_SECONDS=40
WINDOW_WAIT_SECONDS=180
CLOSE_WAIT_SECONDS=60
# What the stand-in nvidia-smi reports; its file goes back with the results, and
# tests/room/checks/guest_window.py looks for the same values in the profile line.
GPU="NVIDIA GeForce RTX 3060"
DRIVER=546.33
VBIOS=94.06.2F.00.9A

# shellcheck source=../lib/utf8-locale.sh
source "$repo/scripts/lib/utf8-locale.sh"
export HOME=/root USER=root
export WINEPREFIX=$repo/build/wineprefix WINEDEBUG=-all
# A crash prints its line and ends the program: Wine's crash dialog would wait for minutes here.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
loader=/usr/lib/wine/wine64

timed() {  # <label> <command...>: runs the command and writes down how long it took
  local started=$SECONDS code
  "${@:2}"
  code=$?
  echo "$1 $((SECONDS - started)) s (exit $code)" | tee -a "$results/timings"
  return $code
}

Xvfb :7 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:7
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done

timed "prefix" "$repo/scripts/wine-prefix.sh" "$WINEPREFIX"

echo "=== guest: the 32-bit Windows suites (ctest)"
timed "suites" timeout --kill-after=30 "$SUITES_SECONDS" \
  ctest --test-dir "$run/suites" --output-on-failure --verbose 2>&1 | tee "$results/suites.log"
suites=${PIPESTATUS[0]}

echo "=== guest: the shipped ZorviSync.exe"
program() {
  local windows=$WINEPREFIX/drive_c/windows app code
  # On the Windows PATH, as the room's machines have it.
  cp "$repo/build/win32/tests/room/nvidia-smi.exe" "$windows/"
  printf 'product=%s\r\ndriver=%s\r\nvbios=%s\r\n' "$GPU" "$DRIVER" "$VBIOS" >"$windows/nvidia-smi.txt"
  cp "$windows/nvidia-smi.txt" "$results/"
  (cd "$run" && exec "$loader" "$repo/build/win32/app/windows/ZorviSync.exe") >"$results/program.out" 2>&1 &
  app=$!
  probe() { timeout 120 "$loader" "$repo/build/win32/tests/room/zorvi_probe.exe" "$@"; }
  probe wait-window "$WINDOW_WAIT_SECONDS" >"$results/window-wait.jsonl" || { echo "guest: no window"; return 1; }
  probe wait-text "$GPU" "$WINDOW_WAIT_SECONDS" >/dev/null || echo "guest: the profile line did not name $GPU"
  probe dump >"$results/window.jsonl"
  sleep "$HOLD_SECONDS"
  if kill -0 "$app" 2>/dev/null; then
    echo "running after $HOLD_SECONDS s" >"$results/program-held"
  fi
  probe dump >"$results/window-later.jsonl"
  probe close >/dev/null
  for _ in $(seq "$CLOSE_WAIT_SECONDS"); do kill -0 "$app" 2>/dev/null || break; sleep 1; done
  if kill -0 "$app" 2>/dev/null; then
    kill -KILL "$app"
    echo "guest: the program did not end within $CLOSE_WAIT_SECONDS s of being closed"
    return 1
  fi
  wait "$app"
  code=$?
  echo "$code" >"$results/program-exit-code"
}
timed "program" program

wineserver -k 2>/dev/null
kill "$xvfb" 2>/dev/null
exit "$suites"
