"""Raw peers for the soak run (tests/room/soak.py), started inside one machine of the room with
`room.sh exec`, so every packet stays in the room's namespaces. Prints one JSON line.

    soak_peer.py connections <address> <count>
        opens <count> connections to the program's port at <address>, one after another; each
        waits for the profile request the program sends to a new connection, then closes it
        (even-numbered) or resets it (odd-numbered: SO_LINGER 0, so the program sees RST).

    soak_peer.py controller <own address> <machine address> <count>
        plays a controller: listens on the program's port at <own address>, announces itself to
        <machine address> with one scan datagram, takes the connection the machine makes back,
        then sends <count> profile requests one at a time, each answered before the next.
"""

import json
import socket
import statistics
import struct
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
from wire_texts import (PORT, MESSAGE_HEAD, TEXT_HEAD, INNER_SEP, TEXT_TAIL, MESSAGE_TAIL, MESSAGE_SEP,
                        PROFILE_REQUEST, KIND_PROFILE, PROFILE_FIELD_SEP, SCAN_PREFIX)  # noqa: E402

PROFILE_FIELDS = 9

CONNECT_SECONDS = 10
ANSWER_SECONDS = 60      # one profile build runs three console tools under Wine
ACCEPT_SECONDS = 30
GREETING_SECONDS = 10
READ_SIZE = 65536


class PeerFailed(Exception):
    pass


def wrap(body):
    stamp = ("%d%03d" % divmod(int(time.time() * 1000), 1000)).encode()[:13].ljust(13, b"0")
    return MESSAGE_HEAD + TEXT_HEAD + stamp + INNER_SEP + body + TEXT_TAIL + MESSAGE_TAIL + MESSAGE_SEP


def bodies(stream):
    """Bodies of the whole messages in `stream`, and the bytes after the last whole one."""
    pieces = stream.split(MESSAGE_SEP)
    found = []
    for piece in pieces[:-1]:
        inner = piece.partition(MESSAGE_HEAD)[2].partition(MESSAGE_TAIL)[0]
        text = inner.partition(TEXT_HEAD)[2].partition(TEXT_TAIL)[0]
        parts = text.split(INNER_SEP)
        if len(parts) != 2:
            raise PeerFailed(f"not a text message: {piece[:80]!r}")
        found.append(parts[1])
    return found, pieces[-1]


def read_messages(connection, wanted, seconds, stream=b""):
    """Reads until `wanted` whole messages have come; returns their bodies and what follows."""
    deadline = time.monotonic() + seconds
    found = []
    while True:
        more, stream = bodies(stream)
        found += more
        if len(found) >= wanted:
            return found, stream
        left = deadline - time.monotonic()
        if left <= 0:
            raise PeerFailed(f"{len(found)} of {wanted} messages within {seconds} s")
        connection.settimeout(left)
        data = connection.recv(READ_SIZE)
        if not data:
            raise PeerFailed(f"closed by the program after {len(found)} of {wanted} messages")
        stream += data


def connections(address, count):
    closed = reset = 0
    started = time.monotonic()
    for index in range(count):
        connection = socket.create_connection((address, PORT), timeout=CONNECT_SECONDS)
        try:
            received, rest = read_messages(connection, 1, CONNECT_SECONDS)
            if received != [PROFILE_REQUEST] or rest:
                raise PeerFailed(f"connection {index}: {received!r} {rest!r}")
            if index % 2:
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                reset += 1
            else:
                closed += 1
        finally:
            connection.close()
    return {"kind": "connections", "count": count, "closed": closed, "reset": reset,
            "profile_requests_received": closed + reset, "seconds": round(time.monotonic() - started, 1)}


def profile_fields(body):
    if not body.startswith(KIND_PROFILE):
        raise PeerFailed(f"not a profile: {body[:80]!r}")
    fields = body[len(KIND_PROFILE):].split(PROFILE_FIELD_SEP)
    if len(fields) != PROFILE_FIELDS:
        raise PeerFailed(f"{len(fields)} profile fields: {body!r}")
    return [field.decode("gbk") for field in fields]


def controller(own_address, machine_address, count):
    with socket.create_server((own_address, PORT)) as listener:
        listener.settimeout(ACCEPT_SECONDS)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as datagram:
            datagram.sendto(SCAN_PREFIX + own_address.encode(), (machine_address, PORT))
        connection, peer = listener.accept()
    with connection:
        if peer[0] != machine_address:
            raise PeerFailed(f"connection from {peer[0]}, not {machine_address}")
        greeting = b""
        connection.settimeout(GREETING_SECONDS)
        while len(greeting) < len(own_address):
            data = connection.recv(READ_SIZE)
            if not data:
                raise PeerFailed("closed before its greeting")
            greeting += data
        if greeting != own_address.encode():
            raise PeerFailed(f"greeting {greeting!r}")
        first, seconds, stream = None, [], b""
        for _ in range(count):
            asked = time.monotonic()
            connection.sendall(wrap(PROFILE_REQUEST))
            answer, stream = read_messages(connection, 1, ANSWER_SECONDS, stream)
            seconds.append(time.monotonic() - asked)
            fields = profile_fields(answer[0])
            if first is None:
                first = fields
            elif fields != first:
                raise PeerFailed(f"answer {len(seconds)} differs: {fields} after {first}")
    return {"kind": "profile_requests", "count": count, "answers": len(seconds), "fields": first,
            "median_ms": round(statistics.median(seconds) * 1000), "max_ms": round(max(seconds) * 1000),
            "seconds": round(sum(seconds), 1)}


def main():
    try:
        if len(sys.argv) == 4 and sys.argv[1] == "connections":
            result = connections(sys.argv[2], int(sys.argv[3]))
        elif len(sys.argv) == 5 and sys.argv[1] == "controller":
            result = controller(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        else:
            print(__doc__, file=sys.stderr)
            sys.exit(2)
    except (PeerFailed, OSError) as failure:
        print(json.dumps({"kind": "failed", "message": str(failure)}), flush=True)
        sys.exit(1)
    print(json.dumps(result, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
