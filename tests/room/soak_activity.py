"""The activity of the soak run (tests/room/soak.py), one function per kind, each checking what
it does as it goes: screenshots by button and F9, re-scans, exports and control cycles on the
controller; raw connections and profile requests to the controlled machine (soak_peer.py inside
the room). Machines: controller `ctl`, controlled `m1` and `m2`, and `m3`, whose program is
stopped so that a raw controller can take the program's port at its address."""

import json
import os
import subprocess
import time
from pathlib import Path

from roomkit import (DEFAULT_BOX_TITLE, EXPORT, EXPORT_DONE, RELEASE_CONTROL, SCAN, SHOT, SHOT_SAVED, TAKE_CONTROL,
                     CheckFailed, check, replayed_position, scan_and_list, step, wait_until)

PEER_SCRIPT = Path(__file__).resolve().parent / "soak_peer.py"
PYTHON = "/usr/bin/python3"
WINE_LOADER = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"
CONTROLLER, CONTROLLED, OTHER, RAW_CONTROLLER = "ctl", "m1", "m2", "m3"

SHOT_BATCH = 100          # presses per probe run
RESCAN_BATCH = 10
BOX_SECONDS = 15
RESCAN_SECONDS = 30
DIALOG_SECONDS = 20
POINTER_SECONDS = 10
AFTER_RELEASE_SECONDS = 0.3  # a move after F10 would have reached the machines by then
BUTTON_CHECK_EVERY = 50   # control cycles between two looks at the controller's buttons
FILE_CLEANUP_EVERY = 10   # F9 shots between two clean-ups of the shot folder
HELD_MOVES = 6            # pointer moves while F9 is held, 0.2 s apart
NO_BOX_SECONDS = 3
EXPORT_REPORT_EVERY = 20
OLE2_SIGNATURE = bytes.fromhex("d0cf11e0a1b11ae1")
EXPORT_NAME = "soak-export.xls"
# Client-area points of the controller where the pointer does nothing (the strip between the
# list's heading and the scan button), as in the control scenario.
INERT_LEFT, INERT_TOP = 600, 18


