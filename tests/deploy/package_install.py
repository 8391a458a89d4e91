"""The installer package under Wine, in a fresh prefix, as an administrator deploys it silently:
install, uninstall, install with a room key, its requirement and the logon task, upgrade to a newer
build, a refused downgrade, uninstall of everything, and installs that must fail and leave nothing
behind.

Wine's netsh and icacls accept any arguments and do nothing, and its schtasks creates no task
without an XML definition: stand-ins in their place record each command line, so the test reads
back what the package asked of them. Wine puts the Start-menu shortcut in the installing user's
menu even for a per-machine package (package_tables.py checks the all-users folder in the tables).

usage: package_install.py <package.msi> <newer package.msi> <newer version> <ZorviSync.exe>
                          <command recorder.exe> <prefix folder>
The package's width follows ZorviSync.exe; the recorder may be of either width where the kernel
runs 32-bit code, and must be the 64-bit one where it does not (exit 77 otherwise; scripts/ia32.sh).
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
LOADER = "/usr/lib/wine/wine64"
RECORDED_TOOLS = ("netsh", "schtasks", "icacls")
MSIEXEC_SECONDS = 180
LOG_LINES_SHOWN = 25  # from a failed msiexec's log
# A key file as an administrator saves one: GBK, as the program reads it, with a CR LF line end.
ROOM_KEY = "实验室的房间钥匙 lab room key 2026\r\n".encode("gbk")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


STARTED = time.monotonic()


def step(message):
    print(f"[{time.monotonic() - STARTED:5.1f} s] {message}", flush=True)


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Machine:
    """A fresh Wine prefix with the stand-ins in place of the system tools of the package's width."""

    def __init__(self, prefix, width, recorder):
        self.prefix = Path(prefix).resolve()
        shutil.rmtree(self.prefix, ignore_errors=True)
        subprocess.run([str(REPO / "scripts/wine-prefix.sh"), str(self.prefix)], check=True)
        windows = self.prefix / "drive_c/windows"
        self.tools = windows / ("system32" if width == 64 else "syswow64")
        self.program_files = self.prefix / "drive_c" / ("Program Files" if width == 64 else "Program Files (x86)")
        self.folder = self.program_files / "Zorvi Sync"
        self.log_folder = self.prefix / "drive_c/ProgramData/Zorvi Sync"
        self.windows_exe = ("C:\\Program Files\\" if width == 64 else "C:\\Program Files (x86)\\") + \
            "Zorvi Sync\\ZorviSync.exe"
        for tool in RECORDED_TOOLS:
            shutil.copyfile(recorder, self.tools / f"{tool}.exe")
        for tool in ("cmd.exe", "reg.exe"):
            if not (self.tools / tool).exists():
                # A prefix made where no 32-bit code runs has an empty 32-bit system folder: a 32-bit
                # package's key actions then run Wine's 64-bit tools from there.
                shutil.copyfile(windows / "system32" / tool, self.tools / tool)
        self.runs, self.last_log, self.last_code = 0, None, None
        self.seen_calls = {tool: 0 for tool in RECORDED_TOOLS}
        self.step_calls = []  # what the tools were asked since the last report
        # One wineserver for the whole test, so that each of the many short Wine processes starts
        # at once and every one sees the registry as the last one left it.
        subprocess.run(["wineserver", "-p"], env=self.env(), check=True)
        # Wine's own services start with the first program and live on with the wineserver: they
        # must not hold a later program's output pipe open.
        subprocess.run([LOADER, "cmd", "/c", "exit"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=MSIEXEC_SECONDS, check=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env(), timeout=MSIEXEC_SECONDS)

    def env(self):
        native = ",".join(f"{tool}.exe" for tool in RECORDED_TOOLS)
        return dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                    WINEDLLOVERRIDES=f"mscoree,mshtml=;{native}=n")

    def wine(self, *args):
        return subprocess.run([LOADER, *args], env=self.env(), capture_output=True, timeout=MSIEXEC_SECONDS)

    def msiexec(self, *args):
        """msiexec's exit code as Linux sees it: 0 for success, anything else for failure (Wine's
        codes above 255 arrive truncated). Each run keeps its verbose log for last_run()."""
        self.runs += 1
        self.last_log = self.prefix.parent / f"msiexec-{self.prefix.name}-{self.runs}.log"
        self.last_code = subprocess.run([LOADER, "msiexec", *args, "/l*v", windows_path(self.last_log)],
                                        env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        timeout=MSIEXEC_SECONDS).returncode
        return self.last_code

    def last_run(self):
        """How the last msiexec ended: its exit code and the end of its log, for a failed step."""
        try:
            log = self.last_log.read_bytes()
            lines = log.decode("utf-16" if log[:2] == b"\xff\xfe" else "utf-8", errors="replace").splitlines()
        except OSError as error:
            lines = [f"no log: {error}"]
        # The actions that did not succeed and the errors said; else where the actions stopped.
        lines = [line for line in lines if not line.startswith("Property(")]
        said = [line for line in lines if re.search(r"Return value [2-9]|rror", line)]
        shown = "\n        ".join(line.strip() for line in (said or lines)[-LOG_LINES_SHOWN:])
        return f"msiexec exit code {self.last_code}; from its log:\n        {shown}"

    def new_calls(self, tool):
        """The command lines the tool was given since the last look."""
        path = self.tools / f"{tool}.calls"
        lines = path.read_text(encoding="utf-8").splitlines() if path.exists() and path.is_file() else []
        fresh = [line.strip() for line in lines[self.seen_calls[tool]:]]
        self.seen_calls[tool] = len(lines)
        self.step_calls += fresh
        return fresh

    def entries(self):
        """(name, version) of every uninstall entry of the product, in both registry views."""
        found = []
        for view in ("/reg:64", "/reg:32"):
            text = self.wine("reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall",
                             "/s", view).stdout.decode("utf-8", "replace")
            for block in text.split("\r\n\r\n"):
                values = dict(line.split(None, 2)[::2] for line in block.splitlines()
                              if line.startswith("    ") and len(line.split(None, 2)) == 3)
                if values.get("DisplayName") == "Zorvi Sync":
                    found.append(("Zorvi Sync", values.get("DisplayVersion"), values.get("Publisher")))
        return found

    def key_required(self):
        """The installer's RequireRoomKey value, where the program reads it (the 32-bit view), or None."""
        text = self.wine("reg", "query", r"HKLM\Software\Zorvi\Zorvi Sync", "/v", "RequireRoomKey",
                         "/reg:32").stdout.decode("utf-8", "replace")
        for line in text.splitlines():
            fields = line.split()
            if fields[:2] == ["RequireRoomKey", "REG_DWORD"]:
                return int(fields[2], 16)
        return None

    def shortcuts(self):
        return sorted((self.prefix / "drive_c").rglob("Zorvi Sync.lnk"))

    def files(self):
        return sorted(p.name for p in self.folder.iterdir()) if self.folder.exists() else None

    def left_behind(self):
        """Everything of the product on the machine: the folder, shortcuts, uninstall entries and the
        key's requirement."""
        return {"folder": self.files(), "shortcuts": self.shortcuts(), "entries": self.entries(),
                "key required": self.key_required()}

    def describe(self):
        state = self.left_behind()
        shortcuts = [str(s.relative_to(self.prefix / "drive_c")) for s in state["shortcuts"]]
        calls = "".join(f"\n        {line}" for line in self.step_calls) or " none"
        self.step_calls = []
        return (f"    folder {self.folder.relative_to(self.prefix)}: {state['folder']}\n"
                f"    shortcuts: {shortcuts}\n    uninstall entries: {state['entries']}\n"
                f"    log folder {self.log_folder.relative_to(self.prefix)}: "
                f"{'there' if self.log_folder.exists() else 'none'}\n"
                f"    system tools asked (netsh, schtasks, icacls):{calls}")


