"""The test room from Python: start and remove a room, run the probe and xdotool on a machine,
and read what the probe prints. Used by the room's checks and scenarios (see docs/ROOM.md).

Every wait here is bounded; a Room always removes itself, also when a check fails or the
scenario's time budget runs out.
"""

import json
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOM_SCRIPT = Path(__file__).resolve().parent / "room.sh"
KEYS_HELD_SCRIPT = ROOM_SCRIPT.parent / "keys_held.py"
REPO = ROOM_SCRIPT.parents[2]
PROGRAM_UNDER_TEST = "room: program under test: "  # room.sh up names the executable and its width
SKIP_EXIT_CODE = 77          # CTest's SKIP_RETURN_CODE for the room's tests
SCENARIO_BUDGET_SECONDS = 240  # below the CTest timeout, so teardown always gets its turn
PROBE_TIMEOUT_SECONDS = 120
TEMPLATE_TIMEOUT_SECONDS = 420
LOG_LINES_ON_FAILURE = 40

# The program's own texts (exactly as it shows them).
TITLE = "Zorvi 局域网键鼠同步器"
SCAN = "扫描局域网客户"
TICK_ALL = "全体选中"
UNTICK_ALL = "全体取消"
EXPORT = "导出列表到Excel"
TAKE_CONTROL = "键鼠控制"
RELEASE_CONTROL = "解除控制"
SHOT = "本机截图"
SEND_TEXT = "服务器发送"
NO_CONNECTION = "暂无连接"
IS_SERVER = "本机为服务器！"
CONNECTED_TO = "已连接服务器："
SHOT_SAVED = "截图成功！保存成功！"
EXPORT_DONE = "导出完成！"
DEFAULT_BOX_TITLE = "信息："
SHOT_FOLDER_SUFFIX = "测试数据"
COLUMNS = ["IP地址", "端口", "用户名", "SN码", "CPU", "内存", "显卡", "BIOS", "显卡驱动", "VBIOS", "系统版本"]
VERSION_PANE = "软件版本：V 1.0.0.0"
KEYED_PANE = "房间密钥：已启用"  # the third pane, on a machine started with a room key
PROFILE_LABELS = ["用户名：", " | SN码：", " | CPU：", " | 内存：", " | 显卡：", " | 系统版本：",
                  " | BIOS版本：", " | 独显驱动版本：", " | VBIOS版本："]
WINDOWS_NAMES = {"win10": "Windows 10", "win81": "Windows 8.1"}

# The Linux agent's log: "YYYY-MM-DD HH:MM:SS.mmm [tid] source: text" (UTF-8, CR LF), with these
# entries among them.
AGENT_LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] ([^:]+): (.*)$")
AGENT_CONNECTION = ("window", "connection: ")
AGENT_OPERATOR_TEXT = ("window", "operator text: ")
AGENT_KEYED = ("room key", "a keyed room (key file ")
AGENT_OPEN = ("room key", "no key file: an open room")
AGENT_XTEST = ("input", "input replay through XTEST")

# Every control of the main window at 96 DPI: class, first text, and left, top, width, height in
# the client area; and the window's outer size. At another DPI each figure is scaled (scaled()).
LAYOUT_DPI = 96
WINDOW_SIZE = (1197, 546)
LAYOUT = [
    ("Static", "客户机列表：", [8, 6, 240, 24]),
    ("Button", "扫描局域网客户", [916, 6, 104, 24]),
    ("Button", "全体选中", [1026, 6, 72, 24]),
    ("Button", "全体取消", [1104, 6, 72, 24]),
    ("SysListView32", "", [8, 35, 1168, 296]),
    ("Button", "机房画面", [750, 337, 104, 24]),
    ("Button", "导出列表到Excel", [864, 337, 110, 24]),
    ("Button", "键鼠控制", [982, 337, 99, 24]),
    ("Button", "解除控制", [1088, 337, 88, 24]),
    ("Edit", "", [8, 368, 1168, 72]),
    ("Static", "暂无连接", [8, 449, 960, 24]),
    ("Button", "本机截图", [984, 448, 80, 24]),
    ("Button", "服务器发送", [1072, 447, 104, 24]),
    ("Static", None, [8, 473, 1168, 24]),  # the profile line: written by the start-up thread
    ("Static", "", [1010, 498, 182, 16]),
    ("msctls_statusbar32", None, [0, 497, 1191, 20]),
]


