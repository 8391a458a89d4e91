"""Writes the guest's CTest file for the 32-bit Windows suites (scripts/vm32.sh): the tests that
`ctest --preset win32 -L windows_suite --show-only=json-v1` lists (read from standard input), with
every path under this checkout moved under the guest's copy of it, and their properties kept.
Prints, one a line, the files of this checkout that the tests need in the guest.

usage: guest_suites.py <checkout> <guest checkout> <folder for CTestTestfile.cmake>
"""

import json
import sys
from pathlib import Path

KEPT_PROPERTIES = ("TIMEOUT", "SKIP_RETURN_CODE", "WORKING_DIRECTORY")


def cmake_quoted(text):
    return '"' + str(text).replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    checkout, guest_checkout, folder = sys.argv[1].rstrip("/"), sys.argv[2].rstrip("/"), Path(sys.argv[3])
    moved = lambda text: guest_checkout + text[len(checkout):] if text.startswith(checkout + "/") else text
    tests = json.load(sys.stdin)["tests"]
    if not tests:
        sys.exit("guest_suites: ctest listed no Windows suites")
    lines, needed = [], set()
    for test in tests:
        command = test["command"]
        needed.update(part for part in command if part.startswith(checkout + "/"))
        lines.append(f"add_test({test['name']} {' '.join(cmake_quoted(moved(part)) for part in command)})")
        properties = []
        for item in test.get("properties", []):
            if item["name"] in KEPT_PROPERTIES:
                properties += [item["name"], cmake_quoted(moved(str(item["value"])))]
        if properties:
            lines.append(f"set_tests_properties({test['name']} PROPERTIES {' '.join(properties)})")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")
    print("\n".join(sorted(needed)))


if __name__ == "__main__":
    main()