class Calls:
    """The command lines the package should give the system tools on this machine."""

    def __init__(self, machine):
        tools = f"C:\\windows\\{machine.tools.name}\\"
        exe = machine.windows_exe
        key = exe.replace("ZorviSync.exe", "ZorviSync.key")
        rule = (f'{tools}netsh.exe advfirewall firewall add rule name="Zorvi Sync" dir=in action=allow '
                f'program="{exe}" protocol={{}} localport={{}} remoteip=localsubnet profile=any enable=yes')
        self.rules_delete = f'{tools}netsh.exe advfirewall firewall delete rule name="Zorvi Sync"'
        # TCP: the protocol's port and the room view's pictures; UDP: the scan.
        self.firewall = [self.rules_delete, rule.format("TCP", "18257,18258"), rule.format("UDP", "18257")]
        self.task_create = (f'{tools}schtasks.exe /Create /F /TN "Zorvi Sync" /TR "\\"{exe}\\"" /SC ONLOGON '
                            '/RL HIGHEST /RU "BUILTIN\\Users"')
        self.task_delete = f'{tools}schtasks.exe /Delete /F /TN "Zorvi Sync"'
        staging = key.replace("ZorviSync.key", "RoomKey.new")
        # The staging folder is closed before the key is copied into it, then the key on its own.
        self.key_acl = [f'"{tools}icacls.exe" "{staging}" /inheritance:r /grant:r "*S-1-5-32-544:(OI)(CI)F" '
                        '"*S-1-5-18:(OI)(CI)F"',
                        f'"{tools}icacls.exe" "{key}" /inheritance:r /grant:r *S-1-5-32-544:F *S-1-5-18:F']

    def install(self, keyed):
        if not keyed:
            return {"netsh": self.firewall}
        return {"netsh": self.firewall, "schtasks": [self.task_create], "icacls": self.key_acl}

    def uninstall(self):
        return {"netsh": [self.rules_delete], "schtasks": [self.task_delete]}


