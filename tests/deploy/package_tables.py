"""The installer package read back with msitools: what Windows Installer will do with it, table by
table, and that the program inside is the build's own ZorviSync.exe.

usage: package_tables.py <package.msi> <ZorviSync.exe> <version> <x86|x64>
"""

import hashlib
import subprocess
import sys
import tempfile
from pathlib import Path

UPGRADE_CODE = "{8FBE1388-F610-4D8C-8349-6205FBE1DAD6}"
LOGS = "[CommonAppDataFolder]Zorvi Sync"  # where the program keeps its diagnostic log

# Custom action type bits (Windows Installer's CustomAction table).
EXE_FROM_PROPERTY = 50
SET_PROPERTY = 51
IGNORE_EXIT_CODE = 0x40
DEFERRED = 0x400
NO_IMPERSONATE = 0x800

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def msiinfo(*args):
    return subprocess.run(["msiinfo", *args], capture_output=True, text=True, check=True).stdout


def table(package, name):
    """The rows of a table as dictionaries (msiinfo export: names, types, keys, then the rows)."""
    lines = msiinfo("export", package, name).splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def expected_actions(tools):
    uninstall = 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE'
    install = 'NOT REMOVE="ALL"'
    exe = EXE_FROM_PROPERTY | DEFERRED | NO_IMPERSONATE
    rule = ('advfirewall firewall add rule name="Zorvi Sync" dir=in action=allow program="[#ZorviSync.exe]" '
            'protocol={} localport={} remoteip=localsubnet profile=any enable=yes')
    key = "[INSTALLDIR]ZorviSync.key"
    staging = "[INSTALLDIR]RoomKey.new"
    icacls = f'"[{tools}]icacls.exe"'
    settings = '"HKLM\\Software\\Zorvi\\Zorvi Sync"'
    # (action, type, source, target, condition)
    return [
        ("LocateNetsh", SET_PROPERTY | NO_IMPERSONATE, "ZORVI_NETSH", f"[{tools}]netsh.exe", ""),
        ("LocateSchtasks", SET_PROPERTY | NO_IMPERSONATE, "ZORVI_SCHTASKS", f"[{tools}]schtasks.exe", ""),
        ("LocateCmd", SET_PROPERTY | NO_IMPERSONATE, "ZORVI_CMD", f"[{tools}]cmd.exe", ""),
        ("LocateReg", SET_PROPERTY | NO_IMPERSONATE, "ZORVI_REG", f"[{tools}]reg.exe", ""),
        ("FirewallRulesRemove", exe | IGNORE_EXIT_CODE, "ZORVI_NETSH",
         'advfirewall firewall delete rule name="Zorvi Sync"', uninstall),
        ("AutoStartTaskRemove", exe | IGNORE_EXIT_CODE, "ZORVI_SCHTASKS", '/Delete /F /TN "Zorvi Sync"', uninstall),
        ("RoomKeyAndLogsRemove", exe | IGNORE_EXIT_CODE, "ZORVI_CMD",
         f'/c del /f /q "{key}" "[INSTALLDIR]ZorviSync.log" "[INSTALLDIR]ZorviSync.1.log" '
         f'"{LOGS}\\ZorviSync.log" "{LOGS}\\ZorviSync.1.log" & rmdir "{LOGS}"', uninstall),
        ("RoomKeyRequirementRemove", exe | IGNORE_EXIT_CODE, "ZORVI_REG", f"delete {settings} /f /reg:32",
         f'({uninstall}) OR (REQUIREROOMKEY="0" AND {install})'),
        # The key is only ever in a file closed from its creation: copied into a folder closed
        # first, whose entries it inherits, then moved beside the program and closed on its own.
        ("RoomKeyInstall", exe, "ZORVI_CMD",
         f'/c (if exist "{staging}" rmdir /s /q "{staging}") & mkdir "{staging}" & if errorlevel 1 (exit 1) else '
         f'({icacls} "{staging}" /inheritance:r /grant:r "*S-1-5-32-544:(OI)(CI)F" "*S-1-5-18:(OI)(CI)F" & '
         f'if errorlevel 1 (rmdir /s /q "{staging}" & exit 1) else '
         f'(copy /y "[ROOMKEYFILE]" "{staging}\\ZorviSync.key" & if errorlevel 1 (rmdir /s /q "{staging}" & exit 1) else '
         f'(move /y "{staging}\\ZorviSync.key" "{key}" & if errorlevel 1 (rmdir /s /q "{staging}" & exit 1) else '
         f'({icacls} "{key}" /inheritance:r /grant:r *S-1-5-32-544:F *S-1-5-18:F & '
         f'if errorlevel 1 (del /f /q "{key}" & rmdir /s /q "{staging}" & exit 1) else (rmdir /s /q "{staging}")))))',
         f"ROOMKEYFILE AND {install}"),
        ("RoomKeyRequire", exe, "ZORVI_REG",
         f"add {settings} /v RequireRoomKey /t REG_DWORD /d 1 /f /reg:32", f'REQUIREROOMKEY="1" AND {install}'),
        ("AutoStartTaskCreate", exe, "ZORVI_SCHTASKS",
         '/Create /F /TN "Zorvi Sync" /TR "\\"[#ZorviSync.exe]\\"" /SC ONLOGON /RL HIGHEST /RU "BUILTIN\\Users"',
         f'AUTOSTART="1" AND {install}'),
        ("FirewallRulesReplace", exe | IGNORE_EXIT_CODE, "ZORVI_NETSH",
         'advfirewall firewall delete rule name="Zorvi Sync"', install),
        ("FirewallAllowTcp", exe | IGNORE_EXIT_CODE, "ZORVI_NETSH", rule.format("TCP", "18257,18258"), install),
        ("FirewallAllowUdp", exe | IGNORE_EXIT_CODE, "ZORVI_NETSH", rule.format("UDP", "18257"), install),
    ]


