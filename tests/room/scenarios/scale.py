"""Scale: the window follows its display's scale. Started at 96, 144 (150 %) and 192 DPI (200 %),
set as Windows keeps it (LogPixels), the window's size and every control's rectangle are the
layout's figures times DPI / 96, and at 96 DPI exactly the layout. A WM_DPICHANGED, as when the
window moves to a monitor of another scale, gives the window the suggested rectangle and lays the
controls out for the new scale. Saves the window at 100 % and 150 % (ZORVI_SCALE_SHOTS, a folder)."""

import os
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import (LAYOUT_DPI, WINDOW_SIZE, Room, check, check_layout_at, run_scenario, scaled,  # noqa: E402
                     step)

WINE = "/usr/lib/wine/wine64"
SHOT_DPIS = {96: "window-100.png", 144: "window-150.png"}


def start_at(machine, dpi):
    """Starts the program anew with the display at `dpi`, as Windows reports it to programs."""
    machine.stop_app()
    machine.shell(WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                  "/d", str(dpi), "/f")
    machine.start_app()


def send_dpi_changed(machine, dpi):
    """The message Windows sends on a move to a monitor of `dpi`, suggesting the scaled size."""
    left, top = machine.dump().window["rect"][:2]
    width, height = (scaled(v, dpi) for v in WINDOW_SIZE)
    machine.probe("dpichanged", str(dpi), str(left), str(top), str(width), str(height))
    return [left, top, width, height]


def main():
    shots = os.environ.get("ZORVI_SCALE_SHOTS")
    # A 4K display, where even the window at 200 % fits (Windows keeps a window within its display).
    with Room("scale", machines=["m4"]) as room:
        machine = room["m4"]
        for dpi in (LAYOUT_DPI, 144, 192):
            if dpi != LAYOUT_DPI:
                start_at(machine, dpi)
            check_layout_at(machine.dump(), dpi)
            step(f"started at {dpi} DPI: window and every control at the layout times {dpi}/96")
            if shots and dpi in SHOT_DPIS:
                Path(shots).mkdir(parents=True, exist_ok=True)
                step(f"saved {machine.save_window_png(Path(shots).resolve() / SHOT_DPIS[dpi])}")

        start_at(machine, LAYOUT_DPI)
        for dpi in (144, LAYOUT_DPI):
            suggested = send_dpi_changed(machine, dpi)
            view = machine.dump()
            check(view.window["rect"] == suggested, f"window at {view.window['rect']}, suggested {suggested}")
            check_layout_at(view, dpi)
            step(f"WM_DPICHANGED to {dpi} DPI: the suggested rectangle, every control scaled again")


if __name__ == "__main__":
    run_scenario(main)