def unmanage_windows(machine):
    """Restarts the machine's program with Wine's X11 driver not waiting for a window manager."""
    machine.stop_app()
    machine.shell(WINE_LOADER, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")
    machine.start_app()


def run_peer(room, machine, args, timeout):
    """Runs soak_peer.py inside `machine`; returns its JSON report."""
    result = room.run("exec", machine, PYTHON, str(PEER_SCRIPT), *[str(a) for a in args], timeout=timeout)
    lines = [line for line in result.stdout.splitlines() if line.startswith("{")]
    check(result.returncode == 0 and lines, f"raw peer {args[0]} in {machine} exited {result.returncode}: "
                                            f"{result.stdout.strip()} {result.stderr.strip()[-400:]}")
    return json.loads(lines[-1])


class Shots:
    """The controller's shot folder: each shot is a full-screen BMP, so the folder is emptied as
    the run goes (shots within one second share a name and replace each other)."""

    def __init__(self, machine):
        self.folder = machine.shot_folder()
        width, height = machine.screen
        self.size = 54 + height * ((24 * width + 31) // 32 * 4)
        self.files = 0

    def collect(self):
        files = list(self.folder.glob("*.png"))
        check(files, f"no screenshot in {self.folder}")
        for path in files:
            check(path.stat().st_size == self.size, f"{path.name}: {path.stat().st_size} bytes, wanted {self.size}")
            path.unlink()
        self.files += len(files)


def confirm_shot_box(machine, what):
    try:
        box = machine.dismiss(BOX_SECONDS)
    except CheckFailed as missing:
        # Whether the program saw the key at all: its key-state label shows the last key it saw.
        raise CheckFailed(f"{what}: no box; key-state label {machine.dump().key_state()!r}") from missing
    check(box.get("text") == SHOT_SAVED and box.get("title") == DEFAULT_BOX_TITLE, f"{what}: box {box}")


def check_no_box(machine):
    result = machine.room.run("probe", machine.name, "dismiss", str(NO_BOX_SECONDS), timeout=60)
    check(result.returncode == 1 and '"timeout"' in result.stdout, f"{machine.name}: a box too many: {result.stdout}")


def button_shots(ctl, shots, count):
    done = 0
    while done < count:
        batch = min(SHOT_BATCH, count - done)
        lines = ctl.probe("click-boxes", SHOT, str(batch), str(BOX_SECONDS), timeout=batch * BOX_SECONDS + 60)
        boxes = [line for line in lines if line["kind"] == "box"]
        check(len(boxes) == 1 and boxes[0]["text"] == SHOT_SAVED and boxes[0]["times"] == batch,
              f"boxes after {batch} presses: {lines}")
        shots.collect()
        done += batch
        step(f"button shots: {done} of {count}")


def f9_taps(ctl, shots, count):
    # A click into the window first, as an operator's would: Wine without a window manager
    # otherwise now and then leaves no window active after a box closes, and a key then pressed
    # never reaches the program.
    left, top = ctl.dump().client_origin()
    for index in range(count):
        ctl.xdo("mousemove", left + INERT_LEFT, top + INERT_TOP, "click", 1, "key", "F9")
        confirm_shot_box(ctl, f"F9 tap {index + 1}")
        if (index + 1) % FILE_CLEANUP_EVERY == 0 or index + 1 == count:
            shots.collect()
            step(f"F9 tapped: {index + 1} of {count}")


def f9_held(ctl, shots, count):
    left, top = ctl.dump().client_origin()
    for index in range(count):
        moves = []
        for move in range(HELD_MOVES):
            moves += ["mousemove", left + INERT_LEFT + 10 * move, top + INERT_TOP + move, "sleep", "0.2"]
        ctl.xdo("mousemove", left + INERT_LEFT, top + INERT_TOP, "click", 1, "keydown", "F9", *moves, "keyup", "F9")
        confirm_shot_box(ctl, f"F9 held {index + 1}")
        if (index + 1) % FILE_CLEANUP_EVERY == 0 or index + 1 == count:
            shots.collect()
            step(f"F9 held: {index + 1} of {count}")
    check_no_box(ctl)


def rescans(room, count, incidents):
    """Re-scans until `count` presses; one whose machines are not all listed again in time is noted
    in `incidents` with what the room showed, and the list is made whole by one more scan."""
    ctl = room[CONTROLLER]
    times, pressed = [], 0
    while pressed < count:
        batch = min(RESCAN_BATCH, count - pressed)
        result = room.run("probe", CONTROLLER, "rescans", SCAN, str(batch), str(RESCAN_SECONDS),
                          timeout=batch * RESCAN_SECONDS + 60)
        lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
        report = lines[-1] if lines else {}
        check(report.get("kind") == "rescans" and result.returncode in (0, 1),
              f"re-scans: exit {result.returncode}: {result.stdout.strip()} {result.stderr.strip()}")
        times += report["ms"]
        pressed += report["done"]
        if result.returncode == 1:
            pressed += 1
            timeout = next(line for line in lines if line["kind"] == "timeout")
            incidents.append(f"re-scan {pressed}: not every machine listed again within {RESCAN_SECONDS} s "
                             f"(rows before {timeout['rows_before']}, last seen {timeout['rows_last_seen']})")
            step(f"incident: {incidents[-1]}")
            describe_room(room)
            scan_and_list(room)
        step(f"re-scans: {pressed} of {count}")
    check(ctl.dump().rows, "no rows after the re-scans")
    return times


def exports(ctl, count):
    windows_path = f"C:\\users\\{ctl.user}\\Desktop\\{EXPORT_NAME}"
    unix_path = ctl.desktop() / EXPORT_NAME
    for index in range(count):
        unix_path.unlink(missing_ok=True)
        ctl.click(EXPORT)
        saved = ctl.probe("savefile", windows_path, str(DIALOG_SECONDS))[-1]
        check(saved.get("closed"), f"save dialog {saved}")
        box = ctl.dismiss(DIALOG_SECONDS)
        check(box.get("text") == EXPORT_DONE, f"export {index + 1}: box {box}")
        check(unix_path.read_bytes()[:8] == OLE2_SIGNATURE, f"export {index + 1}: not a workbook")
        if (index + 1) % EXPORT_REPORT_EVERY == 0 or index + 1 == count:
            step(f"exports: {index + 1} of {count}")
    unix_path.unlink(missing_ok=True)


def control_cycles(room, count, first):
    """Each cycle clicks "键鼠控制" with the real pointer, moves it and types while control is
    on, releases with F10 and moves once more. The controlled machines must end each cycle at the
    replay of the last move before F10, a point that differs from the cycle before's: one more
    move reaching them would mean F10 did not release control."""
    ctl, targets = room[CONTROLLER], [room[CONTROLLED], room[OTHER]]
    ctl.probe("tick", "all")
    view = ctl.dump()
    take = view.button(TAKE_CONTROL)
    take_at = (take["screen"][0] + take["rect"][2] // 2, take["screen"][1] + take["rect"][3] // 2)
    left, top = view.client_origin()
    for index in range(count):
        place = first + index
        x, y = left + INERT_LEFT + 4 * (place % 50), top + INERT_TOP + 4 * (place % 3)
        ctl.xdo("mousemove", *take_at, "click", 1, "mousemove", left + INERT_LEFT - 50, top + INERT_TOP,
                "key", "a", "BackSpace", "mousemove", x, y, "key", "F10",
                "mousemove", left + INERT_LEFT + 270, top + INERT_TOP)
        wanted = {machine.name: (replayed_position(x, ctl.screen[0], machine.screen[0]),
                                 replayed_position(y, ctl.screen[1], machine.screen[1])) for machine in targets}
        for machine in targets:
            wait_until(f"cycle {index + 1}: {machine.name} pointer at {wanted[machine.name]}", POINTER_SECONDS,
                       lambda: machine.pointer() == wanted[machine.name], interval=0.05)
        time.sleep(AFTER_RELEASE_SECONDS)
        for machine in targets:
            check(machine.pointer() == wanted[machine.name], f"cycle {index + 1}: {machine.name} pointer moved "
                                                             f"after F10, to {machine.pointer()}")
        if (index + 1) % BUTTON_CHECK_EVERY == 0 or index + 1 == count:
            buttons = ctl.dump()
            check(buttons.button(TAKE_CONTROL)["enabled"] and not buttons.button(RELEASE_CONTROL)["enabled"],
                  f"cycle {index + 1}: control not released by F10")
            step(f"control cycles: {index + 1} of {count}")


def connections(room, count):
    if count == 0:
        return
    report = run_peer(room, CONTROLLED, ["connections", room[CONTROLLED].address, count], timeout=count + 120)
    check(report["profile_requests_received"] == count, f"raw connections: {report}")
    step(f"raw connections: {report}")


def profile_requests(room, count):
    if count == 0:
        return
    machine = room[CONTROLLED]
    report = run_peer(room, RAW_CONTROLLER, ["controller", room[RAW_CONTROLLER].address, machine.address, count],
                      timeout=count * 60 + 120)
    fields = report["fields"]
    check(report["answers"] == count and fields[0] == machine.user and fields[5:6] + fields[7:9] ==
          [machine.gpu, machine.driver, machine.vbios], f"profile requests: {report}")
    step(f"profile requests: {report['answers']} answered, median {report['median_ms']} ms, max {report['max_ms']} ms")


def describe_room(room):
    """What each program shows and which connections each machine holds, for a failure's report."""
    for name in (CONTROLLER, CONTROLLED, OTHER):
        machine = room[name]
        try:
            view = machine.dump()
            step(f"{name}: label {view.connection_label()!r}, rows {[row['cells'][:2] for row in view.rows]}, "
                 f"boxes {[box['text'] for box in view.boxes]}, exit code {machine.exit_code()}")
            step(f"{name}: TCP {' '.join(machine.shell('ss', '-Htn').split())}")
        except (CheckFailed, subprocess.TimeoutExpired) as failure:
            step(f"{name}: cannot be described: {failure}")
