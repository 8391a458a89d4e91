"""Figures of each machine's program for the soak run (tests/room/soak.py), and the table that
compares them before, during and after.

From outside, what works under Wine: the Linux process that runs the program (resident memory,
threads, open descriptors from /proc), and the number a fresh registered name gets in the
machine's session (the probe's `atoms`: one new name per call, so between two calls the number
moves by one more than the names registered meanwhile by everything else).
"""

import os
import subprocess
import threading

from roomkit import CheckFailed, check

PROGRAM_NAME = "ZorviSync.exe"
PROCESS_FIGURES = ("resident KiB", "threads", "descriptors")
ATOM_FIGURES = ("next name number", "registered names")
RESIDENT_ALLOWANCE_KIB = 4096  # the allocator may keep a few pages more once the activity settles
# Window properties and classes of short-lived windows hold names for a moment, and Wine gives a
# new name the first free number: both name figures may move a few beyond the soak's own.
NAME_SLACK = 8


class ProgramProcess:
    """The Linux process of one machine's program: the one process inside the machine's network
    namespace whose command line names the program (Wine writes the Windows program's path there;
    the bash that started it lives outside the namespace)."""

    def __init__(self, machine):
        self.machine = machine.name
        listed = subprocess.run(["ip", "netns", "pids", machine.namespace()], capture_output=True, text=True,
                                timeout=30)
        check(listed.returncode == 0, f"ip netns pids {machine.namespace()}: {listed.stderr.strip()}")
        found = [pid for pid in listed.stdout.split() if PROGRAM_NAME in self._command_line(pid)]
        check(len(found) == 1, f"{machine.name}: processes naming {PROGRAM_NAME}: {found}")
        self.pid = found[0]
        self.started = self._start_time()

    def _command_line(self, pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                return line.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def _start_time(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[19]

    def figures(self):
        """Resident KiB, threads and open descriptors; fails when the program has gone."""
        try:
            check(self._start_time() == self.started, f"{self.machine}: the program's process {self.pid} was replaced")
            with open(f"/proc/{self.pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            return {"resident KiB": int(fields["VmRSS"].split()[0]), "threads": int(fields["Threads"]),
                    "descriptors": len(os.listdir(f"/proc/{self.pid}/fd"))}
        except (FileNotFoundError, ProcessLookupError) as gone:
            raise CheckFailed(f"{self.machine}: the program's process {self.pid} has ended") from gone


class FigureLog:
    """Before, the highest value seen during, and after, for every machine and figure; the
    descriptor and thread figures of the processes are also read every `interval` seconds by a
    thread of their own while the activity runs."""

    def __init__(self, machines, interval):
        self.machines = machines  # name -> Machine
        self.processes = {name: ProgramProcess(machine) for name, machine in machines.items()}
        self.interval = interval
        self.before, self.during, self.after = {}, {}, {}
        self.own_registrations = {name: 0 for name in machines}  # atoms calls after "before"
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._thread = None
        self._failure = None

    def _atoms(self, name):
        line = self.machines[name].probe("atoms")[-1]
        return {"next name number": line["atom"], "registered names": line["named"]}

    def _read(self, with_atoms):
        values = {}
        for name, process in self.processes.items():
            values[name] = process.figures()
            if with_atoms:
                values[name].update(self._atoms(name))
        return values

    def _note_during(self, values):
        with self._lock:
            for name, figures in values.items():
                for figure, value in figures.items():
                    seen = self.during.setdefault(name, {})
                    seen[figure] = max(seen.get(figure, value), value)

    def take_before(self):
        self.before = self._read(with_atoms=True)
        return self.before

    def start_during(self):
        self._thread = threading.Thread(target=self._sample_until_stopped, daemon=True)
        self._thread.start()

    def _sample_until_stopped(self):
        while not self._stop.wait(self.interval):
            try:
                self._note_during(self._read(with_atoms=False))
            except (CheckFailed, OSError, ValueError) as failure:  # raised by the main thread at its next sample
                self._failure = failure
                return

    def take_during(self):
        """A sample between two pieces of activity, with the registered names."""
        if self._failure:
            raise self._failure
        values = self._read(with_atoms=True)
        for name in values:
            self.own_registrations[name] += 1
        self._note_during(values)
        return values

    def stop_during(self):
        self._stop.set()
        self._thread.join(timeout=self.interval + 30)
        if self._failure:
            raise self._failure

    def process_figures(self):
        return {name: process.figures() for name, process in self.processes.items()}

    def take_after(self):
        self.after = self._read(with_atoms=True)
        for name in self.after:
            self.own_registrations[name] += 1
        return self.after

    def verdicts(self):
        """(machine, figure, before, during, after, growth, allowance, flat) for every figure: flat when
        the growth is at most the allowance (for registered names, the probe's own registrations
        since "before" and the slack)."""
        rows = []
        for name in self.machines:
            for figure in PROCESS_FIGURES + ATOM_FIGURES:
                before, after = self.before[name][figure], self.after[name][figure]
                during = max(self.during.get(name, {}).get(figure, before), before)
                growth = after - before
                if figure == "resident KiB":
                    allowance = RESIDENT_ALLOWANCE_KIB
                elif figure in ATOM_FIGURES:
                    allowance = self.own_registrations[name] + NAME_SLACK
                else:
                    allowance = 0
                rows.append((name, figure, before, during, after, growth, allowance, growth <= allowance))
        return rows


def table(rows):
    """The comparison as printed: one line per machine and figure."""
    heading = ("machine", "figure", "before", "during (max)", "after", "growth", "allowed", "")
    lines = [heading] + [(name, figure, str(before), str(during), str(after), f"{growth:+d}", f"{allowance:+d}",
                          "flat" if flat else "GROWING")
                         for name, figure, before, during, after, growth, allowance, flat in rows]
    widths = [max(len(line[i]) for line in lines) for i in range(len(heading))]
    aligned = []
    for line in lines:
        cells = [line[i].ljust(widths[i]) if i < 2 or i == 7 else line[i].rjust(widths[i]) for i in range(len(line))]
        aligned.append("  ".join(cells).rstrip())
    return "\n".join(aligned)
