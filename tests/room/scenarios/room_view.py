"""Room view: the controller's wall of live pictures, with two Windows machines (m1, m2) and the
Linux machine l1 listed. m2 cannot reach the controller's picture port (its outgoing TCP to 18258
is refused by a firewall rule in its namespace), as an older build that never opens the picture
connection: its cell says "(无画面)" while it stays listed and driven. A screen of one colour on
m1 and on l1 shows in that colour at the centre of its cell on the controller's display; a stopped
m1 turns "(画面停滞)" and live again once it runs; a double-click enlarges m1's picture; "收集截图"
saves a PNG of m1's and l1's whole screens, equal to their displays, and names m2 as not received.
The picture port's traffic, captured on the controller, carries the JPEG and PNG starts in clear in
an open room and neither of them in a keyed room."""

import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from control import INERT_POINTS, on_screen, outside_window  # noqa: E402
from intruder import CAPTURE_START_SECONDS, Traffic  # noqa: E402
from roomkit import (RELEASE_CONTROL, SHOT_FOLDER_SUFFIX, TAKE_CONTROL, CheckFailed, Room,  # noqa: E402
                     check, replayed_position, run_scenario, scan_and_list, step, wait_until)

# The room view's texts, exactly as the program shows them.
ROOM_VIEW = "机房画面"
COLLECT = "收集截图"
CELL_CLASS = "ZorviSyncPictureCell"
TICKED = "√ "
NO_PICTURES = "  (无画面)"
STALE = "  (画面停滞)"
COLLECTING = re.compile(r"^收集截图：(\d+) / (\d+)$")
COLLECTED = re.compile(r"^已保存截图：(\d+) 张，位置：(.+?)(?:；未收到：(.+))?$")
COLLECTION_FOLDER = re.compile(r"^\d{8}-\d{6}$")

PICTURE_PORT = 18258
CAPTION_HEIGHT = 20  # the caption strip under each picture, at the controller's 96 DPI
FIREWALL_TABLE = "room_view"
SOLID = {"m1": (0xFF, 0x00, 0x00), "l1": (0x00, 0x00, 0xFF)}
PATCH = 5            # the square of pixels read around a picture's centre
MARGIN = 2 * PATCH   # kept between a patch read from the enlarged view and m1's cell
COLOUR_TOLERANCE = 40  # per channel: the wall's pictures are JPEG
# A JPEG file starts with SOI and a marker: FF D8 FF, then the marker's code (JFIF's APP0 from both
# encoders here); the four bytes make a chance match in keyed bytes unlikely.
JPEG_START = b"\xff\xd8\xff\xe0"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# How long tcpdump is given to catch up before it is stopped (longer for the open room's wait).
CAPTURE_SETTLE_SECONDS = 2
WALL_SECONDS = 30
PICTURE_SECONDS = 10
COLLECT_SECONDS = 60
EQUAL_SHARE = 0.99


class Wall:
    """One `room-view` of the controller: its window, the cells by address, the progress label and
    the enlarged views that are open."""

    def __init__(self, lines):
        self.window = next(l for l in lines if l["kind"] == "window" and "role" not in l)
        controls = [l for l in lines if l["kind"] == "control"]
        self.cells = {}
        for cell in (c for c in controls if c["class"] == CELL_CLASS):
            address = cell["text"].removeprefix(TICKED).split(" ", 1)[0]
            check(address not in self.cells, f"two cells of {address}: {[c['text'] for c in controls]}")
            self.cells[address] = cell
        labels = [c["text"] for c in controls if c["class"].lower() == "static"]
        check(len(labels) == 1, f"the room view's labels: {labels}")
        self.progress = labels[0]
        self.enlarged = [l for l in lines if l.get("role") == "enlarged"]

    def captions(self):
        return {address: cell["text"] for address, cell in self.cells.items()}

    def picture_centre(self, machine):
        """The centre of the machine's picture area on the controller's screen: its cell above the
        caption strip (the picture is fitted and centred in it)."""
        cell = self.cells[machine.address]
        left, top = cell["screen"]
        width, height = cell["rect"][2:]
        return left + width // 2, top + (height - CAPTION_HEIGHT) // 2


def read_wall(ctl):
    return Wall(ctl.probe("room-view"))


def opened_wall(ctl):
    """The wall once the room view is open, None before (the probe finds no window)."""
    try:
        return read_wall(ctl)
    except CheckFailed:
        return None


def caption(machine, ticked, state=""):
    return f"{TICKED if ticked else ''}{machine.address} {machine.user}{state}"


