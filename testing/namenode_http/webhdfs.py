"""WebHDFS ("/webhdfs/v1") over the fake cluster store, with the public
JSON shapes: FileStatuses, FileStatus, {"boolean": ...}, {"Path": ...},
empty answers for the snapshot operations, RemoteException bodies with the
HTTP status the NameNode gives each exception, and the two-step redirect of
OPEN, CREATE and APPEND (the "DataNode" step is served by the same port).
"""

import json
import os
import time
import urllib.parse

from fakehdfs_store import (JAVA_CLASSES, HdfsError, Location, parse_path, path_text,
                            permission_text, within)

PREFIX = "/webhdfs/v1"

GET_OPS = {"OPEN", "GETFILESTATUS", "LISTSTATUS", "GETCONTENTSUMMARY", "GETHOMEDIRECTORY",
           "GETSNAPSHOTTABLEDIRECTORYLIST"}
PUT_OPS = {"CREATE", "MKDIRS", "RENAME", "SETREPLICATION", "SETOWNER", "SETPERMISSION",
           "SETTIMES", "ALLOWSNAPSHOT", "DISALLOWSNAPSHOT", "CREATESNAPSHOT", "RENAMESNAPSHOT"}
POST_OPS = {"APPEND"}
DELETE_OPS = {"DELETE", "DELETESNAPSHOT"}
OPS_BY_METHOD = {"GET": GET_OPS, "PUT": PUT_OPS, "POST": POST_OPS, "DELETE": DELETE_OPS}
ENUM_BY_METHOD = {"GET": "GetOpParam", "PUT": "PutOpParam", "POST": "PostOpParam",
                  "DELETE": "DeleteOpParam"}

# HTTP status of each exception, as the NameNode's exception handler maps them.
STATUS_OF = {
    "FileNotFoundException": 404,
    "IllegalArgumentException": 400,
    "HadoopIllegalArgumentException": 400,
    "UnsupportedOperationException": 400,
    "SecurityException": 401,
    "RuntimeException": 500,
}


class Response:
    def __init__(self, status, body=b"", headers=None, content_type="application/json"):
        self.status = status
        self.body = body
        self.headers = headers or {}
        self.content_type = content_type
        self.stream = None  # (path, offset, length) for file data


def json_response(status, value, headers=None):
    return Response(status, json.dumps(value).encode(), headers)


def remote_exception(exception, message):
    status = STATUS_OF.get(exception, 403)
    return json_response(status, {"RemoteException": {
        "exception": exception,
        "javaClassName": JAVA_CLASSES.get(exception, "java.io.IOException"),
        "message": message}})


def standby_exception(op):
    category = "READ" if op in GET_OPS else "WRITE"
    return remote_exception("StandbyException", "Operation category %s is not supported in "
                            "state standby. Visit https://s.apache.org/sbnn-error" % category)


def file_status(name, st, snapshot_enabled=False):
    value = {
        "accessTime": 0 if st["is_dir"] else st["atime"],
        "blockSize": st["block_size"],
        "childrenNum": st["children"],
        "fileId": st["file_id"],
        "group": st["group"],
        "length": st["length"],
        "modificationTime": st["mtime"],
        "owner": st["owner"],
        "pathSuffix": name,
        "permission": permission_text(st["permission"]),
        "replication": st["replication"],
        "storagePolicy": 0,
        "type": "DIRECTORY" if st["is_dir"] else "FILE",
    }
    if snapshot_enabled:
        value["snapshotEnabled"] = True
    return value


class Request:
    """One WebHDFS request as the handler hands it over."""

    def __init__(self, method, path, query, user, body_reader, base_url, nn_authority):
        self.method = method
        self.path = path  # percent-decoded path after /webhdfs/v1
        self.query = query  # lower-case parameter names -> first value
        self.user = user
        self.read_body = body_reader
        self.base_url = base_url  # "http(s)://host:port"
        self.nn_authority = nn_authority  # "host:rpcport"

    def param(self, name, default=None):
        return self.query.get(name.lower(), default)

    @property
    def op(self):
        return (self.param("op") or "").upper()


