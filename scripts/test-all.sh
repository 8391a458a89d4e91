#!/usr/bin/env bash
# Builds the presets and runs every test: the native suite (AddressSanitizer and UBSan, with the
# check that every tool used comes from a package setup-debian.sh installs), the threaded suites
# under ThreadSanitizer, the Windows suites at 64 and at 32 bits under Wine on a private X display
# (at 32 bits in a virtual machine where this kernel runs no 32-bit code: scripts/vm32.sh), the
# end-to-end scenarios in the virtual test room on the shipped 32-bit build, the installer package
# (its tables, and install, upgrade and uninstall under Wine), a release made and checked, and a
# short run of every fuzz target. Installs what is missing.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1
scripts/setup-debian.sh || exit 1
# shellcheck source=lib/utf8-locale.sh
source scripts/lib/utf8-locale.sh
ia32=$(scripts/ia32.sh mode 2>/dev/null)
echo "=== 32-bit programs here: $(scripts/ia32.sh mode 2>&1 | tr '\n' ' ')"

# Each ctest run's output is kept so that the closing summary can say what ran in every suite.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Where no 32-bit code runs here, the virtual machine for the 32-bit suites is made (once per
# machine, mostly downloads and unpacking) while the presets build.
if [ "$ia32" != native ]; then
  scripts/vm32.sh image >"$logs/vm32-image" 2>&1 &
  vm32_image=$!
fi

jobs=$(nproc)
status=0
for preset in native win64 win32; do
  echo "=== build: $preset"
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" || { echo "BUILD FAILED: $preset"; exit 1; }
done
# The Linux agent as shipped (optimised, no sanitizers) and its Debian package: the room's Linux
# machine runs this build, with a native stand-in nvidia-smi.
echo "=== build: linux (zorvi-agent and its Debian package)"
cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs" --target zorvi-agent agent-package zorvi_nvidia_smi ||
  { echo "BUILD FAILED: linux"; exit 1; }
# ThreadSanitizer: the suites whose code runs on several threads.
threaded_tests=(session_net_tests session_keyed_tests session_keyed_scan_tests session_logic_tests session_linux_tests
  input_tests reliability_tests diagnostics_tests pictures_tests)
echo "=== build: tsan (${threaded_tests[*]})"
cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$jobs" --target "${threaded_tests[@]}" ||
  { echo "BUILD FAILED: tsan"; exit 1; }

