"""GET /v5/hadoop/upload_file/NAME: a file the operator uploaded (keytabs,
Hadoop site files), served from the peer's files directory.

NAME is one percent-encoded path segment naming a plain file; anything that
decodes to a path (a '/', "." or "..") is refused with 400. The fault switch
"upload_file/NAME" makes the next requests fail (503 by default).
"""

import os
import urllib.parse

PREFIX = "/v5/hadoop/upload_file/"


def plain_name(name):
    return name not in ("", ".", "..") and "/" not in name and "\\" not in name and "\0" not in name


def register(peer, files_dir):
    os.makedirs(files_dir, exist_ok=True)
    peer.state["files_dir"] = files_dir

    def get(request, rest):
        name = urllib.parse.unquote(rest)
        request.record["file"] = name
        if "/" in rest or not plain_name(name):
            request.send_error_json(400, "not a plain file name")
            return
        status = peer.faults.take("upload_file/" + name)
        if status is not None:
            request.send_error_json(status, "injected failure")
            return
        path = os.path.join(files_dir, name)
        if not os.path.isfile(path):
            request.send_error_json(404, "no such uploaded file")
            return
        with open(path, "rb") as f:
            data = f.read()
        request.record["bytes"] = len(data)
        request.send_bytes(200, data)

    peer.route("GET", PREFIX, get)
