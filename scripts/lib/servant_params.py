"""Files the demo and the benchmarks hand to the servant, as JSON.

  servant_params.py field JSON_FILE KEY...   (a value inside, by keys;
                     an index for an array)
  servant_params.py backupd FILE PORT_FILE  (key and token from the
                     environment: HP_BACKUPD_KEY, HP_BACKUPD_TOKEN)
  servant_params.py register-pool BACKUPD_JSON POOL_UUID DIR
  servant_params.py backup PEERS_JSON OUT --definition D --entry PATH ...
  servant_params.py restore PEERS_JSON OUT --definition D --target PATH ...
  servant_params.py job-setup BACKUPD_JSON PEERS_JSON SETTINGS_OUT HOST RESOURCE ENTRY
                     (the cluster record of HOST and the minor resource
                     RESOURCE protecting ENTRY on the peer; host settings
                     for `agent -s`, a private file)
  servant_params.py backup-job OUT --definition D --host H --resource R
                     --pool P [--channels N --compression C --snapshot true|false]
  servant_params.py restore-job OUT --definition D --host H --catalog-id ID
                     --target PATH [--channels N]
  servant_params.py newest-set BACKUPD_JSON OUT  (the newest committed set's
                     catalog record, with its "catalog_id")
  servant_params.py test-rpc PEERS_JSON BACKUPD_JSON OUT PATH
                     (the connection test that lists PATH through libhdfs:
                     a servant call with the least work of its own)
  servant_params.py samples PEERS_JSON BACKUPD_JSON DIR HOST PATH
                     (DIR/fs-ls.json, params of "agent servant hadoop.fs"
                     listing PATH; DIR/list.json, params of "agent request
                     hadoop.list" browsing PATH of HOST's cluster)

PEERS_JSON is the line fakehdfs_peers printed. The requests carry what the
job side sends for an HDFS backup or restore; their "env" names the
backup-server peer (BACKUPD_JSON, a private file: host, port, access key and
control token), which the servant asks for the storage pool.
"""

import argparse
import json
import os
import sys
import urllib.parse
import urllib.request


def load(path):
    with open(path) as f:
        return json.load(f)


def write(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(value, f, indent=2, ensure_ascii=False)
        f.write("\n")
    os.replace(tmp, path)


def namenode(nn):
    return {"uuid": nn["id"] + "-uuid", "auth": "simple", "hdfs_host": nn["host"],
            "hdfs_rpc_api_port": nn["rpc_port"], "hdfs_rest_api_port": nn["http_port"],
            "hdfs_rest_api_ssl": nn["http_ssl"], "hdfs_user": "hdfs", "extended_attrs": {}}


def cluster_info(peers):
    nns = [namenode(nn) for nn in peers["namenodes"]]
    return {"uuid": "cluster-demo", "namenodes": nns, "active_namenode": nns[0]}


def servant_env(a):
    b = load(a.backupd)
    return {"component": "agent", "backupd_host": b["host"], "backupd_port": b["port"],
            "backupd_ssl": False, "access_key": b["access_key"]}


def set_keys(a):
    return {"pool_uuid": a.pool, "uri_prefix": a.uri_prefix}


def backup(peers, a):
    p = set_keys(a)
    p.update({
        "device_uuid": "device-demo", "host_uuid": a.host, "minor_resource_id": a.resource,
        "definition_uuid": a.definition, "uuid": "set-" + a.definition, "subtype": "full",
        "last_seq": 0, "metadata": {"job": "hdfs"}, "entries": [a.entry],
        "inclusion": [], "exclusion": [], "cluster_info": cluster_info(peers),
        "snapshot": a.snapshot == "true", "channels": a.channels,
        "compression": a.compression, "storage_reserved_bytes": 0,
        "storage_reserved_percent": 0, "env": servant_env(a),
    })
    return p


def restore(peers, a):
    p = set_keys(a)
    p.update({
        "target_location": a.target, "definition_uuid": a.definition,
        "path_converter_params": {"type": "none"}, "existing_policy": 7,
        "cluster_info": cluster_info(peers), "standalone": False, "restore_type": "HDFS",
        "clear_hive_partitions": True, "max_seconds_retry": 30, "replicas": 3,
        "env": servant_env(a), "backup_host_uuid": a.host,
        "backup_minor_resource_id": a.resource, "incarnation": 1, "backup_seq": 1,
        "channels": a.channels, "concurrent": a.channels,
    })
    return p


def control(b, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (b["port"], path), data=data, method=method,
                                 headers={"X-Control-Token": b["control_token"]})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read() or b"null")


