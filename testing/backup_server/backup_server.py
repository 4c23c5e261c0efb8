#!/usr/bin/python3
"""Backup-server peer: the parts of the backup server that the module talks
to, over HTTP on a loopback port.

  GET  /v5/hadoop/upload_file/NAME   uploaded files (upload_file.py)
  POST /v5/jsonrpc                   JSON-RPC 2.0: "hadoop.query",
                                     "instance.query" (hadoop_records.py);
                                     "catalog.commit", "catalog.view"
                                     (catalog.py); "pool.query",
                                     "pool.merging", "lanfree.prepare",
                                     "job.alert" (pools.py)
  GET  /v5/r/hadoop/cluster          cluster and minor-resource reads
  GET  /v5/r/resources/minor         (resources.py)
  /_control/...                      test control (control.py)
  GET  /_state                       what the catalog and pools hold, for
                                     assertions (control token)

Every request but the control ones needs the access key (X-Access-Key) or
the local-authentication proof (X-Backupd-Local-Auth). Secrets come through
the environment, never the command line:
  BACKUP_SERVER_ACCESS_KEYS   accepted access keys, comma-separated
  BACKUP_SERVER_LOCAL_AUTH    the local-authentication proof
  BACKUP_SERVER_CONTROL_TOKEN token of the control routes

Binds --bind (127.0.0.1) on --port (0: any free port) and prints
"PORT <n>" on stdout once it listens. Each request is appended to
WORK/requests.log as one JSON line (no header values; secrets in bodies
masked). New services add a module with register(peer, ...) and a line in
main().
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import control  # noqa: E402
import hadoop_records  # noqa: E402
import json_rpc  # noqa: E402
import peer_core  # noqa: E402
import upload_file  # noqa: E402
import catalog  # noqa: E402
import pools  # noqa: E402
import resources  # noqa: E402
import dr_test  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--work", required=True, help="work directory (request log, default files)")
    ap.add_argument("--files", help="uploaded files (default WORK/files)")
    ap.add_argument("--records", help="JSON document of records to start with")
    ap.add_argument("--host-public-key", help="PEM public key Hive passwords are encrypted for")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()

    keys = os.environ.get("BACKUP_SERVER_ACCESS_KEYS", "").split(",")
    credentials = peer_core.Credentials(keys, os.environ.get("BACKUP_SERVER_LOCAL_AUTH"))
    token = os.environ.get("BACKUP_SERVER_CONTROL_TOKEN")
    if not token:
        sys.exit("BACKUP_SERVER_CONTROL_TOKEN must be set")
    os.makedirs(args.work, exist_ok=True)
    peer = peer_core.Peer(args.work, credentials, token)

    control.register(peer)
    json_rpc.register(peer)
    upload_file.register(peer, args.files or os.path.join(args.work, "files"))
    store = hadoop_records.register(peer, args.host_public_key)
    resources.register(peer, store)
    pool_store = pools.register(peer)
    catalog_store = catalog.register(peer, pool_store.dir_of)
    dr_tests = dr_test.register(peer, catalog_store)
    control.register_state(peer, lambda: dict(pool_store.state(), sets=catalog_store.all_sets(),
                                               dr_contexts=dr_tests.state()))
    if args.records:
        with open(args.records) as f:
            store.load(json.load(f))

    server = peer.serve(args.bind, args.port, args.cert, args.key)
    peer.port = server.server_address[1]
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
