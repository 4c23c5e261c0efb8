#!/usr/bin/python3
"""The HBase part of the demo: a ZooKeeper server's configuration, a small
table in the `hbase` stand-in (testing/hbase) working in the fake HDFS
cluster's tree, and the jobs that back it up and restore it.

  hbase_demo.py zookeeper-conf DIR      a free loopback port, DIR/zoo.cfg;
                                        prints the port
  hbase_demo.py zookeeper-wait PORT PID exit 0 once the server answers
                                        "imok" (at most 30 s, while PID lives)
  hbase_demo.py setup WORK BACKUPD_JSON PEERS_JSON CLUSTER_DIR HOST RESOURCE POOL ZK_ADDRESS
      HBASE_HOME is WORK/hbase/home (JAVA_HOME and HADOOP_HOME below it),
      the table demo:events with its first rows, the HBase service,
      instance, cluster and minor-resource records, and the job definitions
      WORK/hbase-full.json, WORK/hbase-incremental.json and
      WORK/hbase-restore.json (the restore's catalog id filled in by
      `restore-def`)
  hbase_demo.py change  WORK            rows put and deleted; returns in the
                                        next whole second
  hbase_demo.py drop    WORK            keeps the table's cells, drops it
  hbase_demo.py restore-def WORK CATALOG_ID
  hbase_demo.py check   WORK            exit 0 when the table holds exactly
                                        the cells it had before the drop
"""

import json
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from servant_params import cluster_info, control, load, write  # noqa: E402

NAMESPACE = "demo"
TABLE = NAMESPACE + ":events"
HBASE_UUID = "hbase-demo"
SERVER = "rs1.demo.test,16020,1700000000000"
FIRST_ROWS = ("put '{t}', 'r1', 'cf:city', 'Oslo'; put '{t}', 'r2', 'cf:city', 'Lima'; "
              "put '{t}', 'r2', 'cf:temp', '21'; put '{t}', 'r3', 'cf:city', 'Pune'")
CHANGES = "put '{t}', 'r4', 'cf:city', 'Kyiv'; put '{t}', 'r1', 'cf:temp', '-3'; delete '{t}', 'r2', 'cf:temp'"


def home(work):
    return os.path.join(work, "hbase", "home")


def state_dir(work):
    return os.path.join(work, "hbase", "state")


def zookeeper_conf(directory):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    os.makedirs(os.path.join(directory, "data"), exist_ok=True)
    with open(os.path.join(directory, "zoo.cfg"), "w") as f:
        f.write("tickTime=2000\ndataDir=%s\nclientPort=%d\nclientPortAddress=127.0.0.1\n"
                "admin.enableServer=false\n4lw.commands.whitelist=ruok\nforceSync=no\n"
                % (os.path.join(directory, "data"), port))
    print(port)


def zookeeper_wait(port, pid):
    for _ in range(300):
        try:
            os.kill(pid, 0)
        except OSError:
            return 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.sendall(b"ruok")
                if s.recv(16) == b"imok":
                    return 0
        except OSError:
            pass
        time.sleep(0.1)
    return 1


