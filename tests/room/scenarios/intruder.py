"""Intruder: a keyed room (ctl, m1, m2 with one key) and an intruder machine m3 in the same room.

The keyed room works: the scan lists m1 and m2, control, typing and operator text reach them, and a
capture of the room's traffic on its bridge holds no key-state text, envelope marker, profile field
or operator text in clear. Then m3 attacks: its program without a key, then with another key,
presses scan; a raw peer on m3 (intruder_peer.py) announces itself with unkeyed scans, connects to
every keyed machine's port with an unkeyed greeting, a profile, input events and an operator text
(plainly, then behind a forged keyed hello), sends disconnect datagrams, replays and alters a
sealed scan of ctl taken off the segment, and replays a recorded sweep of ctl (the latest and an
earlier one) at m1 and m2 while they are connected to ctl. No keyed machine connects to m3, lists it, replays its
input, shows its text or drops its controller; every refusal is in the diagnostic logs; and the same
search of a capture finds the intruder's own unkeyed texts, which travel in clear. Ends with a
table of the attacks and what was seen."""

import json
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from intruder_peer import KEY_STATES, OPERATOR_TEXT  # noqa: E402
from roomkit import (CONNECTED_TO, NO_CONNECTION, RELEASE_CONTROL, ROOM_SCRIPT, SCAN, SEND_TEXT,  # noqa: E402
                     TAKE_CONTROL, Room, check, run_scenario, scan_and_list, step, wait_until)

PEER_SCRIPT = Path(__file__).resolve().parent.parent / "intruder_peer.py"
PYTHON = "/usr/bin/python3"
ROOM_KEY = "测试房间的钥匙 intruder room 2026"
WRONG_KEY = "另一间房的钥匙 not this room's key"
KEYED_TEXT = "机密的操作员文本：只给房间里的机器"
BUDGET_SECONDS = 480
SETTLE_SECONDS = 6
# A refusal that is held back for the interval's summary is in the log within the interval (10 s)
# and the second between the listener's looks.
LOG_WAIT_SECONDS = 25
ANNOUNCE_LISTEN_SECONDS = 6
REPLAY_WAIT_SECONDS = 30
SWEEP_REPLAYS = 20
FLOOD_CONNECTIONS = 4000
UNPROVEN_PER_ADDRESS = 4  # session/UnprovenPeers.h
HELLO_BYTES, PROOF_BYTES, FRAME_TAG_BYTES = 36, 32, 16
INPUT_FRAME_BYTES = 512  # every input event's padded text
CAPTURE_START_SECONDS = 15
INERT_POINT = (600, 18)  # a point of ctl's client area where a click does nothing
PEER_TIMEOUT_SECONDS = 60


class Outcomes:
    """The attacks tried, what the room must do, and what it did: printed as a table at the end."""

    def __init__(self):
        self.rows = []

    def add(self, attack, expected, seen):
        self.rows.append((attack, expected, seen))
        step(f"{attack}: {seen}")

    def print_table(self):
        print("| attack | expected | seen |\n|---|---|---|", flush=True)
        for row in self.rows:
            print("| " + " | ".join(cell.replace("|", "/") for cell in row) + " |", flush=True)


