"""The Linux agent's Debian package, checked as an administrator would meet it.

    agent_package_check.py package <zorvi-agent.deb> <built zorvi-agent> <version>
        reads the package back (fields, files, the unit, the maintainer scripts with a recording
        systemctl) and runs the binary it holds;
    agent_package_check.py installed
        on a machine where the package is installed: the package is known to dpkg, and
        /usr/bin/zorvi-agent starts, runs and stops.

Every run of the agent is in a network namespace of its own with only loopback (unshare -n), so
it binds nothing on the host's interfaces. Needs root for that. Exit 0 when every check passed.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

UNIT = "usr/lib/systemd/user/zorvi-agent.service"
BINARY = "usr/bin/zorvi-agent"
EXPECTED_FILES = {BINARY, UNIT, "usr/share/doc/zorvi-agent/README.md"}
EXPECTED_DEPENDS = ("libgtk-4-1", "libxtst6", "libxrandr2", "libssl3", "libglib2.0-0")
START_WAIT_SECONDS = 20
STOP_WAIT_SECONDS = 10

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **options)


def log_text(home):
    path = Path(home) / ".local/state/zorvi-sync/zorvi-agent.log"
    return path.read_text(encoding="utf-8", errors="replace") if path.exists() else ""


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def start_display():
    """A private Xvfb; its number once it accepts clients."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "800x600x24"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    return server, number