def shell(work, statements):
    """Runs statements in the stand-in's shell; exits on a refusal."""
    env = dict(os.environ, HBASE_HOME=home(work))
    r = subprocess.run([os.path.join(home(work), "bin", "hbase"), "shell", "-n"], input=statements + "\n",
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if r.returncode != 0:
        sys.exit("the hbase shell refused %r:\n%s" % (statements, r.stdout))


def cells(work):
    table = load(os.path.join(state_dir(work), "state.json"))["tables"].get(TABLE)
    return None if table is None else sorted({json.dumps(c) for c in table["cells"]})


def lay_out(work, cluster_dir, zookeeper):
    """HBASE_HOME around the stand-in, as testing/hbase/hbase_peer_fixture
    lays it out: the region server starts with an active WAL."""
    h, tree = home(work), os.path.join(cluster_dir, "tree")
    for d in ("bin", "conf", "java/bin", "hadoop/bin"):
        os.makedirs(os.path.join(h, d))
    os.makedirs(state_dir(work))
    for d in ("WALs/" + SERVER, "oldWALs"):
        os.makedirs(os.path.join(tree, "hbase", d), exist_ok=True)
    os.symlink(os.path.join(SOURCE, "testing", "hbase", "hbase_peer.py"), os.path.join(h, "bin", "hbase"))
    write(os.path.join(h, "peer.json"), {"state_dir": state_dir(work), "hdfs_tree": tree,
                                         "hdfs_meta": os.path.join(cluster_dir, "meta"), "zookeeper": zookeeper,
                                         "znode_parent": "/hbase", "format": "2.x"})
    write(os.path.join(state_dir(work), "state.json"),
          {"namespaces": ["default", "hbase"], "tables": {}, "servers": [SERVER], "mirrored": False})
    site = {"hbase.security.authentication": "simple", "hbase.zookeeper.quorum": zookeeper}
    with open(os.path.join(h, "conf", "hbase-site.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<configuration>\n')
        for name, value in site.items():
            f.write("  <property>\n    <name>%s</name>\n    <value>%s</value>\n  </property>\n" % (name, value))
        f.write("</configuration>\n")
    shell(work, "flush '%s'" % SERVER)
    wal = SERVER.replace(",", "%2C") + ".1700000000001"
    open(os.path.join(tree, "hbase", "WALs", SERVER, wal), "w").close()


def setup(work, backupd, peers_json, cluster_dir, host, resource, pool, zookeeper):
    lay_out(work, cluster_dir, zookeeper)
    shell(work, "create_namespace '%s'; create '%s', 'cf'; %s" % (NAMESPACE, TABLE, FIRST_ROWS.format(t=TABLE)))
    b = load(backupd)
    cluster = cluster_info(load(peers_json))
    cluster["hbases"] = [{"uuid": HBASE_UUID, "cluster_uuid": host}]
    control(b, "PUT", "/_control/records/hbase/" + HBASE_UUID, {"uuid": HBASE_UUID, "cluster_uuid": host})
    control(b, "PUT", "/_control/records/cluster/" + host, cluster)
    control(b, "PUT", "/_control/instances/" + resource,
            [{"uuid": "i-hbase", "host_uuid": host, "type": "Hadoop",
              "extended_attrs": {"type": "hbase", "hbase_uuid": HBASE_UUID}}])
    control(b, "PUT", "/_control/minor/" + resource,
            {"id": resource, "name": resource,
             "extended_attrs": {"entries": ["/hbase/%s/%s" % (HBASE_UUID, NAMESPACE)]}})
    common = {"uid": "hbase-demo", "host_id": host, "max_seconds_retry": 60, "schedules": [{"type": 7}]}
    for subtype in ("full", "incremental"):
        write(os.path.join(work, "hbase-%s.json" % subtype),
              dict(common, id="demo-hbase-" + subtype, name="demo-hbase-" + subtype, type=1, subtype=subtype,
                   target={"id": pool},
                   source={"id": resource, "name": "HBase", "minor_resource_id": resource,
                           "minor_resource_name": resource},
                   options={"channels": 2}))
    write(os.path.join(work, "hbase-restore.json"),
          dict(common, id="demo-hbase-restore", name="demo-hbase-restore", type=2, subtype="full",
               source={"name": "HBase", "entries": [{"namespace": NAMESPACE}]},
               options={"channels": 2, "existing": "overwrite"}))


def restore_def(work, catalog_id):
    path = os.path.join(work, "hbase-restore.json")
    d = load(path)
    d["source"]["catalog_id"] = catalog_id
    write(path, d)


def drop(work):
    write(os.path.join(work, "hbase", "expected.json"), cells(work))
    shell(work, "disable '%s'; drop '%s'" % (TABLE, TABLE))


def check(work):
    expected, now = load(os.path.join(work, "hbase", "expected.json")), cells(work)
    same = now == expected
    print("    %s: %s" % (TABLE, "restored, the same %d cells (puts and deletes) as before the drop" % len(now)
                          if same else "MISSING OR DIFFERENT"))
    return 0 if same else 1


def change(work):
    shell(work, CHANGES.format(t=TABLE))
    # An incremental run replays the logs up to the whole second it starts
    # in: the next run starts in a later one.
    time.sleep(1.01 - time.time() % 1)


COMMANDS = {  # name: (argument count, what runs; its value, when a number, is the exit status)
    "zookeeper-conf": (1, zookeeper_conf),
    "zookeeper-wait": (2, lambda port, pid: zookeeper_wait(int(port), int(pid))),
    "setup": (8, setup),
    "change": (1, change),
    "drop": (1, drop),
    "restore-def": (2, restore_def),
    "check": (1, check),
}


def main():
    count, run = COMMANDS.get(sys.argv[1] if len(sys.argv) > 1 else "", (None, None))
    if count != len(sys.argv) - 2:
        sys.exit(__doc__)
    status = run(*sys.argv[2:])
    return status if isinstance(status, int) else 0


if __name__ == "__main__":
    sys.exit(main())
