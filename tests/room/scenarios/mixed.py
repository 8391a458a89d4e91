"""Mixed room: the Windows controller drives a Windows machine (m1) and a Linux machine (l1) that
runs the native agent zorvi-agent, with no Wine. A scan lists both, l1 with its Linux profile; with
control taken the pointer lands at the same fraction of both displays, typed keys reach a focused
text field on both (m1's edit box, a terminal on l1), and F9 saves a BMP of l1's screen in its
desktop folder; F10 ends control on l1 as on m1; the operator's text shows in l1's window. In a
keyed room an agent without the key is then shut out: not listed, and no input reaches it."""

import struct
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from control import INERT_POINTS, SETTLE_SECONDS, on_screen, outside_window  # noqa: E402
from scan import connection_port  # noqa: E402
from roomkit import (AGENT_OPERATOR_TEXT, CONNECTED_TO, COLUMNS, DEFAULT_BOX_TITLE, NO_CONNECTION,  # noqa: E402
                     RELEASE_CONTROL, SCAN, SEND_TEXT, SHOT_SAVED, TAKE_CONTROL, TITLE, Room, check,
                     check_bitmap, parse_profile_line, replayed_position, run_scenario, scan_and_list, step,
                     wait_until)

TERMINAL_TITLE = "typed"
TYPED_FILE = "typed.txt"
# What the terminal on l1 writes down: every byte as it comes (no line editing, no echo).
TERMINAL_COMMAND = f"stty -icanon -echo min 1 time 0; exec cat > {TYPED_FILE}"
# Shift, a space and digits besides letters: each goes through the controller's virtual-key codes
# and, on l1, the keyboard layout's key codes.
TYPED_KEYS = ["z", "o", "r", "shift+z", "space", "4", "2"]
TYPED_TEXT = "zorZ 42"
OPERATOR_TEXT = "发给 Linux 机器的消息：第一行\r\n第二行, 1+1=2"
SHOT_WAIT_SECONDS = 15
SHUT_OUT_SECONDS = 6


def ports_to(machine, controller):
    """The local ports of the machine's connections to the controller (none during a rescan)."""
    listing = machine.shell("ss", "-Htn", "state", "established", "dst", f"{controller.address}:18257").split()
    return [field.split(":")[1] for field in listing if field.startswith(machine.address + ":")]


def read_typed(l1):
    path = l1.home / TYPED_FILE
    return path.read_bytes().decode("utf-8", "replace") if path.exists() else None


def start_terminal(l1):
    """A terminal at the bottom-left of l1's display that writes what is typed into it to a file,
    with the X input focus: the text field a user of l1 would type into."""
    terminal = l1.spawn("xterm", "-T", TERMINAL_TITLE, "-geometry", "60x6+0-0", "-e", "sh", "-c", TERMINAL_COMMAND)
    window = wait_until("the terminal on l1", 20, lambda: (lambda found: found[0] if len(found) == 1 else None)(
        l1.find_windows(TERMINAL_TITLE)), interval=0.3)
    wait_until("the terminal's file", 10, lambda: read_typed(l1) == "")
    return terminal, window


def agent_misses(l1, point):
    left, top, width, height = l1.window_geometry(l1.agent_window())
    return not (left <= point[0] < left + width and top <= point[1] < top + height)


def expected_memory(meminfo):
    """MemTotal written as one module's capacity is written: the byte count in single precision,
    in GiB, with up to 13 significant digits."""
    kib = next(int(line.split()[1]) for line in meminfo.splitlines() if line.startswith("MemTotal:"))
    as_float = struct.unpack("f", struct.pack("f", kib * 1024))[0]
    return "%.13gG" % (as_float / 2 ** 30)


def dmi_value(l1, name):
    """The first line of a DMI attribute of l1 (what the agent reads), empty without one."""
    text = l1.shell("sh", "-c", f"cat /sys/class/dmi/id/{name} 2>/dev/null || true")
    return text.splitlines()[0] if text.strip() else ""


