#!/usr/bin/python3
"""A small HTTP/1.1 peer for the host layer's client tests.

Binds a loopback port (0 by default) and prints "PORT <n>" as its first line
on stdout. Optional TLS (--cert/--key) and optional SPNEGO (--keytab): with a
keytab every request must carry a valid Negotiate token, otherwise it gets 401
with `WWW-Authenticate: Negotiate`.

Routes:
  /json/<key>     PUT stores the JSON body, GET returns it (404 when absent),
                  DELETE removes it, POST echoes the body back
  /echo           JSON describing the request (method, path, query, client
                  principal, a few headers, body)
  /files/<name>   GET streams <name> from --files DIR
  /truncated/<n>  GET promises 2n bytes, sends n, closes (an incomplete body)
  /status/<code>  answers <code> with {"status": <code>}
  /redirect/<code>?to=<url>  answers <code> with Location: <url>

--routes FILE.py [--routes-arg ARG ...] plugs in more routes: FILE.py
defines make_routes(args) returning an object whose
handle(method, url, principal, body) gives (status, JSON payload) for the
requests it serves and None for the others (testing/hive/webhcat_routes.py).
"""

import argparse
import json
import os
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kdc"))

ECHOED_HEADERS = ("Host", "Content-Type", "Connection", "X-Access-Key", "X-Test")


class Store:
    def __init__(self):
        self.lock = threading.Lock()
        self.values = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "http_peer/1"

    def log_message(self, fmt, *args):  # quiet unless asked; never logs headers
        if self.server.verbose:
            sys.stderr.write("http_peer: " + (fmt % args) + "\n")

    # ------------------------------------------------------------ plumbing
    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, code, payload=b"", content_type="application/json", extra=None):
        if isinstance(payload, (dict, list)):
            payload = json.dumps(payload).encode()
        if code in (204, 304) or code < 200:
            payload = b""  # these answers have no body
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)

    def _authenticate(self):
        """Returns (principal, extra headers) or None after answering 401."""
        acceptor = self.server.acceptor
        if acceptor is None:
            return "", {}
        import spnego_check
        result = acceptor.check(self.headers.get("Authorization"))
        if result is None:
            self._send(401, {"error": "unauthorized"},
                       extra={"WWW-Authenticate": spnego_check.challenge_header()})
            return None
        principal, token = result
        extra = {}
        if self.server.mutual == "garbage":
            extra["WWW-Authenticate"] = "Negotiate AAAA"
        elif self.server.mutual == "yes" and token:
            extra["WWW-Authenticate"] = spnego_check.challenge_header(token)
        return principal, extra

    # ------------------------------------------------------------- routes
    def _handle(self):
        body = self._body()
        auth = self._authenticate()
        if auth is None:
            return
        principal, extra = auth
        url = urllib.parse.urlsplit(self.path)
        if self.server.routes is not None:
            answer = self.server.routes.handle(self.command, url, principal, body)
            if answer is not None:
                self._send(answer[0], answer[1], extra=extra)
                return
        parts = url.path.split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        rest = urllib.parse.unquote(parts[2]) if len(parts) > 2 else ""

        if route == "echo":
            try:
                parsed = json.loads(body) if body else None
            except ValueError:
                parsed = body.decode("latin-1")
            self._send(200, {
                "method": self.command,
                "path": url.path,
                "query": url.query,
                "principal": principal,
                "headers": {h: self.headers[h] for h in ECHOED_HEADERS if h in self.headers},
                "body": parsed,
            }, extra=extra)
        elif route == "json":
            store = self.server.store
            with store.lock:
                if self.command == "PUT":
                    try:
                        store.values[rest] = json.loads(body or b"null")
                    except ValueError:
                        self._send(400, {"error": "bad json"}, extra=extra)
                        return
                    self._send(200, {"stored": rest}, extra=extra)
                elif self.command == "GET":
                    if rest in store.values:
                        self._send(200, store.values[rest], extra=extra)
                    else:
                        self._send(404, {"error": "not found", "key": rest}, extra=extra)
                elif self.command == "DELETE":
                    existed = store.values.pop(rest, None) is not None
                    self._send(200 if existed else 404, {"deleted": existed}, extra=extra)
                elif self.command == "POST":
                    self._send(200, body or b"null", extra=extra)
                else:
                    self._send(405, {"error": "method"}, extra=extra)
        elif route == "files" and self.command == "GET":
            root = self.server.files
            name = os.path.basename(rest)
            path = os.path.join(root, name) if root and name else ""
            if not path or not os.path.isfile(path):
                self._send(404, {"error": "no such file"}, extra=extra)
                return
            with open(path, "rb") as f:
                data = f.read()
            self._send(200, data, content_type="application/octet-stream", extra=extra)
        elif route == "truncated" and self.command == "GET":
            n = int(rest or "16")
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(2 * n))
            self.end_headers()
            self.wfile.write(b"x" * n)
            self.wfile.flush()
            self.close_connection = True
        elif route == "redirect":
            target = urllib.parse.parse_qs(url.query).get("to", ["/echo"])[0]
            self._send(int(rest or "307"), {"location": target}, extra=dict(extra, Location=target))
        elif route == "status":
            code = int(rest or "500")
            self._send(code, {"status": code}, extra=extra)
        else:
            self._send(404, {"error": "no route"}, extra=extra)

    do_GET = do_PUT = do_POST = do_DELETE = _handle


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--keytab", help="require SPNEGO, accepting with this keytab")
    ap.add_argument("--mutual", choices=("yes", "no", "garbage"), default="yes",
                    help="what to send back in WWW-Authenticate on success")
    ap.add_argument("--files", help="directory served under /files/")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--routes", help="a Python file with make_routes(args)")
    ap.add_argument("--routes-arg", action="append", default=[])
    args = ap.parse_args()

    # A backlog above socketserver's 5, so bursts of clients under load are
    # queued rather than refused.
    ThreadingHTTPServer.request_queue_size = 128
    server = ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    server.store = Store()
    server.files = args.files
    server.verbose = args.verbose
    server.mutual = args.mutual
    server.acceptor = None
    server.routes = None
    if args.routes:
        import importlib.util
        found = importlib.util.spec_from_file_location("http_peer_routes", args.routes)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        server.routes = module.make_routes(args.routes_arg)
    if args.keytab:
        import spnego_check
        server.acceptor = spnego_check.Negotiate_Acceptor(args.keytab)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)

    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
