"""What Hive keeps in HDFS, for the beeline peer when its state names the
fake HDFS cluster ("hdfs_cluster_dir", see hive_state.py): REPL DUMP writes
its metadata-only dump there, REPL LOAD reads it back from whatever path the
dump was restored to, and databases have their directories there.

A dump directory holds "_dumpmetadata" (dump kind, event range, a tab
between fields), "<db>/_metadata" (the database as JSON: location, comment,
owner, properties) and "<db>/<table>/_metadata" (each table as JSON, with
its "partitions", the partition names such as "dt=2024-01-01").
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "namenode_http"))

from fakehdfs_store import Store, parse_path  # noqa: E402

OWNER = "hive"


class Hive_HDFS:
    def __init__(self, cluster_dir):
        self.store = Store(cluster_dir)

    def write(self, path, text):
        local = self.store.create_file(parse_path(path), OWNER)
        with open(local, "w") as f:
            f.write(text)

    def make_dirs(self, path):
        self.store.make_dirs(parse_path(path), OWNER)

    def remove(self, path):
        self.store.delete(parse_path(path), True)

    def write_dump(self, directory, name, repl_id, database):
        self.write(directory + "/_dumpmetadata", "BOOTSTRAP\t%d\t%d\t\tmetadata-only\n" % (repl_id, repl_id))
        self.write("%s/%s/_metadata" % (directory, name),
                   json.dumps({"version": "0.2", "db": dict(database_metadata(database), name=name)}))
        partitions = database.get("partitions", {})
        for table in database["tables"]:
            self.write("%s/%s/%s/_metadata" % (directory, name, table),
                       json.dumps({"version": "0.2", "table": {"dbName": name, "tableName": table},
                                   "partitions": [partition_metadata(name) for name in partitions.get(table, [])]}))

    def partition_names(self, table_location):
        """The partition names ("k1=v1/k2=v2") of the directories below a
        table's location that hold files, as MSCK REPAIR finds them."""
        top = self.store.live(parse_path(table_location)).data
        names = set()
        for path, _, files in os.walk(top):
            relative = os.path.relpath(path, top)
            if files and relative != "." and all("=" in part for part in relative.split(os.sep)):
                names.add(relative.replace(os.sep, "/"))
        return sorted(names)

    def read_dump(self, directory):
        """What a dump directory holds of its one database, as dumped_database
        gives it, or None when it holds no complete dump. Only the tables
        whose directories are there count."""
        data = self.store.live(parse_path(directory)).data
        if not os.path.isfile(os.path.join(data, "_dumpmetadata")):
            return None
        names = [n for n in sorted(os.listdir(data)) if os.path.isfile(os.path.join(data, n, "_metadata"))]
        if len(names) != 1:
            return None
        db_dir = os.path.join(data, names[0])
        with open(os.path.join(db_dir, "_metadata")) as f:
            dumped = json.load(f)["db"]
        tables, partitions = [], {}
        for table in sorted(os.listdir(db_dir)):
            path = os.path.join(db_dir, table, "_metadata")
            if not os.path.isfile(path):
                continue
            tables.append(table)
            with open(path) as f:
                found = [p["name"] for p in json.load(f).get("partitions", [])]
            if found:
                partitions[table] = found
        return dict(database_metadata(dumped), tables=tables, partitions=partitions)


def partition_metadata(name):
    """A partition as a table's "_metadata" lists it."""
    return {"name": name, "values": [part.split("=", 1)[1] for part in name.split("/")]}


def database_metadata(database):
    """The database's own metadata that a dump carries and a load restores:
    location, comment, owner and properties."""
    return {"location": database.get("location", ""), "comment": database.get("comment", ""),
            "owner": database.get("owner", OWNER), "owner_type": database.get("owner_type", "USER"),
            "properties": dict(database.get("properties", {}))}


def dumped_database(database):
    """A database as a dump keeps it: its metadata, tables and partitions."""
    return dict(database_metadata(database), tables=list(database["tables"]),
                partitions={t: list(p) for t, p in database.get("partitions", {}).items()})
