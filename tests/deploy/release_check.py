"""What scripts/release.sh made, checked as a user who downloads it would: every checksum in
SHA256SUMS holds and names every file; each ZIP holds the portable program of its width and the
README; the package holds the very 32-bit program of the ZIP, and its tables are as intended; the
Linux agent's Debian package is of this version and this machine's architecture.

usage: release_check.py <dist/ZorviSync-version folder> <README.md>
"""

import hashlib
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
HERE = Path(__file__).resolve().parent
PE_WIDTHS = {"win32": 0x10B, "win64": 0x20B}  # the optional header's magic: PE32, PE32+

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def pe_magic(program):
    header = int.from_bytes(program[0x3C:0x40], "little")
    return int.from_bytes(program[header + 24:header + 26], "little")


def main():
    folder, readme = Path(sys.argv[1]), Path(sys.argv[2]).read_bytes()
    version = folder.name.removeprefix("ZorviSync-")
    package = folder / f"ZorviSync-{version}.msi"
    zips = {width: folder / f"ZorviSync-{version}-{width}.zip" for width in PE_WIDTHS}
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    agent = folder / f"zorvi-agent_{version}_{architecture}.deb"

    sums = dict(reversed(line.split("  ", 1)) for line in (folder / "SHA256SUMS").read_text().splitlines())
    made = sorted(p.name for p in folder.iterdir() if p.name != "SHA256SUMS")
    check(sorted(sums) == made == sorted([package.name, agent.name] + [z.name for z in zips.values()]),
          f"SHA256SUMS names {sorted(sums)}; the release holds {made}")
    for name, digest in sums.items():
        if (folder / name).exists():
            check(hashlib.sha256((folder / name).read_bytes()).hexdigest() == digest, f"{name}: checksum differs")

    programs = {}
    for width, path in zips.items():
        with zipfile.ZipFile(path) as archive:
            check(sorted(archive.namelist()) == ["README.md", "ZorviSync.exe"], f"{path.name}: {archive.namelist()}")
            check(archive.read("README.md") == readme, f"{path.name}: README.md is not the repository's")
            programs[width] = archive.read("ZorviSync.exe")
            check(pe_magic(programs[width]) == PE_WIDTHS[width], f"{path.name}: ZorviSync.exe is not {width}")

    with tempfile.TemporaryDirectory() as scratch:
        program = Path(scratch) / "ZorviSync.exe"
        program.write_bytes(programs["win32"])
        tables = subprocess.run([sys.executable, str(HERE / "package_tables.py"), str(package), str(program),
                                 version, "x86"], capture_output=True, text=True)
        print(tables.stdout, end="")
        check(tables.returncode == 0, f"{package.name}: its tables or its program differ from the release's")

    fields = {key: subprocess.run(["dpkg-deb", "-f", str(agent), key], capture_output=True, text=True).stdout.strip()
              for key in ("Package", "Version", "Architecture")}
    check(fields == {"Package": "zorvi-agent", "Version": version, "Architecture": architecture},
          f"{agent.name}: {fields}")

    if failures:
        print(f"{len(failures)} checks failed for {folder}")
        return 1
    print(f"{folder.name}: checksums, both ZIPs, the installer package and the agent's package as intended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
