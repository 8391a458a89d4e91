"""End-to-end figures in the test room (a measurement, not a test): the time from the scan click to
the last row listed, and from an xdotool key press on the controller to the key-state label
changing on each controlled machine (and on the controller itself). Prints median, min and max.
Run as root after building the win32 preset's ZorviSync, zorvi_probe and zorvi_nvidia_smi:

    /usr/bin/python3 tests/room/measure.py              # ctl, m1, m2: all under Wine
    /usr/bin/python3 tests/room/measure.py --linux      # ctl, m1 and l1, the native Linux agent
    /usr/bin/python3 tests/room/measure.py --room-view  # ctl, m1, m2: the wall's figures (no scans)

With --linux the same figures are taken for a Windows machine (m1) and the Linux machine (l1) in one
run; l1 runs zorvi-agent as the linux preset builds it (room.sh: ZORVI_AGENT).

With --room-view: the key-state figures with the controller's room view closed, then open; and
between them, the time from a change of m1's screen to m1's picture on the controller's wall
showing it. The script holds a window of its own on m1's display (beside m1's program, which is
moved to the bottom right) and turns its colour from one to another; the start is when m1's X
server has the new colour (XSync, then read back), the end when the pixels at the same place of
m1's picture in its cell on the controller's display have it (XGetImage, every half millisecond).
Each change waits a different time after the last one showed, so that the changes fall at every
point of the wall's interval between two pictures.

Key timing: one process of this script holds an X connection to the controller's display and one
to each other display (each opened inside the machine's network namespace, where its display's
abstract socket lives). It starts `xdotool keydown a` on the controller and notes when the
controller's X server has the key down (XQueryKeymap); from there it reads the key-state label's
pixels on every display (XGetImage, about every half millisecond) until they change. Both ends are
read with one clock, and the start of xdotool itself is not part of the figure. The probe gives
the label's place on a Windows machine; the Linux agent's label is found in its window (xdotool
gives the window's place): the rows that change when a replayed key press first sets the label.
"""

import argparse
import ctypes
import ctypes.util
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
from roomkit import (KEY_STATE_LABEL_AT, ROOM_SCRIPT, SCAN, TAKE_CONTROL, BudgetExhausted, CheckFailed,  # noqa: E402
                     Room, check, scan_and_list, step, wait_until)

ROOM_ID = "demo-figures"
RUNS = 20
WARM_UP_KEY_PRESSES = 2       # the first replayed events of a session are not counted
WATCH_SECONDS = 8             # one scan lists both machines in 3 to 5 s
KEY = "a"
EVENT_WAIT_SECONDS = 5
POLL_SECONDS = 0.0005
SETTLE_SECONDS = 0.3
REAL_TIME_PRIORITY = 10
MEASURE_BUDGET_SECONDS = 900  # room start, 20 scans and 22 key presses, with room to spare
LABEL_ROW_GAP = 3             # blank rows inside one line of the agent's label text

# The room view (its button and window title, exactly as the program shows them) and its cells.
ROOM_VIEW = "机房画面"
CELL_CLASS = "ZorviSyncPictureCell"
CELL_CAPTION_HEIGHT = 20      # the caption strip under each picture, at the controller's 96 DPI
# The script's window on m1: left, top, width and height, above m1's program at the bottom right;
# and the two colours it takes in turn.
COLOUR_WINDOW = (40, 40, 560, 400)
COLOURS = ((0xE0, 0x20, 0x20), (0x20, 0x40, 0xE0))
COLOUR_TOLERANCE = 40         # per channel: the wall's pictures are JPEG
PATCH = 5                     # the square of pixels read at the window's place in m1's picture
WARM_UP_CHANGES = 2
PICTURE_WAIT_SECONDS = 5
WALL_OPEN_SECONDS = 30
CHANGE_SPREAD_SECONDS = 0.4   # the wall's interval between two pictures of a machine
CHANGE_SPREAD_STEP = 0.173    # how far each change's wait moves on within it
POINTER_FROM_RIGHT = 150      # where the pointer rests on the controller's main window

