#!/usr/bin/env python3
"""A relay server and a phone for the relay tests, written from the wire
format alone. Both listen on loopback only.

Usage: relay_peer.py -- PROGRAM ARGS...
Starts the server and the control channel, runs PROGRAM with
TARVO_RELAY_PEER=<relay port>:<control port> in its environment and exits
with its status.

The control channel takes one command a line and answers one line:
  FAULT name [count]     the next count requests (1) the server reads get it
  PHONE-NUMBER           the phone makes a number, registers it (R1), says it
  PHONE-UPLOAD n hex...  the phone sends 2 or 4 hex items for number n (S1/S2)
  PHONE-FETCH n          the phone fetches (R2) and says "OK hex hex [hex hex]"
  LOG                    the request types the server has read, in order
  CONNECTIONS            the connections the server accepted since the last
                         count, bare ones (no request) included
"""
import hashlib
import os
import secrets
import socket
import struct
import subprocess
import sys
import threading
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HOST = "127.0.0.1"


def derive(number):
    h = number.encode()
    for _ in range(1024):
        h = hashlib.sha1(h).digest()
    return h[:16], h[4:20], hashlib.sha1(h).hexdigest()


def seed_cbc(key, iv, data, encrypt):
    c = Cipher(algorithms.SEED(key), modes.CBC(iv))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def pack_items(items):
    return b"".join(struct.pack(">H", len(i)) + i for i in items)


def unpack_items(plain):
    items, at = [], 0
    while at + 2 <= len(plain) and len(items) < 4:
        (n,) = struct.unpack(">H", plain[at:at + 2])
        items.append(plain[at + 2:at + 2 + n])
        at += 2 + n
    return items


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


