"""Fills a fake HDFS cluster with a sample tree, as an operator's data would
look: written straight into the cluster directory (tree/ and meta/, the
format of testing/fakehdfs/README.md), then made snapshottable.

  sample_tree.py CLUSTER_DIR demo  HDFS_DIR [--big-kib N]
      nested directories, names with spaces and non-ASCII characters,
      several owners, groups and modes, chosen times, a few MB in all
  sample_tree.py CLUSTER_DIR files HDFS_DIR --count N --size BYTES [--dirs D]
      [--zeros]
      N files of BYTES each spread over D directories (benchmarks); with
      --zeros every byte is 0 (the best case of any compression)

Files named *.log, *.csv or *.txt hold log-like text (it compresses), the
others random bytes. Prints one JSON line: {"files": n, "dirs": n, "bytes": n}.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "namenode_http"))
import fakehdfs_store  # noqa: E402

DAY = 86400
BASE_TIME = 1600000000  # whole seconds: HDFS clients set times in seconds


def log_text(size, seed):
    words = ["GET", "PUT", "INFO", "WARN", "ok", "user=alice", "user=bob", "région", "took"]
    out = bytearray()
    i = seed
    while len(out) < size:
        i = (i * 1103515245 + 12345) & 0x7FFFFFFF
        out += ("2024-12-31T%02d:%02d:%02d %s %s %d ms\n" % (
            i % 24, i % 60, (i >> 8) % 60, words[i % len(words)],
            words[(i >> 4) % len(words)], i % 997)).encode()
    return bytes(out[:size])


class Tree:
    def __init__(self, cluster_dir, root):
        self.store = fakehdfs_store.Store(cluster_dir)
        self.root = fakehdfs_store.parse_path(root)
        self.files = self.dirs = self.bytes = 0
        self.dir_times = []      # set once every child is in place

    def local(self, parts):
        return os.path.join(self.store.tree, *parts) if parts else self.store.tree

    def attrs(self, parts, owner, group, mode):
        self.store.write_attrs(fakehdfs_store.attrs_file(self.store.meta, parts),
                               {"owner": owner, "group": group,
                                "permission": fakehdfs_store.permission_text(mode)})

    def mkdir(self, rel, owner="hdfs", group="supergroup", mode=0o755, mtime=None):
        parts = self.root + rel
        os.makedirs(self.local(parts), exist_ok=True)
        self.attrs(parts, owner, group, mode)
        self.dirs += 1
        if mtime is not None:
            self.dir_times.append((self.local(parts), mtime))

    def write(self, rel, size, owner="hdfs", group="supergroup", mode=0o644, mtime=None,
              chunk=1 << 20, zeros=False):
        """Random bytes, or log-like text (which compresses) for text names,
        or with `zeros` nothing but zero bytes."""
        parts = self.root + rel
        path = self.local(parts)
        text = rel[-1].endswith((".log", ".csv", ".txt"))
        with open(path, "wb") as f:
            left = size
            while left > 0:
                n = min(chunk, left)
                f.write(bytes(n) if zeros else log_text(n, self.files) if text else os.urandom(n))
                left -= n
        self.attrs(parts, owner, group, mode)
        if mtime is not None:
            os.utime(path, (mtime + 3600, mtime))
        self.files += 1
        self.bytes += size

    def finish(self):
        for path, mtime in reversed(self.dir_times):
            os.utime(path, (mtime + 60, mtime))
        self.store.allow_snapshot(self.root)
        return {"files": self.files, "dirs": self.dirs, "bytes": self.bytes}


def demo(t, big_kib):
    t.mkdir([], "hdfs", "supergroup", 0o755, BASE_TIME)
    layout = [
        (["warehouse"], "hive", "hadoop", 0o750),
        (["warehouse", "sales 2024"], "hive", "analysts", 0o770),
        (["warehouse", "sales 2024", "région=Île-de-France"], "alice", "analysts", 0o750),
        (["logs"], "yarn", "hadoop", 0o755),
        (["logs", "2024", "12", "31"], "yarn", "hadoop", 0o711),
        (["users", "bob"], "bob", "staff", 0o700),
        (["users", "bob", "empty dir"], "bob", "staff", 0o755),
        (["日本語のフォルダ"], "carol", "国際", 0o775),
    ]
    for i, (rel, owner, group, mode) in enumerate(layout):
        for depth in range(1, len(rel)):
            if not os.path.isdir(t.local(t.root + rel[:depth])):
                t.mkdir(rel[:depth], owner, group, mode, BASE_TIME + i * DAY)
        t.mkdir(rel, owner, group, mode, BASE_TIME + i * DAY + 7)
    files = [
        (["warehouse", "sales 2024", "part-00000.parquet"], big_kib * 1024, "hive", "analysts", 0o640),
        (["warehouse", "sales 2024", "part-00001.parquet"], big_kib * 512 + 17, "hive", "analysts", 0o640),
        (["warehouse", "sales 2024", "région=Île-de-France", "données été.csv"], 70001, "alice",
         "analysts", 0o600),
        (["warehouse", "_SUCCESS"], 0, "hive", "hadoop", 0o444),
        (["users", "bob", "notes with  two spaces.txt"], 1234, "bob", "staff", 0o600),
        (["users", "bob", "script.sh"], 300, "bob", "staff", 0o755),
        (["日本語のフォルダ", "報告書 2024.txt"], 4096, "carol", "国際", 0o664),
        (["日本語のフォルダ", "emoji 🚀.bin"], 65536, "carol", "国際", 0o644),
        (["top level.dat"], 131072 + 1, "hdfs", "supergroup", 0o644),
    ]
    for hour in range(24):
        files.append((["logs", "2024", "12", "31", "app-%02d.log" % hour], 5000 + hour * 997,
                      "yarn", "hadoop", 0o640))
    for i, (rel, size, owner, group, mode) in enumerate(files):
        t.write(rel, size, owner, group, mode, BASE_TIME + 1000 * i + 11)


def many_files(t, count, size, dirs, zeros):
    t.mkdir([], mtime=BASE_TIME)
    per_dir = max(1, -(-count // max(1, dirs)))
    for i in range(count):
        d = ["d%04d" % (i // per_dir)]
        if i % per_dir == 0:
            t.mkdir(d, mtime=BASE_TIME + i)
        t.write(d + ["f%06d" % i], size, mtime=BASE_TIME + i, chunk=8 << 20, zeros=zeros)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cluster")
    ap.add_argument("profile", choices=["demo", "files"])
    ap.add_argument("path")
    ap.add_argument("--big-kib", type=int, default=3072)
    ap.add_argument("--count", type=int, default=1)
    ap.add_argument("--size", type=int, default=4096)
    ap.add_argument("--dirs", type=int, default=1)
    ap.add_argument("--zeros", action="store_true")
    a = ap.parse_args()
    t = Tree(a.cluster, a.path)
    if a.profile == "demo":
        demo(t, a.big_kib)
    else:
        many_files(t, a.count, a.size, a.dirs, a.zeros)
    print(json.dumps(t.finish()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
