"""A raw intruder for the keyed room (tests/room/scenarios/intruder.py), started inside the intruder
machine with `room.sh exec` while that machine's program is stopped (the peer takes the program's
port). It holds no room key and speaks the open room's protocol, in clear. Prints one JSON line
per command ("ready" lines before it, where the caller has to act).

    intruder_peer.py announce <own address> <seconds> <target...>
        listens on the program's port, sends each target (a broadcast address too) one unkeyed scan
        datagram announcing <own address>, and takes connections for <seconds>. A machine that
        connects is driven as a controller would: input events and an operator text.

    intruder_peer.py connect <target> <mode> <user> <card>
        connects to the program's port at <target> and reads what the machine sends first; then
        in one write: a controlled machine's greeting (the target's address), a profile naming
        <user> and <card>, input events and an operator text. <mode> "plain" sends them as they
        are; "forged" first sends a keyed hello with a fresh nonce and a guessed proof.
        Reports whether and when the machine closed the connection.

    intruder_peer.py disconnect <target...>
        sends each target the unkeyed disconnect datagram.

    intruder_peer.py replay <own address> <source> <seconds> <target...>
        listens for datagrams on the program's port (a broadcast reaches it) and prints a "ready"
        line; takes the first sealed datagram from <source> within <seconds> and sends it unchanged
        to each target; then a copy whose announced address reads <own address> (nonce and tag
        kept), and takes connections on the program's port for a few seconds. Its report carries
        the datagram taken, in hex.

    intruder_peer.py sweep <source> <seconds> <times> <target...>
        records a sweep: listens for datagrams on the program's port and prints a "ready" line;
        takes the first sealed datagram from <source> within <seconds> (the copy of the sweep for
        this subnet; every subnet's copy is the same) and sends it <times> times to each target.

    intruder_peer.py resend <hex> <times> <target...>
        sends the datagram <hex> (one recorded earlier) <times> times to each target.
    intruder_peer.py flood <target> <count>
        opens <count> connections to the program's port at <target> as fast as it can and holds
        them; a while later counts those greeted with the keyed hello, those the machine closed and
        those still open and silent, then closes them all.
"""

import json
import os
import select
import socket
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
from wire_texts import (PORT, MESSAGE_HEAD, TEXT_HEAD, INNER_SEP, TEXT_TAIL, MESSAGE_TAIL, MESSAGE_SEP,
                        KIND_INPUT, KIND_PROFILE, KIND_TEXT, INPUT_FIELD_SEP, PROFILE_FIELD_SEP, LABEL_X,
                        LABEL_Y, LABEL_STATE, SCAN_PREFIX)  # noqa: E402

DISCONNECT = "zorvi断开服务器连接".encode("gbk")
HELLO_MAGIC = b"ZSK1"
HELLO_NONCE_BYTES = 32
PROOF_BYTES = 32
SEALED_MAGIC = b"ZSD1"

# What the intruder would have typed and shown on a machine that let it in.
KEY_STATES = ["键盘 Q键   按下", "键盘 Q键   放开", "键盘 X键   按下", "键盘 X键   放开", "鼠标 左键按下", "鼠标 左键放开"]
OPERATOR_TEXT = "入侵者的操作员文本：不该出现"

FIRST_BYTES_SECONDS = 5
CLOSE_SECONDS = 10
CONNECT_SECONDS = 5
REPLAY_LISTEN_SECONDS = 5
READ_SIZE = 65536


def wrap(body):
    stamp = ("%d%03d" % divmod(int(time.time() * 1000), 1000)).encode()[:13].ljust(13, b"0")
    return MESSAGE_HEAD + TEXT_HEAD + stamp + INNER_SEP + body + TEXT_TAIL + MESSAGE_TAIL + MESSAGE_SEP


def input_message(state):
    return wrap(KIND_INPUT + LABEL_X + b"0.5" + INPUT_FIELD_SEP + LABEL_Y + b"0.5" + INPUT_FIELD_SEP + LABEL_STATE +
                state.encode("gbk"))