def await_captions(ctl, wanted, what, seconds=WALL_SECONDS):
    """The wall once every caption is as wanted; how long that took."""
    started = time.monotonic()
    last = {}

    def shown():
        last["captions"] = read_wall(ctl).captions()
        return last["captions"] == wanted

    try:
        wait_until(what, seconds, shown, interval=0.3)
    except Exception:
        step(f"{what}: captions {last.get('captions')}, wanted {wanted}")
        raise
    return time.monotonic() - started


def refuse_pictures(m2):
    """m2's outgoing TCP to the picture port gets a reset, as from a machine without the port."""
    m2.shell("nft", f"add table inet {FIREWALL_TABLE}; "
                    f"add chain inet {FIREWALL_TABLE} out {{ type filter hook output priority 0 ; }} ; "
                    f"add rule inet {FIREWALL_TABLE} out tcp dport {PICTURE_PORT} counter reject with tcp reset")


def refused_connections(m2):
    counter = re.search(r"counter packets (\d+)", m2.shell("nft", "list", "chain", "inet", FIREWALL_TABLE, "out"))
    return int(counter.group(1))


def picture_connections(machine, ctl):
    listing = machine.shell("ss", "-Htn", "state", "established", "dst", f"{ctl.address}:{PICTURE_PORT}")
    return [line for line in listing.splitlines() if line.strip()]