CLONE_NEWNET = 0x40000000
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, enough to read the pixels."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
xlib.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class MachineDisplay:
    """An X connection to one machine's display, made from inside its network namespace."""

    def __init__(self, netns):
        with open("/proc/self/ns/net") as own, open(f"/run/netns/{netns}") as target:
            check(libc.setns(target.fileno(), CLONE_NEWNET) == 0, f"setns {netns}: errno {ctypes.get_errno()}")
            try:
                self.handle = xlib.XOpenDisplay(b":1")
            finally:
                check(libc.setns(own.fileno(), CLONE_NEWNET) == 0, "setns back to the host")
        check(self.handle, f"cannot open display :1 of {netns}")
        self.root = xlib.XDefaultRootWindow(self.handle)

    def close(self):
        xlib.XCloseDisplay(self.handle)

    def keycode(self, name):
        return xlib.XKeysymToKeycode(self.handle, xlib.XStringToKeysym(name.encode()))

    def key_is_down(self, keycode):
        keys = (ctypes.c_char * 32)()
        xlib.XQueryKeymap(self.handle, keys)
        return keys.raw[keycode // 8] & (1 << (keycode % 8)) != 0

    def pixels(self, rect):
        left, top, width, height = rect
        image = xlib.XGetImage(self.handle, self.root, left, top, width, height, ALL_PLANES, Z_PIXMAP)
        check(bool(image), f"XGetImage {rect}")
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        finally:
            xlib.XDestroyImage(image)

    def colours(self, rect):
        """The (red, green, blue) of every pixel in `rect` (a 24-bit TrueColor display, 32 bits a
        pixel, blue first, as the room's Xvfb has it)."""
        data = self.pixels(rect)
        return [(data[at + 2], data[at + 1], data[at]) for at in range(0, len(data), 4)]

    def colour_window(self, rect, colour):
        """A window of one colour at `rect`, above the others (there is no window manager)."""
        left, top, width, height = rect
        window = xlib.XCreateSimpleWindow(self.handle, self.root, left, top, width, height, 0, 0, pixel(colour))
        check(window != 0, f"XCreateSimpleWindow {rect}")
        xlib.XMapRaised(self.handle, window)
        xlib.XSync(self.handle, 0)
        return window

    def recolour(self, window, colour):
        """Turns the window to `colour` and returns once the server has drawn it."""
        xlib.XSetWindowBackground(self.handle, window, pixel(colour))
        xlib.XClearWindow(self.handle, window)
        xlib.XSync(self.handle, 0)


def pixel(colour):
    red, green, blue = colour
    return red << 16 | green << 8 | blue


def near(colours, colour):
    return all(abs(a - b) <= COLOUR_TOLERANCE for seen in colours for a, b in zip(seen, colour))


def poll(what, seconds, condition):
    deadline = time.perf_counter() + seconds
    while not condition():
        if time.perf_counter() >= deadline:
            raise CheckFailed(f"{what}: not within {seconds} s")
        time.sleep(POLL_SECONDS)
    return time.perf_counter()


def figures(seconds, decimals, p90=False):
    """Median, min and max in milliseconds; with p90, the 90th percentile too."""
    as_ms = lambda value: f"{value * 1000:.{decimals}f}"
    tail = f"90th percentile {as_ms(statistics.quantiles(seconds, n=10, method='inclusive')[8])}, " if p90 else ""
    return (f"median {as_ms(statistics.median(seconds)):>6} ms  ({tail}min {as_ms(min(seconds))}, "
            f"max {as_ms(max(seconds))}; {len(seconds)} runs)")


def measure_scans(room, controlled):
    """Seconds from the scan click to the moment the last machine is listed, per scan; and the
    probe's mean interval between two looks at the list."""
    ctl = room["ctl"]
    wanted = {room[name].address for name in controlled}
    times, intervals = [], []
    for run in range(RUNS):
        lines = ctl.probe("watch-rows", str(WATCH_SECONDS), SCAN)
        sightings = [(line["ms"], {row["cells"][0] for row in line["rows"]}, len(line["rows"]))
                     for line in lines if line["kind"] == "rows_seen"]
        end = next(line for line in lines if line["kind"] == "watch_end")
        short = [i for i, (_, seen, count) in enumerate(sightings) if seen != wanted or count != len(wanted)]
        check(short and short[-1] + 1 < len(sightings), f"scan {run + 1}: every machine listed again: {sightings}")
        times.append(sightings[short[-1] + 1][0] / 1000)
        intervals.append(end["ms"] / end["samples"])
        step(f"scan {run + 1}: last row listed after {times[-1]:.2f} s")
    return times, statistics.mean(intervals)


def press_once(room, ctl_display, keycode, labels, displays):
    """Presses the key on the controller; returns the seconds until each label changed."""
    before = {name: displays[name].pixels(rect) for name, rect in labels.items()}
    press = subprocess.Popen(["bash", str(ROOM_SCRIPT), "xdo", "ctl", "keydown", KEY], env=room.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        pressed_at = poll("key down on the controller's display", EVENT_WAIT_SECONDS,
                          lambda: ctl_display.key_is_down(keycode))
        changed = {}

        def every_label_changed():
            for name, rect in labels.items():
                if name not in changed and displays[name].pixels(rect) != before[name]:
                    changed[name] = time.perf_counter() - pressed_at
            return len(changed) == len(labels)

        poll("key-state labels changed", EVENT_WAIT_SECONDS, every_label_changed)
    finally:
        press.wait(timeout=30)
    down = {name: displays[name].pixels(rect) for name, rect in labels.items()}
    room["ctl"].xdo("keyup", KEY)
    poll("labels back to the release", EVENT_WAIT_SECONDS,
         lambda: all(displays[name].pixels(rect) != down[name] for name, rect in labels.items()))
    time.sleep(SETTLE_SECONDS)
    return changed


def changed_rows(before, after, height):
    """The first run of image rows that differ (a gap of up to LABEL_ROW_GAP rows inside a line of
    text is part of it): its first row and how many rows."""
    stride = len(before) // height
    rows = [row for row in range(height)
            if before[row * stride:(row + 1) * stride] != after[row * stride:(row + 1) * stride]]
    check(rows, "no row changed")
    last = rows[0]
    for row in rows[1:]:
        if row - last > LABEL_ROW_GAP:
            break
        last = row
    return rows[0], last - rows[0] + 1


def agent_key_state_label(room, machine, display):
    """The screen rectangle of a Linux agent's key-state label: the window's width over the first
    rows of its window that change when a replayed key press sets the label. The label sits above
    the operator's text, where the typed letter may appear as well."""
    left, top, width, height = machine.window_geometry(machine.agent_window())
    window = [left, top, width, height]
    before = display.pixels(window)
    room["ctl"].xdo("keydown", KEY)
    try:
        poll(f"{machine.name}: the agent's window changed", EVENT_WAIT_SECONDS,
             lambda: display.pixels(window) != before)
        time.sleep(SETTLE_SECONDS)
        first, count = changed_rows(before, display.pixels(window), height)
    finally:
        room["ctl"].xdo("keyup", KEY)
    time.sleep(SETTLE_SECONDS)
    step(f"{machine.name}: key-state label in rows {first}-{first + count - 1} of the agent's window at {window}")
    return [left, top + first, width, count]


def take_control(room):
    """Every row ticked and control on, on the controller."""
    ctl = room["ctl"]
    ctl.probe("tick", "all")
    ctl.click(TAKE_CONTROL)
    wait_until("control taken", 10, lambda: not ctl.dump().button(TAKE_CONTROL)["enabled"])


def key_state_labels(room, names, displays):
    """The screen rectangle of each machine's key-state label."""
    labels = {}
    for name in names:
        if room[name].is_linux:
            labels[name] = agent_key_state_label(room, room[name], displays[name])
        else:
            label = room[name].dump().control_at(KEY_STATE_LABEL_AT)
            labels[name] = [label["screen"][0], label["screen"][1], label["rect"][2], label["rect"][3]]
    return labels


class RealTime:
    """Real-time priority while it lasts, so that a busy machine does not make the readings late;
    the programs this script starts run at normal priority."""

    def __enter__(self):
        os.sched_setscheduler(0, os.SCHED_FIFO | os.SCHED_RESET_ON_FORK, os.sched_param(REAL_TIME_PRIORITY))
        return self

    def __exit__(self, *exc):
        os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))
        return False


