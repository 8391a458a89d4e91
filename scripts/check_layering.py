#!/usr/bin/env python3
"""Reads every #include "..." of the product's folders and fails on one that runs against the
layering: each folder may use only the folders below it, the portable top of a folder none of the
OS code below it, and OS code only its own operating system's. A program's root (app/) is used by
its tests alone. Prints each violation as `file:line: includes path (why)` and their count.

Usage: check_layering.py [repository root] (default: the folder above this script)."""

import pathlib
import re
import sys

# Which folders each folder may include, besides itself: platform at the bottom, then protocol,
# then roomkey and diagnostics, then session, input and profile, then pictures, then console, then
# the programs' roots; tests, benchmarks and fuzz sit above all of them.
BELOW = {
    "platform": set(),
    "protocol": {"platform"},
    "roomkey": {"platform", "protocol"},
    "diagnostics": {"platform", "protocol"},
    "session": {"platform", "protocol", "roomkey", "diagnostics"},
    "input": {"platform", "protocol", "roomkey", "diagnostics"},
    "profile": {"platform", "protocol", "roomkey", "diagnostics"},
}
# The room view's pictures ride on the session's endpoints.
BELOW["pictures"] = BELOW["session"] | {"session"}
BELOW["console"] = BELOW["session"] | {"session", "input", "profile", "pictures"}
BELOW["app"] = BELOW["console"] | {"console"}
PRODUCT = set(BELOW)
ABOVE_ALL = {"tests", "benchmarks", "fuzz"}
for folder in ABOVE_ALL:
    BELOW[folder] = (PRODUCT - {"app"}) | {"tests"}
# Tests may reach a program's root to test its wiring; nothing else may.
BELOW["tests"] |= {"app"}

# OS folders, and which of them each may include.
OS_FOLDERS = {"win32", "posix", "linux", "openssl"}
OS_MAY_USE = {
    "win32": {"win32"},
    "posix": {"posix"},
    "linux": {"linux", "posix", "openssl"},
    "openssl": {"openssl"},
}
# Generated headers that live in the build folder, not in a layer.
GENERATED = {"ZorviVersion.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


# Each program's root is its OS's own code.
PROGRAM_OS = {"windows": "win32", "agent": "linux"}


def os_folder(parts):
    """The OS folder a path lies under (win32, posix, linux, openssl), or None for portable code."""
    if parts[0] == "app" and len(parts) > 2:
        return PROGRAM_OS.get(parts[1])
    for part in parts[1:-1]:
        if part in OS_FOLDERS:
            return part
    return None


def violation(source, target):
    """Why `source` (a path relative to the root) may not include `target`, or None."""
    layer, used = source.parts[0], target.parts[0]
    if str(target) in GENERATED:
        return None
    if used != layer and used not in BELOW[layer]:
        return f"{layer} may not use {used}"
    if layer in ABOVE_ALL:
        return None
    source_os, target_os = os_folder(source.parts), os_folder(target.parts)
    if target_os is None:
        return None
    if source_os is None:
        return f"portable code may not use {target_os} code"
    if target_os not in OS_MAY_USE[source_os]:
        return f"{source_os} code may not use {target_os} code"
    return None


def check(root):
    problems = []
    for layer in sorted(BELOW):
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".rc"} or not path.is_file():
                continue
            source = path.relative_to(root)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                target = pathlib.PurePosixPath(match.group(1))
                if target.parts[0] not in BELOW and str(target) not in GENERATED:
                    target = pathlib.PurePosixPath(source.parent.as_posix()) / target  # beside the file
                why = violation(pathlib.PurePosixPath(source.as_posix()), target)
                if why is not None:
                    problems.append(f"{source}:{number}: includes {target} ({why})")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(root)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include(s) against the layering")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