def check_linux_row(ctl, l1, m1_cells, cells):
    """l1's row: its address and live connection, the account the agent runs as, its stand-in
    card, its system, and what its files say of the machine."""
    os_release = dict(line.split("=", 1) for line in l1.shell("cat", "/etc/os-release").splitlines() if "=" in line)
    system = f"{os_release['PRETTY_NAME'].strip(chr(34))}  (Kernel:{l1.shell('uname', '-r').strip()})"
    expected = {"IP地址": l1.address, "端口": connection_port(l1, ctl), "用户名": l1.user, "显卡": l1.gpu,
                "显卡驱动": l1.driver, "VBIOS": l1.vbios, "系统版本": system,
                # The serial goes through the Windows rule: no spaces.
                "SN码": dmi_value(l1, "product_serial").replace(" ", ""), "BIOS": dmi_value(l1, "bios_version"),
                # Both machines run on this one host's processor.
                "CPU": m1_cells["CPU"]}
    if not l1.shell("sh", "-c", "command -v dmidecode || true").strip():
        expected["内存"] = expected_memory(l1.shell("cat", "/proc/meminfo"))
    for column, value in expected.items():
        check(cells[column] == value, f"l1 {column}: {cells[column]!r}, wanted {value!r}")
    check(cells["内存"].endswith("G"), f"l1 memory {cells['内存']!r}")
    step(f"l1's row: {' | '.join(cells[c] for c in COLUMNS)}")


def scan(room, ctl, m1, l1):
    m1_profile = parse_profile_line(m1.await_profile_line())
    listed = scan_and_list(room, machines=("m1", "l1"))
    rows = {m.name: dict(zip(COLUMNS, listed.rows[listed.row_of(m.address)]["cells"])) for m in (m1, l1)}
    for column, value in {"用户名": m1.user, "显卡": m1.gpu, "CPU": m1_profile["CPU"]}.items():
        check(rows["m1"][column] == value, f"m1 {column}: {rows['m1'][column]!r}, wanted {value!r}")
    check_linux_row(ctl, l1, rows["m1"], rows["l1"])
    wait_until("l1's connection label", 10, lambda: l1.connection_logged() == CONNECTED_TO + ctl.address)
    step(f"the scan lists m1 and l1; l1 shows {CONNECTED_TO + ctl.address!r}")


def pointer_and_keys(ctl, m1, l1, ctl_view):
    for point in INERT_POINTS[:2]:
        x, y = on_screen(ctl_view, point)
        # The wheel turn at rest carries the place the pointer came to (docs/ROOM.md).
        ctl.xdo("mousemove", x, y)
        ctl.xdo("click", 4)
        for machine in (m1, l1):
            wanted = (replayed_position(x, ctl.screen[0], machine.screen[0]),
                      replayed_position(y, ctl.screen[1], machine.screen[1]))
            misses = agent_misses(machine, wanted) if machine.is_linux else outside_window(machine, wanted)
            check(misses, f"{machine.name}: {wanted} must miss its window")
            wait_until(f"{machine.name} pointer at {wanted}", 10, lambda: machine.pointer() == wanted)
        step(f"pointer {x},{y} of {ctl.screen} replayed at the same fraction on m1 {m1.screen} and l1 {l1.screen}")

    ctl.xdo("key", *TYPED_KEYS)
    wait_until(f"m1: edit box {TYPED_TEXT!r}", 10, lambda: m1.dump().edit_text() == TYPED_TEXT)
    wait_until(f"l1: terminal {TYPED_TEXT!r}", 10, lambda: read_typed(l1) == TYPED_TEXT)
    step(f"typed {' '.join(TYPED_KEYS)}: {TYPED_TEXT!r} in m1's edit box and in l1's terminal")


def hot_key_shot(ctl, m1, l1):
    """F9 pressed on the controller is replayed on l1, whose grab of F9 saves its whole screen."""
    folder = l1.shot_folder()
    before = set(folder.glob("*.png")) if folder.is_dir() else set()
    ctl.xdo("key", "F9")
    for machine in (ctl, m1):
        box = machine.dismiss(SHOT_WAIT_SECONDS)
        check(box["text"] == SHOT_SAVED, f"{machine.name}: box {box}")
    boxes = wait_until("l1: the box of the saved shot", SHOT_WAIT_SECONDS,
                       lambda: l1.find_windows(DEFAULT_BOX_TITLE), interval=0.3)
    check(len(boxes) == 1, f"l1: boxes {boxes}")
    files = sorted(set(folder.glob("*.png")) - before) if folder.is_dir() else []
    check(len(files) == 1, f"l1: files after F9 in {folder}: {files}")
    check_bitmap(l1, files[0])
    l1.focus_window(boxes[0])
    l1.xdo("key", "Return")
    wait_until("l1: the box closed by Return", 10, lambda: not l1.find_windows(DEFAULT_BOX_TITLE))
    step(f"F9: {files[0].relative_to(l1.home)} on l1, a {l1.screen[0]}x{l1.screen[1]} BMP; its box closed by Return")