def _bool(text, default=False):
    if text is None:
        return default
    return text.lower() == "true"


def _int(req, name, default=None):
    text = req.param(name)
    if text is None or text == "":
        return default
    try:
        return int(text)
    except ValueError:
        raise HdfsError("IllegalArgumentException",
                        'Invalid value for webhdfs parameter "%s": For input string: "%s"'
                        % (name, text))


def _permission(req, default=None):
    text = req.param("permission")
    if text is None or text == "":
        return default
    try:
        value = int(text, 8)
    except ValueError:
        value = -1
    if value < 0 or value > 0o1777:
        raise HdfsError("IllegalArgumentException",
                        'Invalid value for webhdfs parameter "permission": Invalid permission: '
                        + text)
    return value


def _writable(store, parts):
    loc = store.resolve(parts)
    if loc.read_only:
        raise HdfsError("SnapshotAccessControlException",
                        "Modification on a read-only snapshot is disallowed")
    return loc


def _uri_path(path):
    """`path` as a URI carries it: UTF-8, percent-encoded. Header values
    travel as Latin-1, so a raw multi-byte name could not be sent at all."""
    return urllib.parse.quote(path)


def _redirect(req, extra):
    query = {k: v for k, v in req.query.items() if k not in ("noredirect",)}
    query.update(extra)
    query["datanode"] = "true"
    query["namenoderpcaddress"] = req.nn_authority
    url = "%s%s%s?%s" % (req.base_url, PREFIX, _uri_path(req.path),
                         urllib.parse.urlencode(query))
    if _bool(req.param("noredirect")):
        return json_response(200, {"Location": url})
    return Response(307, b"", {"Location": url})


def refusal(store, op, hdfs_path):
    """The answer to an operation the test told the peer to refuse, or None.

    control.json "http"."refuse" maps an operation (a WebHDFS op, "JMX" or
    "STARTUPPROGRESS") to true or to {"path": prefix, "times": n,
    "exception": name, "message": text, "status": code}, all optional.
    """
    rule = store.control().get("http", {}).get("refuse", {}).get(op)
    if not rule:
        return None
    if not isinstance(rule, dict):
        rule = {}
    if rule.get("path") and (hdfs_path is None or
                             not within(parse_path(hdfs_path), parse_path(rule["path"]))):
        return None
    if "times" in rule:
        consumed = []

        def take(control):
            r = control.get("http", {}).get("refuse", {}).get(op)
            if isinstance(r, dict) and r.get("times", 0) > 0:
                r["times"] -= 1
                if r["times"] == 0:
                    del control["http"]["refuse"][op]
                consumed.append(True)
        store.update_control(take)
        if not consumed:
            return None
    response = remote_exception(rule.get("exception", "IOException"),
                                rule.get("message", "%s refused by the test" % op))
    if "status" in rule:
        response.status = int(rule["status"])
    return response


def handle(store, req, state):
    """Answers one WebHDFS request on a NameNode in `state`."""
    op = req.op
    if not op:
        return remote_exception("IllegalArgumentException",
                                'Invalid value for webhdfs parameter "op": null')
    allowed = OPS_BY_METHOD.get(req.method, set())
    if op not in allowed:
        every = GET_OPS | PUT_OPS | POST_OPS | DELETE_OPS
        if op in every:
            return remote_exception("IllegalArgumentException",
                                    "Invalid value for webhdfs parameter \"op\": No enum "
                                    "constant org.apache.hadoop.hdfs.web.resources.%s.Op.%s"
                                    % (ENUM_BY_METHOD.get(req.method, "GetOpParam"), op))
        return remote_exception("UnsupportedOperationException", op + " is not supported")
    if state != "active":
        return standby_exception(op)
    refused = refusal(store, op, req.path)
    if refused is not None:
        return refused
    try:
        parts = parse_path(req.path)
        return OPERATIONS[op](store, req, parts)
    except HdfsError as e:
        return remote_exception(e.exception, e.message)


