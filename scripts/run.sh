#!/usr/bin/env bash
# The demo: installs what is missing, builds the shipped 32-bit ZorviSync.exe and the test room's
# helpers, then starts a small room of three machines on Xvfb displays and shows a scan,
# synchronised input and an operator text (tests/room/demo.py, docs/ROOM.md). Screenshots go to
# build/demo/. Where the kernel does not run 32-bit code (scripts/ia32.sh), the demo runs the 64-bit
# build of the same sources and says so. The room needs root (network namespaces): run as root, or
# sudo is asked for it.
# ZORVI_ROOM_KEEP=1 keeps the room running afterwards.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/setup-debian.sh
# shellcheck source=lib/utf8-locale.sh
source scripts/lib/utf8-locale.sh

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "The demo's room needs root: run this as root." >&2; exit 1; }
  as_root=(sudo --preserve-env=LC_ALL,ZORVI_ROOM_KEEP,ZORVI_ROOM_HOME,ZORVI_EXE,ZORVI_PROBE,ZORVI_NVIDIA_SMI)
fi
preset=win32
if [ "$(scripts/ia32.sh mode)" != native ]; then
  preset=win64
  echo "This kernel does not run 32-bit programs: the demo runs the 64-bit build of the same sources."
fi
cmake --preset $preset >/dev/null
cmake --build --preset $preset --target ZorviSync zorvi_probe zorvi_nvidia_smi
export ZORVI_EXE=$repo/build/$preset/app/windows/ZorviSync.exe ZORVI_PROBE=$repo/build/$preset/tests/room/zorvi_probe.exe
export ZORVI_NVIDIA_SMI=$repo/build/$preset/tests/room/nvidia-smi.exe
exec "${as_root[@]}" /usr/bin/python3 tests/room/demo.py build/demo
