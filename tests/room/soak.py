"""Soak run in the test room (a measurement run by its own command, not a test): weeks of lab use
compressed into one run, then a table of what each machine's program holds before, during and
after. Run as root once the room's build exists (docs/ROOM.md):

    /usr/bin/python3 tests/room/soak.py [--shots 2000] [--f9-taps 100] [--f9-held 20]
        [--rescans 300] [--exports 100] [--control-cycles 500] [--connections 5000]
        [--profile-requests 250] [--room soak]

On the controller `ctl`: screenshots by the button "本机截图" (its box closed each time) and by
F9 on the display (tapped, and held while the pointer moves; each waits a second by design),
re-scans of the two machines, exports through the save dialog, and control taken with the
button and released with F10 while xdotool moves the pointer and types. On the controlled
machine `m1`: connections from a raw peer inside m1 (half closed, half reset) and profile
requests from a raw controller in `m3`, whose program is stopped so that its address is free
for the program's port. The counts include the shots by F9. Profile requests default to 250,
not 1,000: each answer runs three console tools under Wine (about 1.1 s), so 1,000 alone would
take some 20 minutes.

The controller's Wine runs with its X11 driver's "Managed" off: without a window manager, Wine
waits 2 s for one after every closed box (so each shot cost 2.3 s instead of 0.35 s); the
program itself runs the same code either way. Exit code 0 when every figure stayed flat and
nothing went wrong, 1 when a figure grew or a re-scan did not list every machine again in time
(noted as an incident, with what the room showed, and the run goes on), 2 when the run failed.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
from roomkit import BudgetExhausted, CheckFailed, Room, scan_and_list, step  # noqa: E402
from soak_activity import (CONTROLLED, CONTROLLER, OTHER, RAW_CONTROLLER, Shots, button_shots,  # noqa: E402
                           connections, control_cycles, describe_room, exports, f9_held, f9_taps, profile_requests,
                           rescans, unmanage_windows)
from soak_figures import NAME_SLACK, RESIDENT_ALLOWANCE_KIB, FigureLog, table  # noqa: E402

SETTLE_SECONDS = 20       # before the first and the last sample
RETURN_SECONDS = 120      # at most this long for threads and descriptors to come back
SAMPLE_INTERVAL = 5
# Seconds per item with room to spare, for the run's time budget.
BUDGET_SECONDS_PER = {"shots": 1.5, "f9_taps": 6, "f9_held": 10, "rescans": 8, "exports": 8,
                      "control_cycles": 3, "connections": 0.05, "profile_requests": 5}
BUDGET_FIXED_SECONDS = 1200


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shots", type=int, default=2000, help="screenshots on the controller, F9 ones included")
    parser.add_argument("--f9-taps", type=int, default=100, help="of the shots: F9 pressed once")
    parser.add_argument("--f9-held", type=int, default=20, help="of the shots: F9 held while the pointer moves")
    parser.add_argument("--rescans", type=int, default=300)
    parser.add_argument("--exports", type=int, default=100)
    parser.add_argument("--control-cycles", type=int, default=500)
    parser.add_argument("--connections", type=int, default=5000, help="raw connections to m1, half reset")
    parser.add_argument("--profile-requests", type=int, default=250, help="sent to m1 by a raw controller")
    parser.add_argument("--room", default="soak", help="room id (a-z, 0-9, -)")
    counts = parser.parse_args()
    if min(counts.shots, counts.f9_taps, counts.f9_held, counts.rescans, counts.exports, counts.control_cycles,
           counts.connections, counts.profile_requests) < 0 or counts.f9_taps + counts.f9_held > counts.shots:
        parser.error("counts are 0 or more, and the F9 shots are part of --shots")
    return counts


def counts_text(counts):
    button = counts.shots - counts.f9_taps - counts.f9_held
    return (f"screenshots {counts.shots} (button {button}, F9 tapped {counts.f9_taps}, F9 held with the pointer "
            f"moving {counts.f9_held}), re-scans {counts.rescans}, exports {counts.exports}, control cycles "
            f"{counts.control_cycles}, raw connections to {CONTROLLED} {counts.connections} "
            f"({(counts.connections + 1) // 2} closed, {counts.connections // 2} reset), profile requests to "
            f"{CONTROLLED} {counts.profile_requests}")


def budget_seconds(counts):
    return BUDGET_FIXED_SECONDS + int(sum(getattr(counts, name) * seconds for name, seconds in BUDGET_SECONDS_PER.items()))


def warm_up(room, shots, incidents):
    """Every kind of activity once, so that what a first use loads (fonts, the save dialog, the
    export's code) is in "before" and not counted as growth."""
    connections(room, 10)
    profile_requests(room, 1)
    scan_and_list(room)
    ctl = room[CONTROLLER]
    button_shots(ctl, shots, 1)
    f9_taps(ctl, shots, 1)
    rescans(room, 1, incidents)
    exports(ctl, 1)
    control_cycles(room, 1, first=0)


def await_return(log):
    """Waits (bounded) until every program's threads and descriptors are back where they began."""
    deadline = time.monotonic() + RETURN_SECONDS
    while time.monotonic() < deadline:
        now = log.process_figures()
        if all(now[name][figure] <= log.before[name][figure]
               for name in now for figure in ("threads", "descriptors")):
            return
        time.sleep(2)


def soak(room, counts):
    ctl = room[CONTROLLER]
    room[RAW_CONTROLLER].stop_app()
    unmanage_windows(ctl)
    for name in (CONTROLLER, CONTROLLED, OTHER):
        room[name].await_profile_line()
    resources = room[CONTROLLER].probe("resources")[-1]
    shots = Shots(ctl)
    incidents = []
    warm_up(room, shots, incidents)
    time.sleep(SETTLE_SECONDS)
    log = FigureLog({name: room[name] for name in (CONTROLLER, CONTROLLED, OTHER)}, SAMPLE_INTERVAL)
    log.take_before()
    log.start_during()
    button_count = counts.shots - counts.f9_taps - counts.f9_held
    phases = [
        ("button shots", button_count, lambda: button_shots(ctl, shots, button_count)),
        ("F9 tapped", counts.f9_taps, lambda: f9_taps(ctl, shots, counts.f9_taps)),
        ("F9 held, pointer moving", counts.f9_held, lambda: f9_held(ctl, shots, counts.f9_held)),
        ("re-scans", counts.rescans, lambda: rescans(room, counts.rescans, incidents)),
        ("exports", counts.exports, lambda: exports(ctl, counts.exports)),
        ("control cycles", counts.control_cycles, lambda: control_cycles(room, counts.control_cycles, first=1)),
        ("raw connections", counts.connections, lambda: connections(room, counts.connections)),
        ("profile requests", counts.profile_requests, lambda: profile_requests(room, counts.profile_requests)),
    ]
    durations, rescan_times = [], []
    for name, count, run in phases:
        step(f"{name}: {count}")
        started = time.monotonic()
        result = run() if count else None
        if name == "re-scans" and result:
            rescan_times = result
        durations.append((name, count, time.monotonic() - started))
        log.take_during()
    log.stop_during()
    settle_started = time.monotonic()
    time.sleep(SETTLE_SECONDS)
    await_return(log)
    settled = time.monotonic() - settle_started
    log.take_after()
    return log, resources, durations, rescan_times, settled, shots.files, incidents


def report(room, counts, log, resources, durations, rescan_times, settled, shot_files, incidents, total):
    print(f"\nSoak of {room.program_under_test}; room {room.room_id}, {os.cpu_count()} CPUs")
    print(f"counts: {counts_text(counts)}")
    print("durations:")
    for name, count, seconds in durations:
        each = f"{seconds / count * 1000:8.0f} ms each" if count else ""
        print(f"  {name:26} {count:6}  {seconds:7.0f} s  {each}")
    if rescan_times:
        print(f"  (re-scan, click to both listed again: median {statistics.median(rescan_times)} ms, "
              f"max {max(rescan_times)} ms)")
    print(f"  shot files checked and removed: {shot_files}; settling after the activity {settled:.0f} s; "
          f"whole run {total / 60:.1f} min")
    print(f"Wine inside the probe's own process, before and after making {resources['made_of_each']} of each: "
          f"GetGuiResources GDI {resources['gdi_objects']}, USER {resources['user_objects']}; "
          f"GetProcessHandleCount {resources['handles']}")
    rows = log.verdicts()
    print(f"allowed growth: resident memory {RESIDENT_ALLOWANCE_KIB} KiB once the activity has settled; threads and "
          f"descriptors none; registered names the soak's own (one per `atoms` call after before) and {NAME_SLACK} "
          f"held for a moment by other windows")
    print(table(rows))
    print(f"incidents: {len(incidents)}")
    for incident in incidents:
        print(f"  {incident}")
    return all(row[-1] for row in rows) and not incidents


def main():
    counts = arguments()
    started = time.monotonic()
    step(f"counts: {counts_text(counts)}")
    try:
        with Room(counts.room, machines=(CONTROLLER, CONTROLLED, OTHER, RAW_CONTROLLER)) as room:
            signal.alarm(budget_seconds(counts))
            try:
                outcome = soak(room, counts)
            except CheckFailed:
                describe_room(room)
                raise
    except (CheckFailed, BudgetExhausted, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(2)
    flat = report(room, counts, *outcome, total=time.monotonic() - started)
    print("every figure flat, no incident" if flat else "GROWING or incidents: see above", flush=True)
    sys.exit(0 if flat else 1)


if __name__ == "__main__":
    main()