def press_series(room, names, labels, displays, what=""):
    """Seconds from the key down on the controller's display to each key-state label changing, for
    RUNS presses after the warm-up ones."""
    keycode = displays["ctl"].keycode(KEY)
    times = {name: [] for name in names}
    with RealTime():
        for run in range(WARM_UP_KEY_PRESSES + RUNS):
            changed = press_once(room, displays["ctl"], keycode, labels, displays)
            if run >= WARM_UP_KEY_PRESSES:
                for name in names:
                    times[name].append(changed[name])
                step(f"key {run + 1 - WARM_UP_KEY_PRESSES}{what}: " +
                     ", ".join(f"{name} {changed[name] * 1000:.1f} ms" for name in names))
    return times


def measure_key_state(room, controlled):
    """Seconds from the key down on the controller's display to each key-state label changing."""
    take_control(room)
    names = list(controlled) + ["ctl"]
    displays = {name: MachineDisplay(room[name].namespace()) for name in names}
    try:
        return press_series(room, names, key_state_labels(room, names, displays), displays)
    finally:
        for display in displays.values():
            display.close()


def overlaps(first, second):
    """Whether two rectangles (left, top, width, height) share a pixel."""
    return (first[0] < second[0] + second[2] and second[0] < first[0] + first[2] and
            first[1] < second[1] + second[3] and second[1] < first[1] + first[3])


