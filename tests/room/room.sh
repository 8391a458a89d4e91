#!/usr/bin/env bash
# The virtual test room: a controller and controlled machines on one Linux host, each a network
# namespace on a private /24 with its own Xvfb display, Wine prefix, user and host name, running
# the real ZorviSync.exe under Wine (the shipped 32-bit build by default; the 64-bit build where
# the kernel does not run 32-bit code). A Linux machine (l1) runs the native Linux agent
# zorvi-agent instead, with no Wine. Run as root. See docs/ROOM.md.
#
#   room.sh up [machine...]          make the room (default: ctl m1 m2) and start the program
#   room.sh down                     remove the room: processes, displays, namespaces, prefixes
#   room.sh template                 make the template Wine prefix that machines copy (up makes it too)
#   room.sh list                     one JSON line per machine of the room
#   room.sh exec <machine> <cmd...>  run a command inside a machine
#   room.sh probe <machine> <args>   run zorvi_probe inside a Wine machine (see zorvi_probe without args)
#   room.sh xdo <machine> <args>     run xdotool on a machine's display
#   room.sh shot <machine> <file>    save a PNG screenshot of a machine's display
#   room.sh app-stop <machine>       end the program and every Wine process of a machine
#   room.sh app-start <machine>      start the program again
#   room.sh sweep                    remove every room left behind under ZORVI_ROOM_HOME
#
# Environment: ZORVI_ROOM (room id, default "main"), ZORVI_ROOM_HOME (state and template prefix,
# default build/room), ZORVI_EXE, ZORVI_PROBE, ZORVI_NVIDIA_SMI (the executables); for a Linux
# machine ZORVI_AGENT and ZORVI_NVIDIA_SMI_LINUX (default: those of build/linux). When a Linux
# machine is asked for and those two are not built, up ends with exit code 77 (nothing made).
# ZORVI_PACKAGE: an installer package (ZorviSync.msi) that every machine installs with
# msiexec /i /qn and runs the program from; ZORVI_EXE is then the build it was made from.
# Keyed rooms: ZORVI_ROOM_KEY is the room key's passphrase (16 characters or more) for every
# machine; ZORVI_ROOM_KEY_<machine> (e.g. ZORVI_ROOM_KEY_m3) replaces it for one machine, and set
# to nothing leaves that machine without a key. A keyed machine's program is started with
# --room-key-file=Z:\...\<machine>\room.key (a Linux machine's agent with the host path), written
# into its machine folder by up and app-start.
# With neither set, every machine runs as before: no key file, no option.
set -uo pipefail

ROOM_SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$ROOM_SCRIPT_DIR/../.." && pwd)
ROOM=${ZORVI_ROOM:-main}
ROOM_HOME=${ZORVI_ROOM_HOME:-$REPO/build/room}
# The shipped 32-bit build, or the 64-bit one where the kernel does not run 32-bit code.
ROOM_BUILD=$REPO/build/win32
[ "$("$REPO/scripts/ia32.sh" mode 2>/dev/null)" = native ] || ROOM_BUILD=$REPO/build/win64
ZORVI_EXE=${ZORVI_EXE:-$ROOM_BUILD/app/windows/ZorviSync.exe}
ZORVI_PROBE=${ZORVI_PROBE:-$ROOM_BUILD/tests/room/zorvi_probe.exe}
ZORVI_NVIDIA_SMI=${ZORVI_NVIDIA_SMI:-$ROOM_BUILD/tests/room/nvidia-smi.exe}
ZORVI_AGENT=${ZORVI_AGENT:-$REPO/build/linux/app/agent/zorvi-agent}
ZORVI_NVIDIA_SMI_LINUX=${ZORVI_NVIDIA_SMI_LINUX:-$REPO/build/linux/tests/room/nvidia-smi}
WINDOW_WAIT_SECONDS=${ZORVI_ROOM_WINDOW_WAIT:-90}
NOT_BUILT_EXIT_CODE=77  # CTest's skip code: the room's tests report themselves skipped

# shellcheck source=lib/machines.sh
source "$ROOM_SCRIPT_DIR/lib/machines.sh"
# shellcheck source=lib/network.sh
source "$ROOM_SCRIPT_DIR/lib/network.sh"
# shellcheck source=lib/machine.sh
source "$ROOM_SCRIPT_DIR/lib/machine.sh"
# shellcheck source=lib/agent.sh
source "$ROOM_SCRIPT_DIR/lib/agent.sh"

