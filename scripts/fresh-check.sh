#!/usr/bin/env bash
# A maintainer's check that the README's two commands work on a newcomer's machine: makes a minimal
# Debian 12 chroot (debootstrap --variant=minbase, the mirror taken from this host's apt sources),
# clones the committed checkout into it and runs, as root there, `bash scripts/run.sh` and then
# `bash .ci/run`, then installs the Linux agent's Debian package that the run built and starts the
# installed agent, printing each command's exit code and closing lines. Slow (a fresh install and
# two full builds): not part of CI. Needs root. Uncommitted changes are not checked.
#
#   scripts/fresh-check.sh [--keep]    --keep leaves the chroot and its logs for a look afterwards
#
# Environment: FRESH_CHECK_DIR (where the chroot is made, default build/fresh-check).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
keep=0
[ "${1:-}" = --keep ] && keep=1
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

work=${FRESH_CHECK_DIR:-$repo/build/fresh-check}
root=$work/root
logs=$work/logs

# shellcheck source=lib/debian-sources.sh
source "$repo/scripts/lib/debian-sources.sh"

unmount_all() {
  local mount_point
  for mount_point in "$root/run" "$root/dev" "$root/sys" "$root/proc" "$root"; do
    if mountpoint -q "$mount_point"; then
      umount -R "$mount_point" 2>/dev/null || umount -R -l "$mount_point"
    fi
  done
}

cleanup() {
  # Ends whatever the commands left running in the chroot (Xvfb, Wine) before unmounting.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
  done
  sleep 1
  unmount_all
  if [ $keep -eq 1 ]; then
    echo "fresh-check: kept $root (remove it with: rm -rf --one-file-system $root)"
  else
    rm -rf --one-file-system "$root"
  fi
}

sources=$(host_debian_sources)
mirror=$(host_debian_mirror)
[ -n "$mirror" ] || { echo "fresh-check: no Debian bookworm entry in this host's apt sources" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

if [ -e "$root" ]; then
  unmount_all
  rm -rf --one-file-system "$root"
fi
mkdir -p "$root" "$logs"
trap cleanup EXIT

echo "=== fresh-check: debootstrap --variant=minbase bookworm (mirror from this host's apt sources)"
started=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
  { tail -20 "$logs/debootstrap.log"; exit 1; }
echo "$sources" | awk '{ print "deb", $0 }' >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# An installed Debian has a hosts file (the installer writes it; debootstrap does not), and the
# test room binds each machine's own over it.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# No service of a package starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
echo "chroot made in $((SECONDS - started)) s"

# The chroot's root is a mount point of its own, as a machine's root is: `ip netns exec` (the test
# room) makes "/" a slave mount, which fails on a plain folder.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/run"

git clone -q "$repo" "$root/root/zorvi-sync"
echo "cloned $(git -C "$repo" log -1 --format='%h %s')"

# Only what a newcomer's root shell surely has: no locale at all, as in a minimal chroot, a
# container, cron or a service.
in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/zorvi-sync && $1" </dev/null
}

overall=0
run_step() {
  local name=$1 command=$2 log=$logs/$1.log code
  echo "=== fresh-check: $command"
  started=$SECONDS
  in_chroot "$command" >"$log" 2>&1 && code=0 || code=$?
  echo "--- $command: exit $code after $((SECONDS - started)) s; its closing lines:"
  tail -n "$3" "$log" | sed 's/^/    /'
  [ $code -eq 0 ] || overall=1
}

run_step demo "bash scripts/run.sh" 40
run_step ci "bash .ci/run" 25
# The Linux agent's Debian package, as an administrator installs it (apt-get resolves what it
# depends on), then the installed agent started and stopped.
run_step agent "apt-get install -y -qq ./build/linux/zorvi-agent_*.deb >/dev/null && python3 tests/deploy/agent_package_check.py installed" 12
echo "logs: $logs"
[ $overall -eq 0 ] && echo "FRESH CHECK PASSED" || echo "FRESH CHECK FAILED"
exit $overall
