"""Compares two directories of a fake HDFS cluster entry by entry, through
the cluster directory (testing/fakehdfs/README.md) and the attribute rules
the NameNode peers apply: kind, length, content (SHA-256), owner, group,
permission and modification time.

  compare_trees.py [--snapshot-root] CLUSTER_DIR SOURCE_DIR RESTORED_DIR

--snapshot-root: the set was taken from a snapshot of SOURCE_DIR. HDFS
reports the modification time of a snapshot's root as the snapshot's
creation time, so that is what the set holds for the top directory, and
its time is not compared.

Access times are left out: reading the source for the backup is an access,
as on a real cluster, so the source's access times move during the backup.
Replication and block size are left out too: a restore writes with the
replication it is asked for.

Prints the differences (at most 50) and one JSON summary line; exit status
0 when the trees match, 1 when they differ, 2 on a usage error.
"""

import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "namenode_http"))
import fakehdfs_store  # noqa: E402

ATTRS = ("owner", "group", "permission", "mtime")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            b = f.read(1 << 20)
            if not b:
                return h.hexdigest()
            h.update(b)


def walk(store, parts):
    """{relative path: status with "data"} of the entry at parts and below."""
    out = {}
    loc = store.resolve(parts)
    st = store.status(loc)
    if st is None:
        return out
    st["data"] = loc.data
    out[""] = st
    if st["is_dir"]:
        for name, _ in store.list(loc):
            for rel, child in walk(store, parts + [name]).items():
                out["/" + name + rel] = child
    return out


def main():
    args = sys.argv[1:]
    snapshot_root = args[:1] == ["--snapshot-root"]
    if snapshot_root:
        args = args[1:]
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    store = fakehdfs_store.Store(args[0])
    src = walk(store, fakehdfs_store.parse_path(args[1]))
    dst = walk(store, fakehdfs_store.parse_path(args[2]))
    if snapshot_root and "" in src and "" in dst:
        src[""]["mtime"] = dst[""]["mtime"]
    diffs = []
    if not src:
        diffs.append("source %s does not exist" % args[1])
    for rel in sorted(set(src) | set(dst)):
        name = rel or "/"
        a, b = src.get(rel), dst.get(rel)
        if a is None or b is None:
            diffs.append("%s: only in the %s" % (name, "source" if a else "restored tree"))
            continue
        if a["is_dir"] != b["is_dir"]:
            diffs.append("%s: directory on one side, file on the other" % name)
            continue
        for k in ATTRS:
            if a[k] != b[k]:
                shown = (lambda v: "%o" % v) if k == "permission" else str
                diffs.append("%s: %s %s, restored %s" % (name, k, shown(a[k]), shown(b[k])))
        if not a["is_dir"]:
            if a["length"] != b["length"]:
                diffs.append("%s: length %d, restored %d" % (name, a["length"], b["length"]))
            elif digest(a["data"]) != digest(b["data"]):
                diffs.append("%s: content differs" % name)
    for d in diffs[:50]:
        print("  differs: " + d)
    if len(diffs) > 50:
        print("  ... and %d more" % (len(diffs) - 50))
    files = [s for s in src.values() if not s["is_dir"]]
    print(json.dumps({"files": len(files), "dirs": len(src) - len(files),
                      "bytes": sum(s["length"] for s in files), "differences": len(diffs)}))
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