def check_product(package, version, arch):
    properties = {row["Property"]: row["Value"] for row in table(package, "Property")}
    for name, value in {"ProductName": "Zorvi Sync", "ProductVersion": version, "Manufacturer": "Zorvi",
                        "UpgradeCode": UPGRADE_CODE, "ALLUSERS": "1", "AUTOSTART": "0",
                        "ARPNOMODIFY": "1", "ProductLanguage": "2052"}.items():
        check(properties.get(name) == value, f"property {name} is {properties.get(name)!r}, not {value!r}")
    check("ROOMKEYFILE" not in properties, "ROOMKEYFILE has a default: every install would copy a key")
    check("REQUIREROOMKEY" not in properties, "REQUIREROOMKEY has a default: it would be set or lifted at every install")
    summary = msiinfo("suminfo", package)
    platform = "Intel" if arch == "x86" else "x64"
    check(f"Template: {platform};" in summary, f"the package is not for {platform}: {summary}")

    # Every older or same build of the product is replaced; a newer one stops the install.
    upgrades = sorted((row["VersionMin"], row["VersionMax"], row["Attributes"], row["ActionProperty"])
                      for row in table(package, "Upgrade") if row["UpgradeCode"] == UPGRADE_CODE)
    check(upgrades == [("0.0.0", "", "256", "ZORVI_REPLACED_PRODUCTS"), (version, "", "2", "ZORVI_NEWER_PRODUCT")],
          f"upgrade rows {upgrades}")
    conditions = [row["Condition"] for row in table(package, "LaunchCondition")]
    check(conditions == ["NOT ZORVI_NEWER_PRODUCT"], f"launch conditions {conditions}")


def check_files(package, exe, arch):
    directories = {row["Directory"]: (row["Directory_Parent"], row["DefaultDir"])
                   for row in table(package, "Directory")}
    program_files = "ProgramFilesFolder" if arch == "x86" else "ProgramFiles64Folder"
    check(directories.get("INSTALLDIR") == (program_files, "Zorvi Sync"), f"INSTALLDIR is {directories}")
    files = table(package, "File")
    check([(f["File"], f["FileName"], f["FileSize"]) for f in files] ==
          [("ZorviSync.exe", "ZorviSync.exe", str(exe.stat().st_size))], f"files {files}")
    components = table(package, "Component")
    check([(c["Directory_"], c["KeyPath"]) for c in components] == [("INSTALLDIR", "ZorviSync.exe")],
          f"components {components}")
    shortcuts = table(package, "Shortcut")
    check([(s["Directory_"], s["Name"], s["Target"], s["WkDir"]) for s in shortcuts] ==
          [("ProgramMenuFolder", "Zorvi Sync", "[#ZorviSync.exe]", "INSTALLDIR")], f"shortcuts {shortcuts}")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["msiextract", "-C", folder, str(package)], capture_output=True, check=True)
        inside = list(Path(folder).rglob("ZorviSync.exe"))
        check(len(inside) == 1, f"the package holds {len(inside)} ZorviSync.exe")
        if inside:
            digest = hashlib.sha256(inside[0].read_bytes()).hexdigest()
            check(digest == hashlib.sha256(exe.read_bytes()).hexdigest(), "the packaged program is not the build's")


def check_actions(package, arch):
    tools = "SystemFolder" if arch == "x86" else "System64Folder"
    actions = {row["Action"]: row for row in table(package, "CustomAction")}
    sequence = {row["Action"]: row for row in table(package, "InstallExecuteSequence")}
    for name, kind, source, target, condition in expected_actions(tools):
        row = actions.get(name)
        check(row is not None, f"no custom action {name}")
        if row:
            check(int(row["Type"]) == kind, f"{name}: type {row['Type']}, not {kind}")
            check((row["Source"], row["Target"]) == (source, target),
                  f"{name}: runs {row['Source']} {row['Target']!r}, not {source} {target!r}")
        check(name in sequence and sequence[name]["Condition"] == condition,
              f"{name}: condition {sequence.get(name, {}).get('Condition')!r}, not {condition!r}")
    check(set(actions) == {a[0] for a in expected_actions(tools)}, f"custom actions {sorted(actions)}")

    def at(name):
        return int(sequence[name]["Sequence"]) if name in sequence else -1

    # Paths are found before the script is written; the old build goes before anything is installed;
    # the uninstall's actions run while the files are still there; the install's after they are, and
    # those that can fail the install before those that cannot.
    order = ["LocateNetsh", "LocateSchtasks", "LocateCmd", "LocateReg", "InstallInitialize",
             "RemoveExistingProducts", "ProcessComponents", "FirewallRulesRemove", "AutoStartTaskRemove",
             "RoomKeyAndLogsRemove", "RoomKeyRequirementRemove", "RemoveFiles", "InstallFiles", "RoomKeyInstall",
             "RoomKeyRequire", "AutoStartTaskCreate", "FirewallRulesReplace", "FirewallAllowTcp",
             "FirewallAllowUdp", "InstallFinalize"]
    places = [at(name) for name in order]
    check(-1 not in places and places == sorted(places), f"sequence: {list(zip(order, places))}")


def main():
    package, exe, version, arch = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3], sys.argv[4]
    check_product(package, version, arch)
    check_files(package, exe, arch)
    check_actions(package, arch)
    if failures:
        print(f"{len(failures)} checks failed for {package}")
        return 1
    print(f"{package.name}: product, files, shortcut, upgrade and custom actions as intended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