def released(ctl, m1, l1, terminal_window, ctl_view):
    """After F10 l1 holds no key down (X would repeat it into the focused window), and the pointer,
    keys and buttons of the controller reach neither machine."""
    ctl.xdo("key", "F10")
    wait_until("control released", 10, lambda: ctl.dump().button(TAKE_CONTROL)["enabled"])
    time.sleep(SETTLE_SECONDS)
    held = l1.keys_held()
    check(held == [], f"l1 holds {held} down after control ended: its X server repeats a held key into the "
                      "focused window without end")
    l1.focus_window(terminal_window)
    before = (m1.pointer(), m1.dump().edit_text(), l1.pointer(), read_typed(l1))
    ctl.xdo("mousemove", *on_screen(ctl_view, INERT_POINTS[2]))
    ctl.xdo("key", "q")
    ctl.xdo("click", 1)
    wait_until("controller saw the click", 10, lambda: ctl.dump().key_state() == "鼠标 左键放开")
    time.sleep(SETTLE_SECONDS)
    after = (m1.pointer(), m1.dump().edit_text(), l1.pointer(), read_typed(l1))
    check(after == before, f"changed after F10: {before} -> {after}")
    step("F10 released control: later pointer, key and button events reached neither m1 nor l1")


def clipboard(machine):
    """The clipboard's text on the machine's display, None while it has none."""
    result = machine.room.run("exec", machine.name, "xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                              timeout=30)
    return result.stdout if result.returncode == 0 else None


def window_text(l1):
    """The text in l1's window, as a user copies it: a click into the text view (the middle of the
    window), Ctrl+A, Ctrl+C, then the clipboard of l1's display."""
    window = l1.agent_window()
    left, top, width, height = l1.window_geometry(window)
    l1.focus_window(window)
    l1.xdo("mousemove", left + width // 2, top + height // 2, "click", 1)
    l1.xdo("key", "ctrl+a", "ctrl+c")
    return wait_until("l1: text on the clipboard", 10, lambda: clipboard(l1))


def operator_text(ctl, m1, l1):
    mark = l1.log_mark()
    ctl.probe("settext", OPERATOR_TEXT)
    ctl.click(SEND_TEXT)
    wait_until("m1: operator text", 10, lambda: m1.dump().edit_text() == OPERATOR_TEXT)
    # The log writes each line break as a space: one event, one line.
    logged = OPERATOR_TEXT.replace("\r", " ").replace("\n", " ")
    wait_until("l1: operator text logged", 10, lambda: l1.log_entries(*AGENT_OPERATOR_TEXT, since=mark) == [logged])
    shown = window_text(l1)
    check(shown == OPERATOR_TEXT, f"l1's window holds {shown!r}, wanted {OPERATOR_TEXT!r}")
    step(f"operator text {OPERATOR_TEXT!r} in m1's edit box, in l1's log and in l1's window")


def shut_out(room, ctl, m1, l1, terminal_window, ctl_view):
    """l1 restarted without the key: a scan of the keyed controller does not list it, and the
    controller's input reaches m1 but not l1."""
    room.env["ZORVI_ROOM_KEY_l1"] = ""
    mark = l1.log_mark()
    l1.stop_app()
    l1.start_app()
    l1.check_agent_start(since=mark)
    l1.move_to_bottom_right()
    l1.focus_window(terminal_window)
    wait_until("l1's row gone with its agent", 15, lambda: ctl.dump().row_addresses() == [m1.address])
    # A keyed machine takes the scan of the controller it is connected to and keeps that connection
    # (it says so in its log): that shows the scan has run.
    old_port = connection_port(m1, ctl)
    kept = f"scan received from {ctl.address}, the controller this machine is connected to: the connection stays"
    m1_mark = m1.log_mark()
    ctl.click(SCAN)
    wait_until("m1 keeps its connection to ctl", 30, lambda: kept in m1.log_text()[m1_mark:])
    check(ports_to(m1, ctl) == [old_port] and ctl.dump().row_addresses() == [m1.address],
          f"after the scan: m1's connections to ctl {ports_to(m1, ctl)} (was {old_port}), "
          f"ctl lists {ctl.dump().row_addresses()}")
    time.sleep(SHUT_OUT_SECONDS)
    check(ctl.dump().row_addresses() == [m1.address], f"ctl lists {ctl.dump().row_addresses()}")
    check(not l1.shell("ss", "-Htn", "state", "established", "( sport = :18257 or dport = :18257 )").strip(),
          "l1 without the key holds a connection on 18257")
    check(l1.connection_logged(since=mark) == NO_CONNECTION,
          f"l1 without the key: connection {l1.log_entries('window', 'connection: ', since=mark)}")
    step(f"l1 without the key: ctl's scan lists only m1 ({SHUT_OUT_SECONDS} s after), l1 has no connection "
         f"and shows {NO_CONNECTION!r}")

    ctl.probe("tick", "all")
    ctl.click(TAKE_CONTROL)
    wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
    before = (l1.pointer(), read_typed(l1))
    x, y = on_screen(ctl_view, INERT_POINTS[2])
    ctl.xdo("mousemove", x, y)
    ctl.xdo("click", 4)
    ctl.xdo("key", "q")
    wanted = (replayed_position(x, ctl.screen[0], m1.screen[0]), replayed_position(y, ctl.screen[1], m1.screen[1]))
    wait_until(f"m1 pointer at {wanted}", 10, lambda: m1.pointer() == wanted)
    wait_until("m1 key state", 10, lambda: m1.dump().key_state() == "键盘 Q键   放开")
    time.sleep(SETTLE_SECONDS)
    after = (l1.pointer(), read_typed(l1))
    check(after == before, f"l1 without the key changed: {before} -> {after}")
    check(l1.connection_logged(since=mark) == NO_CONNECTION, "l1 without the key was connected")
    step("with control taken, the pointer and a key reach m1; l1 without the key stays untouched")


def controller_gone(ctl, l1):
    """The controller goes while Shift and the left button are down on it: l1 shows "暂无连接" and
    holds nothing down (no release will ever come from the controller)."""
    ctl.probe("tick", "all")
    ctl.click(TAKE_CONTROL)
    wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
    ctl.xdo("keydown", "shift")
    ctl.xdo("mousedown", "1")
    wait_until("l1 holds Shift", 10, lambda: "Shift_L" in l1.keys_held())
    mark = l1.log_mark()
    ctl.stop_app()
    wait_until("l1: connection gone", 15, lambda: l1.connection_logged(since=mark) == NO_CONNECTION)
    time.sleep(SETTLE_SECONDS)
    held = l1.keys_held()
    check(held == [], f"l1 holds {held} down after its controller went")
    check(not l1.buttons_held(), "l1 holds a mouse button down after its controller went")
    step(f"the controller went with Shift and the left button down: l1 shows {NO_CONNECTION!r} and holds nothing")


def main():
    with Room("mixed", machines=("ctl", "m1", "l1")) as room:
        ctl, m1, l1 = room["ctl"], room["m1"], room["l1"]
        check(l1.find_windows(TITLE) and l1.connection_logged() == NO_CONNECTION,
              f"l1 at start: {l1.log_entries('window', 'connection: ')}")
        ctl.move_window(0, 0)
        m1.move_to_bottom_right()
        l1.move_to_bottom_right()
        terminal, terminal_window = start_terminal(l1)
        try:
            scan(room, ctl, m1, l1)

            m1.focus_edit()
            l1.focus_window(terminal_window)
            ctl_view = ctl.dump()
            ctl.xdo("mousemove", *on_screen(ctl_view, INERT_POINTS[0]), "click", 1)
            ctl.probe("tick", "all")
            ctl.click(TAKE_CONTROL)
            wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
            step("control taken with both rows ticked")
            pointer_and_keys(ctl, m1, l1, ctl_view)
            hot_key_shot(ctl, m1, l1)
            released(ctl, m1, l1, terminal_window, ctl_view)
            operator_text(ctl, m1, l1)
            if l1.keyed:
                shut_out(room, ctl, m1, l1, terminal_window, ctl_view)
            else:
                controller_gone(ctl, l1)
        finally:
            terminal.kill()
            terminal.wait()


if __name__ == "__main__":
    run_scenario(main)