class Capture:
    """tcpdump on every port of the room's bridge (the hub namespace's "any"), port 18257."""

    def __init__(self, room, path):
        self.room = room
        self.path = path
        self.messages = path.with_suffix(".txt")
        self.process = None

    def __enter__(self):
        with open(self.messages, "w") as messages:
            self.process = subprocess.Popen(
                ["ip", "netns", "exec", self.room.hub_namespace(), "tcpdump", "-i", "any", "-U", "-s", "0",
                 "-Z", "root", "-w", str(self.path), "port", "18257"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=messages)
        wait_until("tcpdump listening", CAPTURE_START_SECONDS,
                   lambda: "listening on" in self.messages.read_text() or self.process.poll() is not None)
        check(self.process.poll() is None, f"tcpdump ended: {self.messages.read_text().strip()}")
        return self

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return False


class Traffic:
    """A capture read back: each TCP direction's bytes in sequence order (every packet is seen on
    two ports of the bridge; repeats are taken once), and every UDP payload."""

    LINK_HEADERS = {1: (12, 14), 113: (14, 16), 276: (0, 20)}  # link type: (protocol at, IP at)

    def __init__(self, path):
        data = path.read_bytes()
        check(len(data) >= 24, f"{path.name}: no capture file header")
        order = "<" if data[:4] in (b"\xd4\xc3\xb2\xa1", b"\x4d\x3c\xb2\xa1") else ">"
        link = struct.unpack_from(order + "I", data, 20)[0]
        check(link in self.LINK_HEADERS, f"{path.name}: link type {link}")
        protocol_at, ip_at = self.LINK_HEADERS[link]
        segments = {}
        self.datagrams = []
        offset = 24
        while offset + 16 <= len(data):
            length = struct.unpack_from(order + "I", data, offset + 8)[0]
            packet = data[offset + 16:offset + 16 + length]
            offset += 16 + length
            if len(packet) < ip_at + 20 or struct.unpack_from(">H", packet, protocol_at)[0] != 0x0800:
                continue
            ip = packet[ip_at:]
            ip = ip[:struct.unpack_from(">H", ip, 2)[0]]
            body = ip[(ip[0] & 15) * 4:]
            source, destination = socket.inet_ntoa(ip[12:16]), socket.inet_ntoa(ip[16:20])
            if ip[9] == 6:
                source_port, destination_port, sequence = struct.unpack_from(">HHI", body)
                payload = body[(body[12] >> 4) * 4:]
                if payload:
                    flow = f"{source}:{source_port}->{destination}:{destination_port}"
                    segments.setdefault(flow, {})[sequence] = payload
            elif ip[9] == 17:
                self.datagrams.append((f"{source}->{destination}", body[8:]))
        self.streams = {flow: self._joined(parts) for flow, parts in segments.items()}

    @staticmethod
    def _joined(parts):
        """The direction's bytes, overlapping retransmissions taken once (short captures: no wrap)."""
        stream, reached = b"", None
        for sequence in sorted(parts):
            payload = parts[sequence]
            if reached is not None and sequence < reached:
                payload = payload[reached - sequence:]
            stream += payload
            reached = max(reached or 0, sequence + len(parts[sequence]))
        return stream

    def tcp_bytes(self):
        return sum(len(stream) for stream in self.streams.values())

    def found(self, patterns):
        """For each pattern found in clear: where (TCP direction or UDP pair)."""
        places = {}
        for label, pattern in patterns.items():
            where = [flow for flow, stream in self.streams.items() if pattern in stream]
            where += [f"udp {pair}" for pair, payload in self.datagrams if pattern in payload]
            if where:
                places[label] = sorted(set(where))
        return places


def secrets_of(machines, operator_text):
    """What must never travel in clear, as GBK bytes: key-state texts, the envelope marker, the
    machines' profile fields from the room's list, and the operator's text."""
    patterns = {"key state 键盘": "键盘 ".encode("gbk"), "key state 鼠标": "鼠标 ".encode("gbk"),
                "marker 【[&zorvi": "【[&zorvi".encode("gbk"), "operator text": operator_text.encode("gbk")}
    for machine in machines:
        patterns[f"{machine.name} card"] = machine.gpu.encode("gbk")
        patterns[f"{machine.name} user"] = machine.user.encode("gbk")
    return patterns


def peer(room, *args):
    """Runs intruder_peer.py inside m3; its result line."""
    result = room.run("exec", "m3", PYTHON, str(PEER_SCRIPT), *args, timeout=PEER_TIMEOUT_SECONDS)
    lines = [line for line in result.stdout.splitlines() if line.startswith("{")]
    check(result.returncode == 0 and lines, f"intruder peer {args[0]}: exit {result.returncode}, "
                                            f"{result.stdout.strip()} {result.stderr.strip()}")
    return json.loads(lines[-1])


def refusals(machine):
    """The latest running counts of refused connections and ignored datagrams in the machine's log."""
    text = machine.log_text()
    connections = re.findall(r"\((\d+) connections refused so far\)", text)
    datagrams = re.findall(r"\((\d+) datagrams ignored so far\)", text)
    return int(connections[-1]) if connections else 0, int(datagrams[-1]) if datagrams else 0


def log_lines(machine, source, text):
    """The machine's log lines of `source` that hold `text`."""
    return [line for line in machine.log_text().splitlines() if f"{source}: " in line and text in line]


def ports_to(machine, controller):
    """The local ports of the machine's established connections to the controller's port."""
    listing = machine.shell("ss", "-Htn", "state", "established", "dst", f"{controller.address}:18257").split()
    return [field.split(":")[1] for field in listing if field.startswith(machine.address + ":")]


def room_key_lines(machine, text):
    """The machine's log lines of source "room key" that hold `text`, without time and thread."""
    return [line.split("room key: ", 1)[1] for line in machine.log_text().splitlines()
            if "room key: " in line and text in line]


# "ignored 40 more datagrams in 10 s: 39 <reason>, 1 <reason>; 30 from <address>, 10 from <address>
# (43 datagrams ignored so far)": the commonest reasons and senders, each counted apart.
DATAGRAM_SUMMARY = re.compile(r"^ignored \d+ more datagrams in \d+ s: (.*); (.*) \(\d+ datagrams ignored so far\)$")


def ignored(machine, reason, sender):
    """How many datagrams from `sender` the machine's log says it ignored for `reason`, and the
    latest line that counts them: a line each for the first few of an interval, then a summary. A
    summary counts reasons and senders apart: here it counts where it names `sender` at all."""
    count, latest = 0, None
    one = f"ignored a datagram: {reason} (from {sender}) ("
    for line in room_key_lines(machine, "ignored "):
        if line.startswith(one):
            count, latest = count + 1, line
            continue
        summary = DATAGRAM_SUMMARY.match(line)
        named = summary and re.search(rf"(^|, )\d+ from {re.escape(sender)}(, |$)", summary.group(2))
        held = named and re.search(rf"(^|, )(\d+) {re.escape(reason)}(, |$)", summary.group(1))
        if held:
            count, latest = count + int(held.group(2)), line
    return count, latest


def await_ignored(machine, reason, sender, seen, more=1):
    """The latest line counting datagrams from `sender` ignored for `reason`, once they are at least
    `more` more than `seen`."""
    wanted = seen + more
    found = wait_until(f"{machine.name} log: {wanted} datagrams from {sender} ignored: {reason}", LOG_WAIT_SECONDS,
                       lambda: (lambda told: told if told[0] >= wanted else None)(ignored(machine, reason, sender)),
                       interval=0.5)
    return found[1]


def counts(machines, reason, sender):
    return {machine.name: ignored(machine, reason, sender)[0] for machine in machines}


def tcp_peers(machine):
    """Established TCP connections of the machine on the program's port."""
    listing = machine.shell("ss", "-Htn", "state", "established", "( sport = :18257 or dport = :18257 )")
    return [line for line in listing.splitlines() if line.strip()]


def rows_of(machine):
    return sorted(machine.dump().row_addresses())


def check_room_holds(room, what):
    """ctl lists m1 and m2 only, both still name ctl, and neither lists anything (nor m3)."""
    ctl, m1, m2 = room["ctl"], room["m1"], room["m2"]
    rows = rows_of(ctl)
    check(rows == sorted([m1.address, m2.address]), f"after {what}: ctl lists {rows}")
    for machine in (m1, m2):
        label = machine.dump().connection_label()
        check(label == CONNECTED_TO + ctl.address, f"after {what}: {machine.name} label {label!r}")
        check(rows_of(machine) == [], f"after {what}: {machine.name} lists {rows_of(machine)}")
    return f"ctl lists {' '.join(rows)}; m1, m2 name {ctl.address}"


def program_scan(room, outcomes, attack, log_reason):
    """m3's program presses scan: no keyed machine answers it, and m1 logs why."""
    m1, m3 = room["m1"], room["m3"]
    seen = ignored(m1, log_reason, m3.address)[0]
    m3.click(SCAN)
    time.sleep(SETTLE_SECONDS)
    m3_rows, m3_connections = rows_of(m3), tcp_peers(m3)
    check(m3_rows == [], f"{attack}: m3 lists {m3_rows}")
    check(m3_connections == [], f"{attack}: connections of m3 on 18257: {m3_connections}")
    held = check_room_holds(room, attack)
    logged = await_ignored(m1, log_reason, m3.address, seen)
    outcomes.add(attack, "no keyed machine connects to m3; m3 lists nothing; ctl keeps m1, m2",
                 f"m3 lists 0 rows, has 0 connections after {SETTLE_SECONDS} s; {held}; m1 log: \"{logged}\"")


def keyed_room_works(room, outcomes, capture_path):
    ctl, m1, m2 = room["ctl"], room["m1"], room["m2"]
    ctl.move_window(0, 0)
    for machine in (m1, m2):
        machine.move_to_bottom_right()
    with Capture(room, capture_path):
        listed = scan_and_list(room)
        for machine in (m1, m2):
            machine.focus_edit()
        origin = ctl.dump().client_origin()
        ctl.xdo("mousemove", origin[0] + INERT_POINT[0], origin[1] + INERT_POINT[1], "click", 1)
        ctl.probe("tick", "all")
        ctl.click(TAKE_CONTROL)
        wait_until("control taken", 10, lambda: ctl.dump().button(RELEASE_CONTROL)["enabled"])
        ctl.xdo("key", "z", "o", "r")
        for machine in (m1, m2):
            wait_until(f"{machine.name}: typed text", 10, lambda: machine.dump().edit_text() == "zor")
        ctl.xdo("click", 3)
        ctl.xdo("key", "F10")
        wait_until("control released", 10, lambda: ctl.dump().button(TAKE_CONTROL)["enabled"])
        ctl.probe("settext", KEYED_TEXT)
        ctl.click(SEND_TEXT)
        for machine in (m1, m2):
            wait_until(f"{machine.name}: operator text", 10, lambda: machine.dump().edit_text() == KEYED_TEXT)
        time.sleep(1)  # the last frames reach the capture
    outcomes.add("keyed room: scan, control, typing, operator text (m3 without a key present)",
                 "m1 and m2 listed (m3 not); typing and the text reach them",
                 f"ctl lists {' '.join(sorted(listed.row_addresses()))}; \"zor\" typed and the text shown on m1, m2")
    traffic = Traffic(capture_path)
    hellos = [flow for flow, stream in traffic.streams.items() if stream.startswith(b"ZSK1")]
    unsealed = [pair for pair, payload in traffic.datagrams if not payload.startswith(b"ZSD1")]
    check(len(traffic.streams) >= 4 and len(hellos) == len(traffic.streams),
          f"keyed capture: {len(hellos)} of {len(traffic.streams)} TCP directions open with a keyed hello")
    check(traffic.datagrams and not unsealed, f"keyed capture: unsealed datagrams {unsealed}")
    # Only the controlled machines send profiles (the controller asks for them and sends its own to no one).
    secrets = secrets_of([m1, m2], KEYED_TEXT)
    found = traffic.found(secrets)
    check(not found, f"in clear on the keyed room's wire: {found}")
    outcomes.add("listening on the bridge during the keyed scan, profiles, control, typing, operator text",
                 "no key-state text, marker, profile field (m1's, m2's card and user) or operator text in clear",
                 f"{traffic.tcp_bytes()} TCP bytes in {len(traffic.streams)} directions, all opening with ZSK1; "
                 f"{len(traffic.datagrams)} datagrams, all ZSD1; none of "
                 f"{len(secrets)} texts found")
    outcomes.add("frame lengths of the typed keys, the button and F10 (a sniffer on the bridge)",
                 f"every frame a multiple of 256 bytes, every input event {INPUT_FRAME_BYTES}",
                 frames_on_the_wire(traffic, ctl, (m1, m2)))


def frame_lengths(stream):
    """The plaintext lengths of a keyed direction's frames, after its hello and proof."""
    lengths, at = [], HELLO_BYTES + PROOF_BYTES
    while at + 4 <= len(stream):
        length = struct.unpack_from(">I", stream, at)[0]
        lengths.append(length)
        at += 4 + length + FRAME_TAG_BYTES
    return lengths


def frames_on_the_wire(traffic, ctl, machines):
    """Every frame ctl sent its machines is padded to a multiple of 256; the input events all to one
    size. Returns the row's text."""
    seen = {}
    for machine in machines:
        flows = [stream for flow, stream in traffic.streams.items()
                 if flow.startswith(f"{ctl.address}:18257->{machine.address}:")]
        check(len(flows) == 1, f"{machine.name}: {len(flows)} keyed connections from ctl in the capture")
        lengths = frame_lengths(flows[0])
        check(lengths and all(length % 256 == 0 for length in lengths), f"ctl to {machine.name}: frames {lengths}")
        seen[machine.name] = {length: lengths.count(length) for length in sorted(set(lengths))}
    events = min(counts.get(INPUT_FRAME_BYTES, 0) for counts in seen.values())
    # z, o, r pressed and released, the right button, F10 and its release at the end of control.
    check(events >= 10, f"input events in {INPUT_FRAME_BYTES}-byte frames: {seen}")
    return "; ".join(f"ctl to {name}: " + ", ".join(f"{count} of {length}" for length, count in counts.items())
                     for name, counts in seen.items())


def flood_attack(room, outcomes):
    """4,000 connections from m3 to ctl: at most a few wait for a proof at once, the room holds, and
    the log sums the flood up."""
    ctl = room["ctl"]
    lines_before = len(room_key_lines(ctl, ""))
    refused_before = refusals(ctl)[0]
    result = peer(room, "flood", ctl.address, str(FLOOD_CONNECTIONS))
    check(result["greeted"] <= UNPROVEN_PER_ADDRESS,
          f"flood: {result['greeted']} connections greeted with a hello at once: {result}")
    summary = wait_until("ctl sums up the flood", LOG_WAIT_SECONDS,
                         lambda: (lambda found: found[-1] if found else None)(
                             room_key_lines(ctl, "more connections in")), interval=0.5)
    added = len(room_key_lines(ctl, "")) - lines_before
    check(added <= UNPROVEN_PER_ADDRESS + 4, f"flood: {added} log lines")
    refused = refusals(ctl)[0] - refused_before
    check(refused >= FLOOD_CONNECTIONS - UNPROVEN_PER_ADDRESS, f"flood: {refused} refusals counted")
    outcomes.add(f"raw peer: {FLOOD_CONNECTIONS} connections to ctl as fast as it can, all held",
                 f"at most {UNPROVEN_PER_ADDRESS} greeted at once, the rest closed before a hello; the room holds; "
                 "the log sums the flood up",
                 f"opened in {result['seconds']} s; {result['greeted']} greeted, {result['closed']} closed, "
                 f"{result['silent']} silent; {check_room_holds(room, 'the flood')}; {added} log lines, "
                 f"{refused} refusals counted; \"{summary[:120]}...\"")


def raw_peer_attacks(room, outcomes):
    ctl, m1, m2, m3 = room["ctl"], room["m1"], room["m2"], room["m3"]
    keyed = (ctl, m1, m2)
    broadcast = m3.address.rsplit(".", 1)[0] + ".255"
    unsealed = "it is not sealed with a room key"
    wrong_tag = "its tag does not match the room key"
    repeated = "it repeats a datagram already taken"

    seen = counts(keyed, unsealed, m3.address)
    announced = peer(room, "announce", m3.address, str(ANNOUNCE_LISTEN_SECONDS),
                     *[m.address for m in keyed], broadcast)
    check(announced["connections"] == [], f"connections to the intruder: {announced['connections']}")
    logged = [await_ignored(machine, unsealed, m3.address, seen[machine.name]) for machine in keyed][-1]
    outcomes.add(f"raw peer: unkeyed scans announcing {m3.address} to ctl, m1, m2 and {broadcast}, "
                 f"listening on TCP 18257", "no keyed machine connects",
                 f"0 connections in {ANNOUNCE_LISTEN_SECONDS} s; ctl, m1, m2 log: \"{logged}\"")

    for mode, reason in (("plain", "the peer is not keyed"), ("forged", "the peer's proof does not check")):
        results = []
        for machine in keyed:
            before = refusals(machine)[0]
            attempt = peer(room, "connect", machine.address, mode, m3.user, m3.gpu)
            check(attempt["hello"] and attempt["ending"] in ("closed", "reset"),
                  f"{mode} connection to {machine.name}: {attempt}")
            wait_until(f"{machine.name}: refusal counted", LOG_WAIT_SECONDS, lambda: refusals(machine)[0] > before)
            logged = room_key_lines(machine, f"refused the connection with {m3.address}:")[-1]
            check(reason in logged, f"{machine.name}: the refusal of m3 reads {logged!r}, not {reason!r}")
            results.append(f"{machine.name}: sent its hello, then {attempt['ending']} it "
                        f"{attempt['seconds']} s after connecting ({attempt['attack_bytes']} B sent)")
        check_room_holds(room, f"{mode} connections")
        what = ("unkeyed greeting, profile, input events, operator text" if mode == "plain" else
                "forged keyed hello + guessed proof, then greeting, profile, input, text")
        outcomes.add(f"raw peer: connects to ctl, m1, m2 port 18257: {what}",
                     "connection closed, nothing delivered, m3 never listed",
                     "; ".join(results) + f"; each log: \"{logged}\"; ctl lists only m1, m2")

    seen = counts((m1, m2), unsealed, m3.address)
    peer(room, "disconnect", m1.address, m2.address)
    time.sleep(SETTLE_SECONDS)
    held = check_room_holds(room, "disconnect datagrams")
    logged = [await_ignored(machine, unsealed, m3.address, seen[machine.name]) for machine in (m1, m2)][-1]
    outcomes.add("raw peer: disconnect datagrams \"zorvi断开服务器连接\" to m1, m2",
                 "m1, m2 stay connected to ctl", f"{held}; m1 log: \"{logged}\"")

    seen_repeats, seen_tags = counts((m1, m2), repeated, m3.address), counts((m1, m2), wrong_tag, m3.address)
    result = peer_while_ctl_scans(room, "replay", m3.address, ctl.address, str(REPLAY_WAIT_SECONDS),
                                  m1.address, m2.address)
    check(result["carries_scan"] and result["altered"], f"replay: {result}")
    check(result["connections"] == [], f"connections to the intruder after the altered scan: {result['connections']}")
    wait_until("m1, m2 listed again after ctl's scan", 30,
               lambda: rows_of(ctl) == sorted([m1.address, m2.address]))
    logged = [await_ignored(machine, repeated, m3.address, seen_repeats[machine.name]) for machine in (m1, m2)][-1]
    outcomes.add(f"raw peer: replays ctl's sealed scan ({result['captured_bytes']} B, taken off the "
                 "broadcast) to m1, m2", "ignored as a repeat", f"m1, m2 log: \"{logged}\"")
    logged = [await_ignored(machine, wrong_tag, m3.address, seen_tags[machine.name]) for machine in (m1, m2)][-1]
    outcomes.add(f"raw peer: the same sealed scan with the announced address changed to {m3.address}",
                 "ignored (tag); no connection to m3",
                 f"0 connections in 5 s; m1 log: \"{logged}\"")
    replayed_sweep(room, outcomes, result["captured"])


def replayed_sweep(room, outcomes, earlier):
    """ctl's next sweep, recorded off the broadcast and replayed SWEEP_REPLAYS times at m1 and m2
    while they are connected to ctl, then the earlier recorded one as often: every copy is refused
    as a repeat, ctl keeps both rows, and neither machine's connection to ctl is made anew (its
    local port stays); the sweep ctl sent itself leaves the connections as they are too."""
    ctl, m1, m2, m3 = room["ctl"], room["m1"], room["m2"], room["m3"]
    repeated = "it repeats a datagram already taken"
    stays = f"scan received from {ctl.address}, the controller this machine is connected to: the connection stays"
    ports = {machine.name: ports_to(machine, ctl) for machine in (m1, m2)}
    check(all(len(found) == 1 for found in ports.values()), f"connections to ctl before the recorded sweep: {ports}")
    seen_repeats = counts((m1, m2), repeated, m3.address)
    seen_stays = {machine.name: len(log_lines(machine, "discovery", stays)) for machine in (m1, m2)}

    result = peer_while_ctl_scans(room, "sweep", ctl.address, str(REPLAY_WAIT_SECONDS), str(SWEEP_REPLAYS),
                                  m1.address, m2.address)
    peer(room, "resend", earlier, str(SWEEP_REPLAYS), m1.address, m2.address)
    logged = {}
    for machine in (m1, m2):
        logged[machine.name] = await_ignored(machine, repeated, m3.address, seen_repeats[machine.name],
                                             2 * SWEEP_REPLAYS)
        wait_until(f"{machine.name}: ctl's own sweep taken, its connection kept", LOG_WAIT_SECONDS,
                   lambda: len(log_lines(machine, "discovery", stays)) > seen_stays[machine.name], interval=0.5)
    time.sleep(SETTLE_SECONDS)
    after = {machine.name: ports_to(machine, ctl) for machine in (m1, m2)}
    check(after == ports, f"connections to ctl made anew by the recorded sweep: local ports {ports} -> {after}")
    held = check_room_holds(room, "the recorded sweep replayed")
    outcomes.add(f"raw peer: records ctl's next sweep ({result['captured_bytes']} B) and replays it "
                 f"{SWEEP_REPLAYS} times at m1, m2 while they are connected to ctl, then the earlier one as often",
                 "every copy refused as a repeat; the rows stay; no connection to ctl is made anew",
                 f"{held}; local ports to ctl {after['m1'][0]} (m1), {after['m2'][0]} (m2) before and after; "
                 f"m1, m2 count {2 * SWEEP_REPLAYS} more ignored as repeats (m1 log: \"{logged['m1']}\"), and "
                 f"for ctl's own sweep \"{stays}\"")


def peer_while_ctl_scans(room, *args):
    """Runs intruder_peer.py inside m3 until it is ready, presses ctl's scan, and returns its result."""
    process = subprocess.Popen(["bash", str(ROOM_SCRIPT), "exec", "m3", PYTHON, str(PEER_SCRIPT), *args],
                               env=room.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([process.stdout], [], [], PEER_TIMEOUT_SECONDS)
        check(ready and '"ready"' in process.stdout.readline(), f"the peer ({args[0]}) did not get ready")
        room["ctl"].click(SCAN)
        out, err = process.communicate(timeout=PEER_TIMEOUT_SECONDS)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    lines = [line for line in out.splitlines() if line.startswith("{")]
    check(process.returncode == 0 and lines, f"intruder peer {args[0]}: exit {process.returncode}, {out.strip()} "
                                             f"{err.strip()}")
    return json.loads(lines[-1])


def main():
    room = Room("intruder", machines=("ctl", "m1", "m2", "m3"), budget_seconds=BUDGET_SECONDS)
    room.env.update(ZORVI_ROOM_KEY=ROOM_KEY, ZORVI_ROOM_KEY_m3="")
    outcomes = Outcomes()
    with tempfile.TemporaryDirectory(prefix="zorvi-intruder-") as folder, room:
        ctl, m1, m2, m3 = room["ctl"], room["m1"], room["m2"], room["m3"]
        keyed_room_works(room, outcomes, Path(folder) / "keyed.pcap")
        counts_before = {m.name: refusals(m) for m in (ctl, m1, m2)}

        program_scan(room, outcomes, "m3's program without a key presses scan", "it is not sealed with a room key")

        m3.stop_app()
        room.env["ZORVI_ROOM_KEY_m3"] = WRONG_KEY
        m3.start_app()
        panes = m3.dump().status_after_credit()
        check(panes == m3.status_panes_wanted(), f"m3 with another key: status panes {panes}")
        program_scan(room, outcomes, "m3's program with another key presses scan",
                     "its tag does not match the room key")
        scan_and_list(room)
        time.sleep(SETTLE_SECONDS)
        check(m3.dump().connection_label() == NO_CONNECTION, f"m3 answered ctl: {m3.dump().connection_label()!r}")
        logged = await_ignored(m3, "its tag does not match the room key", ctl.address, 0)
        outcomes.add("ctl scans again with m3 holding another key", "ctl lists m1, m2 only; m3 does not answer",
                     f"{check_room_holds(room, 'the scan')}; m3 label {NO_CONNECTION}; m3 log: \"{logged}\"")

        m3.stop_app()
        for machine in (m1, m2):
            machine.focus_edit()
        with Capture(room, Path(folder) / "intruder.pcap"):
            raw_peer_attacks(room, outcomes)
            time.sleep(1)
        for machine in (m1, m2):
            view = machine.dump()
            check(view.edit_text() == KEYED_TEXT, f"{machine.name}: edit box {view.edit_text()!r} after the attacks")
            check(view.input["focus_class"].lower() == "edit", f"{machine.name}: focus left the edit box")
        held = check_room_holds(room, "every attack")
        outcomes.add("input events (key states " + ", ".join(KEY_STATES[:2]) + ", ...) and the operator text "
                     f"\"{OPERATOR_TEXT}\" from m3", "nothing typed or shown on m1, m2; m3 never listed",
                     f"m1, m2 edit boxes (focused) still hold only ctl's text; {held}; m1, m2 list nothing")
        flood_attack(room, outcomes)

        counts_after = {m.name: refusals(m) for m in (ctl, m1, m2)}
        for name in counts_before:
            check(counts_after[name][0] > counts_before[name][0] and counts_after[name][1] > counts_before[name][1],
                  f"{name}: refusals {counts_before[name]} -> {counts_after[name]}")
        outcomes.add("diagnostic logs (connections refused, datagrams ignored)", "both counts grow on every keyed machine",
                     "; ".join(f"{name} {counts_before[name][0]}->{counts_after[name][0]} connections, "
                               f"{counts_before[name][1]}->{counts_after[name][1]} datagrams" for name in counts_before))

        traffic = Traffic(Path(folder) / "intruder.pcap")
        intruder_texts = secrets_of([m3], OPERATOR_TEXT)
        found = traffic.found(intruder_texts)
        missing = sorted(set(intruder_texts) - set(found))
        check(not missing, f"the search missed the intruder's clear texts: {missing}")
        leaked = traffic.found(secrets_of([m1, m2], KEYED_TEXT))
        leaked = {label: places for label, places in leaked.items()
                  if not all(place.startswith(m3.address) for place in places)}
        check(not leaked, f"keyed machines' texts in clear: {leaked}")
        outcomes.add("control: the same search on the capture of the attacks (the intruder's unkeyed messages)",
                     "finds every text the intruder sent in clear; nothing from the keyed machines",
                     f"found all {len(intruder_texts)} ({', '.join(sorted(found))}); keyed machines' profiles "
                     f"(sent again on ctl's scan) not found")

        for machine in (ctl, m1, m2):
            check(machine.exit_code() is None, f"{machine.name} ended with {machine.exit_code()}")
        outcomes.print_table()


if __name__ == "__main__":
    run_scenario(main)
