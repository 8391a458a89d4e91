"""The installed program: every machine installs the installer package silently (room.sh with
ZORVI_PACKAGE runs msiexec /i /qn on each), then runs ZorviSync.exe from the folder the package put
it in; each passes the room's start-up checks, and a scan lists the controlled machines."""

import hashlib
import os
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from checks.room_starts import check_machine  # noqa: E402
from roomkit import Room, check, run_scenario, scan_and_list, step  # noqa: E402

INSTALLED_FOLDERS = ("Program Files", "Program Files (x86)")


def running_programs(machine):
    """The command lines of the Wine processes of the machine's prefix that run ZorviSync.exe."""
    found = []
    for process in Path("/proc").iterdir():
        try:
            environment = (process / "environ").read_bytes().split(b"\0")
            command = (process / "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:  # gone meanwhile, or not a process
            continue
        if f"WINEPREFIX={machine.prefix}".encode() in environment and "ZorviSync.exe" in command:
            found.append(command)
    return found


def check_installed(machine, build):
    drive = machine.prefix / "drive_c"
    installed = [drive / folder / "Zorvi Sync" / "ZorviSync.exe" for folder in INSTALLED_FOLDERS
                 if (drive / folder / "Zorvi Sync" / "ZorviSync.exe").exists()]
    check(len(installed) == 1, f"{machine.name}: installed programs {installed}")
    program = installed[0]
    check(hashlib.sha256(program.read_bytes()).digest() == hashlib.sha256(build.read_bytes()).digest(),
          f"{machine.name}: {program} is not the build's program")
    windows_path = f"C:\\{program.parent.parent.name}\\Zorvi Sync\\ZorviSync.exe"
    running = running_programs(machine)
    check(running and all(command.startswith(windows_path) for command in running),
          f"{machine.name}: runs {running}, not {windows_path}")
    step(f"{machine.name}: runs {windows_path}, installed by the package")


def main():
    check("ZORVI_PACKAGE" in os.environ and "ZORVI_EXE" in os.environ, "ZORVI_PACKAGE and ZORVI_EXE must be given")
    build = Path(os.environ["ZORVI_EXE"])
    with Room("installed") as room:
        for machine in room.machines.values():
            check_installed(machine, build)
            check_machine(machine)
        listed = scan_and_list(room)
        step(f"the installed controller lists {listed.row_addresses()}")


if __name__ == "__main__":
    run_scenario(main)
