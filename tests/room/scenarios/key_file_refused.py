"""A room key file that cannot be used stops the program at start: a message box names the file
and the reason, and once it is closed the program ends with exit code 1, never running open. Short
keys are refused by their characters, whatever their bytes (UTF-16 is refused outright). With a
usable key file the same machine starts keyed."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from roomkit import Room, check, run_scenario, step, wait_until  # noqa: E402

BOX_WAIT_SECONDS = 60
EXIT_WAIT_SECONDS = 20
REFUSED_HEAD = "房间密钥文件不能使用，程序不会启动。\n文件："
DEFAULT_BOX_TITLE = "信息："
KEYED_PANE = "房间密钥：已启用"
# The room writes each machine's passphrase into room.key in its folder (tests/room/lib/machine.sh).
UNUSABLE = [
    ("fifteen chars..", "GBK", "密钥少于 16 个字符"),
    ("八个汉字的密钥啊", "GBK", "密钥少于 16 个字符"),  # 16 bytes, 8 characters
    ("   ", "GBK", "第一行是空的"),
    # 8 letters are 18 bytes in UTF-16 with its byte order mark: once counted as bytes, they passed.
    ("eightchr", "UTF-16", "文件是 UTF-16 编码（请存为 GBK 或 UTF-8）"),
    # 10 characters in UTF-8 without a mark: 30 bytes, which read as GBK are 15 or more characters.
    ("十个汉字的房间密钥啊", "UTF-8", "密钥少于 16 个字符"),
]


def main():
    with Room("keyfile", machines=("m1",)) as room:
        m1 = room["m1"]
        m1.stop_app()
        # No window comes when the key file is refused: the box stands in its place.
        room.env["ZORVI_ROOM_WINDOW_WAIT"] = "3"
        for passphrase, encoding, reason in UNUSABLE:
            room.env["ZORVI_ROOM_KEY_m1"] = passphrase
            room.env["ZORVI_ROOM_KEY_ENCODING_m1"] = encoding
            room.run("app-start", "m1", timeout=60)
            box = m1.dismiss(BOX_WAIT_SECONDS)
            check(box.get("kind") != "timeout", f"no message box for the key {passphrase!r}")
            text = box["text"]
            check(text.startswith(REFUSED_HEAD) and text.endswith("\n原因：" + reason), f"box text {text!r}")
            check("room.key" in text and box["title"] == DEFAULT_BOX_TITLE, f"box {box}")
            code = wait_until("the program ended", EXIT_WAIT_SECONDS,
                              lambda: None if m1.exit_code() is None else [m1.exit_code()], interval=0.2)[0]
            check(code == 1, f"exit code {code} after the refused key file")
            step(f"key {passphrase!r} in {encoding}: box names the file and '{reason}'; the program ended with "
                 "exit code 1")

        room.env["ZORVI_ROOM_KEY_m1"] = "a passphrase long enough for the room"
        room.env["ZORVI_ROOM_KEY_ENCODING_m1"] = "GBK"
        room.env.pop("ZORVI_ROOM_WINDOW_WAIT")
        m1.start_app()
        panes = m1.dump().status_panes
        check(panes[-1] == KEYED_PANE, f"status bar {panes}")
        step(f"a usable key file: the window is up, keyed ({panes})")


if __name__ == "__main__":
    run_scenario(main)