summary=()
details=()  # what each failure said, for the end of the output (all that a CI page may show)
# <label> <log>: gtest's failure messages, the start of each ThreadSanitizer report, and the
# scripted tests' "FAIL:" lines with what follows them (a failed installer step's log), bounded.
keep_details() {
  local found
  mapfile -t found < <(awk '/: Failure$/ || /^WARNING: ThreadSanitizer/ { n = 8 } /FAIL: / { n = 28 }
    n > 0 { print "    " $0; n-- }' "$2" | head -n 60)
  details+=("$1:" "${found[@]}")
}
summarise() {  # <label> <log>: the ctest tally line, how many of its tests were skipped, and which failed
  local tally skipped failed
  tally=$(grep -E '^[0-9]+% tests passed' "$2" | tail -n 1)
  skipped=$(grep -c -E '\*\*\*Skipped' "$2")
  failed=$(sed -n '/^The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9]* - \([^ ]*\).*/\1/p' "$2" | tr '\n' ' ')
  summary+=("$1: ${tally:-no tally (ctest did not finish)}; $skipped skipped${failed:+; failed: $failed}")
  [ -n "$failed" ] && keep_details "$1" "$2"
}

echo "=== tests: native (AddressSanitizer, UBSan)"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset native -j "$jobs" 2>&1 |
  tee "$logs/native" || status=1
summarise "native (ASan, UBSan)" "$logs/native"

echo "=== tests: threaded suites under ThreadSanitizer"
tsan_failed=()
for suite in "${threaded_tests[@]}"; do
  binary=$(find build/tsan/tests -name "$suite" -type f -executable | head -n 1)
  echo "--- $suite"
  # The 100 MiB floods take minutes under TSan; the endpoints' own flood test checks the same
  # hand-off between the network and GUI threads there.
  skip=()
  [ "$suite" = reliability_tests ] && skip=(--gtest_filter='-SeparatorlessFlood.*')
  TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp" "$binary" --gtest_brief=1 "${skip[@]}" 2>&1 |
    tee "$logs/tsan-$suite"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    status=1
    # The failed tests by name, or the race reports where every test passed.
    failed=$(sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$logs/tsan-$suite" | sort -u | tr '\n' ' ')
    races=$(grep -c '^WARNING: ThreadSanitizer' "$logs/tsan-$suite")
    tsan_failed+=("$suite (${failed:-$races reports})")
    keep_details "ThreadSanitizer, $suite" "$logs/tsan-$suite"
  fi
done
summary+=("ThreadSanitizer: ${#threaded_tests[@]} suites, ${#tsan_failed[@]} failed${tsan_failed[*]:+: ${tsan_failed[*]}}")

echo "=== tests: the Linux agent's Debian package"
version=$(sed -n 's/^project(ZorviSync VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if python3 tests/deploy/agent_package_check.py package "build/linux/zorvi-agent_${version}_$(dpkg --print-architecture).deb" \
  build/linux/app/agent/zorvi-agent "$version"; then
  summary+=("Linux agent: its Debian package read back and its binary run")
else
  status=1
  summary+=("Linux agent: its Debian package FAILED")
fi

echo "=== tests: Windows suites at 64 bits under Wine (and the test room where the kernel runs no 32-bit code)"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset win64 2>&1 | tee "$logs/win64" || status=1
summarise "Windows at 64 bits" "$logs/win64"

if [ "$ia32" = native ]; then
  echo "=== tests: Windows suites at 32 bits under Wine, and the test room on the shipped 32-bit ZorviSync.exe"
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset win32 2>&1 | tee "$logs/win32" || status=1
  summarise "Windows at 32 bits" "$logs/win32"
else
  echo "=== tests: Windows suites at 32 bits in a virtual machine: this kernel runs no 32-bit code (scripts/vm32.sh)"
  image_made=0
  wait "$vm32_image" && image_made=1
  cat "$logs/vm32-image"
  if [ $image_made -eq 1 ]; then
    scripts/vm32.sh 2>&1 | tee "$logs/win32-vm" || status=1
  else
    status=1
    echo "the virtual machine's image could not be made" | tee "$logs/win32-vm"
  fi
  summarise "Windows at 32 bits, in a virtual machine (the room ran the 64-bit build)" "$logs/win32-vm"
  program=$(grep -E '^(\[[0-9:]+\] ZorviSync.exe \(32-bit\)|FAILED: )' "$logs/win32-vm" | tail -n 1 | sed 's/^\[[0-9:]*\] //')
  summary+=("Windows at 32 bits, in a virtual machine: ${program:-the program was not checked}")
  echo "=== tests: the shipped 32-bit installer package's tables (read by msitools, no 32-bit code runs)"
  ctest --preset win32 -R '^package_tables$' 2>&1 | tee "$logs/win32" || status=1
  summarise "Windows at 32 bits: the package's tables" "$logs/win32"
  # Wine's 64-bit msiexec installs the 32-bit package all the same; the stand-ins for the system
  # tools are then the 64-bit build's. The installed program itself is not started here.
  echo "=== tests: the shipped 32-bit installer package under Wine, with 64-bit stand-ins"
  newer=$(ls -t build/win32/tests/deploy/ZorviSync-*.msi | head -n 1)  # the newer build the upgrade installs
  newer_version=$(basename "$newer" .msi)
  if python3 tests/deploy/package_install.py build/win32/deploy/ZorviSync.msi "$newer" "${newer_version#ZorviSync-}" \
    build/win32/app/windows/ZorviSync.exe build/win64/tests/deploy/zorvi_command_recorder.exe \
    build/win32/tests/deploy/install-prefix; then
    summary+=("Windows at 32 bits: the shipped package installed, upgraded and removed under Wine")
  else
    status=1
    summary+=("Windows at 32 bits: the shipped package under Wine FAILED")
  fi
fi

# The release is made from HEAD alone, so a tree with uncommitted changes has none to check.
if [ -z "$(git status --porcelain --untracked-files=no)" ]; then
  echo "=== release: scripts/release.sh, then what it made checked as a user would"
  if scripts/release.sh && python3 tests/deploy/release_check.py "dist/ZorviSync-$version" README.md; then
    summary+=("release: made and checked (dist/ZorviSync-$version)")
  else
    status=1
    summary+=("release: FAILED")
  fi
else
  echo "=== release: not made, the tree has uncommitted changes (scripts/release.sh builds HEAD alone)"
  summary+=("release: not made here, the tree has uncommitted changes")
fi

echo "=== fuzzing: every target on its seeds, briefly (longer runs: FUZZ_SECONDS=600 scripts/fuzz-all.sh)"
if FUZZ_SECONDS=${FUZZ_SECONDS:-10} scripts/fuzz-all.sh; then
  summary+=("fuzzing: every target passed")
else
  status=1
  summary+=("fuzzing: FAILED")
fi

echo "=== summary"
printf '    %s\n' "${summary[@]}"
if [ ${#details[@]} -gt 0 ]; then
  echo "=== what the failures said"
  printf '    %s\n' "${details[@]}"
fi

if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