def controller_messages():
    return b"".join(input_message(state) for state in KEY_STATES) + wrap(KIND_TEXT + OPERATOR_TEXT.encode("gbk"))


def profile_message(user, card):
    fields = [user, "INTRUDER-SN-0001", "Intel(R) Core(TM) i5-9400 CPU @ 2.90GHz", "16 GB", "Windows 10 专业版",
              card, "F.20", "546.33", "95.04.2e.00.3c"]
    return wrap(KIND_PROFILE + PROFILE_FIELD_SEP.join(field.encode("gbk") for field in fields))


def emit(line):
    print(json.dumps(line, ensure_ascii=False), flush=True)


def listener(own):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((own, PORT))
    server.listen(8)
    return server


def take_connections(server, seconds):
    """Every connection made to `server` within `seconds`, each driven as a controller would."""
    taken = []
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        if not select.select([server], [], [], left)[0]:
            break
        connection, peer = server.accept()
        with connection:
            connection.settimeout(FIRST_BYTES_SECONDS)
            try:
                first = connection.recv(READ_SIZE)
                connection.sendall(controller_messages())
            except OSError as error:
                first = f"{error}".encode()
            taken.append({"from": f"{peer[0]}:{peer[1]}", "first_bytes": first[:64].hex()})
    return taken


def datagram_socket():
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    return sender


def announce(own, seconds, targets):
    with listener(own) as server, datagram_socket() as sender:
        for target in targets:
            sender.sendto(SCAN_PREFIX + own.encode(), (target, PORT))
        connections = take_connections(server, seconds)
    return {"kind": "announce", "targets": targets, "seconds": seconds, "connections": connections}


def read_until_closed(connection, seconds):
    """Bytes read until the peer closes (or resets) the connection, and whether it did in time."""
    received = b""
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        connection.settimeout(left)
        try:
            data = connection.recv(READ_SIZE)
        except socket.timeout:
            break
        except ConnectionResetError:
            return received, "reset"
        if not data:
            return received, "closed"
        received += data
    return received, None


def connect(target, mode, user, card):
    started = time.monotonic()
    connection = socket.create_connection((target, PORT), timeout=CONNECT_SECONDS)
    with connection:
        opening = b""
        if mode == "forged":
            opening = HELLO_MAGIC + os.urandom(HELLO_NONCE_BYTES)
            connection.sendall(opening)
        connection.settimeout(FIRST_BYTES_SECONDS)
        try:
            first = connection.recv(READ_SIZE)
        except socket.timeout:
            first = b""
        attack = target.encode() + profile_message(user, card) + controller_messages()
        if mode == "forged":
            attack = os.urandom(PROOF_BYTES) + attack
        try:
            connection.sendall(attack)
            sent = len(attack)
        except OSError:
            sent = 0  # the machine closed the connection on the first bytes already
        more, ending = read_until_closed(connection, CLOSE_SECONDS)
    return {"kind": "connect", "target": target, "mode": mode, "opening_sent": len(opening),
            "first_bytes": len(first), "hello": first[:4] == HELLO_MAGIC and len(first) >= 4 + HELLO_NONCE_BYTES,
            "attack_bytes": len(attack), "attack_sent": sent, "received_after": len(more), "ending": ending,
            "seconds": round(time.monotonic() - started, 2)}


def disconnect(targets):
    with datagram_socket() as sender:
        for target in targets:
            sender.sendto(DISCONNECT, (target, PORT))
    return {"kind": "disconnect", "targets": targets}


def capture_sealed(receiver, source, seconds):
    """The first sealed datagram from `source` that `receiver` takes within `seconds`, or None."""
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        receiver.settimeout(left)
        try:
            data, peer = receiver.recvfrom(READ_SIZE)
        except socket.timeout:
            break
        if peer[0] == source and data.startswith(SEALED_MAGIC):
            return data
    return None