def stop(process):
    """SIGTERM, then the exit code within the bound (killed and None past it)."""
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=STOP_WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def check_window(binary):
    """In a window on a private display: F9 saves a screenshot, whose box waits for OK; the agent
    told to stop then still ends in order."""
    server, number = start_display()
    try:
        with tempfile.TemporaryDirectory(prefix="zorvi-agent-home-") as home:
            (Path(home) / "Desktop").mkdir()
            env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "HOME": home, "LANG": "C.UTF-8", "DISPLAY": f":{number}"}
            agent = subprocess.Popen(["unshare", "-n", binary], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            ready = wait_for(lambda: "window: connection: 暂无连接" in log_text(home), START_WAIT_SECONDS)
            check(ready and "input replay through XTEST" in log_text(home),
                  f"windowed on :{number}: started, replaying through XTEST")
            run("xdotool", "key", "F9", env=env)
            shots = lambda: list((Path(home) / "Desktop").glob("*/*.png"))  # noqa: E731
            saved = wait_for(lambda: shots() and shots()[0].read_bytes()[:2] == b"BM", START_WAIT_SECONDS)
            check(bool(saved), f"F9 saved a bitmap: {[str(p.relative_to(home)) for p in shots()]}")
            time.sleep(1)  # the box that confirms it is up and waiting
            code = stop(agent)
            check(code == 0 and "program: ended with exit code 0" in log_text(home),
                  f"SIGTERM while the box waits for OK ends it in order, exit 0 (exit {code})")
    finally:
        server.kill()
        server.wait()


def check_runs(binary):
    """The binary's command line, a new room key, a refused key file, and a headless run stopped by
    SIGTERM."""
    with tempfile.TemporaryDirectory(prefix="zorvi-agent-home-") as home:
        env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "HOME": home, "LANG": "C.UTF-8"}
        shown = run(binary, "--help", env=env)
        check(shown.returncode == 0 and "--room-key-file=PATH" in shown.stdout, "--help prints the usage, exit 0")
        unknown = run(binary, "--bogus", env=env)
        check(unknown.returncode == 2 and "unknown argument '--bogus'" in unknown.stderr, "an unknown argument: exit 2")

        new_key = Path(home) / "new.key"
        made = run(binary, f"--new-room-key={new_key}", env=env)
        check(made.returncode == 0 and new_key.is_file() and new_key.stat().st_mode & 0o777 == 0o600 and
              re.fullmatch(rb"zorvi-room-key-1:[0-9a-f]{64}\r\n", new_key.read_bytes()) is not None,
              f"--new-room-key: exit 0, a generated key, mode 0600 ({made.returncode}, {made.stderr.strip()!r})")
        written = new_key.read_bytes()
        again = run(binary, f"--new-room-key={new_key}", env=env)
        check(again.returncode == 1 and "no new room key written" in again.stderr and new_key.read_bytes() == written,
              f"--new-room-key on an existing file: exit 1, the file kept ({again.stderr.strip()!r})")

        short_key = Path(home) / "short.key"
        short_key.write_bytes(b"too short\r\n")
        refused = run("unshare", "-n", binary, "--headless", f"--room-key-file={short_key}", env=env)
        check(refused.returncode == 1 and "cannot be used" in refused.stderr and str(short_key) in refused.stderr,
              f"a key file that cannot be used: exit 1 and said on standard error ({refused.stderr.strip()!r})")
        check("the agent does not start" in log_text(home), "the refusal is in the log")

        agent = subprocess.Popen(["unshare", "-n", "sh", "-c", 'ip link set lo up 2>/dev/null; exec "$0" --headless',
                                  binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = wait_for(lambda: "window: connection: 暂无连接" in log_text(home), START_WAIT_SECONDS)
        check(started, "headless: started, and its connection reads 暂无连接")
        code = stop(agent)
        check(code == 0 and "program: ended with exit code 0" in log_text(home),
              f"SIGTERM ends it in order, exit 0 (exit {code})")
        print("--- the agent's log:\n" + log_text(home))
    check_window(binary)


def check_package(deb, built, version):
    fields = {key: run("dpkg-deb", "-f", deb, key).stdout.strip()
              for key in ("Package", "Version", "Architecture", "Depends", "Section")}
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    check(fields["Package"] == "zorvi-agent", f"Package: {fields['Package']}")
    check(fields["Version"] == version, f"Version: {fields['Version']} (the project's {version})")
    check(fields["Architecture"] == architecture, f"Architecture: {fields['Architecture']}")
    for library in EXPECTED_DEPENDS:
        check(library in fields["Depends"], f"Depends names {library}")

    with tempfile.TemporaryDirectory(prefix="zorvi-agent-deb-") as folder:
        root, control = Path(folder) / "root", Path(folder) / "control"
        check(run("dpkg-deb", "-x", deb, str(root)).returncode == 0, "the package unpacks")
        check(run("dpkg-deb", "-e", deb, str(control)).returncode == 0, "its control files unpack")
        files = {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()}
        check(files == EXPECTED_FILES, f"its files: {sorted(files)}")
        binary = root / BINARY
        check(binary.read_bytes() == Path(built).read_bytes(), "usr/bin/zorvi-agent is the build's binary")
        check(os.stat(binary).st_mode & 0o777 == 0o755, "usr/bin/zorvi-agent is mode 755")

        unit = (root / UNIT).read_text()
        for line in ("ExecStart=/usr/bin/zorvi-agent", "PartOf=graphical-session.target",
                     "WantedBy=graphical-session.target", "Restart=on-failure"):
            check(line in unit.splitlines(), f"the user unit has {line}")

        # The maintainer scripts against a systemctl that records what it is asked.
        bin_folder = Path(folder) / "bin"
        bin_folder.mkdir()
        record = Path(folder) / "systemctl.log"
        (bin_folder / "systemctl").write_text(f'#!/bin/sh\necho "$*" >> {record}\n')
        (bin_folder / "systemctl").chmod(0o755)
        env = {"PATH": f"{bin_folder}:/usr/bin:/bin"}
        for script, argument, wanted in (("postinst", "configure", "--global enable zorvi-agent.service"),
                                         ("prerm", "upgrade", None),
                                         ("prerm", "remove", "--global disable zorvi-agent.service")):
            record.unlink(missing_ok=True)
            code = run(str(control / script), argument, env=env).returncode
            asked = record.read_text().strip() if record.exists() else None
            check(code == 0 and asked == wanted, f"{script} {argument}: exit {code}, systemctl asked {asked!r}")
        without = run(str(control / "postinst"), "configure", env={"PATH": "/nonexistent"}).returncode
        check(without == 0, "postinst without systemctl (a chroot, a minimal image): exit 0")

        check_runs(str(binary))


def check_installed():
    status = run("dpkg-query", "-W", "-f=${Status} ${Version}", "zorvi-agent")
    check(status.stdout.startswith("install ok installed"), f"dpkg knows the package: {status.stdout!r}")
    check(Path("/usr/lib/systemd/user/zorvi-agent.service").is_file(), "the user unit is installed")
    check_runs("/" + BINARY)


def main():
    if os.geteuid() != 0:
        print("agent_package_check: needs root (a network namespace for each run)")
        return 77
    if sys.argv[1:2] == ["package"] and len(sys.argv) == 5:
        check_package(*sys.argv[2:5])
    elif sys.argv[1:] == ["installed"]:
        check_installed()
    else:
        print(__doc__)
        return 2
    print(f"AGENT PACKAGE: {'FAILED: ' + '; '.join(failures) if failures else 'every check passed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
