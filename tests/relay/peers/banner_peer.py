#!/usr/bin/env python3
"""Loopback web servers for the banner tests: HTTP, and HTTPS with a
certificate nobody trusts.

Usage: banner_peer.py FIXTURES -- PROGRAM ARGS...
Runs PROGRAM with TARVO_BANNER_PEER=<http port>:<https port>. Paths:
  /good.p7       the banner signed by the banner signer
  /forged.p7     the banner signed by another signer
  /missing.p7    404
  /busy.p7       503 with the good banner's bytes cut short
  /__log         the paths asked for so far (then cleared)
  /__disk-full?P the file at Unix path P (percent-encoded) becomes a link to
                 /dev/full, which takes no byte: a disk that is full
  /__disk-room?P the link is removed again
"""
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOST = "127.0.0.1"


def make_handler(fixtures, log):
    files = {
        "/good.p7": (200, "banner-by-banner-signer.p7"),
        "/forged.p7": (200, "banner-by-forger.p7"),
        "/busy.p7": (503, "banner-by-banner-signer.p7"),
    }

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path == "/__log":
                body = " ".join(log).encode()
                log.clear()
                status = 200
            elif self.path.startswith(("/__disk-full?", "/__disk-room?")):
                command, target = self.path.split("?", 1)
                target = urllib.parse.unquote(target)
                if os.path.lexists(target):
                    os.remove(target)
                if command == "/__disk-full":
                    os.symlink("/dev/full", target)
                body = b"OK"
                status = 200
            else:
                log.append(self.path)
                status, name = files.get(self.path, (404, None))
                body = b"not here" if name is None else open(os.path.join(fixtures, name), "rb").read()
                if status == 503:
                    body = body[: len(body) // 2]
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    args = sys.argv[1:]
    fixtures = args.pop(0)
    if args and args[0] == "--":
        args = args[1:]
    log = []
    handler = make_handler(fixtures, log)
    plain = ThreadingHTTPServer((HOST, 0), handler)
    secure = ThreadingHTTPServer((HOST, 0), handler)
    with tempfile.TemporaryDirectory() as work:
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ, TARVO_BANNER_PEER="%d:%d" % (plain.server_port, secure.server_port))
    sys.exit(subprocess.call(args, env=env))


if __name__ == "__main__":
    main()