# ----------------------------------------------------------------- reads
def op_getfilestatus(store, req, parts):
    loc = store.resolve(parts)
    st = store.status(loc)
    if st is None:
        raise HdfsError("FileNotFoundException", "File does not exist: " + loc.path)
    enabled = store.find_dir(store.snapshot_index(), loc.path) is not None
    return json_response(200, {"FileStatus": file_status("", st, enabled)})


def op_liststatus(store, req, parts):
    loc = store.resolve(parts)
    st = store.status(loc)
    if st is None:
        raise HdfsError("FileNotFoundException", "File %s does not exist." % loc.path)
    if not st["is_dir"]:
        return json_response(200, {"FileStatuses": {"FileStatus": [file_status("", st)]}})
    index = store.snapshot_index()
    entries = []
    for name, child in store.list(loc) or []:
        enabled = (loc.kind == Location.LIVE
                   and store.find_dir(index, path_text(parts + [name])) is not None)
        entries.append(file_status(name, child, enabled))
    return json_response(200, {"FileStatuses": {"FileStatus": entries}})


def op_getcontentsummary(store, req, parts):
    loc = store.resolve(parts)
    st = store.status(loc)
    if st is None:
        raise HdfsError("FileNotFoundException", "File does not exist: " + loc.path)
    if st["is_dir"]:
        files, dirs, length = store.usage(loc.data)
        dirs += 1
    else:
        files, dirs, length = 1, 0, st["length"]
    return json_response(200, {"ContentSummary": {
        "directoryCount": dirs, "fileCount": files, "length": length, "quota": -1,
        "spaceConsumed": length * store.defaults()["replication"], "spaceQuota": -1,
        "typeQuota": {}}})


def op_gethomedirectory(store, req, parts):
    return json_response(200, {"Path": "/user/" + req.user})


def op_getsnapshottabledirectorylist(store, req, parts):
    out = []
    for d in store.snapshot_index()["dirs"]:
        dparts = parse_path(d["path"])
        st = store.status(store.live(dparts))
        if st is None:
            continue
        out.append({"dirStatus": file_status(dparts[-1] if dparts else "", st, True),
                    "parentFullPath": path_text(dparts[:-1]),
                    "snapshotNumber": len(d.get("snapshots", [])),
                    "snapshotQuota": d.get("quota", 65536)})
    return json_response(200, {"SnapshottableDirectoryList": out})


def op_open(store, req, parts):
    loc = store.resolve(parts)
    if not os.path.isfile(loc.data) or loc.kind == Location.SNAPSHOT_LIST:
        raise HdfsError("FileNotFoundException", "File does not exist: " + loc.path)
    offset = _int(req, "offset", 0)
    if not _bool(req.param("datanode")):
        return _redirect(req, {"offset": str(offset)})
    size = os.path.getsize(loc.data)
    if offset < 0 or offset > size:
        raise HdfsError("IOException", "Offset=%d out of the range [0, %d)" % (offset, size))
    length = _int(req, "length", size - offset)
    response = Response(200, content_type="application/octet-stream")
    response.stream = (loc.data, offset, max(0, min(length, size - offset)))
    return response


# ---------------------------------------------------------------- writes
def op_mkdirs(store, req, parts):
    _writable(store, parts)
    store.make_dirs(parts, req.user, _permission(req))
    return json_response(200, {"boolean": True})


def op_rename(store, req, parts):
    destination = req.param("destination")
    if not destination or not destination.startswith("/"):
        raise HdfsError("IllegalArgumentException",
                        'Invalid value for webhdfs parameter "destination": ' +
                        "Invalid path \"%s\"" % destination)
    dst = parse_path(destination)
    _writable(store, parts)
    _writable(store, dst)
    return json_response(200, {"boolean": store.rename(parts, dst)})


def op_delete(store, req, parts):
    _writable(store, parts)
    return json_response(200, {"boolean": store.delete(parts, _bool(req.param("recursive")))})


def op_setowner(store, req, parts):
    owner, group = req.param("owner") or None, req.param("group") or None
    if owner is None and group is None:
        raise HdfsError("IllegalArgumentException", "Both owner and group are empty.")
    store.update_attrs(_writable(store, parts), owner=owner, group=group)
    return Response(200)