def check_calls(machine, expected, when):
    for tool in RECORDED_TOOLS:
        got = machine.new_calls(tool)
        check(got == expected.get(tool, []), f"{when}: {tool} ran {got}, not {expected.get(tool, [])}")


def check_installed(machine, exe, version, when):
    check(machine.files() is not None and "ZorviSync.exe" in machine.files(), f"{when}: no program in {machine.folder}")
    program = machine.folder / "ZorviSync.exe"
    if program.exists():
        check(hashlib.sha256(program.read_bytes()).hexdigest() == hashlib.sha256(exe.read_bytes()).hexdigest(),
              f"{when}: the installed program is not the build's")
    check(machine.entries() == [("Zorvi Sync", version, "Zorvi")], f"{when}: uninstall entries {machine.entries()}")
    shortcuts = machine.shortcuts()
    if check(len(shortcuts) == 1, f"{when}: shortcuts {shortcuts}"):
        target = machine.windows_exe
        link = shortcuts[0].read_bytes()
        check(target.encode("utf-16-le") in link or target.encode("ascii") in link,
              f"{when}: the shortcut does not lead to {target}")


def check_nothing_left(machine, when):
    state = machine.left_behind()
    check(state == {"folder": None, "shortcuts": [], "entries": [], "key required": None},
          f"{when}: left behind {state}")


class Deployment:
    """The administrator's steps on one machine, each checked and reported with what it left."""

    def __init__(self, machine, package, newer, exe, key_source):
        self.machine, self.package, self.newer, self.exe = machine, package, newer, exe
        self.calls = Calls(machine)
        self.key_option = f"ROOMKEYFILE={windows_path(key_source)}"
        self.missing_key_option = f"ROOMKEYFILE={windows_path(key_source.with_name('missing.key'))}"
        self.installed_key = machine.folder / "ZorviSync.key"

    def succeeds(self, what, *args):
        """Runs msiexec with `args`; a failure is recorded with msiexec's exit code and log."""
        if not check(self.machine.msiexec(*args) == 0, f"{what} failed"):
            print("    " + self.machine.last_run(), flush=True)

    def report(self, what):
        step(f"{what}; left:\n" + self.machine.describe())

    def plain_install_and_uninstall(self, version):
        machine = self.machine
        self.succeeds("plain install", "/i", windows_path(self.package), "/qn")
        check_installed(machine, self.exe, version, "plain install")
        check(not self.installed_key.exists(), "plain install: a key file appeared")
        check(machine.key_required() is None, "plain install: a key file is required")
        check_calls(machine, self.calls.install(keyed=False), "plain install")
        self.report("msiexec /i ZorviSync.msi /qn: installed")

        self.succeeds("uninstall", "/x", windows_path(self.package), "/qn")
        check_nothing_left(machine, "uninstall")
        check_calls(machine, self.calls.uninstall(), "uninstall")
        self.report("msiexec /x ZorviSync.msi /qn: removed")

    def keyed_install(self, version):
        machine = self.machine
        self.succeeds("install with the key, its requirement and autostart", "/i", windows_path(self.package), "/qn",
                      "AUTOSTART=1", "REQUIREROOMKEY=1", self.key_option)
        check_installed(machine, self.exe, version, "keyed install")
        check(self.installed_key.exists() and self.installed_key.read_bytes() == ROOM_KEY,
              "keyed install: the key was not copied")
        check(machine.files() == ["ZorviSync.exe", "ZorviSync.key"],
              f"keyed install: the folder holds {machine.files()} (the staging folder must go)")
        check(machine.key_required() == 1, f"keyed install: RequireRoomKey is {machine.key_required()}")
        check_calls(machine, self.calls.install(keyed=True), "keyed install")
        self.report("msiexec /i ZorviSync.msi /qn AUTOSTART=1 REQUIREROOMKEY=1 ROOMKEYFILE=...: installed with "
                    "the key, required")

    def upgrade_and_refused_downgrade(self, newer_version):
        # The newer build replaces the installed one and keeps what the administrator set up. Windows
        # tells the old build's uninstall that an upgrade removes it (UPGRADINGPRODUCTCODE), so it
        # leaves the rules, the task and the key alone; Wine's does not, so there the old build
        # removes them first. Given again, as the README's upgrade line does, the properties put
        # them back.
        machine = self.machine
        self.succeeds("upgrade", "/i", windows_path(self.newer), "/qn", "AUTOSTART=1", "REQUIREROOMKEY=1",
                      self.key_option)
        check_installed(machine, self.exe, newer_version, "upgrade")
        check(self.installed_key.exists() and self.installed_key.read_bytes() == ROOM_KEY, "upgrade: the key was lost")
        check(machine.key_required() == 1, f"upgrade: RequireRoomKey is {machine.key_required()}")
        installs, old_build_removals = self.calls.install(keyed=True), self.calls.uninstall()
        for tool in RECORDED_TOOLS:
            got = machine.new_calls(tool)
            tail, head = installs.get(tool, []), old_build_removals.get(tool, [])
            check(got in (tail, head + tail), f"upgrade: {tool} ran {got}, not {tail} (nor {head} before it)")
        self.report(f"msiexec /i {Path(self.newer).name} /qn AUTOSTART=1 REQUIREROOMKEY=1 ROOMKEYFILE=...: upgraded in place "
                    f"to {newer_version}")

        check(machine.msiexec("/i", windows_path(self.package), "/qn") != 0, "the older package installed over the newer")
        check_installed(machine, self.exe, newer_version, "refused downgrade")
        check_calls(machine, {}, "refused downgrade")
        self.report(f"msiexec /i ZorviSync.msi /qn over {newer_version}: refused")

    def uninstall_everything(self):
        machine = self.machine
        # The program's logs, in ProgramData and beside itself (where ProgramData was refused).
        machine.log_folder.mkdir(parents=True, exist_ok=True)
        for folder in (machine.log_folder, machine.folder):
            for log in ("ZorviSync.log", "ZorviSync.1.log"):
                (folder / log).write_bytes(b"log line\r\n")
        self.succeeds("uninstall of the upgrade", "/x", windows_path(self.newer), "/qn")
        check_nothing_left(machine, "uninstall of the upgrade")
        check(not machine.log_folder.exists(), f"uninstall of the upgrade: {machine.log_folder} left behind")
        check_calls(machine, self.calls.uninstall(), "uninstall of the upgrade")
        self.report("msiexec /x ... /qn: program, key, its requirement, logs, shortcut and entry removed")

    def refused_keys(self):
        # A key that cannot be copied, or closed to users, fails the install and leaves nothing.
        machine = self.machine
        check(machine.msiexec("/i", windows_path(self.package), "/qn", self.missing_key_option) != 0,
              "install with a missing key succeeded")
        check_nothing_left(machine, "install with a missing key")
        # The staging folder was closed before the copy failed; nothing else ran.
        check_calls(machine, {"icacls": self.calls.key_acl[:1]}, "install with a missing key")
        calls = machine.tools / "icacls.calls"
        calls.unlink()
        calls.mkdir()  # the stand-in cannot record, so it fails as icacls does on a refused change
        check(machine.msiexec("/i", windows_path(self.package), "/qn", self.key_option) != 0,
              "install with a failing icacls succeeded")
        check_nothing_left(machine, "install with a failing icacls")
        self.report("installs with a missing key and with a failing icacls: refused")


