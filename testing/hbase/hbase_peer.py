#!/usr/bin/python3
"""A stand-in for the `hbase` launcher: `hbase shell -n` (statements on
standard input) and the tools ExportSnapshot, WALPlayer and
LoadIncrementalHFiles, over a state directory and the fake HDFS tree.

Layout ($HBASE_HOME):
  bin/hbase        this program
  conf/            hbase-site.xml
  peer.json        {"state_dir", "hdfs_tree", "zookeeper" ("127.0.0.1:port"
                   or null), "znode_parent", "format" ("2.x" or "1.x")}
State directory:
  state.json       namespaces, tables (cells), region servers
  failures.json    {"<command or tool>": {"exit": N, "message": "...",
                   "times": N}}: the next runs of it fail
  invocations.log  one JSON line per run: argv, env, stdin
  costs.json       {"<ns:table>" or "*": {"delay": seconds, "fail": "message"}}:
                   what an ExportSnapshot or WALPlayer run of that table
                   costs (a sleep, outside the lock) and whether it fails
  runs.log         one JSON line as each tool run of a table starts and
                   ends: {"tool", "table", "event": "start"|"end", "t"}
  lock             flock target; one run at a time
HDFS tree: /hbase/WALs/<server>/<server with %2C>.<ms> (active WAL, JSON
lines), /hbase/oldWALs/ (rolled), /hbase/.hbase-snapshot/<name>/ (a
snapshot: .snapshotinfo and data.manifest, frozen cells).
"""
import array
import fcntl
import json
import os
import pwd
import re
import select
import shutil
import socket
import struct
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "namenode_http"))

from fakehdfs_store import attrs_file, parse_path  # noqa: E402

BANNER = [
    "HBase Shell",
    'Use "help" to get list of supported commands.',
    'Use "exit" to quit this interactive shell.',
    "For Reference, please visit: http://hbase.apache.org/2.0/book.html#shell",
    "Version 2.4.17, r7fd096f39b4284da0e3f5d0a8f5b0ad7f3bd9c15, Fri Mar 31 18:10:52 UTC 2023",
]
NO_FILES = ("Bulk load operation did not find any files to load in directory %s. Does it contain files "
            "in subdirectories that correspond to column family names?")


class Failure(Exception):
    """A shell command's error: `cls` and message as the shell prints them."""

    def __init__(self, cls, message):
        Exception.__init__(self, message)
        self.cls = cls
        self.message = message


def now_ms():
    return int(time.time() * 1000)


def log4j(level, logger, text):
    stamp = time.strftime("%Y-%m-%d %H:%M:%S") + ",%03d" % (now_ms() % 1000)
    sys.stderr.write("%s %-5s [main] %s: %s\n" % (stamp, level, logger, text))


