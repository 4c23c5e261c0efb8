#!/usr/bin/python3
"""NameNode HTTP peer: WebHDFS and JMX for every NameNode of a fake cluster.

Serves one HTTP (or HTTPS) port per NameNode listed in the cluster's
control.json, bound on the NameNode's own loopback host, over the same
directory tree, attributes and snapshots as libfakehdfs.so. A NameNode's
state decides how it answers: "active" serves everything, "standby" answers
JMX (tag.HAState "standby") and refuses WebHDFS with 403 StandbyException,
"down" closes every connection without an answer. Once every port is bound it
prints one JSON line on stdout:

  {"pid": 123, "scheme": "http", "namenodes": {"nn1": {"host": "localhost",
   "address": "127.0.0.1", "port": 40123}, ...}}

Each request is appended to the request log (JSON lines, see README.md).
Run with /usr/bin/python3 (Debian's python3-* modules live there).
"""

import argparse
import http.server
import ipaddress
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import auth  # noqa: E402
import jmx  # noqa: E402
import webhdfs  # noqa: E402
from fakehdfs_store import Store, write_atomic  # noqa: E402

COPY_CHUNK = 1 << 20


class Request_Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        line = json.dumps(record) + "\n"
        with self.lock, open(self.path, "a") as f:
            f.write(line)


class Auth_Request:
    """What an authenticator may look at."""

    def __init__(self, handler, query):
        self._handler = handler
        self.query = query

    def header(self, name):
        return self._handler.headers.get(name)


def authorization_scheme(value):
    """The scheme word of an Authorization header ("Negotiate"), never its
    credentials; None without the header."""
    if value is None:
        return None
    return value.strip().split(" ", 1)[0]


def make_handler(peer, nn_id, base_url):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        def version_string(self):
            return "fakehdfs-namenode"

        def setup(self):
            if isinstance(self.request, ssl.SSLSocket):
                self.request.do_handshake()
            super().setup()

        def handle(self):
            try:
                super().handle()
            except (ssl.SSLError, ConnectionError, socket.timeout):
                self.close_connection = True

        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            self.dispatch("GET")

        def do_PUT(self):
            self.dispatch("PUT")

        def do_POST(self):
            self.dispatch("POST")

        def do_DELETE(self):
            self.dispatch("DELETE")

        # ------------------------------------------------------ body
        def body_chunks(self):
            """The request body, plain or chunked, in pieces."""
            self._body_read = True
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                while True:
                    size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                    if size == 0:
                        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                            pass
                        return
                    left = size
                    while left > 0:
                        data = self.rfile.read(min(left, COPY_CHUNK))
                        if not data:
                            return
                        left -= len(data)
                        yield data
                    self.rfile.readline()
            else:
                left = int(self.headers.get("Content-Length") or 0)
                while left > 0:
                    data = self.rfile.read(min(left, COPY_CHUNK))
                    if not data:
                        return
                    left -= len(data)
                    yield data

        def drain_body(self):
            if not getattr(self, "_body_read", False):
                for _ in self.body_chunks():
                    pass

        # ------------------------------------------------------ answer
        def answer(self, response):
            self.send_response(response.status)
            for k, v in response.headers.items():
                self.send_header(k, v)
            if response.stream is not None:
                path, offset, length = response.stream
                self.send_header("Content-Type", response.content_type)
                self.send_header("Content-Length", str(length))
                self.end_headers()
                with open(path, "rb") as f:
                    f.seek(offset)
                    while length > 0:
                        data = f.read(min(length, COPY_CHUNK))
                        if not data:
                            break
                        self.wfile.write(data)
                        length -= len(data)
                return
            if response.body or response.status not in (200, 201, 307):
                self.send_header("Content-Type", response.content_type)
            self.send_header("Content-Length", str(len(response.body)))
            self.end_headers()
            self.wfile.write(response.body)

        def dispatch(self, method):
            self._body_read = False
            store = peer.store
            nn = store.namenode(nn_id) or {}
            state = nn.get("state", "down")
            split = urllib.parse.urlsplit(self.path)
            query = {k.lower(): v[0] for k, v in
                     urllib.parse.parse_qs(split.query, keep_blank_values=True).items()}
            record = {"time": int(time.time() * 1000), "nn": nn_id, "method": method,
                      "target": self.path, "path": split.path, "query": query,
                      "op": (query.get("op") or "").upper(), "user": None, "auth": None,
                      "authorization": authorization_scheme(self.headers.get("Authorization")),
                      "status": 0}
            # The log line is written before the answer goes out, so a client
            # that has its answer finds its request in the log.
            logged = False
            try:
                if state == "down":
                    # A NameNode that is down answers nothing.
                    self.close_connection = True
                    return
                latency = store.control().get("http", {}).get("latency_ms", 0)
                if latency:
                    time.sleep(latency / 1000.0)
                garbage = store.control().get("http", {}).get("garbage")
                outcome = peer.authenticator.authenticate(Auth_Request(self, query))
                record["auth"] = outcome.scheme
                if garbage is not None:
                    # A broken NameNode, or something else on its port: 200
                    # with whatever body the test set, labelled JSON.
                    response = webhdfs.Response(200, garbage.encode("latin-1"),
                                                content_type="application/json")
                elif outcome.user is None:
                    response = webhdfs.Response(401, outcome.message.encode(), outcome.headers,
                                                "text/plain")
                else:
                    record["user"] = outcome.user
                    try:
                        response = self.route(method, split.path, query, outcome.user, nn, state)
                    except Exception as e:  # a fault of the peer: answer as a NameNode would
                        traceback.print_exc()
                        response = webhdfs.remote_exception("RuntimeException", repr(e))
                    response.headers.update(outcome.headers)
                self.drain_body()
                record["status"] = response.status
                peer.log.write(record)
                logged = True
                self.answer(response)
            finally:
                if not logged:
                    peer.log.write(record)

        def route(self, method, path, query, user, nn, state):
            store = peer.store
            if path == webhdfs.PREFIX or path.startswith(webhdfs.PREFIX + "/"):
                hdfs_path = urllib.parse.unquote(path[len(webhdfs.PREFIX):]) or "/"
                req = webhdfs.Request(method, hdfs_path, query, user, self.body_chunks, base_url,
                                      "%s:%s" % (nn.get("host"), nn.get("rpc_port")))
                return webhdfs.handle(store, req, state)
            if path in ("/jmx", "/startupProgress"):
                if method != "GET":
                    return webhdfs.Response(405, b"Method Not Allowed", content_type="text/plain")
                refused = webhdfs.refusal(store, "JMX" if path == "/jmx" else "STARTUPPROGRESS",
                                          None)
                if refused is not None:
                    return refused
                if path == "/jmx":
                    return webhdfs.json_response(200, jmx.query(store, nn, state,
                                                                query.get("qry")))
                return webhdfs.json_response(200, jmx.startup_progress(store, nn, state))
            return webhdfs.Response(404, b"Not Found", content_type="text/plain")

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # socketserver's default backlog of 5 drops connections when a test's
    # clients burst in under load, which looks like a NameNode hanging up.
    request_queue_size = 128


