"""The catalog: backup sets committed by the agents, kept in SQLite
(WORK/catalog.sqlite), and the views read back from them. Every view is
derived from what was committed; nothing else is stored.

JSON-RPC methods:
  "catalog.commit" {"module": "file" | "hive" | "hbase", "backup_set": SET,
                   "online": bool (default true: the set's state is
                   ["online"], else [])}
      -> {"uuid": ..., "catalog_id": n}. SET needs a non-empty "uuid" (not
      committed before), "minor_resource_id", "seq" and "channels" (integers
      in 0..2^32-1), one "storages" entry with "pool_uuid" and a "pieces"
      list; when its pool is one of the peer's, every piece must exist as a
      file under POOL_DIR/<uri>/ (the files the writer produced).
  "catalog.view" {"module", "view", "params"} -> the view's answer:
      last_instance {minor_resource_id, pool_uuid}  the newest set (object)
      incarnation   {minor_resource_id, pool_uuid, seq}  {"seq", "channels",
                    "uri"} of the full set that opened the chain; every
                    full set has seq 1, so of several chains the view
                    answers for the newest set of that seq, as the server
                    does
      backup_set    {uuid}  the set (object) by its uuid or catalog number,
                    whatever its module
      restore       {uuid (or catalog id)}  the chain from its full set to it
                    (array)
      backup_file   {set_uuid (or catalog id), database}  Hive dump files (array)
      snapshot_table {set_uuid, namespace, [tablename]}  HBase snapshots (array)
      catalogs      {minor_resource_id, resource_id, [limit]}  the sets of that
                    minor resource and resource, newest first, at most limit
                    (array, possibly empty)
      A view with nothing to show is a JSON-RPC error (-32602).
Control: PUT /_control/catalog/state/UUID {"state": [...]} replaces a set's
state (committed sets are ["online"]); PUT /_control/catalog/files/UUID
{"files": [...]} replaces the Hive dump files of a committed set, as an
older agent (one that dumped "default", say) would have committed them.
"""

import json
import os
import sqlite3
import threading
import time

import json_rpc

MODULES = ("file", "hive", "hbase")
UINT32_MAX = 2 ** 32 - 1

SCHEMA = """
CREATE TABLE IF NOT EXISTS backup_sets (
  catalog_id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  module TEXT NOT NULL,
  minor_resource_id TEXT NOT NULL,
  pool_uuid TEXT NOT NULL,
  seq INTEGER NOT NULL,
  state TEXT NOT NULL,
  committed_at REAL NOT NULL,
  record TEXT NOT NULL
)
"""


def invalid(message):
    return json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, message)


def is_uint32(v):
    return isinstance(v, int) and not isinstance(v, bool) and 0 <= v <= UINT32_MAX