def package_width(exe):
    width = subprocess.run([str(REPO / "scripts/ia32.sh"), "width", str(exe)], capture_output=True, text=True)
    return 64 if width.stdout.strip() == "PE32+" else 32


def product_version(package):
    table = subprocess.run(["msiinfo", "export", package, "Property"], capture_output=True, text=True, check=True)
    return next(line.split("\t")[1] for line in table.stdout.splitlines() if line.startswith("ProductVersion\t"))


def main():
    package, newer, newer_version, exe, recorder, prefix = sys.argv[1:7]
    exe = Path(exe)
    width = package_width(exe)
    mode = subprocess.run([str(REPO / "scripts/ia32.sh"), "mode"], capture_output=True, text=True).stdout.strip()
    if mode != "native" and package_width(recorder) == 32:
        # Wine's 64-bit msiexec installs a 32-bit package all the same; only the stand-ins must be
        # 64-bit programs here (scripts/test-all.sh runs this test so on the shipped package).
        print("skipped: this kernel runs no 32-bit code, so this 32-bit stand-in cannot record here")
        return 77
    version = product_version(package)
    key_source = Path(prefix).parent / "lab.key"
    key_source.write_bytes(ROOM_KEY)
    with Machine(prefix, width, recorder) as machine:
        step(f"fresh prefix {prefix} ({width}-bit tools), package {Path(package).name} {version}")
        deployment = Deployment(machine, package, newer, exe, key_source)
        deployment.plain_install_and_uninstall(version)
        deployment.keyed_install(version)
        deployment.upgrade_and_refused_downgrade(newer_version)
        deployment.uninstall_everything()
        deployment.refused_keys()

    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("install, uninstall, keyed install, upgrade, refused downgrade and refused keys: as intended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
