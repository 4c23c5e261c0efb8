"""Disaster-recovery tests: the context each restore definition of that
subtype saved after its last test, and the newest set such a test restores
next. Both are derived from the catalog (file sets only) and kept in memory.

JSON-RPC methods:
  "dr_test.context.load" {"definition_uuid"} -> the saved context, or {}
  "dr_test.context.save" {"definition_uuid", "context": CONTEXT} -> {"stored": true}
  "dr_test.seqs" {"minor_resource_id", "pool_uuid" ("" for any pool),
                  "context": CONTEXT} -> CONTEXT completed from the newest
      online file set of the resource: "update" (its uuid is not the
      context's), "seq", "uuid", "host_uuid", "minor_resource_id",
      "pool_uuid", "backup_time" of that set; "incarnation" (seq),
      "channels" and "uri" of the full set that opened its chain. No such
      set: JSON-RPC error -32602.
CONTEXT: {"update", "incarnation", "seq", "minor_resource_id", "host_uuid",
"channels", "pool_uuid", "uuid", "uri", "backup_time"}.
"""

import threading

import json_rpc


def invalid(message):
    return json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, message)


class DR_Tests:
    def __init__(self, catalog):
        self.catalog = catalog
        self.lock = threading.Lock()
        self.contexts = {}

    def load(self, params):
        if not isinstance(params, dict) or not isinstance(params.get("definition_uuid"), str):
            raise invalid("Invalid params")
        with self.lock:
            return dict(self.contexts.get(params["definition_uuid"], {}))

    def save(self, params):
        if not isinstance(params, dict) or not isinstance(params.get("definition_uuid"), str) \
                or not isinstance(params.get("context"), dict):
            raise invalid("Invalid params")
        with self.lock:
            self.contexts[params["definition_uuid"]] = dict(params["context"])
        return {"stored": True}

    def seqs(self, params):
        if not isinstance(params, dict) or not isinstance(params.get("minor_resource_id"), str):
            raise invalid("Invalid params")
        context = params.get("context") if isinstance(params.get("context"), dict) else {}
        pool = params.get("pool_uuid") or ""
        where, args = "module = 'file' AND minor_resource_id = ?", [params["minor_resource_id"]]
        if pool:
            where += " AND pool_uuid = ?"
            args.append(pool)
        online = [s for s in self.catalog.rows(where, tuple(args)) if "online" in s["state"]]
        if not online:
            raise invalid("no backup set to test")
        newest = online[-1]
        full = self.catalog.chain(newest)[0]
        out = dict(context)
        out.update({"update": newest["uuid"] != context.get("uuid"), "seq": newest["seq"],
                    "uuid": newest["uuid"], "host_uuid": newest.get("host_uuid", ""),
                    "minor_resource_id": newest["minor_resource_id"],
                    "pool_uuid": newest["storages"][0]["pool_uuid"],
                    "backup_time": int(newest.get("start_time", 0)),
                    "incarnation": full["seq"], "channels": full["channels"], "uri": full.get("uri", "")})
        return out

    def state(self):
        with self.lock:
            return {k: dict(v) for k, v in self.contexts.items()}


def register(peer, catalog):
    tests = DR_Tests(catalog)
    json_rpc.register_method(peer, "dr_test.context.load", tests.load)
    json_rpc.register_method(peer, "dr_test.context.save", tests.save)
    json_rpc.register_method(peer, "dr_test.seqs", tests.seqs)
    return tests