def datagram_listener():
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    receiver.bind(("", PORT))
    return receiver


def send_times(datagram, times, targets):
    with datagram_socket() as sender:
        for _ in range(times):
            for target in targets:
                sender.sendto(datagram, (target, PORT))


def replay(own, source, seconds, targets):
    with datagram_listener() as receiver, listener(own) as server, datagram_socket() as sender:
        emit({"kind": "ready"})
        captured = capture_sealed(receiver, source, seconds)
        if captured is None:
            return {"kind": "failed", "message": f"no sealed datagram from {source} within {seconds} s"}
        for target in targets:
            sender.sendto(captured, (target, PORT))
        announced = SCAN_PREFIX + source.encode()
        altered = captured.replace(announced, SCAN_PREFIX + own.encode())
        for target in targets:
            sender.sendto(altered, (target, PORT))
        connections = take_connections(server, REPLAY_LISTEN_SECONDS)
    return {"kind": "replay", "captured_bytes": len(captured), "carries_scan": announced in captured,
            "altered": altered != captured, "targets": targets, "connections": connections,
            "captured": captured.hex()}


def sweep(source, seconds, times, targets):
    with datagram_listener() as receiver:
        emit({"kind": "ready"})
        captured = capture_sealed(receiver, source, seconds)
    if captured is None:
        return {"kind": "failed", "message": f"no sealed datagram from {source} within {seconds} s"}
    send_times(captured, times, targets)
    return {"kind": "sweep", "captured_bytes": len(captured), "times": times, "targets": targets,
            "captured": captured.hex()}


def resend(datagram_hex, times, targets):
    send_times(bytes.fromhex(datagram_hex), times, targets)
    return {"kind": "resend", "bytes": len(datagram_hex) // 2, "times": times, "targets": targets}


FLOOD_SETTLE_SECONDS = 2


def flood(target, count):
    import resource
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 256), hard))
    connections = []
    started = time.monotonic()
    try:
        for _ in range(count):
            connection = socket.socket()
            connection.setblocking(False)
            connection.connect_ex((target, PORT))
            connections.append(connection)
        opened = time.monotonic() - started
        time.sleep(FLOOD_SETTLE_SECONDS)
        greeted = closed = silent = 0
        for connection in connections:
            try:
                first = connection.recv(64)
                if first.startswith(HELLO_MAGIC):
                    greeted += 1
                elif not first:
                    closed += 1
            except BlockingIOError:
                silent += 1
            except OSError:
                closed += 1
    finally:
        for connection in connections:
            connection.close()
    return {"kind": "flood", "connections": count, "seconds": round(opened, 3), "greeted": greeted,
            "closed": closed, "silent": silent}


def main():
    args = sys.argv[1:]
    try:
        if len(args) >= 4 and args[0] == "announce":
            result = announce(args[1], float(args[2]), args[3:])
        elif len(args) == 5 and args[0] == "connect" and args[2] in ("plain", "forged"):
            result = connect(args[1], args[2], args[3], args[4])
        elif len(args) >= 2 and args[0] == "disconnect":
            result = disconnect(args[1:])
        elif len(args) >= 5 and args[0] == "replay":
            result = replay(args[1], args[2], float(args[3]), args[4:])
        elif len(args) >= 5 and args[0] == "sweep":
            result = sweep(args[1], float(args[2]), int(args[3]), args[4:])
        elif len(args) >= 4 and args[0] == "resend":
            result = resend(args[1], int(args[2]), args[3:])
        elif len(args) == 3 and args[0] == "flood":
            result = flood(args[1], int(args[2]))
        else:
            print(__doc__, file=sys.stderr)
            sys.exit(2)
    except OSError as failure:
        emit({"kind": "failed", "message": str(failure)})
        sys.exit(1)
    emit(result)
    sys.exit(0 if result["kind"] != "failed" else 1)


if __name__ == "__main__":
    main()
