"""Storage pools, their merge state, LAN-free preparation and the job-alert
sink.

Pools live in local directories. A pool's url names its directory in the
scheme it is registered with: "file://DIR", or "mtf://127.0.0.1:PORT/DIR",
"v5t://..." and "lanfree://..." (the host resolves each to DIR).

JSON-RPC methods:
  "pool.query"      {"pool_uuid", "device_uuid"} -> {"uuid", "name",
                    "host_uuid", "url", "multidevice", "cipher"}
  "pool.merging"    {"url", "pool_uuid", "minor_resource_id"} -> {"merging": bool}
  "lanfree.prepare" {"url", "uri"} -> {"extra_options": {NAME: TEXT}}
  "job.alert"       one alert object, kept as sent
Control:
  PUT /_control/pools/UUID   {"dir", "scheme" (default "file"), "name",
                             "multidevice", "cipher"}
  PUT /_control/merging      {"pool_uuid", "minor_resource_id", "times": N}:
                             the next N merge queries of that pair answer
                             true (-1: until told, 0: no longer)
"""

import threading
import urllib.parse

import json_rpc

SCHEMES = ("file", "mtf", "v5t", "lanfree")


class Pools:
    def __init__(self, peer):
        self.peer = peer
        self.lock = threading.Lock()
        self.pools = {}
        self.merging = {}          # (pool, resource) -> remaining true answers
        self.merge_queries = 0
        self.lanfree = []          # prepared sessions
        self.alerts = []

    def dir_of(self, uuid):
        with self.lock:
            p = self.pools.get(uuid)
            return None if p is None else p["dir"]

    def url(self, p):
        path = urllib.parse.quote(p["dir"])
        if p["scheme"] == "file":
            return "file://" + path
        return "%s://127.0.0.1:%d%s" % (p["scheme"], self.peer.port, path)

    def query(self, params):
        if not isinstance(params, dict) or not isinstance(params.get("pool_uuid"), str):
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        with self.lock:
            p = self.pools.get(params["pool_uuid"])
            if p is None:
                raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "No such pool")
            return {"uuid": params["pool_uuid"], "name": p.get("name", ""), "host_uuid": p.get("host_uuid", ""),
                    "url": self.url(p), "multidevice": bool(p.get("multidevice", False)),
                    "cipher": int(p.get("cipher", 0))}

    def is_merging(self, params):
        if not isinstance(params, dict):
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        key = (params.get("pool_uuid"), params.get("minor_resource_id"))
        with self.lock:
            self.merge_queries += 1
            left = self.merging.get(key, 0)
            if left > 0:
                self.merging[key] = left - 1
            return {"merging": left != 0}

    def prepare_lanfree(self, params):
        if not isinstance(params, dict) or not isinstance(params.get("url"), str):
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        with self.lock:
            session = "lanfree-%d" % (len(self.lanfree) + 1)
            self.lanfree.append({"session": session, "url": params["url"], "uri": params.get("uri", "")})
        return {"extra_options": {"X-Lanfree-Session": session}}

    def alert(self, params):
        if not isinstance(params, dict):
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        with self.lock:
            self.alerts.append(params)
        return {"stored": True}

    def state(self):
        with self.lock:
            return {"pools": {u: dict(p, url=self.url(p)) for u, p in self.pools.items()},
                    "merging": [{"pool_uuid": k[0], "minor_resource_id": k[1], "left": v}
                                for k, v in self.merging.items()],
                    "merge_queries": self.merge_queries, "lanfree": list(self.lanfree),
                    "alerts": list(self.alerts)}


def register(peer):
    pools = Pools(peer)
    peer.state["pools"] = pools
    json_rpc.register_method(peer, "pool.query", pools.query)
    json_rpc.register_method(peer, "pool.merging", pools.is_merging)
    json_rpc.register_method(peer, "lanfree.prepare", pools.prepare_lanfree)
    json_rpc.register_method(peer, "job.alert", pools.alert)

    def put_pool(request, rest):
        value = request.body_json()
        if not rest or not isinstance(value, dict) or not isinstance(value.get("dir"), str) \
                or not value["dir"].startswith("/") or value.get("scheme", "file") not in SCHEMES:
            request.send_error_json(400, "PUT /_control/pools/UUID {\"dir\": \"/...\", \"scheme\": ...}")
            return
        value.setdefault("scheme", "file")
        with pools.lock:
            pools.pools[urllib.parse.unquote(rest)] = value
        request.send_json(200, {"stored": rest})

    def put_merging(request, rest):
        value = request.body_json()
        if not isinstance(value, dict):
            request.send_error_json(400, "PUT /_control/merging {\"pool_uuid\", \"minor_resource_id\", \"times\"}")
            return
        key = (value.get("pool_uuid"), value.get("minor_resource_id"))
        with pools.lock:
            times = int(value.get("times", 1))
            if times == 0:
                pools.merging.pop(key, None)
            else:
                pools.merging[key] = times
        request.send_json(200, {"stored": True})

    peer.route("PUT", "/_control/pools/", put_pool, needs_auth=False)
    peer.route("PUT", "/_control/merging", put_merging, needs_auth=False)
    return pools