def job_setup(backupd, peers_json, settings, host, resource, entry):
    b = load(backupd)
    control(b, "PUT", "/_control/records/cluster/" + urllib.parse.quote(host), cluster_info(load(peers_json)))
    control(b, "PUT", "/_control/minor/" + urllib.parse.quote(resource),
            {"id": resource, "name": resource,
             "extended_attrs": {"entries": [entry], "exclusion": [], "inclusion": []}})
    os.umask(0o077)
    write(settings, {"access_key": b["access_key"],
                     "backupd": {"host": "127.0.0.1", "port": b["port"], "ssl": False}})


def job_definition(a, type_, source, options):
    return {"id": a.definition, "uid": a.definition, "name": a.definition, "type": type_, "subtype": "full",
            "host_id": a.host, "max_seconds_retry": 60, "schedules": [{"type": 7}],
            "source": source, "options": options}


def job(a):
    if a.kind == "backup-job":
        d = job_definition(a, 1, {"id": a.resource, "name": "HDFS", "minor_resource_id": a.resource,
                                  "minor_resource_name": a.resource},
                           {"channels": a.channels, "compression": a.compression, "snapshot": a.snapshot == "true"})
        d["target"] = {"id": a.pool}
        return d
    return job_definition(a, 2, {"name": "HDFS", "catalog_id": a.catalog_id},
                          {"location": a.target, "channels": a.channels, "existing": "overwrite"})


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "field":
        value = load(sys.argv[2])
        for key in sys.argv[3:]:
            value = value[int(key)] if isinstance(value, list) else value[key]
        print(value)
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "backupd":
        _, _, out, port_file = sys.argv
        with open(port_file) as f:
            port = int(f.read().split()[1])
        os.umask(0o077)
        write(out, {"host": "127.0.0.1", "port": port, "access_key": os.environ["HP_BACKUPD_KEY"],
                    "control_token": os.environ["HP_BACKUPD_TOKEN"]})
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "register-pool":
        _, _, backupd, uuid, pool_dir = sys.argv
        control(load(backupd), "PUT", "/_control/pools/" + urllib.parse.quote(uuid),
                {"dir": os.path.abspath(pool_dir), "scheme": "file"})
        return 0
    if len(sys.argv) == 8 and sys.argv[1] == "job-setup":
        job_setup(*sys.argv[2:])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "newest-set":
        sets = control(load(sys.argv[2]), "GET", "/_state")["sets"]
        if not sets:
            sys.exit("the catalog holds no set")
        write(sys.argv[3], sets[-1])
        return 0
    if len(sys.argv) == 6 and sys.argv[1] == "test-rpc":
        _, _, peers, backupd, out, path = sys.argv
        ns = argparse.Namespace(backupd=backupd)
        write(out, {"method": "test_hdfs_rpc", "cluster": cluster_info(load(peers)), "path": path,
                    "env": servant_env(ns)})
        return 0
    if len(sys.argv) == 7 and sys.argv[1] == "samples":
        _, _, peers, backupd, out, host, path = sys.argv
        ns = argparse.Namespace(backupd=backupd)
        os.umask(0o077)  # the servant's "env" carries the access key
        write(os.path.join(out, "fs-ls.json"), {"op": "ls", "path": path, "cluster": cluster_info(load(peers)),
                                                "env": servant_env(ns)})
        write(os.path.join(out, "list.json"), {"host_uuid": host, "path": path})
        return 0
    if len(sys.argv) > 2 and sys.argv[1] in ("backup-job", "restore-job"):
        ap = argparse.ArgumentParser()
        ap.add_argument("kind")
        ap.add_argument("out")
        ap.add_argument("--definition", required=True)
        ap.add_argument("--host", required=True)
        ap.add_argument("--resource")
        ap.add_argument("--pool")
        ap.add_argument("--catalog-id")
        ap.add_argument("--target")
        ap.add_argument("--channels", type=int, default=1)
        ap.add_argument("--compression", default="none")
        ap.add_argument("--snapshot", choices=["true", "false"], default="true")
        a = ap.parse_args()
        write(a.out, job(a))
        return 0
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["backup", "restore"])
    ap.add_argument("peers")
    ap.add_argument("out")
    ap.add_argument("--definition", required=True)
    ap.add_argument("--entry")
    ap.add_argument("--target")
    ap.add_argument("--channels", type=int, default=1)
    ap.add_argument("--compression", default="none")
    ap.add_argument("--snapshot", choices=["true", "false"], default="true")
    ap.add_argument("--pool", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--resource", required=True)
    ap.add_argument("--uri-prefix", required=True)
    ap.add_argument("--backupd", required=True, help="BACKUPD_JSON")
    a = ap.parse_args()
    peers = load(a.peers)
    write(a.out, backup(peers, a) if a.kind == "backup" else restore(peers, a))
    return 0


if __name__ == "__main__":
    sys.exit(main())
