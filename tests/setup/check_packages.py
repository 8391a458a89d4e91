"""The package check: every program and library that the build, the scripts and the tests use must
come from a Debian package that scripts/setup-debian.sh installs, or from one that such a package
(or the base system) pulls in. A package installed by hand on a developer's or CI's machine would
otherwise hide a missing install step until a newcomer's fresh machine fails.

What is checked:
  - the requirements named below (tools, files, a Python module, pkg-config modules), and
  - every command that the repository's shell scripts start, and every program its Python scripts
    start by name, found by reading them: a tool that a script starts and that this machine has
    from a package outside the list fails the check even if nobody added it to the table;
  - that every package of the 32-bit test guest's list (setup-debian.sh --vm32-list) is offered by
    this host's apt sources.

Each found file is mapped to its package with `dpkg -S`. A package counts as installed by the
setup when it is on the list, or reached from the list or from the base system (Essential
packages and apt, what `debootstrap --variant=minbase` installs) through Depends and Pre-Depends.

usage: check_packages.py <repository>   (exit 0: all provided; 1: something is not; prints why)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

SEARCH_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

# (what, how it is found, who uses it). Commands are looked up on SEARCH_PATH; files are globs.
COMMANDS = [
    ("cmake", "every build"), ("ctest", "every test run"), ("ninja", "every preset's generator"),
    ("g++", "the native presets"), ("pkg-config", "libfreexl for the workbook tests and the fuzzer"),
    ("clang++", "the fuzz preset"),
    ("x86_64-w64-mingw32-g++-posix", "the win64 preset"), ("x86_64-w64-mingw32-windres", "the win64 preset"),
    ("i686-w64-mingw32-g++-posix", "the win32 preset"), ("i686-w64-mingw32-windres", "the win32 preset"),
    ("wineserver", "every Windows test and the room"), ("Xvfb", "every display"),
    ("xvfb-run", "the Windows suites"), ("xauth", "xvfb-run"), ("xdotool", "the room's real input"),
    ("import", "the room's and the demo's screenshots"), ("ip", "the room's network namespaces"),
    ("nsenter", "the room's host names"), ("unshare", "the room's host names"), ("flock", "prefix creation"),
    ("tcpdump", "the intruder scenario's capture of the room's traffic"),
    ("python3", "the room, the demo and the workbook read-back"), ("git", "scripts/fresh-check.sh"),
    ("debootstrap", "scripts/fresh-check.sh"),
    ("qemu-system-x86_64", "scripts/vm32.sh: the 32-bit suites where no 32-bit code runs"),
    ("mmdebstrap", "scripts/vm32.sh's guest image"), ("mkfs.ext4", "scripts/vm32.sh's guest image"),
    ("locale", "the UTF-8 locale that Wine needs (scripts/lib/utf8-locale.sh)"),
    ("wixl", "the installer package"), ("msiinfo", "the installer package's table tests"),
    ("zip", "scripts/release.sh"), ("sha256sum", "scripts/release.sh"),
    ("cpack", "the Linux agent's Debian package"), ("dpkg-shlibdeps", "the Debian package's Depends"),
    ("file", "CPack's Depends of the Debian package"),
    ("dpkg-deb", "the Debian package's check"), ("xdg-user-dir", "the agent's desktop folder"),
    ("dbus-daemon", "the agent's notification tests"),
    ("xterm", "the mixed room's text field on the Linux machine"), ("xclip", "the mixed room's read of the agent's window"),
    ("nft", "the room view scenario's machine without pictures"),
    ("compare", "the room view scenario's collected screenshots against each display"),
]
FILES = [
    ("/usr/lib/wine/wine64", "the loader of every Windows program"),
    ("/usr/lib/wine/wine", "the 32-bit half of Wine: the shipped build and the 32-bit suites"),
    ("/usr/include/asio.hpp", "the network endpoints"),
    ("/usr/include/openssl/evp.h", "the room key's crypto in native builds and tests"),
    ("/usr/src/googletest/CMakeLists.txt", "GoogleTest built for mingw"),
    ("/usr/lib/*/cmake/GTest/GTestConfig.cmake", "the native suites"),
    ("/usr/lib/*/libgmock.a", "the native suites (GTest::gmock)"),
    ("/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake", "the benchmarks"),
    ("/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a", "the fuzz targets"),
    ("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "Chinese text in every Wine prefix"),
]
PKG_CONFIG_MODULES = [("freexl", "the workbook read-back"), ("gtk4", "the Linux agent's window"),
                      ("glib-2.0", "the Linux agent's main loop"), ("xtst", "the agent's input replay and F9 tests"),
                      ("xrandr", "the agent's display mode"), ("x11", "the agent's screenshots and F9"),
                      ("libturbojpeg", "the agent's room view pictures (JPEG)"),
                      ("libpng", "the agent's collected screenshots (PNG)")]
PYTHON_MODULES = [("xlrd", "the room's export scenario")]

# Words in a command's place in shell scripts that are the shell's own.
SHELL_WORDS = {
    "if", "then", "else", "elif", "fi", "for", "while", "until", "do", "done", "case", "esac", "in",
    "function", "return", "local", "export", "set", "shift", "source", "exec", "eval", "trap", "wait",
    "read", "echo", "printf", "cd", "exit", "true", "false", "test", "[", "[[", "declare", "unset",
    "command", "break", "continue", "kill", "type", "let", "builtin", "time", "pwd", "shopt", "readonly",
}
SHELL_COMMAND_PLACE = re.compile(
    r"(?:^|[|;&({]|\$\(|\b(?:then|do|else|exec|sudo|timeout\s+\S+|env(?:\s+-\S+)*(?:\s+\w+=\S*)*))\s*"
    r"([A-Za-z][\w.+-]*)(?=\s|$|;|\))")
PYTHON_PROGRAM = re.compile(r"""(?:\[|\bshell\(|\bPopen\(|\brun\(|\bcall\()\s*["']([A-Za-z][\w.+-]*)["']""")


class Failures(list):
    def add(self, message):
        self.append(message)
        print("MISSING: " + message)


def listed_packages(repo):
    output = subprocess.run(["bash", str(repo / "scripts/setup-debian.sh"), "--list"], check=True,
                            capture_output=True, text=True).stdout
    return {line.split(":")[0] for line in output.split()}


def guest_packages_missing(repo):
    """The packages of scripts/vm32.sh's guest that this host's apt sources do not offer: the
    guest's image is made from the same mirror, minutes into a run, so a wrong name shows here."""
    output = subprocess.run(["bash", str(repo / "scripts/setup-debian.sh"), "--vm32-list"], check=True,
                            capture_output=True, text=True).stdout
    return [name for name in output.split()
            if subprocess.run(["apt-cache", "show", "--no-all-versions", name], capture_output=True).returncode != 0]


def installed_packages():
    """name -> (essential, dependency groups, provided names) for every installed package."""
    fields = "${Package}\t${Status}\t${Essential}\t${Pre-Depends}\t${Depends}\t${Provides}\n"
    output = subprocess.run(["dpkg-query", "-W", "-f", fields], check=True, capture_output=True,
                            text=True).stdout
    packages = {}
    for line in output.splitlines():
        name, status, essential, pre_depends, depends, provides = line.split("\t")
        if not status.endswith(" installed"):
            continue
        groups = [[alternative.split()[0].split(":")[0] for alternative in group.split("|")]
                  for group in f"{pre_depends},{depends}".split(",") if group.strip()]
        provided = {item.split()[0].split(":")[0] for item in provides.split(",") if item.strip()}
        known = packages.get(name)
        packages[name] = (essential == "yes" or bool(known and known[0]),
                          groups + (known[1] if known else []), provided | (known[2] if known else set()))
    return packages


def reached_packages(roots, packages):
    """The packages that installing `roots` brings in: each dependency group takes its first
    installed alternative, directly or through a package that provides it."""
    providers = {}
    for name, (_, _, provided) in packages.items():
        for virtual in provided:
            providers.setdefault(virtual, []).append(name)
    reached, todo = set(), [name for name in roots if name in packages]
    while todo:
        name = todo.pop()
        if name in reached:
            continue
        reached.add(name)
        for group in packages[name][1]:
            for alternative in group:
                chosen = [alternative] if alternative in packages else providers.get(alternative, [])
                if chosen:
                    todo.extend(chosen)
                    break
    return reached


def path_candidates(path):
    """`path`, each step of its chain of links, and each of these with /usr merged or not: dpkg
    knows one of them. The steps matter for alternatives: /usr/bin/wineserver links through
    /etc/alternatives to /usr/bin/wineserver-stable, which the package that set it up owns."""
    chain, step = [path], Path(path)
    while step.is_symlink() and len(chain) < 16:
        step = Path(os.path.normpath(step.parent / os.readlink(step)))
        chain.append(str(step))
    chain.append(str(Path(path).resolve()))
    return chain + [c[len("/usr"):] if c.startswith("/usr/") else "/usr" + c for c in chain]


def owning_packages(paths):
    """path -> the packages that own it (empty when none does), with one dpkg call for them all."""
    asked = sorted({candidate for path in paths for candidate in path_candidates(path)})
    output = subprocess.run(["dpkg", "-S", *asked], capture_output=True, text=True).stdout
    owners = {}
    for line in output.splitlines():
        names, _, owned = line.partition(": ")
        owners[owned] = {name.strip().split(":")[0] for name in names.split(",")}
    return {path: next((owners[c] for c in path_candidates(path) if c in owners), set()) for path in paths}


def scripts_commands(repo):
    """Programs that the repository's shell and Python scripts start: name -> first file using it."""
    found = {}
    tracked = subprocess.run(["git", "-C", str(repo), "ls-files", "*.sh", "*.py", ".ci/run"],
                             capture_output=True, text=True).stdout.split()
    for relative in tracked:
        text = (repo / relative).read_text(errors="replace")
        if relative.endswith(".py"):
            names = PYTHON_PROGRAM.findall(text)
        else:
            names = [name for line in text.splitlines() if not line.lstrip().startswith("#")
                     for name in SHELL_COMMAND_PLACE.findall(line.split(" #")[0])]
        for name in names:
            if name not in SHELL_WORDS:
                found.setdefault(name, relative)
    return found


def check(repo):
    failures = Failures()
    listed = listed_packages(repo)
    packages = installed_packages()
    for name in sorted(listed - set(packages)):
        failures.add(f"{name} is on setup-debian.sh's list but not installed: run scripts/setup-debian.sh")
    for name in guest_packages_missing(repo):
        failures.add(f"{name} is on setup-debian.sh's guest list but no apt source of this host offers it")
    base = {name for name, (essential, _, _) in packages.items() if essential} | {"apt"}
    provided = reached_packages(listed | base, packages)

    required = []  # (path, what)
    for name, user in COMMANDS:
        path = shutil.which(name, path=SEARCH_PATH)
        if path:
            required.append((path, f"{name} ({user})"))
        else:
            failures.add(f"{name} ({user}) is not installed")
    for pattern, user in FILES:
        matches = sorted(glob.glob(pattern))
        if matches:
            required.append((matches[0], user))
        else:
            failures.add(f"{pattern} ({user}) is not installed")
    for module, user in PKG_CONFIG_MODULES:
        folder = subprocess.run(["pkg-config", "--variable=pcfiledir", module], capture_output=True,
                                text=True).stdout.strip()
        if folder:
            required.append((f"{folder}/{module}.pc", f"pkg-config {module} ({user})"))
        else:
            failures.add(f"pkg-config {module} ({user}) is not installed")
    for module, user in PYTHON_MODULES:
        result = subprocess.run(["/usr/bin/python3", "-c", f"import {module}; print({module}.__file__)"],
                                capture_output=True, text=True)
        if result.returncode == 0:
            required.append((result.stdout.strip(), f"Python module {module} ({user})"))
        else:
            failures.add(f"Python module {module} ({user}) is not installed for /usr/bin/python3")
    named = {name for name, _ in COMMANDS}
    for name, user in sorted(scripts_commands(repo).items()):
        path = shutil.which(name, path=SEARCH_PATH)
        # A name that is no program here is a word of the script's own (a function, a file).
        if name not in named and path and Path(path).resolve().is_relative_to("/usr"):
            required.append((path, f"{name} (started by {user})"))

    owners = owning_packages([path for path, _ in required])
    for path, what in required:
        if not owners[path]:
            failures.add(f"{what}: {path} belongs to no Debian package")
        elif not owners[path] & provided:
            failures.add(f"{what}: {path} comes from {', '.join(sorted(owners[path]))}, "
                         "which scripts/setup-debian.sh does not install")
        else:
            print(f"ok: {what}: {path} ({', '.join(sorted(owners[path] & provided))})")
    return failures


def main():
    repo = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    failures = check(repo)
    if failures:
        print(f"{len(failures)} tools or libraries are not installed by scripts/setup-debian.sh")
        sys.exit(1)
    print("every tool and library used comes from a package that scripts/setup-debian.sh installs")


if __name__ == "__main__":
    main()