def loopback_address(host):
    address = socket.getaddrinfo(host, None, socket.AF_INET)[0][4][0]
    if not ipaddress.ip_address(address).is_loopback:
        raise SystemExit("namenode_http: %s is not a loopback address" % host)
    return address


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cluster", required=True, help="fake cluster directory")
    parser.add_argument("--log", help="request log (default <cluster>/http.log)")
    parser.add_argument("--port-file", help="also write the ports JSON here")
    parser.add_argument("--cert", help="TLS certificate (PEM); serve HTTPS")
    parser.add_argument("--key", help="TLS private key (PEM)")
    parser.add_argument("--no-anonymous", action="store_true",
                        help="simple auth: refuse requests without user.name (401)")
    parser.add_argument("--auth-plugin", help="Python file with make_authenticator(args)")
    parser.add_argument("--auth-arg", action="append", default=[],
                        help="argument for the auth plug-in (repeatable)")
    parser.add_argument("--watch-stdin", action="store_true",
                        help="exit when standard input reaches end of file")
    args = parser.parse_args()

    store = Store(args.cluster)
    peer = argparse.Namespace(
        store=store,
        log=Request_Log(args.log or os.path.join(store.dir, "http.log")),
        authenticator=(auth.load_plugin(args.auth_plugin, args.auth_arg) if args.auth_plugin
                       else auth.Simple_Auth(not args.no_anonymous)))
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    scheme = "https" if context else "http"

    servers, report = [], {}
    for nn in store.namenodes():
        address = loopback_address(nn.get("host", "localhost"))
        server = Server((address, int(nn.get("http_port", 0))), None)
        port = server.server_address[1]
        base_url = "%s://%s:%d" % (scheme, nn.get("host", "localhost"), port)
        server.RequestHandlerClass = make_handler(peer, nn["id"], base_url)
        if context:
            server.socket = context.wrap_socket(server.socket, server_side=True,
                                                do_handshake_on_connect=False)
        servers.append(server)
        report[nn["id"]] = {"host": nn.get("host", "localhost"), "address": address,
                            "port": port}

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    for server in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05},
                         daemon=True).start()
    if args.watch_stdin:
        def watch():
            while sys.stdin.buffer.read(4096):
                pass
            stop.set()
        threading.Thread(target=watch, daemon=True).start()

    line = json.dumps({"pid": os.getpid(), "scheme": scheme, "namenodes": report})
    if args.port_file:
        write_atomic(args.port_file, line + "\n")
    print(line, flush=True)

    while not stop.wait(0.1):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
