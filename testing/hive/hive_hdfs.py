"""What Hive keeps in HDFS, for the beeline peer when its state names the
fake HDFS cluster ("hdfs_cluster_dir", see hive_state.py): REPL DUMP writes
its metadata-only dump there, REPL LOAD reads it back from whatever path the
dump was restored to, and databases have their directories there.

A dump directory holds "_dumpmetadata" (dump kind, event range, a tab
between fields), "<db>/_metadata" (the database as JSON) and
"<db>/<table>/_metadata" (each table as JSON, with its "partitions").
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
                   json.dumps({"version": "0.2", "db": {"name": name, "location": database["location"],
                                                        "properties": database.get("properties", {})}}))
        for table in database["tables"]:
            self.write("%s/%s/%s/_metadata" % (directory, name, table),
                       json.dumps({"version": "0.2", "table": {"dbName": name, "tableName": table},
                                   "partitions": []}))

    def read_dump(self, directory):
        """The tables of the one database a dump directory holds, or None
        when it holds no complete dump."""
        data = self.store.live(parse_path(directory)).data
        if not os.path.isfile(os.path.join(data, "_dumpmetadata")):
            return None
        names = [n for n in sorted(os.listdir(data)) if os.path.isfile(os.path.join(data, n, "_metadata"))]
        if len(names) != 1:
            return None
        db_dir = os.path.join(data, names[0])
        return sorted(t for t in os.listdir(db_dir) if os.path.isfile(os.path.join(db_dir, t, "_metadata")))