class PictureCapture:
    """tcpdump of the controller's traffic on the picture port, inside its namespace."""

    def __init__(self, ctl, path):
        self.ctl = ctl
        self.path = path
        self.messages = path.with_suffix(".txt")
        self.process = None

    def __enter__(self):
        with open(self.messages, "w") as messages:
            self.process = subprocess.Popen(
                ["ip", "netns", "exec", self.ctl.namespace(), "tcpdump", "-i", "eth0", "-U", "-s", "0", "-Z", "root",
                 "-w", str(self.path), "tcp", "port", str(PICTURE_PORT)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=messages)
        wait_until("tcpdump listening", CAPTURE_START_SECONDS,
                   lambda: "listening on" in self.messages.read_text() or self.process.poll() is not None)
        check(self.process.poll() is None, f"tcpdump ended: {self.messages.read_text().strip()}")
        return self

    def settle(self, keyed):
        """Lets tcpdump write what has already crossed the wire before it is stopped (on a loaded
        machine it lags, and SIGINT drops what it has not read yet): in an open room until the file
        holds both signatures, bounded; in a keyed room, where nothing in the file can tell, for a
        fixed moment."""
        if keyed:
            time.sleep(CAPTURE_SETTLE_SECONDS)
            return
        wait_until("the capture holding a JPEG start and the PNG signature", CAPTURE_SETTLE_SECONDS * 5,
                   lambda: all(signature in self.path.read_bytes() for signature in (JPEG_START, PNG_SIGNATURE)),
                   interval=0.5)

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return False


def drive_m2(ctl, m2, listed, ticked):
    """m2, without pictures, is still driven: with its row ticked and control taken, the
    controller's pointer lands at the same fraction of its display."""
    ctl.probe("tick", str(listed.row_of(m2.address)))
    ticked.add(m2.name)
    ctl.click(TAKE_CONTROL)
    wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
    x, y = on_screen(ctl.dump(), INERT_POINTS[0])
    # The wheel turn at rest carries the place the pointer came to (docs/ROOM.md).
    ctl.xdo("mousemove", x, y)
    ctl.xdo("click", 4)
    wanted = (replayed_position(x, ctl.screen[0], m2.screen[0]), replayed_position(y, ctl.screen[1], m2.screen[1]))
    check(outside_window(m2, wanted), f"m2: {wanted} must miss its window")
    wait_until(f"m2 pointer at {wanted}", 10, lambda: m2.pointer() == wanted)
    ctl.click(RELEASE_CONTROL)
    wait_until("control released", 10, lambda: ctl.dump().button(TAKE_CONTROL)["enabled"])
    step(f"m2 driven: the pointer at {x},{y} of ctl landed at {wanted[0]},{wanted[1]} on m2; control released")


def solid_screen(machine):
    """A terminal of the machine's colour over its whole display (no window manager: placed and
    sized by xdotool). A few lines of text at its top leave the middle in the colour."""
    title = f"solid-{machine.name}"
    colour = "#%02X%02X%02X" % SOLID[machine.name]
    terminal = machine.spawn("xterm", "-T", title, "-bg", colour, "-fg", "white", "-bw", "0", "-b", "0", "+sb",
                             "-e", "sh", "-c", "cat /etc/os-release; exec sleep 600")
    window = wait_until(f"the terminal on {machine.name}", 20, lambda: (lambda found: found[0] if len(found) == 1
                                                                         else None)(machine.find_windows(title)),
                        interval=0.3)
    machine.xdo("windowsize", "--sync", window, *machine.screen)
    machine.xdo("windowmove", "--sync", window, 0, 0)
    placed = time.monotonic()
    check(machine.window_geometry(window) == (0, 0, *machine.screen),
          f"{machine.name}: the terminal at {machine.window_geometry(window)}")
    return terminal, placed


def pixels_around(ctl, centre, folder):
    """The PATCH x PATCH pixels of the controller's display around `centre`, as (r, g, b)."""
    path = folder / "patch.rgb"
    corner = (centre[0] - PATCH // 2, centre[1] - PATCH // 2)
    ctl.shell("import", "-window", "root", "-crop", f"{PATCH}x{PATCH}+{corner[0]}+{corner[1]}", "+repage",
              "-depth", "8", f"rgb:{path}")
    data = path.read_bytes()
    check(len(data) == 3 * PATCH * PATCH, f"a patch of {len(data)} bytes")
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def near(pixel, colour):
    return all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(pixel, colour))


def await_colour(ctl, centre, colour, what, folder, started=None):
    """How long after `started` (now when not given) the pixels around `centre` had the colour, and
    the middle one of them."""
    started = time.monotonic() if started is None else started
    seen = {}

    def coloured():
        seen["pixels"] = pixels_around(ctl, centre, folder)
        return all(near(pixel, colour) for pixel in seen["pixels"])

    try:
        wait_until(what, PICTURE_SECONDS, coloured, interval=0.1)
    except Exception:
        step(f"{what}: pixels {sorted(set(seen.get('pixels', [])))}, wanted {colour}")
        raise
    return time.monotonic() - started, seen["pixels"][len(seen["pixels"]) // 2]


def pictures_in_colour(ctl, machine, folder):
    """The machine's screen turned to its colour shows in that colour at the centre of its cell,
    which was not of that colour before."""
    colour = SOLID[machine.name]
    centre = read_wall(ctl).picture_centre(machine)
    before = pixels_around(ctl, centre, folder)
    check(not all(near(pixel, colour) for pixel in before), f"{machine.name}'s cell is {colour} already: {before}")
    terminal, placed = solid_screen(machine)
    took, pixel = await_colour(ctl, centre, colour, f"{machine.name}'s colour in its cell", folder, placed)
    step(f"{machine.name}: its screen of {colour} shows at {centre[0]},{centre[1]} on ctl as {pixel} "
         f"{took:.2f} s after the terminal covered it (before: {before[len(before) // 2]})")
    return terminal


def program_pid(machine):
    """The process of ZorviSync.exe in the machine's namespace (Wine names it after the program)."""
    pids = subprocess.run(["ip", "netns", "pids", machine.namespace()], capture_output=True, text=True).stdout.split()
    found = []
    for pid in pids:
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() == "ZorviSync.exe":
                found.append(int(pid))
        except OSError:
            continue  # gone since the listing
    check(len(found) == 1, f"{machine.name}: ZorviSync.exe processes {found}")
    return found[0]


def stale_and_back(ctl, m1, captions):
    """m1's program stopped answers nothing: its caption turns stale, and live once it runs again."""
    pid = program_pid(m1)
    os.kill(pid, signal.SIGSTOP)
    try:
        took = await_captions(ctl, dict(captions, **{m1.address: captions[m1.address] + STALE}),
                              "m1 stale while stopped", PICTURE_SECONDS)
        step(f"m1's program stopped (SIGSTOP to {pid}): its caption says {STALE.strip()!r} after {took:.2f} s")
    finally:
        os.kill(pid, signal.SIGCONT)
    took = await_captions(ctl, captions, "m1 live again", PICTURE_SECONDS)
    step(f"m1's program continued: live again after {took:.2f} s")


def enlarged_point(window, screen, cell):
    """A point well inside the enlarged view's picture (the machine's screen fitted and centred in
    its client area, which sits at the bottom of its frame) and away from m1's cell, which shows
    the same colour."""
    left, top, width, height = window["rect"]
    client_width, client_height = window["client"]
    border = (width - client_width) // 2
    client = (left + border, top + height - client_height - border)
    scale = min(client_width / screen[0], client_height / screen[1])
    picture = (screen[0] * scale, screen[1] * scale)
    origin = (client[0] + (client_width - picture[0]) / 2, client[1] + (client_height - picture[1]) / 2)
    for fy in (2, 1, 3):
        for fx in (2, 1, 3):
            point = (int(origin[0] + picture[0] * fx / 4), int(origin[1] + picture[1] * fy / 4))
            near_cell = (-MARGIN <= point[0] - cell["screen"][0] < cell["rect"][2] + MARGIN and
                         -MARGIN <= point[1] - cell["screen"][1] < cell["rect"][3] + MARGIN)
            if not near_cell:
                return point
    raise CheckFailed(f"m1's cell {cell['screen']} {cell['rect']} covers the enlarged view {window['rect']}")


def enlarged(ctl, m1, captions, folder):
    """A double-click on m1's cell opens its enlarged live view, in m1's colour; Alt+F4 closes it
    and the wall goes on."""
    ctl.probe("room-dblclick", m1.address)
    title = f"{ROOM_VIEW} - {m1.address} {m1.user}"
    shown = wait_until("the enlarged view", 10, lambda: read_wall(ctl).enlarged, interval=0.3)
    check([w["title"] for w in shown] == [title], f"enlarged views {[w['title'] for w in shown]}, wanted {title!r}")
    point = enlarged_point(shown[0], m1.screen, read_wall(ctl).cells[m1.address])
    took, pixel = await_colour(ctl, point, SOLID["m1"], "m1's colour enlarged", folder)
    step(f"double-click: {title!r} open at {shown[0]['rect']}, m1's colour {pixel} at {point[0]},{point[1]} of its "
         f"picture after {took:.2f} s")
    windows = ctl.find_windows(title)
    check(len(windows) == 1, f"ctl: X windows titled {title!r}: {windows}")
    ctl.focus_window(windows[0])
    ctl.xdo("key", "alt+F4")
    wait_until("the enlarged view closed", 10, lambda: not read_wall(ctl).enlarged, interval=0.3)
    ctl.dump()  # the main window is still there
    await_captions(ctl, captions, "the wall after the enlarged view", PICTURE_SECONDS)
    wall = read_wall(ctl)
    took, pixel = await_colour(ctl, wall.picture_centre(m1), SOLID["m1"], "m1's cell after the enlarged view", folder)
    step(f"Alt+F4 closed the enlarged view; m1's cell still live, {pixel}")


def png_size(path):
    data = path.read_bytes()[:24]
    check(data[:8] == PNG_SIGNATURE and data[12:16] == b"IHDR", f"{path.name} is no PNG: {data[:16]!r}")
    return struct.unpack(">II", data[16:24])


def differing_pixels(first, second):
    """ImageMagick's count of pixels that differ between two pictures of one size."""
    result = subprocess.run(["compare", "-metric", "AE", str(first), str(second), "null:"], capture_output=True,
                            text=True, timeout=60)
    check(result.returncode in (0, 1), f"compare {first.name} {second.name}: {result.stderr.strip()}")
    return int(float(result.stderr.split()[0]))


def collect(ctl, m2, shown, folder):
    """The button "收集截图": one PNG per machine that answered, of its whole screen, equal to its
    display; the label names the folder and the machine that sent nothing."""
    ctl.probe("room-click", COLLECT)
    started = time.monotonic()
    seen = []

    def finished():
        text = read_wall(ctl).progress
        if not seen or seen[-1] != text:
            seen.append(text)
        return COLLECTED.match(text)

    done = wait_until("the collection's end", COLLECT_SECONDS, finished, interval=0.3)
    took = time.monotonic() - started
    step(f"collection ended after {took:.1f} s; the label showed {seen}")
    for text in seen[:-1]:
        progress = COLLECTING.match(text)
        check(text == "" or progress and progress.group(2) == "3", f"progress label {text!r}")
    saved, place, missing = int(done.group(1)), done.group(2), done.group(3)
    check(saved == len(shown) and missing == m2.address, f"label {seen[-1]!r}")
    name = place.rsplit("\\", 1)[-1]
    check(COLLECTION_FOLDER.match(name) and place.endswith(f"\\{ctl.user}{SHOT_FOLDER_SUFFIX}\\{name}"),
          f"collection folder {place!r}")
    collected = ctl.shot_folder() / name
    wanted = {f"{m.address} {m.user}.png": m for m in shown}
    files = sorted(p.name for p in collected.iterdir()) if collected.is_dir() else []
    check(files == sorted(wanted), f"files in {collected}: {files}, wanted {sorted(wanted)}")
    displays = {}
    for file_name, machine in wanted.items():
        displays[machine.name] = folder / f"{machine.name}-display.png"
        machine.shell("import", "-window", "root", str(displays[machine.name]))
    for file_name, machine in wanted.items():
        path = collected / file_name
        size = png_size(path)
        check(size == machine.screen, f"{file_name}: {size[0]}x{size[1]}, the screen is {machine.screen}")
        differing = differing_pixels(path, displays[machine.name])
        total = size[0] * size[1]
        check(differing <= total * (1 - EQUAL_SHARE), f"{file_name}: {differing} of {total} pixels differ")
        step(f"{name}\\{file_name}: {size[0]}x{size[1]} PNG, {path.stat().st_size} bytes; {differing} of {total} "
             f"pixels differ from {machine.name}'s display taken after it")
    step(f"label {seen[-1]!r}")
    return {machine.name: (collected / file_name).stat().st_size for file_name, machine in wanted.items()}


def check_capture(capture_path, ctl, shown, png_bytes, keyed):
    """Each machine's picture connection carried at least its PNG's size; the JPEG and PNG starts
    are in the bytes in an open room and nowhere in a keyed one."""
    traffic = Traffic(capture_path)
    for machine in shown:
        sent = sum(len(stream) for flow, stream in traffic.streams.items()
                   if flow.startswith(f"{machine.address}:") and flow.endswith(f"->{ctl.address}:{PICTURE_PORT}"))
        check(sent >= png_bytes[machine.name], f"{machine.name} sent {sent} bytes on {PICTURE_PORT}, "
                                               f"less than its PNG of {png_bytes[machine.name]}")
    found = traffic.found({"JPEG start": JPEG_START, "PNG signature": PNG_SIGNATURE})
    summary = f"{traffic.tcp_bytes()} bytes in {len(traffic.streams)} TCP directions on {PICTURE_PORT}"
    if keyed:
        check(not found, f"keyed room: {found} in clear ({summary})")
        step(f"keyed room: neither the JPEG start nor the PNG signature in {summary}")
    else:
        check(set(found) == {"JPEG start", "PNG signature"}, f"open room: only {found} in clear ({summary})")
        step(f"open room: the JPEG start and the PNG signature in clear in {summary}: {found}")


def main():
    with Room("room-view", machines=("ctl", "m1", "m2", "l1")) as room, \
            tempfile.TemporaryDirectory(prefix="zorvi-room-view-") as temporary:
        folder = Path(temporary)
        ctl, m1, m2, l1 = room["ctl"], room["m1"], room["m2"], room["l1"]
        ctl.move_window(0, 0)
        m2.move_to_bottom_right()
        refuse_pictures(m2)
        listed = scan_and_list(room, machines=("m1", "m2", "l1"))
        step(f"ctl lists m1, m2 and l1; m2's outgoing TCP to {PICTURE_PORT} is reset by a rule of its namespace")

        ticked = {"m1"}
        ctl.probe("tick", str(listed.row_of(m1.address)))
        ctl.click(ROOM_VIEW)
        view = wait_until("the room view", 15, lambda: opened_wall(ctl), interval=0.3)
        check(view.window["title"] == ROOM_VIEW and view.window["count"] == 1, f"room view {view.window}")

        def captions():
            return {m.address: caption(m, m.name in ticked, NO_PICTURES if m is m2 else "") for m in (m1, m2, l1)}

        took = await_captions(ctl, captions(), "three cells: m1 and l1 live, m2 without pictures")
        step(f"room view: {sorted(captions().values())} after {took:.2f} s")
        drive_m2(ctl, m2, listed, ticked)
        await_captions(ctl, captions(), "m2's cell ticked")

        terminals = []
        try:
            with PictureCapture(ctl, folder / "pictures.pcap") as capture:
                for machine in (m1, l1):
                    terminals.append(pictures_in_colour(ctl, machine, folder))
                stale_and_back(ctl, m1, captions())
                enlarged(ctl, m1, captions(), folder)
                png_bytes = collect(ctl, m2, (m1, l1), folder)
                capture.settle(m1.keyed)
            check_capture(folder / "pictures.pcap", ctl, (m1, l1), png_bytes, m1.keyed)
            await_captions(ctl, captions(), "m2 still without pictures")
            check(picture_connections(m2, ctl) == [], f"m2 holds a picture connection: {picture_connections(m2, ctl)}")
            check(m2.address in ctl.dump().row_addresses(), "m2 is no longer listed")
            refused = refused_connections(m2)
            check(refused > 0, "m2 never tried the picture port: the rule reset nothing")
            step(f"m2: {refused} attempts at {PICTURE_PORT} reset; still {NO_PICTURES.strip()!r}, still listed")
        finally:
            for terminal in terminals:
                terminal.kill()
                terminal.wait()


if __name__ == "__main__":
    run_scenario(main)
