#!/usr/bin/python3
"""The Hive part of the demo: a small Hive database in the beeline peer
(testing/hive), its table data in the fake HDFS cluster, and the jobs that
back it up and restore it.

  hive_demo.py setup  WORK BACKUPD_JSON PEERS_JSON CLUSTER_DIR HOST RESOURCE POOL
      the peer's state (HIVE_HOME is WORK/hive/hive), the table's data, the
      Hive service, instance, cluster and minor resource records, and the
      two job definitions WORK/hive-backup.json and WORK/hive-restore.json
      (the restore's catalog id filled in by `restore-def`)
  hive_demo.py restore-def WORK CATALOG_ID
  hive_demo.py drop   WORK CLUSTER_DIR    the database leaves Hive and HDFS
  hive_demo.py check  WORK CLUSTER_DIR    exit 0 when it is back as it was
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "testing", "namenode_http"))
sys.path.insert(0, HERE)

from fakehdfs_store import Store, parse_path  # noqa: E402
from servant_params import cluster_info, control, load, write  # noqa: E402

DATABASE = "shop"
TABLES = {"items": "pen,2\npencil,7\n", "orders": "o1,pen\no2,pencil\n"}


def state_path(work):
    return os.path.join(work, "hive", "state", "state.json")


def setup(work, backupd, peers_json, cluster_dir, host, resource, pool):
    home = os.path.join(work, "hive", "hive")
    os.makedirs(os.path.join(home, "bin"))
    os.makedirs(os.path.dirname(state_path(work)))
    os.symlink(os.path.join(SOURCE, "testing", "hive", "beeline.py"), os.path.join(home, "bin", "beeline"))
    write(state_path(work), {
        "databases": {"default": {"location": "hdfs://ns1/warehouse", "tables": []},
                      DATABASE: {"location": "hdfs://ns1/warehouse/%s.db" % DATABASE, "tables": sorted(TABLES)}},
        "hdfs_cluster_dir": cluster_dir, "repl_rootdir": "/user/hive/repl"})
    store = Store(cluster_dir)
    for table, rows in TABLES.items():
        with open(store.create_file(parse_path("/warehouse/%s.db/%s/000000_0" % (DATABASE, table)), "hive"), "w") as f:
            f.write(rows)
    b = load(backupd)
    hive = {"uuid": "hive-demo", "cluster_uuid": host, "host": "hs2.demo.test", "port": 10000, "webhcat_port": 50111,
            "user": "hive", "auth": "simple", "password": "", "ssl": False, "zookeeper": False,
            "zookeeper_quorum": "", "zookeeper_namespace": "", "zookeeper_ssl": False, "extended_attrs": {}}
    cluster = cluster_info(load(peers_json))
    cluster["hives"] = [hive]
    control(b, "PUT", "/_control/records/hive/hive-demo", hive)
    control(b, "PUT", "/_control/records/cluster/" + host, cluster)
    control(b, "PUT", "/_control/instances/" + resource,
            [{"uuid": "i-hive", "host_uuid": host, "type": "Hadoop",
              "extended_attrs": {"type": "hive", "hive_uuid": "hive-demo"}}])
    control(b, "PUT", "/_control/minor/" + resource,
            {"id": resource, "name": resource, "extended_attrs": {"entries": ["/cluster/hive/" + DATABASE]}})
    common = {"uid": "hive-demo", "subtype": "full", "host_id": host, "max_seconds_retry": 60,
              "schedules": [{"type": 7}]}
    write(os.path.join(work, "hive-backup.json"), dict(common, id="demo-hive-backup", name="demo-hive-backup", type=1,
                                                       target={"id": pool},
                                                       source={"id": resource, "name": "Hive",
                                                               "minor_resource_id": resource,
                                                               "minor_resource_name": resource},
                                                       options={"channels": 2}))
    write(os.path.join(work, "hive-restore.json"), dict(common, id="demo-hive-restore", name="demo-hive-restore",
                                                        type=2,
                                                        source={"name": "Hive", "entries": [{"database": DATABASE}]},
                                                        options={"channels": 2, "existing": "overwrite",
                                                                 "temp_dir": "/staging"}))


def restore_def(work, catalog_id):
    path = os.path.join(work, "hive-restore.json")
    d = load(path)
    d["source"]["catalog_id"] = catalog_id
    write(path, d)


def drop(work, cluster_dir):
    state = load(state_path(work))
    del state["databases"][DATABASE]
    write(state_path(work), state)
    Store(cluster_dir).delete(parse_path("/warehouse/%s.db" % DATABASE), True)


def check(work, cluster_dir):
    db = load(state_path(work))["databases"].get(DATABASE)
    ok = db is not None and sorted(db["tables"]) == sorted(TABLES)
    for table, rows in TABLES.items():
        local = Store(cluster_dir).live(parse_path("/warehouse/%s.db/%s/000000_0" % (DATABASE, table))).data
        same = os.path.isfile(local) and open(local).read() == rows
        print("    %s.%s: %s" % (DATABASE, table, "restored, same rows" if same else "MISSING OR DIFFERENT"))
        ok = ok and same
    staging = Store(cluster_dir).live(parse_path("/staging")).data
    if os.path.isdir(staging) and os.listdir(staging):
        print("    the staging directory is still there")
        ok = False
    return 0 if ok else 1


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "setup" and len(args) == 7:
        setup(*args)
    elif cmd == "restore-def" and len(args) == 2:
        restore_def(*args)
    elif cmd == "drop" and len(args) == 2:
        drop(*args)
    elif cmd == "check" and len(args) == 2:
        return check(*args)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
