#!/usr/bin/env bash
# Makes the 32-bit test guest's image for scripts/vm32.sh in <folder>: a Debian 12 system made by
# mmdebstrap (amd64 with i386 beside it, the packages of `setup-debian.sh --vm32-list`, from this
# host's Debian mirror) as an ext4 disk, root.img, with its kernel and initramfs beside it. The
# folder appears only once the image is whole. Needs root.
#
#   make-image.sh <folder>
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../lib/debian-sources.sh
source "$repo/scripts/lib/debian-sources.sh"
image=${1:?usage: make-image.sh <folder>}
work=$image.part

fail() { echo "vm32: $*" >&2; exit 1; }

# The guest's initramfs holds only what finds its root disk, which keeps making the image short.
initramfs_setup_hook() {
  cat <<'EOF'
mkdir -p "$1/etc/initramfs-tools/conf.d" "$1/usr/share/initramfs-tools/modules.d"
printf 'MODULES=list\nCOMPRESS=zstd\n' >"$1/etc/initramfs-tools/conf.d/zorvi-vm32.conf"
printf 'virtio_pci\nvirtio_blk\next4\n' >"$1/usr/share/initramfs-tools/modules.d/zorvi-vm32"
EOF
}

[ "$(id -u)" -eq 0 ] || fail "making the guest image needs root"
[ -n "$(host_debian_mirror)" ] || fail "no Debian bookworm entry in this host's apt sources"
mapfile -t sources < <(host_debian_sources | awk '{ print "deb", $0 }')
mapfile -t packages < <("$repo/scripts/setup-debian.sh" --vm32-list)
rm -rf --one-file-system "$work"
mkdir -p "$work"
echo "vm32: making the guest image (once per machine): ${packages[*]}"
started=$SECONDS
# The guest has no network; a hosts file lets the network tests resolve localhost and its own name.
mmdebstrap --variant=minbase --architectures=amd64,i386 --aptopt='APT::Install-Recommends "false"' \
  --include="$(IFS=,; echo "${packages[*]}")" \
  --setup-hook="$(initramfs_setup_hook)" \
  --customize-hook="install -m 755 '$repo/scripts/vm32/guest-init.sh' \"\$1/usr/local/sbin/zorvi-guest-init\"" \
  --customize-hook='printf "127.0.0.1\tlocalhost\n127.0.1.1\tzorvi-vm32\n" >"$1/etc/hosts"' \
  bookworm "$work/root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 ||
  { tail -n 20 "$work/mmdebstrap.log"; fail "mmdebstrap failed (log: $work/mmdebstrap.log)"; }
cp "$work"/root/boot/vmlinuz-* "$work/vmlinuz"
cp "$work"/root/boot/initrd.img-* "$work/initrd.img"
# Room beside the system for the run's copy of the suites and its Wine prefix.
size=$(($(du -sm "$work/root" | cut -f 1) + 2048))
mkfs.ext4 -q -F -L zorvi-vm32 -d "$work/root" "$work/root.img" "${size}M"
rm -rf --one-file-system "$work/root"
mv "$work" "$image"
echo "vm32: guest image made in $((SECONDS - started)) s: $image"
