# Sourced by every script that starts Wine. Wine turns Windows file names into Unix ones through
# the C library's locale; with none set (a minimal chroot, a container, cron, a service) that is
# ASCII, and every file or folder with a Chinese name fails to be made. Where the locale in force
# is not UTF-8, this picks C.UTF-8, which Debian 12's C library has built in.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