class Peer:
    def __init__(self, home):
        self.home = home
        with open(os.path.join(home, "peer.json")) as f:
            self.conf = json.load(f)
        self.state_dir = self.conf["state_dir"]
        self.tree = self.conf["hdfs_tree"]
        self.lock = open(os.path.join(self.state_dir, "lock"), "a")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        with open(os.path.join(self.state_dir, "state.json")) as f:
            self.state = json.load(f)
        self.changed = False

    # ------------------------------------------------------------ storage
    def save(self):
        path = os.path.join(self.state_dir, "state.json")
        with open(path + ".tmp", "w") as f:
            json.dump(self.state, f, indent=1, sort_keys=True)
        os.replace(path + ".tmp", path)
        if self.changed or not self.state.get("mirrored", True):
            self.mirror()

    def local(self, hdfs_path):
        hdfs_path = cluster_path(hdfs_path)
        if not hdfs_path.startswith("/") or "/../" in hdfs_path + "/":
            raise Failure("java.lang.IllegalArgumentException", "Bad path " + hdfs_path)
        return self.tree + hdfs_path

    def take_failure(self, key):
        path = os.path.join(self.state_dir, "failures.json")
        try:
            with open(path) as f:
                failures = json.load(f)
        except (OSError, ValueError):
            return None
        f = failures.get(key)
        if f is None:
            return None
        times = f.get("times", 1)
        if times <= 1:
            del failures[key]
        else:
            f["times"] = times - 1
        with open(path, "w") as out:
            json.dump(failures, out)
        return f

    def log_invocation(self, stdin_text):
        entry = {"argv": run_argv()[1:], "env": dict(run_env()), "stdin": stdin_text}
        with open(os.path.join(self.state_dir, "invocations.log"), "a") as f:
            f.write(json.dumps(entry, sort_keys=True) + "\n")

    def mirror(self):
        """Namespaces and tables as HBase mirrors them in ZooKeeper."""
        hosts = self.conf.get("zookeeper")
        if not hosts:
            return
        from kazoo.client import KazooClient
        parent = self.conf.get("znode_parent", "/hbase")
        zk = KazooClient(hosts=hosts)
        zk.start(timeout=10)
        try:
            want = {
                "namespace": set(self.state["namespaces"]),
                "table": set(bare_name(t) for t in self.state["tables"]),
                "rs": set(self.state["servers"]),
            }
            self.state["mirrored"] = True
            for node, names in want.items():
                base = parent + "/" + node
                zk.ensure_path(base)
                have = set(zk.get_children(base))
                for name in have - names:
                    zk.delete(base + "/" + name, recursive=True)
                for name in names - have:
                    zk.create(base + "/" + name, b"")
        finally:
            zk.stop()
            zk.close()

    def set_attrs(self, hdfs_path, owner, group, mode, file_mode=None):
        """Owner, group and mode of a copied tree, kept where the fake HDFS
        keeps attributes (fakehdfs_store.attrs_file), under its cluster lock."""
        meta = self.conf.get("hdfs_meta")
        if not meta or not (owner or group or mode):
            return
        base = cluster_path(hdfs_path)
        paths, files_of = [base], []
        for root, dirs, files in os.walk(self.local(base)):
            rel = root[len(self.tree):]
            paths.extend(rel + "/" + n for n in dirs)
            files_of.extend(rel + "/" + n for n in files)
        paths = [(p, mode) for p in paths] + [(p, file_mode or mode) for p in files_of]
        with open(os.path.join(os.path.dirname(meta), "lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for n, (path, path_mode) in enumerate(paths):
                attr_file = attrs_file(meta, parse_path(path))
                os.makedirs(os.path.dirname(attr_file), exist_ok=True)
                try:
                    with open(attr_file) as f:
                        attrs = json.load(f)
                except (OSError, ValueError):
                    attrs = {}
                for key, value in (("owner", owner), ("group", group), ("permission", path_mode)):
                    if value:
                        attrs[key] = value
                tmp = os.path.join(os.path.dirname(attr_file), "::tmp.%d.%d" % (os.getpid(), n))
                with open(tmp, "w") as f:
                    json.dump(attrs, f)
                os.replace(tmp, attr_file)

    def apply_umask(self, hdfs_path, props):
        """What a tool writes: its creator (HADOOP_USER_NAME, else the OS
        user) owns it, modes masked by fs.permissions.umask-mode, HDFS's
        own default 022 when the run does not set it."""
        mask = int(props.get("fs.permissions.umask-mode", "022"), 8)
        owner = run_env().get("HADOOP_USER_NAME") or pwd.getpwuid(os.getuid()).pw_name
        self.set_attrs(hdfs_path, owner, None, "%o" % (0o777 & ~mask), "%o" % (0o666 & ~mask))

    # ------------------------------------------------------------- tables
    def table_key(self, name):
        ns, _, t = name.rpartition(":")
        ns = ns or "default"
        return ns + ":" + t

    def table(self, name):
        key = self.table_key(name)
        if key not in self.state["tables"]:
            raise Failure("org.apache.hadoop.hbase.TableNotFoundException", name)
        return self.state["tables"][key]

    def create_table(self, name, families):
        key = self.table_key(name)
        ns = key.split(":")[0]
        if ns not in self.state["namespaces"]:
            raise Failure("org.apache.hadoop.hbase.NamespaceNotFoundException", ns)
        if key in self.state["tables"]:
            raise Failure("org.apache.hadoop.hbase.TableExistsException", bare_name(key))
        self.state["tables"][key] = {"enabled": True, "families": sorted(families), "cells": []}
        self.changed = True
        return self.state["tables"][key]

    def write_cell(self, name, row, column, value, ts):
        table = self.table(name)
        if ts is None:
            ts = now_ms()
        cell = [row, column, ts, value]
        table["cells"].append(cell)
        server = sorted(self.state["servers"])[0] if self.state["servers"] else None
        if server is not None:
            wal = self.active_wal(server)
            entry = {"table": self.table_key(name), "row": row, "column": column, "ts": ts,
                     "type": "Put" if value is not None else "Delete", "value": value,
                     "write_time": now_ms()}
            with open(self.local(wal), "a") as f:
                f.write(json.dumps(entry, sort_keys=True) + "\n")

    # ---------------------------------------------------------------- WAL
    def wal_dir(self, server):
        return "/hbase/WALs/" + server

    def active_wal(self, server):
        d = self.local(self.wal_dir(server))
        os.makedirs(d, exist_ok=True)
        files = sorted(f for f in os.listdir(d) if not f.startswith("."))
        if files:
            return self.wal_dir(server) + "/" + files[-1]
        return self.new_wal(server, 0)

    def new_wal(self, server, after_ms):
        stamp = max(now_ms(), after_ms + 1)
        path = self.wal_dir(server) + "/" + server.replace(",", "%2C") + "." + str(stamp)
        os.makedirs(os.path.dirname(self.local(path)), exist_ok=True)
        open(self.local(path), "a").close()
        return path

    def roll(self, server):
        if server not in self.state["servers"]:
            raise Failure("org.apache.hadoop.hbase.ipc.ServerNotRunningYetException",
                          "Server " + server + " is not running")
        wal = self.active_wal(server)
        old = self.local("/hbase/oldWALs")
        os.makedirs(old, exist_ok=True)
        name = os.path.basename(wal)
        shutil.move(self.local(wal), os.path.join(old, name))
        self.new_wal(server, int(name.rsplit(".", 1)[1]))

    # ---------------------------------------------------------- snapshots
    def snapshot_dir(self, root, name):
        return self.local(root.rstrip("/") + "/.hbase-snapshot/" + name)

    def snapshots(self):
        base = self.local("/hbase/.hbase-snapshot")
        found = []
        if os.path.isdir(base):
            for name in sorted(os.listdir(base)):
                info = os.path.join(base, name, ".snapshotinfo")
                if name != ".tmp" and os.path.isfile(info):
                    with open(info) as f:
                        found.append(json.load(f))
        return found

    def snapshot_manifest(self, name):
        d = self.snapshot_dir("/hbase", name)
        if not os.path.isfile(os.path.join(d, ".snapshotinfo")):
            raise Failure("org.apache.hadoop.hbase.snapshot.SnapshotDoesNotExistException",
                          "Snapshot '" + name + "' doesn't exist on the filesystem")
        with open(os.path.join(d, ".snapshotinfo")) as f:
            info = json.load(f)
        with open(os.path.join(d, "data.manifest")) as f:
            return info, json.load(f)


def cluster_path(uri):
    """The path in the cluster's tree of a plain path or of an hdfs:// or
    viewfs:// URI (the mount table sends every viewfs path to the one
    cluster); other URIs stay as they are and are refused as paths."""
    m = re.match(r"^(?:hdfs|viewfs)://[^/]*(/.*)$", uri)
    return m.group(1) if m else uri


def bare_name(key):
    ns, _, t = key.partition(":")
    return t if ns == "default" else key


# ---------------------------------------------------------------- shell
def split_statements(text):
    """Statements separated by ';' or newlines, outside quoted literals."""
    out, cur, quote, i = [], "", None, 0
    while i < len(text):
        c = text[i]
        if quote:
            cur += c
            if c == "\\" and i + 1 < len(text):
                cur += text[i + 1]
                i += 1
            elif c == quote:
                quote = None
        elif c in "'\"":
            quote = c
            cur += c
        elif c in ";\n":
            out.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    out.append(cur)
    return [s.strip() for s in out if s.strip()]


def parse_statement(stmt):
    m = re.match(r"^([a-z_]+)\s*(.*)$", stmt, re.S)
    if not m:
        raise Failure("SyntaxError", "syntax error in: " + stmt)
    name, rest = m.group(1), m.group(2).strip()
    args = []
    i = 0
    while i < len(rest):
        c = rest[i]
        if c in " ,\t":
            i += 1
        elif c in "'\"":
            quote, i, value = c, i + 1, ""
            while True:
                if i >= len(rest):
                    raise Failure("SyntaxError", "unterminated string meets end of file")
                ch = rest[i]
                if ch == "\\" and i + 1 < len(rest) and rest[i + 1] in (quote, "\\"):
                    value += rest[i + 1]
                    i += 2
                elif ch == quote:
                    i += 1
                    break
                else:
                    value += ch
                    i += 1
            args.append(value)
        else:
            m = re.match(r"-?\d+", rest[i:])
            if not m:
                raise Failure("NameError", "undefined local variable or method `%s' for main:Object" %
                              rest[i:].split()[0])
            args.append(int(m.group(0)))
            i += len(m.group(0))
    return name, args


def want(args, n, command):
    if len(args) < n or any(not isinstance(a, str) for a in args[:n]):
        raise Failure("ArgumentError", "wrong number of arguments for " + command)


class Shell:
    def __init__(self, peer):
        self.peer = peer
        self.old = peer.conf.get("format") == "1.x"

    def footer(self, rows, started):
        took = "%.4f" % (time.time() - started)
        if self.old:
            print("%d row(s) in %s seconds" % (rows or 0, took))
        else:
            if rows is not None:
                print("%d row(s)" % rows)
            print("Took %s seconds" % took)

    def rows(self, header, names):
        print(header)
        for n in names:
            print(n)
        return len(names)

    def run(self, statements):
        p = self.peer
        for stmt in statements:
            started = time.time()
            try:
                name, args = parse_statement(stmt)
                fail = p.take_failure(name)
                if fail is not None:
                    raise Failure(fail.get("class", "RuntimeError"), fail.get("message", name + " failed"))
                handler = getattr(self, "cmd_" + name, None)
                if handler is None:
                    raise Failure("NameError", "undefined local variable or method `%s' for main:Object" % name)
                rows = handler(args)
            except Failure as e:
                if not self.old:
                    self.footer(None, started)
                print("ERROR %s: %s" % (e.cls, e.message) if e.cls else "ERROR: " + e.message)
                if "." in e.cls:
                    sys.stderr.write("java exception\n")
                return 1
            self.footer(rows, started)
        return 0

    # listings
    def cmd_list(self, args):
        return self.rows("TABLE", sorted(bare_name(t) for t in self.peer.state["tables"]))

    def cmd_list_namespace(self, args):
        return self.rows("NAMESPACE", sorted(self.peer.state["namespaces"]))

    def cmd_list_namespace_tables(self, args):
        want(args, 1, "list_namespace_tables")
        if args[0] not in self.peer.state["namespaces"]:
            raise Failure("org.apache.hadoop.hbase.NamespaceNotFoundException", args[0])
        return self.rows("TABLE", sorted(t.split(":", 1)[1] for t in self.peer.state["tables"]
                                         if t.split(":", 1)[0] == args[0]))

    def cmd_list_table_snapshots(self, args):
        want(args, 1, "list_table_snapshots")
        key = self.peer.table_key(args[0])
        found = [s for s in self.peer.snapshots() if s["table"] == key]
        print("SNAPSHOT  TABLE + CREATION TIME")
        for s in found:
            when = time.strftime("%Y-%m-%d %H:%M:%S %z", time.localtime(s["creation_time"] / 1000))
            print(" %s %s (%s)" % (s["name"], bare_name(s["table"]), when))
        return len(found)

    # namespaces and tables
    def cmd_create_namespace(self, args):
        want(args, 1, "create_namespace")
        if args[0] in self.peer.state["namespaces"]:
            raise Failure("org.apache.hadoop.hbase.NamespaceExistException", args[0])
        self.peer.state["namespaces"].append(args[0])
        self.peer.changed = True

    def cmd_create(self, args):
        want(args, 2, "create")
        self.peer.create_table(args[0], args[1:])

    def cmd_enable(self, args):
        want(args, 1, "enable")
        self.peer.table(args[0])["enabled"] = True

    def cmd_disable(self, args):
        want(args, 1, "disable")
        self.peer.table(args[0])["enabled"] = False

    def cmd_drop(self, args):
        want(args, 1, "drop")
        t = self.peer.table(args[0])
        if t["enabled"]:
            raise Failure("RuntimeError", "Table %s is enabled. Disable it first." % args[0])
        del self.peer.state["tables"][self.peer.table_key(args[0])]
        self.peer.changed = True

    # cells (test-only writes: each appends to its region server's WAL)
    def cmd_put(self, args):
        want(args, 4, "put")
        ts = args[4] if len(args) > 4 and isinstance(args[4], int) else None
        self.peer.write_cell(args[0], args[1], args[2], args[3], ts)

    def cmd_delete(self, args):
        want(args, 3, "delete")
        ts = args[3] if len(args) > 3 and isinstance(args[3], int) else None
        self.peer.write_cell(args[0], args[1], args[2], None, ts)

    # snapshots
    def cmd_snapshot(self, args):
        want(args, 2, "snapshot")
        table, name = args[0], args[1]
        t = self.peer.table(table)
        d = self.peer.snapshot_dir("/hbase", name)
        if os.path.exists(d):
            raise Failure("org.apache.hadoop.hbase.snapshot.SnapshotExistsException",
                          "Snapshot '%s' already stored on the filesystem." % name)
        os.makedirs(d)
        # As HBase's manifest, the table's descriptor with its data: a
        # family without cells is part of the table all the same.
        with open(os.path.join(d, "data.manifest"), "w") as f:
            json.dump({"descriptor": {"families": t["families"]}, "cells": t["cells"]}, f)
        with open(os.path.join(d, ".snapshotinfo"), "w") as f:
            json.dump({"name": name, "table": self.peer.table_key(table), "creation_time": now_ms()}, f)

    def cmd_delete_snapshot(self, args):
        want(args, 1, "delete_snapshot")
        self.peer.snapshot_manifest(args[0])
        shutil.rmtree(self.peer.snapshot_dir("/hbase", args[0]))

    def cmd_clone_snapshot(self, args):
        want(args, 2, "clone_snapshot")
        _, manifest = self.peer.snapshot_manifest(args[0])
        key = self.peer.table_key(args[1])
        ns = key.split(":")[0]
        if key in self.peer.state["tables"]:
            raise Failure("org.apache.hadoop.hbase.TableExistsException", "Table already exists: %s!" % args[1])
        if ns not in self.peer.state["namespaces"]:
            raise Failure("org.apache.hadoop.hbase.NamespaceNotFoundException", "Unknown namespace: %s!" % ns)
        self.peer.create_table(args[1], manifest["descriptor"]["families"])["cells"] = manifest["cells"]

    # region servers
    def cmd_flush(self, args):
        want(args, 1, "flush")
        if args[0] not in self.peer.state["servers"]:
            self.peer.table(args[0])

    def cmd_wal_roll(self, args):
        want(args, 1, "wal_roll")
        self.peer.roll(args[0])

    cmd_hlog_roll = cmd_wal_roll


# ---------------------------------------------------------------- tools
def parse_tool_args(args):
    props, rest = {}, []
    for a in args:
        if a.startswith("-D") and "=" in a:
            k, v = a[2:].split("=", 1)
            props[k] = v
        else:
            rest.append(a)
    return props, rest


def tool_export_snapshot(peer, args):
    props, args = parse_tool_args(args)
    opts, flags, i = {}, set(), 0
    while i < len(args):
        a = args[i]
        if a in ("-overwrite", "-no-checksum-verify", "-no-target-verify"):
            flags.add(a)
            i += 1
        elif a in ("-snapshot", "-copy-to", "-copy-from", "-target", "-chuser", "-chgroup", "-chmod", "-mappers",
                   "-bandwidth") and i + 1 < len(args):
            opts[a] = args[i + 1]
            i += 2
        else:
            log4j("ERROR", "snapshot.ExportSnapshot", "Unknown option: " + a)
            return 1
    name = opts.get("-snapshot")
    if not name:
        log4j("ERROR", "snapshot.ExportSnapshot", "Snapshot name not provided.")
        return 1
    if "-copy-to" not in opts:
        log4j("ERROR", "snapshot.ExportSnapshot", "Destination file-system (--copy-to) not provided.")
        return 0
    src = peer.snapshot_dir(opts.get("-copy-from", "/hbase"), name)
    dst = peer.snapshot_dir(opts["-copy-to"], name)
    if not os.path.isfile(os.path.join(src, ".snapshotinfo")):
        log4j("ERROR", "snapshot.ExportSnapshot",
              "Snapshot export failed: Snapshot '%s' doesn't exist on the filesystem" % name)
        return 1
    if os.path.exists(dst):
        if "-overwrite" not in flags:
            log4j("ERROR", "snapshot.ExportSnapshot",
                  "The snapshot '%s' already exists in the destination: %s" % (name, opts["-copy-to"]))
            return 1
        shutil.rmtree(dst)
    log4j("INFO", "snapshot.ExportSnapshot", "Copy Snapshot Manifest from %s to %s" % (src, dst))
    shutil.copytree(src, dst)
    copied = opts["-copy-to"].rstrip("/") + "/.hbase-snapshot/" + name
    peer.apply_umask(opts["-copy-to"], props)
    peer.set_attrs(copied, opts.get("-chuser"), opts.get("-chgroup"), opts.get("-chmod"))
    log4j("INFO", "snapshot.ExportSnapshot", "Export Completed: " + name)
    return 0


def read_wal_entries(peer, wal_dir):
    base = peer.local(wal_dir)
    entries = []
    for root, _, files in os.walk(base):
        for fname in sorted(files):
            with open(os.path.join(root, fname)) as f:
                entries.extend(json.loads(line) for line in f if line.strip())
    return entries


def tool_wal_player(peer, args):
    props, rest = parse_tool_args(args)
    if not rest:
        sys.stderr.write("ERROR: Wrong number of arguments: 0\nUsage: WALPlayer [options] <WAL inputdir> "
                         "[<tables> <tableMappings>]\n")
        return 255
    wal_dir, tables = rest[0], rest[1].split(",") if len(rest) > 1 else []
    out = props.get("wal.bulk.output")
    if out is not None and len(tables) != 1:
        log4j("ERROR", "mapreduce.WALPlayer", "Exactly one table must be specified for the bulk export option")
        return 1
    start = int(props.get("wal.start.time", "0"))
    end = int(props.get("wal.end.time", str(2 ** 63 - 1)))
    if out is None:
        log4j("ERROR", "mapreduce.WALPlayer", "only bulk output is supported here")
        return 1
    key = peer.table_key(tables[0])
    if key not in peer.state["tables"]:
        log4j("ERROR", "mapreduce.WALPlayer", "org.apache.hadoop.hbase.TableNotFoundException: " + tables[0])
        return 1
    if not os.path.isdir(peer.local(wal_dir)) and props.get("wal.input.ignore.missing.files") != "true":
        log4j("ERROR", "mapreduce.WALPlayer", "java.io.FileNotFoundException: " + wal_dir)
        return 1
    out_dir = peer.local(out)
    os.makedirs(out_dir, exist_ok=True)
    # The window is on each entry's write time (its WAL key), not on the
    # cell's own timestamp, which a client may set to any value.
    kept = [e for e in read_wal_entries(peer, wal_dir) if e["table"] == key and start <= e["write_time"] <= end]
    by_family = {}
    for e in kept:
        by_family.setdefault(e["column"].split(":")[0], []).append([e["row"], e["column"], e["ts"], e["value"]])
    for family, cells in sorted(by_family.items()):
        os.makedirs(os.path.join(out_dir, family), exist_ok=True)
        with open(os.path.join(out_dir, family, "hfile-%d" % now_ms()), "w") as f:
            json.dump(cells, f)
    peer.apply_umask(out, props)
    log4j("INFO", "mapreduce.WALPlayer", "Job replay completed: %d cell(s) of %s" % (len(kept), key))
    return 0


def tool_load_incremental_hfiles(peer, args):
    props, rest = parse_tool_args(args)
    if len(rest) != 2:
        sys.stderr.write("usage: completebulkload /path/to/hfileoutputformat-output tablename\n")
        return 255
    path, table = rest
    local = peer.local(path)
    if not os.path.isdir(local):
        log4j("ERROR", "tool.LoadIncrementalHFiles",
              "java.io.FileNotFoundException: Bulkload dir %s not found" % path)
        return 1
    hfiles = []
    for family in sorted(os.listdir(local)):
        fdir = os.path.join(local, family)
        if os.path.isdir(fdir) and not family.startswith(("_", ".")):
            hfiles.extend(os.path.join(fdir, h) for h in sorted(os.listdir(fdir)))
    if not hfiles:
        log4j("WARN", "tool.LoadIncrementalHFiles", NO_FILES % ("hdfs://localhost" + path))
        return 255
    key = peer.table_key(table)
    if key not in peer.state["tables"]:
        if props.get("create.table", "yes") == "no":
            log4j("ERROR", "tool.LoadIncrementalHFiles", "Table '%s' does not exist." % table)
            return 1
        peer.create_table(table, [])
    t = peer.state["tables"][key]
    for h in hfiles:
        with open(h) as f:
            cells = json.load(f)
        t["cells"].extend(cells)
        for c in cells:
            fam = c[1].split(":")[0]
            if fam not in t["families"]:
                t["families"].append(fam)
    log4j("INFO", "tool.LoadIncrementalHFiles", "Loaded %d hfile(s) into %s" % (len(hfiles), table))
    return 0


TOOLS = {
    "org.apache.hadoop.hbase.snapshot.ExportSnapshot": ("ExportSnapshot", tool_export_snapshot),
    "org.apache.hadoop.hbase.mapreduce.WALPlayer": ("WALPlayer", tool_wal_player),
    "org.apache.hadoop.hbase.tool.LoadIncrementalHFiles": ("LoadIncrementalHFiles", tool_load_incremental_hfiles),
}


def tool_table(home, key, args):
    """The table ("ns:t") a table tool run works on, read without the lock;
    None when the arguments do not name one."""
    props, rest = parse_tool_args(args)
    if key == "WALPlayer" and len(rest) > 1:
        ns, _, t = rest[1].rpartition(":")
        return (ns or "default") + ":" + t
    if key == "ExportSnapshot" and "-snapshot" in rest and "-copy-from" not in rest:
        i = rest.index("-snapshot")
        with open(os.path.join(home, "peer.json")) as f:
            tree = json.load(f)["hdfs_tree"]
        info = os.path.join(tree + "/hbase/.hbase-snapshot", os.path.basename(rest[i + 1]), ".snapshotinfo")
        try:
            with open(info) as f:
                return json.load(f)["table"]
        except (OSError, ValueError, KeyError, IndexError):
            return None
    return None


def note_run(state_dir, key, table, event):
    line = json.dumps({"tool": key, "table": table, "event": event, "t": time.time()}) + "\n"
    fd = os.open(os.path.join(state_dir, "runs.log"), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, line.encode())
    finally:
        os.close(fd)


def table_cost(state_dir, table):
    """The cost entry of the table, else of "*", else {}."""
    try:
        with open(os.path.join(state_dir, "costs.json")) as f:
            costs = json.load(f)
    except (OSError, ValueError):
        return {}
    return costs.get(table) or costs.get("*") or {}


def wait_released(state_dir, table):
    """A held table's run waits until the test releases the table (at
    most 120 s); it ends early, as spend does, once its client has gone."""
    released = os.path.join(state_dir, "released." + table)
    deadline = time.time() + 120
    while not os.path.exists(released) and time.time() < deadline:
        spend(0.01)


def run_table_tool(home, key, tool, args):
    """A table tool run: its cost outside the lock, so runs of different
    tables overlap as on a cluster, then the work under the lock."""
    with open(os.path.join(home, "peer.json")) as f:
        state_dir = json.load(f)["state_dir"]
    table = tool_table(home, key, args)
    if table is not None:
        note_run(state_dir, key, table, "start")
    cost = table_cost(state_dir, table) if table is not None else {}
    try:
        spend(float(cost.get("delay", 0)))
        if cost.get("hold"):
            wait_released(state_dir, table)
        peer = Peer(home)
        peer.log_invocation("")
        sys.stderr.write("SLF4J: Class path contains multiple SLF4J bindings.\n")
        fail = peer.take_failure(key)
        if fail is None and cost.get("fail"):
            fail = {"message": cost["fail"]}
        if fail is not None:
            log4j(fail.get("level", "ERROR"), "tool." + key, fail.get("message", key + " failed"))
            return fail.get("exit", 1)
        try:
            code = tool(peer, args)
        except Failure as e:
            log4j("ERROR", "tool." + key, "%s: %s" % (e.cls, e.message))
            code = 1
        peer.save()
        return code
    finally:
        if table is not None:
            note_run(state_dir, key, table, "end")


def main(home):
    args = run_argv()[1:]
    if args[:1] and args[0] in TOOLS:
        key, tool = TOOLS[args[0]]
        return run_table_tool(home, key, tool, args[1:])
    stdin_text = sys.stdin.read() if args[:1] == ["shell"] else ""
    peer = Peer(home)
    peer.log_invocation(stdin_text)
    sys.stderr.write("SLF4J: Class path contains multiple SLF4J bindings.\n")
    if not args:
        print("Usage: hbase [<options>] <command> [<args>]")
        return 1
    if args[0] == "shell":
        fail = peer.take_failure("shell")
        if fail is not None:
            sys.stderr.write(fail.get("message", "shell failed") + "\n")
            return fail.get("exit", 1)
        for line in BANNER:
            print(line)
        statements = split_statements(stdin_text)
        code = Shell(peer).run(statements)
        peer.save()
        return code
    sys.stderr.write("Error: Could not find or load main class %s\n" % args[0])
    return 1


# ------------------------------------------------------- resident mode
# Starting Python (or even forking it) costs far more than a run itself, so
# a test keeps one resident peer (`hbase_peer.py --serve SOCKET`) and
# installs the small client of hbase_peer_client.cpp as bin/hbase. The
# client sends one request on the unix socket: a native uint32 byte count,
# then NUL-terminated texts (the installation's home as the client found it,
# argc, the arguments, envc, NAME=value entries), with its standard input,
# output and error passed as descriptors. The peer runs the request on a
# thread of its own, exactly as a run of this program with those streams,
# arguments and environment, and answers with the exit status (native
# int32). Runs meet only through the state files and their lock, as
# separate processes would.
RUN = threading.local()  # a forwarded run's streams, argv, env and client


def run_argv():
    return getattr(RUN, "argv", sys.argv)


def run_env():
    return getattr(RUN, "env", os.environ)


class Routed:
    """sys.stdin, sys.stdout or sys.stderr of the resident peer: each run's
    thread reads and writes its own client's stream."""

    def __init__(self, name, own):
        self._name = name
        self._own = own

    def __getattr__(self, attr):
        return getattr(getattr(RUN, self._name, self._own), attr)


def spend(seconds):
    """A run's cost. A forwarded run ends early, as a tool whose launcher
    was killed, once its client has gone."""
    client = getattr(RUN, "client", None)
    if client is None:
        time.sleep(seconds)
        return
    gone, _, _ = select.select([client], [], [], seconds)
    if gone:
        sys.exit(143)


def receive_request(conn):
    data, ancdata, _, _ = conn.recvmsg(65536, socket.CMSG_SPACE(3 * array.array("i").itemsize))
    fds = array.array("i")
    for level, kind, payload in ancdata:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
    fds = list(fds)
    try:
        if len(fds) != 3 or len(data) < 4:
            raise ValueError("a request needs three descriptors")
        size = struct.unpack("=I", data[:4])[0]
        data = data[4:]
        while len(data) < size:
            more = conn.recv(size - len(data))
            if not more:
                raise ValueError("short request")
            data += more
        texts = [t.decode("utf-8", "surrogateescape") for t in data.split(b"\0")[:-1]]
        home, argc = texts[0], int(texts[1])
        argv, rest = texts[2:2 + argc], texts[2 + argc:]
        env = dict(e.split("=", 1) for e in rest[1:1 + int(rest[0])] if "=" in e)
        return home, argv, env, fds
    except (ValueError, IndexError, OSError):
        for fd in fds:
            os.close(fd)
        raise


def run_forwarded(conn, home, argv, env, fds):
    """One run on its own thread, with the client's streams."""
    RUN.stdin = open(fds[0], "r", errors="surrogateescape")
    RUN.stdout = open(fds[1], "w")
    RUN.stderr = open(fds[2], "w", buffering=1, errors="backslashreplace")
    RUN.argv, RUN.env, RUN.client = argv, env, conn
    code = 1
    try:
        code = main(home)
    except SystemExit as e:
        code = e.code if isinstance(e.code, int) else 1
    except BaseException:  # a crash reads as Python's own
        traceback.print_exc()
        code = 1
    for stream in (RUN.stdout, RUN.stderr, RUN.stdin):
        try:
            stream.close()
        except OSError:
            pass
    try:
        conn.sendall(struct.pack("=i", code))
    except OSError:
        pass
    conn.close()


def serve(path):
    sys.stdin = Routed("stdin", sys.stdin)
    sys.stdout = Routed("stdout", sys.stdout)
    sys.stderr = Routed("stderr", sys.stderr)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(path):
        os.unlink(path)
    server.bind(path)
    server.listen(256)
    print("ready", flush=True)
    while True:
        conn, _ = server.accept()
        try:
            request = receive_request(conn)
        except (OSError, ValueError, IndexError) as e:
            sys.stderr.write("hbase peer: refused a request: %s\n" % e)
            conn.close()
            continue
        threading.Thread(target=run_forwarded, args=(conn,) + request, daemon=True).start()


if __name__ == "__main__":
    if sys.argv[1:2] == ["--serve"] and len(sys.argv) == 3:
        sys.exit(serve(sys.argv[2]))
    sys.exit(main(os.environ.get("HBASE_HOME") or
                  os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[0])))))
