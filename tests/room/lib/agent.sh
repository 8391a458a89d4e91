# The room's Linux machine: no Wine, the native Linux agent (zorvi-agent) on the machine's own X
# display, with its home, XDG folders, room key file and a stand-in nvidia-smi inside the machine's
# folder. Sourced by room.sh; machine.sh hands every step of a Linux machine to the functions here.

AGENT_TITLE='Zorvi 局域网键鼠同步器'
# The agent's first log line ("program: Zorvi Sync agent 1.0.0.0 started; ...").
AGENT_STARTED_PATTERN='program: Zorvi Sync agent .* started'
# The desktop folder as a Chinese desktop names it (xdg-user-dirs), so that the screenshot paths
# carry non-ASCII text, as on a Chinese Windows.
AGENT_DESKTOP_NAME='桌面'
AGENT_SEARCH_PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin

# Absolute: the agent only takes an absolute HOME for its log.
linux_dir() { realpath -m "$(machine_dir "$1")"; }
linux_home() { echo "$(linux_dir "$1")/home"; }
# Where the agent logs without XDG_STATE_HOME, which a desktop session usually leaves unset.
linux_log() { echo "$(linux_home "$1")/.local/state/zorvi-sync/zorvi-agent.log"; }

# linux_command <machine> <command...>: MACHINE_COMMAND for a Linux machine: its network, host
# name and display, the account's home and runtime folders inside the machine's folder, its own
# bin folder (the stand-in nvidia-smi) first on PATH, and nothing else from the caller.
linux_command() {
  local machine=$1 dir display=
  shift
  dir=$(linux_dir "$machine")
  [ -s "$dir/display" ] && display=:$(cat "$dir/display")
  MACHINE_COMMAND=(ip netns exec "$(room_netns "$machine")" nsenter --uts="$(room_uts_dir)/$machine.uts"
    env -i --chdir="$dir/home" PATH="$dir/bin:$AGENT_SEARCH_PATH" LANG=C.UTF-8
    HOME="$dir/home" USER="$(machine_user "$machine")" LOGNAME="$(machine_user "$machine")"
    DISPLAY="$display" XDG_RUNTIME_DIR="$dir/run" XDG_SESSION_TYPE=x11
    "$@")
}

linux_make_home() {
  local machine=$1 dir
  dir=$(linux_dir "$machine")
  mkdir -p "$dir/home/.config" "$dir/home/$AGENT_DESKTOP_NAME" "$dir/bin"
  install -d -m 700 "$dir/run"
  # Read by xdg-user-dir, which the agent asks for the desktop folder.
  printf 'XDG_DESKTOP_DIR="$HOME/%s"\n' "$AGENT_DESKTOP_NAME" >"$dir/home/.config/user-dirs.dirs"
  cp "$ZORVI_NVIDIA_SMI_LINUX" "$dir/bin/nvidia-smi"
  printf 'product=%s\ndriver=%s\nvbios=%s\n' "$(machine_gpu "$machine")" "$(machine_driver "$machine")" \
    "$(machine_vbios "$machine")" >"$dir/bin/nvidia-smi.txt"
}

linux_start_agent() {
  local machine=$1 option=$2 dir log
  dir=$(linux_dir "$machine")
  log=$(linux_log "$machine")
  # Only lines after this offset tell whether this start has come up.
  stat -c %s "$log" 2>/dev/null >"$dir/log.offset" || echo 0 >"$dir/log.offset"
  linux_command "$machine" "$ZORVI_AGENT" ${option:+"$option"}
  rm -f "$dir/app.exit" "$dir/agent.pid"
  # The agent's own process id is kept for a stop by SIGTERM, its exit code once it ends.
  AGENT_PID_FILE="$dir/agent.pid" APP_EXIT_FILE="$dir/app.exit" setsid bash -c \
    '"$@" & echo $! >"$AGENT_PID_FILE"; wait $!; echo $? >"$APP_EXIT_FILE"' app "${MACHINE_COMMAND[@]}" \
    </dev/null >>"$dir/app.log" 2>&1 &
  echo $! >"$dir/app.pid"
}

# Waits (bounded) for this start's "started" line in the agent's log and for its window on the
# machine's display; fails at once when the agent ends first.
linux_await_agent() {
  local machine=$1 dir log offset deadline
  dir=$(linux_dir "$machine")
  log=$(linux_log "$machine")
  offset=$(cat "$dir/log.offset" 2>/dev/null || echo 0)
  deadline=$((SECONDS + WINDOW_WAIT_SECONDS))
  linux_command "$machine" xdotool search --onlyvisible --name "^$AGENT_TITLE\$"
  local search=("${MACHINE_COMMAND[@]}")
  until tail -c +"$((offset + 1))" "$log" 2>/dev/null | grep -q "$AGENT_STARTED_PATTERN" &&
    "${search[@]}" >/dev/null 2>&1; do
    if [ -s "$dir/app.exit" ]; then
      echo "room: the agent on $machine ended with exit code $(cat "$dir/app.exit") (see $dir/app.log and $log)" >&2
      return 1
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "room: no agent window on $machine within $WINDOW_WAIT_SECONDS s (see $dir/app.log and $log)" >&2
      return 1
    fi
    sleep 0.2
  done
}

# SIGTERM first, so the agent closes its connections and logs its end as a stopped service would;
# whatever is left of its process group after the bound is killed.
linux_stop_agent() {
  local machine=$1 dir wrapper deadline
  dir=$(linux_dir "$machine")
  [ -s "$dir/app.pid" ] || return 0
  wrapper=$(cat "$dir/app.pid")
  if [ -s "$dir/agent.pid" ]; then
    kill -TERM "$(cat "$dir/agent.pid")" 2>/dev/null
    # The wrapper ends once it has written the agent's exit code.
    deadline=$((SECONDS + STOP_WAIT_SECONDS))
    while kill -0 "$wrapper" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      sleep 0.1
    done
  fi
  kill -KILL -- "-$wrapper" 2>/dev/null || kill -KILL "$wrapper" 2>/dev/null
  rm -f "$dir/app.pid" "$dir/agent.pid"
  return 0
}