die() {
  echo "room: $*" >&2
  exit 1
}

require_root() {
  [ "$(id -u)" -eq 0 ] || die "needs root (network namespaces)"
}

require_room() {
  [ -f "$(room_dir)/machines" ] || die "no room '$ROOM' (run: room.sh up)"
  grep -qx "$1" "$(room_dir)/machines" || die "no machine '$1' in room '$ROOM'"
}

# has_wine_machine <machine...>, has_linux_machine <machine...>: whether any of them is of that kind.
has_wine_machine() {
  local machine
  for machine in "$@"; do machine_is_linux "$machine" || return 0; done
  return 1
}
has_linux_machine() {
  local machine
  for machine in "$@"; do machine_is_linux "$machine" && return 0; done
  return 1
}

# check_inputs <machine...>: the tools and executables the machines need.
check_inputs() {
  [[ "$ROOM" =~ ^[a-z0-9][a-z0-9-]{0,19}$ ]] || die "room id must be 1-20 of a-z, 0-9, -"
  local tool file
  for tool in ip nsenter unshare Xvfb xdotool; do
    command -v "$tool" >/dev/null || die "missing tool: $tool (scripts/setup-debian.sh installs it)"
  done
  if has_linux_machine "$@"; then
    for file in "$ZORVI_AGENT" "$ZORVI_NVIDIA_SMI_LINUX"; do
      if [ ! -x "$file" ]; then
        echo "room: missing $file (build it: cmake --preset linux && cmake --build --preset linux" \
          "--target zorvi-agent zorvi_nvidia_smi)" >&2
        exit $NOT_BUILT_EXIT_CODE
      fi
    done
    echo "room: Linux agent under test: $ZORVI_AGENT" >&2
  fi
  has_wine_machine "$@" || return 0
  command -v wineserver >/dev/null || die "missing tool: wineserver (scripts/setup-debian.sh installs it)"
  for file in "$ZORVI_EXE" "$ZORVI_PROBE" "$ZORVI_NVIDIA_SMI" ${ZORVI_PACKAGE:+"$ZORVI_PACKAGE"}; do
    [ -f "$file" ] || die "missing $file (build its preset: ZorviSync, zorvi_probe, zorvi_nvidia_smi)"
  done
  # The probe reads the program's list view through its memory: the item layouts differ by width.
  local program_width probe_width
  program_width=$("$REPO/scripts/ia32.sh" width "$ZORVI_EXE") || exit 1
  probe_width=$("$REPO/scripts/ia32.sh" width "$ZORVI_PROBE") || exit 1
  [ "$program_width" = "$probe_width" ] ||
    die "the probe ($probe_width) and the program ($program_width) differ in width"
  [ "$program_width" = PE32+ ] || [ "$("$REPO/scripts/ia32.sh" mode 2>/dev/null)" = native ] ||
    die "this kernel does not run 32-bit programs (scripts/ia32.sh mode): use the win64 build"
  echo "room: program under test: $ZORVI_EXE ($program_width)" >&2
}