def open_room_view(ctl):
    """Opens the controller's room view; its window and cells as the probe lists them."""
    ctl.click(ROOM_VIEW)

    def listed():
        try:
            lines = ctl.probe("room-view")
        except CheckFailed:
            return None  # not open yet
        return lines

    return wait_until("the room view", 15, listed, interval=0.3)


def place_in_cell(lines, machine, point):
    """Where `point` of the machine's screen shows on the controller's screen: its cell's picture
    area (above the caption strip) holds the picture fitted and centred."""
    cells = [l for l in lines if l["kind"] == "control" and l["class"] == CELL_CLASS and
             l["text"].lstrip("√ ").startswith(machine.address + " ")]
    check(len(cells) == 1, f"cells of {machine.address}: {[l['text'] for l in lines if l['kind'] == 'control']}")
    left, top = cells[0]["screen"]
    width, height = cells[0]["rect"][2], cells[0]["rect"][3] - CELL_CAPTION_HEIGHT
    screen_width, screen_height = machine.screen
    scale = min(width / screen_width, height / screen_height)
    shown = (screen_width * scale, screen_height * scale)
    origin = (left + (width - shown[0]) / 2, top + (height - shown[1]) / 2)
    return int(origin[0] + point[0] * scale), int(origin[1] + point[1] * scale)


def measure_picture_updates(ctl_display, m1_display, window, m1_patch, ctl_patch):
    """Seconds from each colour change of the script's window on m1 to m1's picture on the
    controller's wall showing it."""
    times = []
    with RealTime():
        for run in range(WARM_UP_CHANGES + RUNS):
            time.sleep(SETTLE_SECONDS + (run * CHANGE_SPREAD_STEP) % CHANGE_SPREAD_SECONDS)
            colour = COLOURS[(run + 1) % len(COLOURS)]
            m1_display.recolour(window, colour)
            changed_at = poll("the colour on m1's display", EVENT_WAIT_SECONDS,
                              lambda: near(m1_display.colours(m1_patch), colour))
            shown_at = poll("the colour in m1's picture on the wall", PICTURE_WAIT_SECONDS,
                            lambda: near(ctl_display.colours(ctl_patch), colour))
            if run >= WARM_UP_CHANGES:
                times.append(shown_at - changed_at)
                step(f"screen change {run + 1 - WARM_UP_CHANGES}: on the wall after {times[-1] * 1000:.0f} ms")
    return times


