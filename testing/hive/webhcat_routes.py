"""WebHCat ("templeton/v1") over the Hive state of hive_state.py, as routes
of testing/http_peer/http_peer.py (--routes this file --routes-arg STATE_DIR).
TLS and SPNEGO come from http_peer's own options.

  GET    templeton/v1/version                    {"supportedVersions": ["v1"], "version": "v1"}
  GET    templeton/v1/ddl/database               {"databases": [...]}
  GET    templeton/v1/ddl/database/:db           {"database", "comment", "location", "owner", "ownerType"}
  GET    templeton/v1/ddl/database/:db/table     {"tables": [...], "database": db}
  DELETE templeton/v1/ddl/database/:db           {"database": db} (tables too with option=cascade)

Without SPNEGO every request but version needs "user.name" (401 otherwise);
a :db that is no DDL identifier gets 400, a missing database 404, a
non-empty one dropped without cascade 500. Faults with "where": "webhcat"
match "METHOD /path" and answer their "status" with their "body" (or the
raw text "raw"). Each request is appended to webhcat_requests.jsonl.
"""

import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from hive_state import State_Dir  # noqa: E402

PREFIX = "/templeton/v1/"
DDL_IDENTIFIER = re.compile(r"[a-zA-Z]\w*")




class WebHCat_Routes:
    def __init__(self, state_dir):
        self.state_dir = State_Dir(state_dir)

    def handle(self, method, url, principal, body):
        if not url.path.startswith(PREFIX):
            return None
        query = urllib.parse.parse_qs(url.query)
        self.state_dir.log("webhcat_requests.jsonl", {"method": method, "path": url.path, "query": url.query,
                                                      "principal": principal})
        segments = [urllib.parse.unquote(s) for s in url.path[len(PREFIX):].split("/")]
        with self.state_dir.locked() as session:
            fault = session.take_fault("webhcat", "%s %s" % (method, url.path))
            if fault is not None:
                if "raw" in fault:
                    return fault.get("status", 200), fault["raw"].encode()
                return fault.get("status", 500), fault.get("body", {"error": "injected"})
            return self.answer(session, method, segments, query, principal)

    def answer(self, session, method, segments, query, principal):
        if segments == ["version"] and method == "GET":
            return 200, {"supportedVersions": ["v1"], "version": "v1"}
        if not principal and not query.get("user.name", [""])[0]:
            return 401, {"error": "No user found.  Missing user.name parameter."}
        if segments[:2] != ["ddl", "database"]:
            return 404, {"error": "Not found"}
        databases = session.state["databases"]
        if len(segments) == 2 and method == "GET":
            return 200, {"databases": sorted(databases)}
        db = segments[2]
        if not DDL_IDENTIFIER.fullmatch(db):
            return 400, {"error": "Invalid DDL identifier :db"}
        found = databases.get(db)
        if found is None:
            return 404, {"error": "Database %s does not exist" % db, "errorCode": 10072, "database": db}
        if len(segments) == 3 and method == "GET":
            return 200, {"database": db, "comment": found.get("comment", ""), "location": found["location"],
                         "owner": found.get("owner", "hive"), "ownerType": found.get("owner_type", "USER")}
        if len(segments) == 3 and method == "DELETE":
            if found["tables"] and query.get("option", [""])[0] != "cascade":
                return 500, {"error": "Database %s is not empty. One or more tables exist." % db,
                             "database": db}
            del databases[db]
            return 200, {"database": db}
        if len(segments) == 4 and segments[3] == "table" and method == "GET":
            return 200, {"tables": sorted(found["tables"]), "database": db}
        return 404, {"error": "Not found"}


def make_routes(args):
    return WebHCat_Routes(args[0])