cmd_up() {
  require_root
  local machines=("$@")
  [ ${#machines[@]} -gt 0 ] || machines=("${ROOM_DEFAULT_MACHINES[@]}")
  local machine
  for machine in "${machines[@]}"; do
    machine_address "$machine" >/dev/null || exit 1
  done
  check_inputs "${machines[@]}"
  [ -e "$(room_dir)" ] && cmd_down

  mkdir -p "$(room_dir)"
  printf '%s\n' "${machines[@]}" >"$(room_dir)/machines"
  # From here on a failure removes whatever was made.
  trap 'trap - ERR INT TERM; cmd_down; exit 1' ERR INT TERM
  set -E

  if has_wine_machine "${machines[@]}"; then machine_ensure_template; fi
  network_make_hub
  for machine in "${machines[@]}"; do
    network_add_machine "$machine"
    if machine_is_linux "$machine"; then
      linux_make_home "$machine"
    else
      machine_make_prefix "$machine"
      machine_install_package "$machine"
    fi
    machine_start_display "$machine"
  done
  for machine in "${machines[@]}"; do
    machine_await_display "$machine"
  done
  for machine in "${machines[@]}"; do
    machine_start_app "$machine"
  done
  local pids=()
  for machine in "${machines[@]}"; do
    machine_await_app "$machine" >/dev/null &
    pids+=($!)
  done
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "room: no window on ${machines[$i]}" >&2; false; }
  done
  trap - ERR INT TERM
  set +E
  cmd_list
}

# The program's window, awaited (bounded): the probe finds it in a Wine machine; a Linux machine's
# agent has logged this start and shows its window.
machine_await_app() {
  if machine_is_linux "$1"; then
    linux_await_agent "$1"
  else
    cmd_probe "$1" wait-window "$WINDOW_WAIT_SECONDS"
  fi
}

cmd_down() {
  local machine
  for machine in $(room_machines); do
    (machine_stop_app "$machine"; machine_stop_display "$machine") &
  done
  wait
  for machine in $(room_machines); do
    local pid
    for pid in $(network_pids "$machine"); do
      kill -KILL "$pid" 2>/dev/null
    done
    network_remove_machine "$machine"
  done
  network_remove_hub
  rm -rf "$(room_dir)"
  return 0
}

# A Wine machine names its Windows version and prefix; a Linux machine its home, its agent's log
# and its desktop folder.
cmd_list() {
  local machine dir
  for machine in $(room_machines); do
    dir=$(machine_dir "$machine")
    printf '{"name":"%s","address":"%s","screen":"%s","user":"%s","hostname":"%s","display":":%s",' \
      "$machine" "$(machine_address "$machine")" "$(machine_screen "$machine")" "$(machine_user "$machine")" \
      "$(machine_hostname "$machine")" "$(cat "$dir/display" 2>/dev/null)"
    printf '"gpu":"%s","driver":"%s","vbios":"%s","folder":"%s",' \
      "$(machine_gpu "$machine")" "$(machine_driver "$machine")" "$(machine_vbios "$machine")" "$dir"
    if machine_is_linux "$machine"; then
      printf '"kind":"linux","home":"%s","log":"%s","desktop":"%s"}\n' "$(linux_home "$machine")" \
        "$(linux_log "$machine")" "$(linux_home "$machine")/$AGENT_DESKTOP_NAME"
    else
      printf '"kind":"wine","windows":"%s","prefix":"%s"}\n' "$(machine_windows "$machine")" "$dir/prefix"
    fi
  done
}

cmd_exec() {
  require_room "$1"
  machine_command "$@"
  exec "${MACHINE_COMMAND[@]}"
}

cmd_probe() {
  local machine=$1
  shift
  require_room "$machine"
  ! machine_is_linux "$machine" || die "$machine runs the Linux agent, not Wine: no probe (its log, xdo and shot read it)"
  machine_command "$machine" "$WINE_LOADER" "$ZORVI_PROBE" "$@"
  "${MACHINE_COMMAND[@]}"
}

cmd_sweep() {
  local dir
  for dir in "$ROOM_HOME"/rooms/*/; do
    [ -d "$dir" ] || continue
    ROOM=$(basename "$dir")
    echo "room: removing room '$ROOM'"
    cmd_down
  done
}

main() {
  local command=${1:-help}
  shift || true
  case $command in
    up) cmd_up "$@" ;;
    down) require_root; cmd_down ;;
    template) machine_ensure_template ;;
    list) cmd_list ;;
    exec) [ $# -ge 2 ] || die "usage: room.sh exec <machine> <command...>"; cmd_exec "$@" ;;
    probe) [ $# -ge 2 ] || die "usage: room.sh probe <machine> <command...>"; cmd_probe "$@" ;;
    xdo) [ $# -ge 2 ] || die "usage: room.sh xdo <machine> <xdotool arguments>"
      local machine=$1; shift; cmd_exec "$machine" xdotool "$@" ;;
    shot) [ $# -eq 2 ] || die "usage: room.sh shot <machine> <file.png>"
      cmd_exec "$1" import -window root "$(realpath -m "$2")" ;;
    app-stop) [ $# -eq 1 ] || die "usage: room.sh app-stop <machine>"; require_room "$1"; machine_stop_app "$1" ;;
    app-start) [ $# -eq 1 ] || die "usage: room.sh app-start <machine>"; require_room "$1"
      machine_start_app "$1" || exit 1
      machine_await_app "$1" ;;
    sweep) require_root; cmd_sweep ;;
    help | -h | --help) sed -n '2,/^set -uo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' ;;
    *) die "unknown command '$command' (room.sh help)" ;;
  esac
}

main "$@"
