#!/bin/sh
# PID 1 of the 32-bit test guest (scripts/vm32.sh). No service manager: it mounts what a system
# needs, unpacks the run that the host put on the second disk as a tar archive onto the guest's own
# disk (programs started from a shared folder crash under emulation), runs it, writes what it left
# in its results folder to the third disk as a tar archive and powers the guest off, whatever the
# run did.
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export PATH

mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
hostname zorvi-vm32
ip link set lo up
echo "guest: up after $(cut -d ' ' -f 1 /proc/uptime) s"

run=/srv/zorvi-run
results=$run/results
rm -rf "$run"
mkdir -p "$results"
if tar -xf /dev/vdb -C "$run"; then
  "$run/guest-run.sh" "$run" "$results"
  echo "$?" >"$results/exit-code"
else
  echo "guest: the run's archive on /dev/vdb could not be read"
fi
tar -cf /dev/vdc -C "$results" .
sync
echo o >/proc/sysrq-trigger
sleep 60