def scaled(value, dpi):
    """A layout figure at `dpi`: value * dpi / 96 to the nearest pixel, halves away from zero (MulDiv)."""
    product = value * dpi
    return (abs(product) + LAYOUT_DPI // 2) // LAYOUT_DPI * (1 if product >= 0 else -1)


def check_layout_at(snapshot, dpi):
    """The window's size and every control's rectangle are the layout's figures scaled to `dpi`."""
    size = [scaled(v, dpi) for v in WINDOW_SIZE]
    check(snapshot.window["rect"][2:] == size, f"window size {snapshot.window['rect']} at {dpi} DPI, wanted {size}")
    children = [c for c in snapshot.controls if c["parent"] == "ZorviSyncMainWindow"]
    check(len(children) == len(LAYOUT), f"{len(children)} controls on the window")
    for window_class, text, rect in LAYOUT:
        place = [scaled(v, dpi) for v in rect]
        found = [c for c in children if c["class"] == window_class and c["rect"] == place]
        check(len(found) == 1, f"{window_class} at {place} ({dpi} DPI): found {len(found)} in "
                               f"{[(c['class'], c['rect']) for c in children]}")
        check(text is None or found[0]["text"] == text, f"{window_class} at {place}: {found[0]['text']!r}")


# Places of the labels in the window's client area at 96 DPI (left, top).
CONNECTION_LABEL_AT = (8, 449)
PROFILE_LABEL_AT = (8, 473)
KEY_STATE_LABEL_AT = (1010, 498)


def pe_width(path):
    """"PE32" for a 32-bit Windows program, "PE32+" for a 64-bit one (the optional header's magic)."""
    with open(path, "rb") as program:
        head = program.read(4096)
    header = struct.unpack_from("<I", head, 0x3C)[0]
    magic = struct.unpack_from("<H", head, header + 24)[0]
    return {0x10B: "PE32", 0x20B: "PE32+"}.get(magic, f"not a Windows program (magic {magic:#x})")


def room_width():
    """The width the room runs here: the shipped 32-bit build where the kernel runs 32-bit code,
    the 64-bit build of the same sources where it does not (scripts/ia32.sh)."""
    mode = subprocess.run([str(REPO / "scripts" / "ia32.sh"), "mode"], capture_output=True, text=True).stdout
    return "PE32" if mode.strip() == "native" else "PE32+"


def skip_unless_room_runs(program):
    """Exits as skipped when `program` is not of the width the room runs on this machine."""
    width, wanted = pe_width(program), room_width()
    if width != wanted:
        reason = ("this kernel does not run 32-bit code, so the room runs the 64-bit build" if wanted == "PE32+"
                  else "this kernel runs 32-bit code, so the room runs the shipped 32-bit build")
        print(f"SKIPPED: {program} is {width}; {reason} (scripts/ia32.sh mode)", flush=True)
        sys.exit(SKIP_EXIT_CODE)


def room_key(env, machine):
    """The machine's room key passphrase as room.sh picks it from `env`, empty for none:
    ZORVI_ROOM_KEY_<machine> when set (also when set to nothing), else ZORVI_ROOM_KEY."""
    own = env.get(f"ZORVI_ROOM_KEY_{machine}")
    return own if own is not None else env.get("ZORVI_ROOM_KEY", "")


def keys_configured(env):
    return any(name == "ZORVI_ROOM_KEY" or name.startswith("ZORVI_ROOM_KEY_") for name in env)


class CheckFailed(Exception):
    pass


class BudgetExhausted(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


# Probe commands that only read, so that asking twice is harmless.
READ_ONLY_PROBE_COMMANDS = {"dump", "net", "clipboard"}


def step(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_until(what, seconds, probe_once, interval=0.2):
    """Calls probe_once() until it returns something true; returns that, or fails after `seconds`."""
    deadline = time.monotonic() + seconds
    last = None
    while True:
        last = probe_once()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise CheckFailed(f"{what}: not within {seconds} s")
        time.sleep(interval)


def parse_profile_line(text):
    """The nine values of a profile line, keyed by their labels without separators."""
    values = {}
    rest = text
    for index, label in enumerate(PROFILE_LABELS):
        check(rest.startswith(label), f"profile line lacks {label!r}: {text!r}")
        rest = rest[len(label):]
        if index + 1 < len(PROFILE_LABELS):
            end = rest.find(PROFILE_LABELS[index + 1])
            check(end >= 0, f"profile line lacks {PROFILE_LABELS[index + 1]!r}: {text!r}")
        else:
            end = len(rest)
        values[label.strip(" |：")] = rest[:end]
        rest = rest[end:]
    return values


def replayed_position(x, width, target_width):
    """Where a pointer at x on a display `width` wide lands on one `target_width` wide: the
    fraction is computed in single precision, sent as "%.6g", read back into single precision
    and multiplied out in double precision, truncated toward zero."""
    as_float = lambda value: struct.unpack("f", struct.pack("f", value))[0]
    fraction = as_float(as_float(x) / as_float(width))
    sent = float("%.6g" % fraction)
    return int(as_float(sent) * target_width)


def run_captured(command, env, timeout):
    """Runs a command to its end and returns its output as text. The output goes through files,
    not pipes: a Wine program may start Wine's own services, which inherit its output and would
    keep a pipe open long after the program itself has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, process.returncode, out.read().decode("utf-8", "replace"),
                                           err.read().decode("utf-8", "replace"))


SHOT_NAME = re.compile(r"^[0-9]{9,}000\.png$")  # the stamp: seconds since 08:00 on 1970-01-01, then "000"


def check_bitmap(machine, path):
    """A screenshot file: named by the stamp, a bottom-up 24-bit BMP of the machine's whole display."""
    data = path.read_bytes()
    width, height = machine.screen
    stride = (24 * width + 31) // 32 * 4
    check(SHOT_NAME.match(path.name), f"{machine.name}: file name {path.name}")
    check(data[:2] == b"BM", f"{machine.name}: {path.name} does not start with BM")
    file_size, reserved, offset = struct.unpack_from("<IIi", data, 2)
    header = struct.unpack_from("<IiiHHIIiiII", data, 14)
    check(file_size == len(data) == 54 + height * stride, f"{machine.name}: size {file_size}/{len(data)}")
    check(reserved == 0 and offset == 54, f"{machine.name}: reserved {reserved}, offset {offset}")
    check(header == (40, width, height, 1, 24, 0, 0, 0, 0, 0, 0), f"{machine.name}: info header {header}")


class Snapshot:
    """One `dump` of a machine's window."""

    def __init__(self, lines):
        self.window = next((l for l in lines if l["kind"] == "window"), None)
        check(self.window is not None, "dump without a window line")
        self.controls = [l for l in lines if l["kind"] == "control"]
        lists = [l for l in lines if l["kind"] == "list"]
        self.columns = lists[0]["columns"] if lists else []
        self.rows = lists[0]["rows"] if lists else []
        status = [l for l in lines if l["kind"] == "status"]
        self.status_panes = status[0]["panes"] if status else []
        self.boxes = [l for l in lines if l["kind"] == "box"]
        self.input = next((l for l in lines if l["kind"] == "input"), {})

    def button(self, text):
        found = [c for c in self.controls if c["class"].lower() == "button" and c["text"] == text]
        check(len(found) == 1, f"expected one button {text!r}, found {len(found)}")
        return found[0]

    def control_at(self, place):
        found = [c for c in self.controls if tuple(c["rect"][:2]) == tuple(place)]
        check(len(found) >= 1, f"no control at {place}")
        return found[0]

    def connection_label(self):
        return self.control_at(CONNECTION_LABEL_AT)["text"]

    def profile_line(self):
        return self.control_at(PROFILE_LABEL_AT)["text"]

    def key_state(self):
        return self.control_at(KEY_STATE_LABEL_AT)["text"]

    def status_after_credit(self):
        """The status bar's panes after the first (the credit line, which no check reads)."""
        return self.status_panes[1:]

    def edit_text(self):
        edits = [c for c in self.controls if c["class"].lower() == "edit"]
        check(len(edits) == 1, f"expected one edit box, found {len(edits)}")
        return edits[0]["text"]

    def client_origin(self):
        """Screen position of the client area's top-left corner."""
        control = self.controls[0]
        return (control["screen"][0] - control["rect"][0], control["screen"][1] - control["rect"][1])

    def row_addresses(self):
        return [row["cells"][0] for row in self.rows]

    def row_of(self, address):
        indexes = [i for i, row in enumerate(self.rows) if row["cells"][0] == address]
        check(len(indexes) == 1, f"expected one row for {address}, found {len(indexes)}")
        return indexes[0]


class Machine:
    def __init__(self, room, description):
        self.room = room
        self.name = description["name"]
        self.address = description["address"]
        width, height = description["screen"].split("x")
        self.screen = (int(width), int(height))
        self.user = description["user"]
        self.gpu = description["gpu"]
        self.driver = description["driver"]
        self.vbios = description["vbios"]
        self.folder = Path(description["folder"])
        # A Wine machine: its Windows version and prefix. A Linux machine (the native agent): its
        # home, its agent's log and its desktop folder.
        self.is_linux = description["kind"] == "linux"
        self.windows = description.get("windows")
        self.prefix = Path(description["prefix"]) if "prefix" in description else None
        self.home = Path(description["home"]) if "home" in description else None
        self.agent_log = Path(description["log"]) if "log" in description else None
        self.linux_desktop = Path(description["desktop"]) if "desktop" in description else None

    def probe(self, *args, timeout=PROBE_TIMEOUT_SECONDS):
        """The probe's lines; `timeout` bounds the whole run (long series of presses need more)."""
        result = self.room.run("probe", self.name, *args, timeout=timeout)
        if args[0] in READ_ONLY_PROBE_COMMANDS and result.returncode != 0 and not (result.stdout + result.stderr).strip():
            # Not a word from the probe: Wine did not get it started (seen once in many CI runs,
            # exit 1 and no output). A read changes nothing, so it is simply asked again.
            step(f"probe {self.name} {args[0]}: exited {result.returncode} without output; asking again")
            result = self.room.run("probe", self.name, *args, timeout=timeout)
        lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
        if result.returncode != 0:
            raise CheckFailed(f"probe {self.name} {' '.join(args)} exited {result.returncode}: "
                              f"{result.stdout.strip()} {result.stderr.strip()}")
        return lines

    def dump(self):
        return Snapshot(self.probe("dump"))

    def click(self, text):
        self.probe("click", text)

    def dismiss(self, seconds):
        """Closes the next message box; returns its report."""
        lines = self.probe("dismiss", str(seconds))
        return lines[-1]

    def xdo(self, *args):
        result = self.room.run("xdo", self.name, *[str(a) for a in args], timeout=30)
        check(result.returncode == 0, f"xdotool {args} on {self.name}: {result.stderr.strip()}")
        return result.stdout.strip()

    def pointer(self):
        fields = dict(item.split(":") for item in self.xdo("getmouselocation").split())
        return int(fields["x"]), int(fields["y"])

    def shell(self, *args):
        result = self.room.run("exec", self.name, *args, timeout=60)
        check(result.returncode == 0, f"{' '.join(args)} on {self.name} exited {result.returncode}: "
                                      f"{result.stdout.strip()[-300:]} {result.stderr.strip()[-300:]}")
        return result.stdout

    def namespace(self):
        """The machine's network namespace, as room.sh names it."""
        return f"zr-{self.room.room_id}-{self.name}"

    @property
    def keyed(self):
        """Whether room.sh starts this machine's program with a room key (the room's environment now)."""
        return bool(room_key(self.room.env, self.name))

    def status_panes_wanted(self):
        """The panes after the credit: the version, and on a keyed machine the keyed-room pane."""
        return [VERSION_PANE] + ([KEYED_PANE] if self.keyed else [])

    def log_text(self):
        """The program's diagnostic log (UTF-8) as far as it is written; empty before it exists."""
        path = self.agent_log if self.is_linux else \
            self.prefix / "drive_c" / "ProgramData" / "Zorvi Sync" / "ZorviSync.log"
        return path.read_text(encoding="utf-8", errors="replace") if path.exists() else ""

    def log_mark(self):
        """Where the log ends now: log_entries(since=) then reads only what comes after."""
        return len(self.log_text())

    def log_entries(self, source, head, since=0):
        """The texts of the log's entries from `source` whose text starts with `head`, in order,
        each with `head` removed (a Linux agent's log)."""
        entries = []
        for line in self.log_text()[since:].splitlines():
            found = AGENT_LOG_LINE.match(line)
            if found and found.group(1) == source and found.group(2).startswith(head):
                entries.append(found.group(2)[len(head):])
        return entries

    def connection_logged(self, since=0):
        """The Linux agent's connection label as it last logged it, None before any."""
        shown = self.log_entries(*AGENT_CONNECTION, since=since)
        return shown[-1] if shown else None

    def desktop(self):
        if self.is_linux:
            return self.linux_desktop
        return self.prefix / "drive_c" / "users" / self.user / "Desktop"

    def shot_folder(self):
        return self.desktop() / (self.user + SHOT_FOLDER_SUFFIX)

    def exit_code(self):
        """The program's exit code once it has ended by itself, else None."""
        exit_file = self.folder / "app.exit"
        return int(exit_file.read_text().strip()) if exit_file.exists() and exit_file.read_text().strip() else None

    def stop_app(self):
        self.room.run("app-stop", self.name, timeout=60)

    def start_app(self):
        result = self.room.run("app-start", self.name, timeout=150)
        check(result.returncode == 0, f"the program did not start again on {self.name}: {result.stderr.strip()}")

    def save_window_png(self, path):
        """A PNG of the window's client area (Wine draws no frame without a window manager)."""
        view = self.dump()
        origin = view.client_origin()
        width, height = view.window["client"]
        self.shell("import", "-window", "root", "-crop", f"{width}x{height}+{origin[0]}+{origin[1]}", "+repage",
                   str(path))
        return path

    def await_profile_line(self, seconds=90):
        """The profile line once the start-up thread has written it."""
        return wait_until(f"profile line on {self.name}", seconds,
                          lambda: self.dump().profile_line(), interval=0.5)

    def move_window(self, x, y):
        self.probe("move", str(x), str(y))
        wait_until(f"window of {self.name} at {x},{y}", 10,
                   lambda: self.dump().window["rect"][:2] == [x, y])

    def focus_edit(self):
        """A real click into the edit box, so that any replayed key lands there."""
        edit = next(c for c in self.dump().controls if c["class"].lower() == "edit")
        self.xdo("mousemove", edit["screen"][0] + edit["rect"][2] // 2, edit["screen"][1] + edit["rect"][3] // 2,
                 "click", 1)
        wait_until(f"{self.name}: edit box focused", 10,
                   lambda: (lambda i: i["foreground"] and i["focus_class"].lower() == "edit")(self.dump().input))

    def move_to_bottom_right(self):
        if self.is_linux:
            window = self.agent_window()
            width, height = self.window_geometry(window)[2:]
            self.xdo("windowmove", "--sync", window, self.screen[0] - width, self.screen[1] - height)
            return
        width, height = self.dump().window["rect"][2:]
        self.move_window(self.screen[0] - width, self.screen[1] - height)

    # A Linux machine's windows, through xdotool on its display (there is no window manager).

    def find_windows(self, title):
        """Ids of the visible windows whose name is exactly `title` (a title without characters that
        mean something in a regular expression)."""
        result = self.room.run("xdo", self.name, "search", "--onlyvisible", "--name", f"^{title}$", timeout=30)
        return result.stdout.split()

    def agent_window(self):
        """The agent's one window."""
        windows = self.find_windows(TITLE)
        check(len(windows) == 1, f"{self.name}: agent windows titled {TITLE!r}: {windows}")
        return windows[0]

    def window_geometry(self, window):
        """Left, top, width and height of a window on the screen."""
        fields = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", window).splitlines())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def focus_window(self, window):
        """The X input focus on `window`, as a click does under a window manager."""
        self.xdo("windowfocus", "--sync", window)
        wait_until(f"{self.name}: focus on window {window}", 10, lambda: self.xdo("getwindowfocus") == window)

    def keys_held(self):
        """The keys the machine's X display holds down now (keys_held.py)."""
        return self._held()["held"]

    def buttons_held(self):
        """The pointer buttons (1 left, 2 middle, 3 right) the machine's X display holds down now."""
        return self._held()["buttons"]

    def _held(self):
        lines = self.shell("/usr/bin/python3", str(KEYS_HELD_SCRIPT)).splitlines()
        return json.loads(lines[-1])

    def check_agent_start(self, since=0):
        """The Linux agent started after log position `since` replays input through XTEST on its
        own display (never into the host's kernel devices), and runs keyed exactly when the room
        gave it a key."""
        replay = self.log_entries(*AGENT_XTEST, since=since)
        check(replay, f"{self.name}: the agent does not replay through XTEST: "
                      f"{self.log_entries('input', '', since=since)}")
        keyed = bool(self.log_entries(*AGENT_KEYED, since=since))
        open_room = bool(self.log_entries(*AGENT_OPEN, since=since))
        check(keyed == self.keyed and open_room != self.keyed,
              f"{self.name} ({'keyed' if self.keyed else 'no key'}): room key lines "
              f"{self.log_entries('room key', '', since=since)}")
        step(f"{self.name}: agent up, {'keyed' if self.keyed else 'open room'}, "
             f"input replay through XTEST{replay[-1]}")

    def spawn(self, *args):
        """Starts a program inside the machine and returns at once; the room's removal ends it if
        the caller does not."""
        return subprocess.Popen(["bash", str(ROOM_SCRIPT), "exec", self.name, *args], env=self.room.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Room:
    """A room for one scenario: `with Room("scan") as room: room["m1"].dump()`."""

    def __init__(self, room_id, machines=(), budget_seconds=SCENARIO_BUDGET_SECONDS):
        # ZORVI_ROOM_PREFIX keeps the rooms of runs side by side apart ("hc" -> "hc-scan").
        prefix = os.environ.get("ZORVI_ROOM_PREFIX")
        self.room_id = f"{prefix}-{room_id}" if prefix else room_id
        self.machine_names = list(machines)  # empty: the room's default machines
        self.machines = {}
        self.program_under_test = None
        self.budget_seconds = budget_seconds
        self.env = dict(os.environ, ZORVI_ROOM=self.room_id)

    def run(self, *args, timeout):
        return run_captured(["bash", str(ROOM_SCRIPT), *args], self.env, timeout)

    def __enter__(self):
        if os.geteuid() != 0:
            print("SKIPPED: the test room needs root (network namespaces)", flush=True)
            sys.exit(SKIP_EXIT_CODE)
        if "ZORVI_EXE" in os.environ:  # otherwise room.sh picks the build of the right width
            skip_unless_room_runs(os.environ["ZORVI_EXE"])
        # The template prefix is made once per room home, before the scenario's budget starts.
        result = self.run("template", timeout=TEMPLATE_TIMEOUT_SECONDS)
        check(result.returncode == 0, f"the room's template prefix was not made: {result.stderr.strip()}")
        signal.signal(signal.SIGALRM, self._out_of_time)
        signal.signal(signal.SIGTERM, self._out_of_time)
        signal.alarm(self.budget_seconds)
        step(f"room {self.room_id}: starting")
        result = self.run("up", *self.machine_names, timeout=180)
        if result.returncode == SKIP_EXIT_CODE:  # a Linux machine whose agent is not built
            signal.alarm(0)
            print(f"SKIPPED: {result.stderr.strip()}", flush=True)
            sys.exit(SKIP_EXIT_CODE)
        if result.returncode != 0:
            self.run("down", timeout=120)
            raise CheckFailed(f"the room did not start: {result.stderr.strip()}")
        for line in result.stderr.splitlines():
            step(line)
            if line.startswith(PROGRAM_UNDER_TEST):
                self.program_under_test = line[len(PROGRAM_UNDER_TEST):]
        for line in result.stdout.splitlines():
            description = json.loads(line)
            self.machines[description["name"]] = Machine(self, description)
        step(f"room {self.room_id}: up with {' '.join(self.machines)}")
        for machine in self.machines.values():
            if machine.is_linux:
                machine.check_agent_start()
        if keys_configured(self.env):
            self.check_keyed_panes()
        return self

    def check_keyed_panes(self):
        """In a room with keys, every keyed machine shows the keyed-room pane and no other does
        (a Linux agent has no status bar: its log says whether it runs keyed)."""
        for machine in self.machines.values():
            if machine.is_linux:
                continue
            panes = machine.dump().status_after_credit()
            check(panes == machine.status_panes_wanted(),
                  f"{machine.name} ({'keyed' if machine.keyed else 'no key'}): status panes {panes}")
        windows = [m for m in self.machines.values() if not m.is_linux]
        keyed = " ".join(m.name for m in windows if m.keyed) or "no machine"
        open_ones = " ".join(m.name for m in windows if not m.keyed)
        step(f"room {self.room_id}: keyed pane {KEYED_PANE!r} on {keyed}" +
             (f"; two panes on {open_ones}, which hold no key" if open_ones else ""))

    def __exit__(self, exc_type, exc, traceback):
        signal.alarm(0)
        if exc_type is not None:
            self.print_logs()
        keep = os.environ.get("ZORVI_ROOM_KEEP") == "1"
        if keep:
            step(f"room {self.room_id}: kept running (ZORVI_ROOM_KEEP=1); remove it with "
                 f"ZORVI_ROOM={self.room_id} {ROOM_SCRIPT} down")
        else:
            self.run("down", timeout=120)
            step(f"room {self.room_id}: removed")
        return False

    def __getitem__(self, name):
        return self.machines[name]

    def print_logs(self, lines=LOG_LINES_ON_FAILURE):
        """The end of every machine's diagnostic log: what a failed scenario's room leaves to read
        once it is removed."""
        for machine in self.machines.values():
            tail = machine.log_text().splitlines()[-lines:]
            print(f"--- {machine.name}: the last {len(tail)} lines of its diagnostic log", flush=True)
            print("\n".join(tail), flush=True)

    def hub_namespace(self):
        """The namespace of the room's bridge, as room.sh names it: every machine's traffic passes it."""
        return f"zr-{self.room_id}-hub"

    def _out_of_time(self, signum, frame):
        raise BudgetExhausted(f"scenario stopped by signal {signum} (budget {self.budget_seconds} s)")


def scan_and_list(room, controller="ctl", machines=("m1", "m2"), seconds=60):
    """Clicks the scan button on the controller and waits until every machine is listed."""
    ctl = room[controller]
    ctl.click(SCAN)
    wanted = {room[name].address for name in machines}

    def listed():
        snapshot = ctl.dump()
        return snapshot if set(snapshot.row_addresses()) == wanted and len(snapshot.rows) == len(wanted) else None

    return wait_until("every machine listed", seconds, listed, interval=0.3)


def run_scenario(main):
    """Runs a scenario function and turns its outcome into an exit code with a clear message."""
    try:
        main()
    except (CheckFailed, BudgetExhausted, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    print("PASSED", flush=True)
