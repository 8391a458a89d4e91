#!/usr/bin/env bash
# The 32-bit Windows suites where this kernel runs no 32-bit code (scripts/ia32.sh): a Debian 12
# virtual machine, booted by qemu-system-x86_64 under software emulation, runs Debian's 32-bit
# Wine like a real machine. The guest image is made once per machine (vm32/make-image.sh) and kept
# until that script, the guest's init or the guest's package list changes. Each run boots it with
# a throwaway overlay, copies the suites of `ctest --preset win32 -L windows_suite` and the shipped
# ZorviSync.exe onto the guest's own disk, runs them there on a private Xvfb, starts the program
# and has the room's probe read its window, brings the results back to build/vm32/ and powers the
# guest off. Needs root (the image) and the win32 preset built.
#
#   vm32.sh          make the image when needed, then run; exits with the suites' outcome
#                    (1 also when the program's window was not whole or did not stay up)
#   vm32.sh image    only make the image when needed
#
# Environment: ZORVI_VM32_CACHE (where the image is kept, default /var/cache/zorvi-sync/vm32),
# ZORVI_VM32_SECONDS (the bound of one boot and run, default 2700).
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

cache=${ZORVI_VM32_CACHE:-/var/cache/zorvi-sync/vm32}
run_seconds=${ZORVI_VM32_SECONDS:-2700}
build=$repo/build/win32
results=$repo/build/vm32
guest_repo=/srv/zorvi-run/repo  # where guest-init.sh unpacks the run's checkout
# The image is made anew when what makes it changes.
identity=$({ cat "$repo/scripts/vm32/make-image.sh" "$repo/scripts/vm32/guest-init.sh"
             "$repo/scripts/setup-debian.sh" --vm32-list; } | sha256sum | cut -c 1-16)
image=$cache/guest-$identity

say() { echo "vm32: $*"; }
fail() { echo "vm32: $*" >&2; exit 1; }

ensure_image() {
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  flock 9
  if [ ! -f "$image/root.img" ]; then
    rm -rf --one-file-system "$cache"/guest-*
    "$repo/scripts/vm32/make-image.sh" "$image" || exit 1
  fi
  flock -u 9
}

# The run's archive: the suites' CTest file, every file its tests name, the scripts that start
# Wine, the program and the probe, all under the guest's copy of this checkout.
pack_run() {
  local staging=$1 file
  ctest --test-dir "$build" -L windows_suite --show-only=json-v1 >"$staging/suites.json" ||
    fail "ctest could not list the win32 preset's suites (build it first)"
  python3 "$repo/scripts/vm32/guest_suites.py" "$repo" "$guest_repo" "$staging/run/suites" \
    <"$staging/suites.json" >"$staging/files" || fail "the suites could not be listed"
  printf '%s\n' "$repo/scripts/wine-prefix.sh" "$repo/scripts/ia32.sh" "$repo/scripts/lib/utf8-locale.sh" \
    "$build/app/windows/ZorviSync.exe" "$build/tests/room/zorvi_probe.exe" "$build/tests/room/nvidia-smi.exe" \
    >>"$staging/files"
  while read -r file; do
    [ -f "$file" ] || fail "missing: $file (build the win32 preset first)"
    install -D "$file" "$staging/run/repo/${file#"$repo"/}"
  done <"$staging/files"
  install -m 755 "$repo/scripts/vm32/guest-run.sh" "$staging/run/guest-run.sh"
  tar -cf "$staging/run.tar" -C "$staging/run" .
}

boot() {  # <staging>: the guest's console on standard output, without its terminal controls
  local staging=$1
  truncate -s 512M "$staging/results.img"
  timeout --kill-after=10 "$run_seconds" qemu-system-x86_64 -machine q35 -cpu qemu64 -smp 2 -m 4G \
    -display none -monitor none -serial stdio -nic none -no-reboot \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw quiet init=/usr/local/sbin/zorvi-guest-init" \
    -drive file="$image/root.img",format=raw,if=virtio,snapshot=on \
    -drive file="$staging/run.tar",format=raw,if=virtio,readonly=on \
    -drive file="$staging/results.img",format=raw,if=virtio </dev/null |
    sed -u -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1bc//g' -e 's/\r$//'
  return "${PIPESTATUS[0]}"
}

staging=
trap '[ -z "$staging" ] || rm -rf "$staging"' EXIT

run() {
  local code started
  command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is missing: run scripts/setup-debian.sh"
  ensure_image
  staging=$(mktemp -d)
  pack_run "$staging"
  say "booting the guest (bound ${run_seconds} s)"
  started=$SECONDS
  boot "$staging"
  code=$?
  say "the guest ran $((SECONDS - started)) s$([ "$code" -eq 124 ] && echo ", and was stopped at its bound")"
  rm -rf "$results"
  mkdir -p "$results"
  tar -xf "$staging/results.img" -C "$results" 2>/dev/null
  [ -s "$results/exit-code" ] || fail "the guest brought back no results"
  say "timings in the guest: $(paste -sd ';' "$results/timings" 2>/dev/null)"
  echo "=== vm32: the 32-bit suites' closing lines, from inside the guest"
  grep -E '^[0-9]+% tests passed|^Total Test time|^The following tests|^[[:space:]]+[0-9]+ - ' "$results/suites.log"
  code=$(cat "$results/exit-code")
  echo "=== vm32: the shipped ZorviSync.exe in the guest"
  python3 "$repo/tests/room/checks/guest_window.py" "$results" || code=1
  return "$code"
}

case ${1:-run} in
  image) ensure_image ;;
  run) run ;;
  *) sed -n '2,/^set -uo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