class Catalog:
    def __init__(self, path, pool_dir_of):
        self.path = path
        self.pool_dir_of = pool_dir_of  # pool uuid -> local directory or None
        self.lock = threading.Lock()
        with self.connect() as db:
            db.execute(SCHEMA)

    def connect(self):
        return sqlite3.connect(self.path)

    # ------------------------------------------------------------- commit
    def check_pieces(self, s, pool_uuid):
        pool_dir = self.pool_dir_of(pool_uuid)
        if pool_dir is None:
            return
        uri = s.get("uri", "")
        if not isinstance(uri, str) or ".." in uri.split("/"):
            raise invalid("bad uri")
        for piece in s["pieces"]:
            name = piece.get("name") if isinstance(piece, dict) else None
            if not isinstance(name, str) or not name or "/" in name or name in (".", ".."):
                raise invalid("bad piece name")
            if not os.path.isfile(os.path.join(pool_dir, uri, name)):
                raise invalid("piece %s is not in the pool" % name)

    def commit(self, params):
        if not isinstance(params, dict) or params.get("module") not in MODULES \
                or not isinstance(params.get("backup_set"), dict):
            raise invalid("Invalid params")
        s = params["backup_set"]
        if not isinstance(s.get("uuid"), str) or not s["uuid"]:
            raise invalid("backup set without uuid")
        if not isinstance(s.get("minor_resource_id"), str):
            raise invalid("backup set without minor_resource_id")
        if not is_uint32(s.get("seq")) or not is_uint32(s.get("channels")):
            raise invalid("seq and channels must fit 32 bits")
        storages = s.get("storages")
        if not isinstance(storages, list) or len(storages) != 1 or not isinstance(storages[0], dict) \
                or not isinstance(storages[0].get("pool_uuid"), str):
            raise invalid("backup set needs one storage with a pool_uuid")
        if not isinstance(s.get("pieces"), list):
            raise invalid("backup set without pieces")
        pool_uuid = storages[0]["pool_uuid"]
        self.check_pieces(s, pool_uuid)
        with self.lock, self.connect() as db:
            try:
                cur = db.execute("INSERT INTO backup_sets (uuid, module, minor_resource_id, pool_uuid, seq, state,"
                                 " committed_at, record) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                 (s["uuid"], params["module"], s["minor_resource_id"], pool_uuid, s["seq"],
                                  json.dumps(["online"] if params.get("online", True) else []), time.time(),
                                  json.dumps(s)))
            except sqlite3.IntegrityError:
                raise invalid("backup set %s was committed before" % s["uuid"])
            return {"uuid": s["uuid"], "catalog_id": cur.lastrowid}

    # -------------------------------------------------------------- reads
    def rows(self, where, args):
        with self.lock, self.connect() as db:
            cur = db.execute("SELECT catalog_id, module, state, record FROM backup_sets WHERE " + where +
                             " ORDER BY catalog_id", args)
            out = []
            for catalog_id, module, state, record in cur.fetchall():
                s = json.loads(record)
                s["catalog_id"] = catalog_id
                s["module"] = module
                s["state"] = json.loads(state)
                out.append(s)
            return out

    def one(self, where, args, what):
        found = self.rows(where, args)
        if not found:
            raise invalid("no %s" % what)
        return found[-1]

    def set_state(self, uuid, state):
        with self.lock, self.connect() as db:
            return db.execute("UPDATE backup_sets SET state = ? WHERE uuid = ?",
                              (json.dumps(state), uuid)).rowcount > 0

    def set_files(self, uuid, files):
        with self.lock, self.connect() as db:
            row = db.execute("SELECT record FROM backup_sets WHERE uuid = ?", (uuid,)).fetchone()
            if row is None:
                return False
            s = json.loads(row[0])
            s["files"] = files
            db.execute("UPDATE backup_sets SET record = ? WHERE uuid = ?", (json.dumps(s), uuid))
            return True

    def all_sets(self):
        return self.rows("1", ())

    # -------------------------------------------------------------- views
    def chain(self, s):
        """The sets from the full set that opened s's incarnation up to s."""
        out = [s]
        while out[0].get("parents"):
            out.insert(0, self.one("uuid = ?", (out[0]["parents"][-1],), "parent set"))
        return out

    def view(self, params):
        if not isinstance(params, dict) or params.get("module") not in MODULES \
                or not isinstance(params.get("view"), str) or not isinstance(params.get("params"), dict):
            raise invalid("Invalid params")
        module, view, p = params["module"], params["view"], params["params"]
        if view == "last_instance":
            s = self.one("module = ? AND minor_resource_id = ? AND pool_uuid = ?",
                         (module, str(p.get("minor_resource_id")), str(p.get("pool_uuid"))), "last instance")
            return {"uuid": s["uuid"], "seq": s["seq"], "channels": s["channels"],
                    "incarnation": s.get("incarnation", ""), "state": s["state"],
                    "extended_attrs": s.get("extended_attrs", {}),
                    "backup_start_time": str(s.get("start_time", "")), "uri": s.get("uri", "")}
        if view == "incarnation":
            s = self.one("module = ? AND minor_resource_id = ? AND pool_uuid = ? AND seq = ?",
                         (module, str(p.get("minor_resource_id")), str(p.get("pool_uuid")), p.get("seq")),
                         "backup set of that seq")
            full = self.one("uuid = ?", (s.get("incarnation", ""),), "incarnation")
            return {"seq": full["seq"], "channels": full["channels"], "uri": full.get("uri", "")}
        if view == "backup_set":
            key = str(p.get("uuid"))
            return self.one("uuid = ? OR CAST(catalog_id AS TEXT) = ?", (key, key), "backup set")
        if view == "restore":
            # The set by its uuid or by its catalog id, as restore sources name it.
            key = str(p.get("uuid"))
            return self.chain(self.one("module = ? AND (uuid = ? OR CAST(catalog_id AS TEXT) = ?)", (module, key, key),
                                       "backup set"))
        if view == "backup_file" and module == "hive":
            # The set by its uuid or by its catalog id, as restore sources name it.
            key = str(p.get("set_uuid"))
            s = self.one("module = 'hive' AND (uuid = ? OR CAST(catalog_id AS TEXT) = ?)", (key, key), "backup set")
            return [f for f in s.get("files", []) if f.get("database") == p.get("database")]
        if view == "snapshot_table" and module == "hbase":
            s = self.one("module = 'hbase' AND uuid = ?", (str(p.get("set_uuid")),), "backup set")
            rows = []
            for t in s.get("snapshot_tables", []):
                if t.get("hbase_namespace") != p.get("namespace"):
                    continue
                if p.get("tablename") and t.get("tablename") != p["tablename"]:
                    continue
                rows.append({"namespace": t["hbase_namespace"], "tablename": t.get("tablename", ""),
                             "snapshot": t.get("snapshot", ""),
                             "snapshot_location_path": t.get("snapshot_location_path", ""),
                             "snapshot_create_time": t.get("snapshot_create_time", "")})
            return rows
        if view == "catalogs":
            return self.catalogs(module, p)
        raise invalid("no view %s of %s" % (view, module))

    def catalogs(self, module, p):
        limit = p.get("limit")
        if limit is not None and (not isinstance(limit, int) or isinstance(limit, bool) or limit < 0):
            raise invalid("limit must be a count")
        found = [s for s in self.rows("module = ? AND minor_resource_id = ?", (module, str(p.get("minor_resource_id"))))
                 if s.get("resource_uuid") == p.get("resource_id")]
        found.reverse()
        return found if limit is None else found[:limit]


def register(peer, pool_dir_of):
    catalog = Catalog(os.path.join(peer.work_dir, "catalog.sqlite"), pool_dir_of)
    peer.state["catalog"] = catalog
    json_rpc.register_method(peer, "catalog.commit", catalog.commit)
    json_rpc.register_method(peer, "catalog.view", catalog.view)

    def put_list(key, apply):
        """PUT /_control/catalog/KEY/UUID {KEY: [...]}: apply(uuid, list)."""
        def handler(request, rest):
            body = request.body_json()
            value = body.get(key) if isinstance(body, dict) else None
            if not isinstance(value, list):
                request.send_error_json(400, "PUT /_control/catalog/%s/UUID {\"%s\": [...]}" % (key, key))
                return
            ok = apply(rest, value)
            request.send_json(200 if ok else 404, {"updated": ok})
        return handler

    peer.route("PUT", "/_control/catalog/state/", put_list("state", catalog.set_state), needs_auth=False)
    peer.route("PUT", "/_control/catalog/files/", put_list("files", catalog.set_files), needs_auth=False)
    return catalog