def measure_room_view(room, controlled):
    """The key-state figures with the room view closed, then open; between them the screen change
    to picture figures."""
    ctl, m1 = room["ctl"], room["m1"]
    take_control(room)
    names = list(controlled) + ["ctl"]
    displays = {name: MachineDisplay(room[name].namespace()) for name in names}
    try:
        labels = key_state_labels(room, names, displays)
        window = displays["m1"].colour_window(COLOUR_WINDOW, COLOURS[0])
        check(not overlaps(COLOUR_WINDOW, labels["m1"]), f"the colour window covers m1's label {labels['m1']}")
        closed = press_series(room, names, labels, displays, " (wall closed)")

        lines = open_room_view(ctl)
        view = next(l for l in lines if l["kind"] == "window")
        check(not overlaps(view["rect"], labels["ctl"]), f"the room view {view['rect']} covers ctl's label")
        centre = (COLOUR_WINDOW[0] + COLOUR_WINDOW[2] // 2, COLOUR_WINDOW[1] + COLOUR_WINDOW[3] // 2)
        place = place_in_cell(lines, m1, centre)
        ctl_patch = (place[0] - PATCH // 2, place[1] - PATCH // 2, PATCH, PATCH)
        m1_patch = (centre[0] - PATCH // 2, centre[1] - PATCH // 2, PATCH, PATCH)
        poll("m1's picture on the wall", WALL_OPEN_SECONDS, lambda: near(displays["ctl"].colours(ctl_patch), COLOURS[0]))
        step(f"room view open at {view['rect']}: m1's window {COLOUR_WINDOW} shows at {place} on ctl")
        pictures = measure_picture_updates(displays["ctl"], displays["m1"], window, m1_patch, ctl_patch)

        opened = press_series(room, names, labels, displays, " (wall open)")
        return closed, pictures, opened
    finally:
        for display in displays.values():
            display.close()


def print_room_view(room, machines, controlled, closed, pictures, opened):
    screens = ", ".join(f"{name} {room[name].screen[0]}x{room[name].screen[1]}" for name in machines)
    print(f"\nThe room view in the test room ({screens}; {os.cpu_count()} CPUs)")
    print(f"  {'screen change on m1 to its picture on the wall':54} {figures(pictures, 0, p90=True)}")
    for name in controlled + ("ctl",):
        place = "on the controller" if name == "ctl" else f"on {name}"
        for state, times in (("closed", closed), ("open", opened)):
            print(f"  {f'key press to key-state label {place}, wall {state}':54} {figures(times[name], 1)}")


def main_room_view():
    controlled = ("m1", "m2")
    machines = ("ctl",) + controlled
    try:
        with Room(ROOM_ID, machines=machines) as room:
            signal.alarm(MEASURE_BUDGET_SECONDS)
            for name in machines:
                room[name].await_profile_line()
            scan_and_list(room, machines=controlled)
            for name in machines:
                room[name].move_to_bottom_right()
            # Wine sees the keys xdotool presses only over one of its windows (there is no window
            # manager to give one the focus): the pointer rests on the main window's right end,
            # where the room view, opening at the top left, does not reach.
            window = room["ctl"].dump().window["rect"]
            room["ctl"].xdo("mousemove", window[0] + window[2] - POINTER_FROM_RIGHT, window[1] + window[3] // 2)
            closed, pictures, opened = measure_room_view(room, controlled)
    except (CheckFailed, BudgetExhausted, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    print_room_view(room, machines, controlled, closed, pictures, opened)


def main():
    options = argparse.ArgumentParser(description="End-to-end figures in the test room (a measurement).")
    options.add_argument("--linux", action="store_true",
                         help="controlled machines m1 (Windows, under Wine) and l1 (the native Linux agent)")
    options.add_argument("--room-view", action="store_true",
                         help="the room view's figures: screen change to picture on the wall, and the key state "
                              "with the wall closed and open (ctl, m1, m2)")
    arguments = options.parse_args()
    if arguments.room_view:
        main_room_view()
        return
    controlled = ("m1", "l1") if arguments.linux else ("m1", "m2")
    machines = ("ctl",) + controlled
    try:
        with Room(ROOM_ID, machines=machines) as room:
            signal.alarm(MEASURE_BUDGET_SECONDS)
            for name in machines:
                if not room[name].is_linux:  # the agent has no profile line: it reads its profile when asked
                    room[name].await_profile_line()
            scan_and_list(room, machines=controlled)
            scans, interval = measure_scans(room, controlled)
            keys = measure_key_state(room, controlled)
            screens = ", ".join(f"{name} {room[name].screen[0]}x{room[name].screen[1]}" for name in machines)
            systems = {name: "Linux agent" if room[name].is_linux else "Wine" for name in controlled}
    except (CheckFailed, BudgetExhausted, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    print(f"\nEnd to end in the test room ({screens}; {os.cpu_count()} CPUs)")
    print(f"  {'scan click to last row listed':54} {figures(scans, 0)}")
    print(f"    (re-scans, each emptying the list first; the probe looks at the list every {interval:.0f} ms)")
    for name in controlled + ("ctl",):
        place = "on the controller" if name == "ctl" else f"on {name} ({systems[name]})"
        print(f"  {'key press to key-state label ' + place:54} {figures(keys[name], 1)}")

if __name__ == "__main__":
    main()
