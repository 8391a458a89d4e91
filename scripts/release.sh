#!/usr/bin/env bash
# A release in one command, from the committed tree: the shipped 32-bit and the 64-bit
# ZorviSync.exe, built from a clean export of HEAD; the installer package of the 32-bit build; a ZIP
# of each portable executable with the README; the Linux agent's Debian package; and SHA256SUMS over
# them, all in dist/ZorviSync-<version>/. Uses Debian's packages only (scripts/setup-debian.sh); fetches nothing.
#   scripts/release.sh            refuses a tree with uncommitted changes: a release is a commit
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

die() {
  echo "release: $*" >&2
  exit 1
}

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  die "the tree has uncommitted changes; commit them first (a release is built from HEAD alone)"
scripts/setup-debian.sh >/dev/null || die "scripts/setup-debian.sh failed"

version=$(sed -n 's/^project(ZorviSync VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no version in CMakeLists.txt"
commit=$(git rev-parse --short HEAD)
work=$repo/build/release
out=$repo/dist/ZorviSync-$version
rm -rf "$work" "$out"
mkdir -p "$work/source" "$out"
git archive HEAD | tar -x -C "$work/source"
echo "release: Zorvi Sync $version from commit $commit, built in $work/source"

for preset in win32 win64; do
  (cd "$work/source" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$(nproc)" --target ZorviSync package >/dev/null) ||
    die "the $preset build failed (run it again without >/dev/null to see why)"
done
(cd "$work/source" && cmake --preset linux >/dev/null &&
  cmake --build --preset linux -j "$(nproc)" --target agent-package >/dev/null) ||
  die "the linux build failed (run it again without >/dev/null to see why)"

# The files in each ZIP carry the commit's time rather than the build's.
stamp=$(git log -1 --format=%ct HEAD)
for width in win32 win64; do
  staging=$work/zip-$width
  mkdir -p "$staging"
  cp "$work/source/build/$width/app/windows/ZorviSync.exe" "$work/source/README.md" "$staging/"
  touch -d "@$stamp" "$staging"/*
  (cd "$staging" && zip -q -X "$out/ZorviSync-$version-$width.zip" ZorviSync.exe README.md)
done
cp "$work/source/build/win32/deploy/ZorviSync.msi" "$out/ZorviSync-$version.msi"
cp "$work/source/build/linux/zorvi-agent_${version}_"*.deb "$out/"
(cd "$out" && sha256sum ZorviSync-"$version"*.msi ZorviSync-"$version"-*.zip zorvi-agent_"$version"_*.deb >SHA256SUMS)

echo "release: $out"
(cd "$out" && for file in *; do printf '  %-32s %10s bytes\n' "$file" "$(stat -c %s "$file")"; done)
echo "release: SHA256SUMS"
sed 's/^/  /' "$out/SHA256SUMS"