class Relay:
    def __init__(self):
        self.registered = set()
        self.stored = {}
        self.log = []
        self.fault = None
        self.fault_count = 0
        self.connections = 0
        self.marker = None
        self.marker_seen = threading.Event()
        self.lock = threading.Lock()
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((HOST, 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]

    def serve(self):
        while True:
            conn, peer = self.sock.accept()
            with self.lock:
                if peer == self.marker:
                    self.marker_seen.set()
                    conn.close()
                    continue
                self.connections += 1
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def count_connections(self):
        # Connections are accepted in the order they were made, so once a
        # marker connection made now is accepted, every earlier one is
        # counted.
        marker = socket.socket()
        marker.bind((HOST, 0))
        with self.lock:
            self.marker = marker.getsockname()
            self.marker_seen.clear()
        marker.connect((HOST, self.port))
        seen = self.marker_seen.wait(10)
        marker.close()
        with self.lock:
            count, self.connections = self.connections, 0
        return ("OK %d" % count) if seen else "ERR no marker"

    def answer(self, kind, sid, status, message=b"", cipher=None, fault=None):
        body = sid + bytes([len(status)]) + status + struct.pack(">H", len(message)) + message
        if cipher is not None:
            body += struct.pack(">H", len(cipher)) + cipher
        if fault == "wrong-type":
            kind = b"ZZ"
        if fault == "short-length":
            body = body[:40]
        if fault == "bad-sid":
            body = bytes(40 - 1) + b"x" + body[40:]
        return kind + struct.pack(">H", len(body)) + body

    def handle(self, conn):
        with conn:
            try:
                kind = conn.recv(2)
                if len(kind) < 2:
                    return  # the client's test connection
                (length,) = struct.unpack(">H", recv_exact(conn, 2))
                body = recv_exact(conn, length)
            except (ConnectionError, OSError, struct.error):
                return
            with self.lock:
                self.log.append(kind.decode("latin-1"))
                fault = self.fault
                if self.fault_count > 0:
                    self.fault_count -= 1
                    if self.fault_count == 0:
                        self.fault = None
                if fault == "close" or (fault == "close-S2" and kind == b"S2"):
                    return
                reply = self.reply(kind, body, fault)
            if fault == "stall":
                time.sleep(8)
                return
            if fault == "close-after-type":
                conn.sendall(reply[:2])
                return
            if fault == "truncate-body":
                conn.sendall(reply[:4 + 20])
                return
            conn.sendall(reply)

    def reply(self, kind, body, fault):
        sid = body[:40]
        if fault == "status-length":
            return self.answer(kind, sid, b"SC20")
        if fault == "pt115-message":
            return self.answer(kind, sid, b"PT115", b"nothing waits")
        if kind == b"R1":
            self.registered.add(sid)
            return self.answer(kind, sid, b"SC200", fault=fault)
        if kind in (b"S1", b"S2"):
            at = 41 if kind == b"S2" else 40
            if kind == b"S2":
                at += body[40] + 2
            (n,) = struct.unpack(">H", body[at:at + 2])
            if sid not in self.registered:
                return self.answer(kind, sid, b"ER301", b"unknown number")
            self.stored[sid] = body[at + 2:at + 2 + n]
            return self.answer(kind, sid, b"SC201", fault=fault)
        if kind == b"R2":
            if sid not in self.registered:
                return self.answer(kind, sid, b"ER301", b"unknown number")
            if sid not in self.stored:
                return self.answer(kind, sid, b"PT115", b"")
            cipher = self.stored.pop(sid)
            if fault == "partial-block":
                cipher = cipher[:-1]
            if fault == "empty-cipher":
                cipher = b""
            return self.answer(kind, sid, b"SC202", cipher=cipher, fault=fault)
        return self.answer(kind, sid, b"ER999")


class Phone:
    """Speaks to the relay server over the wire like a phone app would."""

    def __init__(self, port):
        self.port = port

    def exchange(self, kind, body):
        with socket.create_connection((HOST, self.port), timeout=5) as s:
            s.sendall(kind + struct.pack(">H", len(body)) + body)
            head = recv_exact(s, 4)
            (n,) = struct.unpack(">H", head[2:])
            resp = recv_exact(s, n)
        s_len = resp[40]
        status = resp[41:41 + s_len]
        at = 41 + s_len
        (m,) = struct.unpack(">H", resp[at:at + 2])
        at += 2 + m
        return status, resp[at:]

    def number(self):
        number = "".join(str(secrets.randbelow(10)) for _ in range(12))
        _, _, sid = derive(number)
        status, _ = self.exchange(b"R1", sid.encode() + b"\0")
        return number if status.startswith(b"SC") else "ERR " + status.decode()

    def upload(self, number, items):
        key, iv, sid = derive(number)
        plain = pack_items(items)
        pad = 16 - len(plain) % 16
        cipher = seed_cbc(key, iv, plain + bytes([pad]) * pad, True)
        if len(items) == 4:
            body = sid.encode() + b"\0\x01\x00" + struct.pack(">H", len(cipher)) + cipher
            status, _ = self.exchange(b"S2", body)
        else:
            status, _ = self.exchange(b"S1", sid.encode() + struct.pack(">H", len(cipher)) + cipher)
        return "OK" if status.startswith(b"SC") else "ERR " + status.decode()

    def fetch(self, number):
        key, iv, sid = derive(number)
        status, rest = self.exchange(b"R2", sid.encode() + b"\0")
        if not status.startswith(b"SC"):
            return "ERR " + status.decode()
        (c,) = struct.unpack(">H", rest[:2])
        plain = seed_cbc(key, iv, rest[2:2 + c], False)
        plain = plain[:len(plain) - plain[-1]]
        return "OK " + " ".join(i.hex() or "-" for i in unpack_items(plain))


def control(relay, phone, conn):
    with conn, conn.makefile("rw", newline="\n") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            try:
                if words[0] == "FAULT":
                    with relay.lock:
                        relay.fault = words[1]
                        relay.fault_count = int(words[2]) if len(words) > 2 else 1
                    out = "OK"
                elif words[0] == "PHONE-NUMBER":
                    out = phone.number()
                elif words[0] == "PHONE-UPLOAD":
                    out = phone.upload(words[1], [bytes.fromhex(w) for w in words[2:]])
                elif words[0] == "PHONE-FETCH":
                    out = phone.fetch(words[1])
                elif words[0] == "CONNECTIONS":
                    out = relay.count_connections()
                elif words[0] == "LOG":
                    with relay.lock:
                        out = "OK " + " ".join(relay.log)
                        relay.log.clear()
                else:
                    out = "ERR unknown command"
            except Exception as e:  # the test reads the failure
                out = "ERR " + type(e).__name__
            f.write(out + "\n")
            f.flush()


def main():
    args = sys.argv[1:]
    if args and args[0] == "--":
        args = args[1:]
    relay = Relay()
    phone = Phone(relay.port)
    ctl = socket.socket()
    ctl.bind((HOST, 0))
    ctl.listen(4)
    threading.Thread(target=relay.serve, daemon=True).start()

    def accept_control():
        while True:
            conn, _ = ctl.accept()
            threading.Thread(target=control, args=(relay, phone, conn), daemon=True).start()

    threading.Thread(target=accept_control, daemon=True).start()
    env = dict(os.environ, TARVO_RELAY_PEER="%d:%d" % (relay.port, ctl.getsockname()[1]))
    sys.exit(subprocess.call(args, env=env))


if __name__ == "__main__":
    main()
