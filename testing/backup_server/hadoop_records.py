"""The registered Hadoop resources: cluster, Hive and HBase service records
and the agent's instance records, kept in memory.

JSON-RPC methods:
  "hadoop.query"   {"uuid", "type": "cluster" | "hive" | "hbase"} -> the
                   record as stored; a Hive record's non-empty "password" is
                   sent encrypted for the host (RSA PKCS#1 v1.5 with the
                   host's public key, base64), as the real server does.
  "instance.query" {"resource_uuid"} -> array of instance records (empty
                   when the resource has none).
Control (see control.py): PUT /_control/records/TYPE/UUID with the record,
PUT /_control/instances/RESOURCE with the array, DELETE of either.
"""

import base64
import subprocess
import threading

import json_rpc

RECORD_TYPES = ("cluster", "hive", "hbase")


class Store:
    def __init__(self, host_public_key):
        self.lock = threading.Lock()
        self.records = {t: {} for t in RECORD_TYPES}
        self.instances = {}
        self.host_public_key = host_public_key

    def load(self, doc):
        """{"cluster": {uuid: record}, "hive": ..., "hbase": ...,
        "instances": {resource_uuid: [instance, ...]}}"""
        with self.lock:
            for t in RECORD_TYPES:
                self.records[t].update(doc.get(t, {}))
            self.instances.update(doc.get("instances", {}))


def encrypt_for_host(public_key, text):
    if not public_key:
        raise json_rpc.Rpc_Error(json_rpc.INTERNAL_ERROR, "no public key of the host is registered")
    out = subprocess.run(["openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", public_key,
                          "-pkeyopt", "rsa_padding_mode:pkcs1"],
                         input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if out.returncode != 0:
        raise json_rpc.Rpc_Error(json_rpc.INTERNAL_ERROR, "failed to encrypt the password")
    return base64.b64encode(out.stdout).decode()


def register(peer, host_public_key):
    store = Store(host_public_key)
    peer.state["records"] = store

    def hadoop_query(params):
        if not isinstance(params, dict) or not isinstance(params.get("uuid"), str) \
                or params.get("type") not in RECORD_TYPES:
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        with store.lock:
            record = store.records[params["type"]].get(params["uuid"])
        if record is None:
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "No such %s record" % params["type"])
        record = dict(record) if isinstance(record, dict) else record
        if params["type"] == "hive" and isinstance(record, dict) and record.get("password"):
            record["password"] = encrypt_for_host(store.host_public_key, record["password"])
        return record

    def instance_query(params):
        if not isinstance(params, dict) or not isinstance(params.get("resource_uuid"), str):
            raise json_rpc.Rpc_Error(json_rpc.INVALID_PARAMS, "Invalid params")
        with store.lock:
            return list(store.instances.get(params["resource_uuid"], []))

    json_rpc.register_method(peer, "hadoop.query", hadoop_query)
    json_rpc.register_method(peer, "instance.query", instance_query)

    def put_record(request, rest):
        kind, _, uuid = rest.partition("/")
        if kind not in RECORD_TYPES or not uuid:
            request.send_error_json(400, "PUT /_control/records/TYPE/UUID")
            return
        value = request.body_json()
        with store.lock:
            store.records[kind][uuid] = value
        request.send_json(200, {"stored": rest})

    def delete_record(request, rest):
        kind, _, uuid = rest.partition("/")
        with store.lock:
            existed = store.records.get(kind, {}).pop(uuid, None) is not None
        request.send_json(200 if existed else 404, {"deleted": existed})

    def put_instances(request, rest):
        value = request.body_json()
        if not rest or not isinstance(value, list):
            request.send_error_json(400, "PUT /_control/instances/RESOURCE with an array")
            return
        with store.lock:
            store.instances[rest] = value
        request.send_json(200, {"stored": rest})

    def delete_instances(request, rest):
        with store.lock:
            existed = store.instances.pop(rest, None) is not None
        request.send_json(200 if existed else 404, {"deleted": existed})

    peer.route("PUT", "/_control/records/", put_record, needs_auth=False)
    peer.route("DELETE", "/_control/records/", delete_record, needs_auth=False)
    peer.route("PUT", "/_control/instances/", put_instances, needs_auth=False)
    peer.route("DELETE", "/_control/instances/", delete_instances, needs_auth=False)
    return store