def op_setpermission(store, req, parts):
    store.update_attrs(_writable(store, parts),
                       permission=permission_text(_permission(req, 0o755)))
    return Response(200)


def op_setreplication(store, req, parts):
    loc = _writable(store, parts)
    if not os.path.isfile(loc.data):
        return json_response(200, {"boolean": False})
    store.update_attrs(loc, replication=_int(req, "replication", store.defaults()["replication"]))
    return json_response(200, {"boolean": True})


def op_settimes(store, req, parts):
    loc = _writable(store, parts)
    if not os.path.exists(loc.data):
        raise HdfsError("FileNotFoundException", "File does not exist: " + loc.path)
    st = os.stat(loc.data)
    mtime = _int(req, "modificationtime", -1)
    atime = _int(req, "accesstime", -1)
    os.utime(loc.data, ns=(st.st_atime_ns if atime == -1 else atime * 1000000,
                           st.st_mtime_ns if mtime == -1 else mtime * 1000000))
    return Response(200)


def op_create(store, req, parts):
    _writable(store, parts)
    if not _bool(req.param("datanode")):
        return _redirect(req, {})
    local = store.create_file(parts, req.user, _bool(req.param("overwrite")),
                              _int(req, "replication"), _int(req, "blocksize"),
                              _permission(req))
    with open(local, "ab") as f:
        for chunk in req.read_body():
            f.write(chunk)
    return Response(201, headers={"Location": "hdfs://%s%s" % (req.nn_authority,
                                                               _uri_path(path_text(parts)))})


def op_append(store, req, parts):
    loc = _writable(store, parts)
    if not os.path.isfile(loc.data):
        raise HdfsError("FileNotFoundException", "File does not exist: " + loc.path)
    if not _bool(req.param("datanode")):
        return _redirect(req, {})
    with open(loc.data, "ab") as f:
        for chunk in req.read_body():
            f.write(chunk)
    return Response(200)


# ------------------------------------------------------------- snapshots
def op_allowsnapshot(store, req, parts):
    store.allow_snapshot(parts)
    return Response(200)


def op_disallowsnapshot(store, req, parts):
    store.disallow_snapshot(parts)
    return Response(200)


def op_createsnapshot(store, req, parts):
    name = req.param("snapshotname")
    if not name:
        now = time.time()
        name = "s" + time.strftime("%Y%m%d-%H%M%S", time.localtime(now)) + \
            ".%03d" % (int(now * 1000) % 1000)
    return json_response(200, {"Path": store.create_snapshot(parts, name)})


def op_deletesnapshot(store, req, parts):
    store.delete_snapshot(parts, req.param("snapshotname") or "")
    return Response(200)


def op_renamesnapshot(store, req, parts):
    store.rename_snapshot(parts, req.param("oldsnapshotname") or "",
                          req.param("snapshotname") or "")
    return Response(200)


OPERATIONS = {
    "GETFILESTATUS": op_getfilestatus,
    "LISTSTATUS": op_liststatus,
    "GETCONTENTSUMMARY": op_getcontentsummary,
    "GETHOMEDIRECTORY": op_gethomedirectory,
    "GETSNAPSHOTTABLEDIRECTORYLIST": op_getsnapshottabledirectorylist,
    "OPEN": op_open,
    "MKDIRS": op_mkdirs,
    "RENAME": op_rename,
    "DELETE": op_delete,
    "SETOWNER": op_setowner,
    "SETPERMISSION": op_setpermission,
    "SETREPLICATION": op_setreplication,
    "SETTIMES": op_settimes,
    "CREATE": op_create,
    "APPEND": op_append,
    "ALLOWSNAPSHOT": op_allowsnapshot,
    "DISALLOWSNAPSHOT": op_disallowsnapshot,
    "CREATESNAPSHOT": op_createsnapshot,
    "DELETESNAPSHOT": op_deletesnapshot,
    "RENAMESNAPSHOT": op_renamesnapshot,
}
