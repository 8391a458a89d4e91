"""A controlled machine that stops (SIGSTOP) while the operator types with Shift held, and then goes
on: afterwards it holds no key, and it either typed every letter or left control visibly (its row
unticked on the controller). Then a controller that ends while Shift and the left button are down
leaves every machine holding nothing: each reads its own key state through the probe."""

import os
import signal
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import (RELEASE_CONTROL, TAKE_CONTROL, Room, check, run_scenario, scan_and_list, step,  # noqa: E402
                     wait_until)

INERT_POINT = (600, 18)  # in the controller's client area, on no control
STOPPED_SECONDS = 4      # longer than the controller's bound for a machine that takes nothing
VK_LEFT_SHIFT = 160


def on_screen(snapshot, point):
    origin = snapshot.client_origin()
    return origin[0] + point[0], origin[1] + point[1]


def holds_nothing(machine):
    state = machine.dump().input
    return not state["keys_down"] and not state["left_button_down"]


def app_group(machine):
    """The process group room.sh started the machine's program in."""
    return int((machine.folder / "app.pid").read_text().strip())


def main():
    with Room("stalled") as room:
        ctl, m1, m2 = room["ctl"], room["m1"], room["m2"]
        ctl.move_window(0, 0)
        for machine in (m1, m2):
            machine.move_to_bottom_right()
        scan_and_list(room)
        for machine in (m1, m2):
            machine.focus_edit()
        ctl_view = ctl.dump()
        ctl.xdo("mousemove", *on_screen(ctl_view, INERT_POINT), "click", 1)
        ctl.probe("tick", "all")
        ctl.click(TAKE_CONTROL)
        wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])

        group = app_group(m1)
        os.killpg(group, signal.SIGSTOP)
        try:
            ctl.xdo("keydown", "shift")
            ctl.xdo("key", "z", "o", "r")
            for step_x in range(200):
                ctl.xdo("mousemove", *on_screen(ctl_view, (INERT_POINT[0] + step_x % 40, INERT_POINT[1])))
            ctl.xdo("keyup", "shift")
            wait_until("m2 typed while m1 is stopped", 10, lambda: m2.dump().edit_text() == "ZOR")
            time.sleep(STOPPED_SECONDS)
        finally:
            os.killpg(group, signal.SIGCONT)
        step(f"m1 stopped for {STOPPED_SECONDS} s while ZOR was typed with Shift held, then resumed")

        def outcome():
            if m1.dump().edit_text() == "ZOR":
                return "typed every letter"
            view = ctl.dump()
            return None if view.rows[view.row_of(m1.address)]["checked"] else "left control (row unticked)"
        result = wait_until("m1 typed every letter or left control", 30, outcome)
        wait_until("m1 holds no key", 10, lambda: holds_nothing(m1))
        check(holds_nothing(m2), f"m2 holds {m2.dump().input}")
        step(f"m1 {result}, and holds no key; m2 holds none")

        ctl.click(RELEASE_CONTROL)
        wait_until("control released", 10, lambda: ctl.dump().button(TAKE_CONTROL)["enabled"])
        ctl.probe("tick", "all")
        ctl.click(TAKE_CONTROL)
        wait_until("control taken again", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
        ctl.xdo("mousemove", *on_screen(ctl_view, INERT_POINT))
        ctl.xdo("keydown", "shift")
        ctl.xdo("mousedown", 1)
        for machine in (m1, m2):
            wait_until(f"{machine.name} holds Shift and the left button", 10,
                       lambda: (lambda s: VK_LEFT_SHIFT in s["keys_down"] and s["left_button_down"])(
                           machine.dump().input))
        ctl.stop_app()
        try:
            for machine in (m1, m2):
                wait_until(f"{machine.name} holds nothing once the controller is gone", 15,
                           lambda: holds_nothing(machine))
        finally:
            ctl.xdo("mouseup", 1)
            ctl.xdo("keyup", "shift")
        step("a controller that ended with Shift and the left button down left no machine holding either")


if __name__ == "__main__":
    run_scenario(main)
