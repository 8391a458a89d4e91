"""Early close: a window closed while its start-up profile is still being built (a graphics tool
that takes a minute, where the bound allows it 20 s) ends the program within seconds with exit code
0; a window closed after its profile line is written ends with exit code 0 as well."""

import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import Room, check, run_scenario, step, wait_until  # noqa: E402

# Well under the 20 s the build would still wait for the slow tool before giving up on it.
CLOSE_SECONDS = 8
# Commands start in the user's profile folder, and Windows looks for a program in the current folder
# before the path: this batch file stands in for the machine's nvidia-smi.exe.
SLOW_GRAPHICS_TOOL = "nvidia-smi.bat"
SLOW_GRAPHICS_SCRIPT = b"@ping -n 60 127.0.0.1 >nul\r\n"


def close_and_await_exit(machine):
    """Closes the window; returns the exit code and how long the program took to end."""
    closed_at = time.monotonic()
    machine.probe("close")
    ended = wait_until(f"{machine.name}'s program ended", CLOSE_SECONDS,
                       lambda: None if machine.exit_code() is None else [machine.exit_code()], interval=0.1)
    return ended[0], time.monotonic() - closed_at


def main():
    with Room("early", machines=("m1",)) as room:
        m1 = room["m1"]
        slow_tool = m1.prefix / "drive_c" / "users" / m1.user / SLOW_GRAPHICS_TOOL
        m1.stop_app()
        slow_tool.write_bytes(SLOW_GRAPHICS_SCRIPT)
        m1.start_app()
        early = m1.dump()
        check(early.profile_line() == "", f"the profile line is already written: {early.profile_line()!r}")
        step("window up with the graphics tool still running: the profile line is empty")

        code, took = close_and_await_exit(m1)
        check(code == 0, f"exit code {code} after closing during the build")
        step(f"closed during the build: the program ended {took:.1f} s later with exit code 0")

        slow_tool.unlink()
        m1.start_app()
        line = m1.await_profile_line()
        step(f"started again: profile line written ({line[:40]}...)")
        code, took = close_and_await_exit(m1)
        check(code == 0, f"exit code {code} after closing with the profile line written")
        step(f"closed after the build: the program ended {took:.1f} s later with exit code 0")


if __name__ == "__main__":
    run_scenario(main)
