"""The plumbing of the backup-server peer: routing, authentication, fault
switches and the request log. Services (upload_file.py, json_rpc.py, ...)
register routes on a Peer; nothing here knows what a route does.

A route is (method, path prefix, handler, needs_auth). The longest matching
prefix wins. A handler gets (request, rest) where `rest` is the part of the
path after the prefix, still percent-encoded, and answers with
request.send_json / request.send_bytes / request.send_error.
"""

import http.server
import json
import os
import ssl
import threading
import time
import urllib.parse

# JSON keys whose values never reach the request log.
SECRET_KEYS = frozenset(("password", "access_key", "node_access_key", "secret_key", "key", "token",
                         "private_key", "keytab_content"))
REDACTED = "<redacted>"


def redact(value):
    """A copy of a JSON value with every secret-looking member masked."""
    if isinstance(value, dict):
        return {k: (REDACTED if k.lower() in SECRET_KEYS and v not in ("", None) else redact(v))
                for k, v in value.items()}
    if isinstance(value, list):
        return [redact(v) for v in value]
    return value


class Request_Log:
    """JSON lines, one per answered request. Header values are never
    written; bodies only in redacted form."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        line = json.dumps(redact(record), sort_keys=True) + "\n"
        with self.lock, open(self.path, "a") as f:
            f.write(line)


class Faults:
    """Switches that make the next N requests for a key fail with a status.
    Keys are chosen by the services: "upload_file/NAME", "rpc/METHOD"."""

    def __init__(self):
        self.lock = threading.Lock()
        self.switches = {}

    def set(self, key, times, status):
        with self.lock:
            if times == 0:
                self.switches.pop(key, None)
            else:
                self.switches[key] = {"times": times, "status": status}

    def clear(self):
        with self.lock:
            self.switches.clear()

    def take(self, key):
        """The status to fail with, or None; counts the failure down."""
        with self.lock:
            s = self.switches.get(key)
            if s is None:
                return None
            if s["times"] > 0:
                s["times"] -= 1
                if s["times"] == 0:
                    del self.switches[key]
            return s["status"]


class Credentials:
    """What authenticates a request: an accepted access key (X-Access-Key)
    or the local-authentication proof (X-Backupd-Local-Auth)."""

    def __init__(self, access_keys, local_auth_proof):
        self.access_keys = frozenset(k for k in access_keys if k)
        self.local_auth_proof = local_auth_proof or None

    def check(self, headers):
        """"access-key", "local-auth", or None (with the reason) when refused."""
        key = headers.get("X-Access-Key")
        if key is not None:
            return ("access-key", None) if key in self.access_keys else (None, "bad access key")
        proof = headers.get("X-Backupd-Local-Auth")
        if proof is not None:
            ok = self.local_auth_proof is not None and proof == self.local_auth_proof
            return ("local-auth", None) if ok else (None, "bad local authentication")
        return None, "no credentials"


class Peer:
    def __init__(self, work_dir, credentials, control_token, log_path=None):
        self.work_dir = work_dir
        self.credentials = credentials
        self.control_token = control_token
        self.faults = Faults()
        self.log = Request_Log(log_path or os.path.join(work_dir, "requests.log"))
        self.routes = []
        self.state = {}  # per-service state, by service name
        self.port = 0    # set once the server listens

    def route(self, method, prefix, handler, needs_auth=True):
        self.routes.append((method, prefix, handler, needs_auth))
        self.routes.sort(key=lambda r: -len(r[1]))

    def find(self, method, path):
        for m, prefix, handler, needs_auth in self.routes:
            if m == method and (path == prefix or path.startswith(prefix)):
                return handler, needs_auth, path[len(prefix):]
        return None, True, ""

    def serve(self, bind, port, cert=None, key=None):
        # A backlog above socketserver's 5, so bursts of clients under load
        # are queued rather than refused.
        http.server.ThreadingHTTPServer.request_queue_size = 128
        server = http.server.ThreadingHTTPServer((bind, port), make_handler(self))
        server.daemon_threads = True
        if cert:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(cert, key)
            server.socket = ctx.wrap_socket(server.socket, server_side=True)
        return server


def is_control(path):
    """Control and state routes: they need the control token and stay out
    of the request log."""
    return path.startswith("/_control/") or path == "/_state"


def make_handler(peer):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def version_string(self):
            return "backup-server-peer"

        def log_message(self, fmt, *args):
            pass  # the request log is ours, without headers

        def do_GET(self):
            self.dispatch("GET")

        def do_POST(self):
            self.dispatch("POST")

        def do_PUT(self):
            self.dispatch("PUT")

        def do_DELETE(self):
            self.dispatch("DELETE")

        # -------------------------------------------------------- answers
        def send_bytes(self, status, data, content_type="application/octet-stream"):
            # Logged before the answer leaves, so a client that has its
            # answer finds the request in the log.
            self.record["status"] = status
            self.write_log()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)

        def send_json(self, status, value):
            self.send_bytes(status, json.dumps(value).encode(), "application/json")

        def send_error_json(self, status, message):
            self.record["error"] = message
            self.send_json(status, {"error": message, "status": status})

        def body(self):
            if self._body is None:
                n = int(self.headers.get("Content-Length") or 0)
                self._body = self.rfile.read(n) if n > 0 else b""
            return self._body

        def body_json(self):
            return json.loads(self.body() or b"null")

        # ------------------------------------------------------- dispatch
        def dispatch(self, method):
            self._body = None
            self._logged = False
            url = urllib.parse.urlsplit(self.path)
            self.url = url
            self.record = {"time": time.time(), "method": method, "target": self.path, "path": url.path,
                           "status": 0}
            try:
                handler, needs_auth, rest = peer.find(method, url.path)
                if handler is None:
                    self.send_error_json(404, "no route")
                elif is_control(url.path) and \
                        self.headers.get("X-Control-Token") != peer.control_token:
                    self.send_error_json(403, "bad control token")
                elif needs_auth and not self.authenticate():
                    pass
                else:
                    handler(self, rest)
            except Exception as e:  # a peer bug must show up in the test, not hang it
                self.record["exception"] = repr(e)
                if self.record["status"] == 0:
                    self.send_error_json(500, "peer failure: %s" % type(e).__name__)
            finally:
                self.write_log()

        def write_log(self):
            if not self._logged and not is_control(self.record["path"]):
                peer.log.write(self.record)
            self._logged = True

        def authenticate(self):
            how, why = peer.credentials.check(self.headers)
            self.record["auth"] = how or "refused"
            if how is None:
                self.send_error_json(401, why)
                return False
            return True

    return Handler
