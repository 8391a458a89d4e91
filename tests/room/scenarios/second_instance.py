"""A second instance on a machine whose program already runs finds the network ports taken: it
says so in a box that names each port and the system's reason, and once the box is closed it ends
with exit code 1, never running without its endpoints. The first instance goes on working: the
controller's next scan lists the machine again."""

import os
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import (DEFAULT_BOX_TITLE, REPO, ROOM_SCRIPT, Room, check, room_width, run_scenario,  # noqa: E402
                     scan_and_list, step, wait_until)

BOX_WAIT_SECONDS = 60
EXIT_WAIT_SECONDS = 20
BOX_HEAD = "无法打开网络端口，程序退出（本机可能已有一个 Zorvi Sync 在运行）："
PORT_LINES = ("TCP 端口 18257：", "UDP 端口 18257：")


def program_path():
    """The executable the room runs (room.sh picks the same one)."""
    if "ZORVI_EXE" in os.environ:
        return os.environ["ZORVI_EXE"]
    build = "win32" if room_width() == "PE32" else "win64"
    return str(REPO / "build" / build / "app" / "windows" / "ZorviSync.exe")


def wine_loader():
    return "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else "wine"


def main():
    with Room("second", machines=("ctl", "m1")) as room:
        ctl, m1 = room["ctl"], room["m1"]
        listed = scan_and_list(room, machines=("m1",))
        port_before = listed.rows[listed.row_of(m1.address)]["cells"][1]
        step(f"ctl lists m1, connected from port {port_before}")

        second = subprocess.Popen(["bash", str(ROOM_SCRIPT), "exec", m1.name, wine_loader(), program_path()],
                                  env=room.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            box = m1.dismiss(BOX_WAIT_SECONDS)
            check(box.get("kind") != "timeout", "the second instance showed no box")
            text, title = box["text"], box["title"]
            lines = text.split("\n")
            check(lines[0] == BOX_HEAD, f"box text {text!r}")
            check(len(lines) == 3 and all(line.startswith(head) and len(line) > len(head)
                                          for line, head in zip(lines[1:], PORT_LINES)),
                  f"the box does not name both ports with a reason: {text!r}")
            check(title == DEFAULT_BOX_TITLE, f"box title {title!r}")
            code = second.wait(timeout=EXIT_WAIT_SECONDS)
            check(code == 1, f"the second instance ended with exit code {code}")
            step(f"second instance on m1: box {lines!r}; exit code 1")
        finally:
            if second.poll() is None:
                second.kill()
                second.wait()

        check(m1.exit_code() is None, f"the first instance ended (exit code {m1.exit_code()})")
        dump = m1.dump()
        check(dump.window["count"] == 1, f"{dump.window['count']} main windows on m1")
        # Only a running first instance answers the next scan, on a new connection.
        scan_and_list(room, machines=("m1",))

        def port_after():
            snapshot = ctl.dump()
            port = snapshot.rows[snapshot.row_of(m1.address)]["cells"][1]
            return port if port != port_before else None

        port = wait_until("m1 answering the next scan on a new connection", 30, port_after, interval=0.3)
        step(f"the first instance still runs, alone, and answered the next scan from port {port}")


if __name__ == "__main__":
    run_scenario(main)
