"""The shipped 32-bit ZorviSync.exe as the 32-bit test guest ran it (scripts/vm32.sh): its window
was whole once its profile line was written (title, every control at its place with its text, the
list's columns, the version pane, the stand-in nvidia-smi's card in the profile line, no message
box) and again after it had been held open, the program was still running then, and it ended with
exit code 0 when its window was closed.

usage: guest_window.py <the guest's results folder>
"""

import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import (COLUMNS, LAYOUT_DPI, TITLE, VERSION_PANE, CheckFailed, Snapshot, check,  # noqa: E402
                     check_layout_at, parse_profile_line, step)


def stand_in_values(results):
    """Card, driver and VBIOS of the guest's stand-in nvidia-smi, from the file it read."""
    path = results / "nvidia-smi.txt"
    check(path.is_file(), "the guest brought back no nvidia-smi.txt")
    values = dict(line.split("=", 1) for line in path.read_text().splitlines() if "=" in line)
    return values.get("product"), values.get("driver"), values.get("vbios")


def snapshot(results, name):
    path = results / name
    check(path.is_file(), f"the guest brought back no {name}")
    return Snapshot([json.loads(line) for line in path.read_text(encoding="utf-8").splitlines()
                     if line.startswith("{")])


def check_whole(window, when, stand_in):
    check(window.window["title"] == TITLE and window.window["count"] == 1, f"{when}: window {window.window}")
    check_layout_at(window, LAYOUT_DPI)
    check(window.columns == COLUMNS, f"{when}: columns {window.columns}")
    check(window.status_after_credit() == [VERSION_PANE], f"{when}: status panes {window.status_panes}")
    check(not window.boxes, f"{when}: message boxes open {window.boxes}")
    profile = parse_profile_line(window.profile_line())
    check((profile["显卡"], profile["独显驱动版本"], profile["VBIOS版本"]) == stand_in,
          f"{when}: profile line {window.profile_line()!r}")


def main():
    results = Path(sys.argv[1])
    try:
        stand_in = stand_in_values(results)
        check_whole(snapshot(results, "window.jsonl"), "at start", stand_in)
        check((results / "program-held").is_file(), "the program did not stay up while held open")
        check_whole(snapshot(results, "window-later.jsonl"), "held open", stand_in)
        exit_code = (results / "program-exit-code").read_text().strip() if (results / "program-exit-code").is_file() else None
        check(exit_code == "0", f"the program's exit code after its window was closed: {exit_code}")
    except CheckFailed as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    step(f"ZorviSync.exe (32-bit) in the guest: window whole at start and after {held(results)}, closed with exit code 0")


def held(results):
    return (results / "program-held").read_text().strip().removeprefix("running after ")


if __name__ == "__main__":
    main()
