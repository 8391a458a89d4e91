#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent and
# non-interactive: packages that are already there are not fetched again, and apt-get update runs
# only when something is missing. `setup-debian.sh --list` prints the list: the package check
# (tests/setup) fails the suite when the build, the scripts or the tests use a tool or library that
# no package here provides. `setup-debian.sh --vm32-list` prints what scripts/vm32.sh installs in
# its guest, the virtual machine that runs the 32-bit suites where this kernel runs no 32-bit code.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git ca-certificates
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386 xvfb xauth xdotool x11-utils
  libasio-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-xlrd libfreexl-dev libssl-dev
  fonts-wqy-zenhei imagemagick iproute2 procps util-linux mount tcpdump nftables
  wixl msitools zip
  libgtk-4-dev libxtst-dev libxrandr-dev dpkg-dev file xdg-user-dirs xterm xclip
  libturbojpeg0-dev libpng-dev
  clang libclang-rt-14-dev
  debootstrap
  qemu-system-x86 mmdebstrap e2fsprogs
)

vm32_guest_packages=(
  linux-image-amd64 initramfs-tools zstd kmod iproute2
  wine wine64 wine32:i386 xvfb fonts-wqy-zenhei cmake
)

case ${1:-} in
  --list) printf '%s\n' "${packages[@]}"; exit 0 ;;
  --vm32-list) printf '%s\n' "${vm32_guest_packages[@]}"; exit 0 ;;
esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() {
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# wine32 is the i386 half of Wine: the shipped 32-bit program runs through it (where the kernel runs
# 32-bit code: scripts/ia32.sh).
need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture (for wine32)"
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
apt_get update -qq
[ ${#missing[@]} -eq 0 ] || apt_get install -y -qq --no-install-recommends "${missing[@]}"
