"""REST reads of the registered resources:

  GET /v5/r/hadoop/cluster?uuid=U
      {"rows": [the cluster record of U]} ({"rows": []} when unknown)
  GET /v5/r/resources/minor?minor_resource_id=M
      {"rows": [the minor resource M]} ({"rows": []} when unknown); a minor
      resource is {"id", "name", "extended_attrs": {"entries": [...],
      "exclusion": [...], "inclusion": [...]}}

Control:
  PUT /_control/minor/M            the minor resource's record
  PUT /_control/replies/PATH       {"body": ANY, "times": N}: the next N GETs
                                   of /v5/r/PATH answer ANY as it is (N -1:
                                   until cleared, 0: clear), for reply shapes
                                   a real server should not send
Fault keys: "rest/hadoop/cluster", "rest/resources/minor".
"""

import threading
import urllib.parse


def register(peer, records):
    lock = threading.Lock()
    minor = {}
    replies = {}
    peer.state["minor_resources"] = minor

    def take_reply(path):
        with lock:
            r = replies.get(path)
            if r is None:
                return False, None
            if r["times"] > 0:
                r["times"] -= 1
                if r["times"] == 0:
                    del replies[path]
            return True, r["body"]

    def serve(name, lookup):
        def handler(request, rest):
            if rest not in ("", "/"):
                request.send_error_json(404, "no route")
                return
            status = peer.faults.take("rest/" + name)
            if status is not None:
                request.send_error_json(status, "injected failure")
                return
            overridden, body = take_reply(name)
            if overridden:
                request.send_json(200, body)
                return
            query = urllib.parse.parse_qs(request.url.query)
            row = lookup(query)
            request.send_json(200, {"rows": [] if row is None else [row]})
        peer.route("GET", "/v5/r/" + name, handler)

    def cluster(query):
        uuid = query.get("uuid", [""])[0]
        with records.lock:
            return records.records["cluster"].get(uuid)

    def minor_resource(query):
        with lock:
            return minor.get(query.get("minor_resource_id", [""])[0])

    serve("hadoop/cluster", cluster)
    serve("resources/minor", minor_resource)

    def put_minor(request, rest):
        value = request.body_json()
        if not rest or not isinstance(value, dict):
            request.send_error_json(400, "PUT /_control/minor/ID with an object")
            return
        with lock:
            minor[urllib.parse.unquote(rest)] = value
        request.send_json(200, {"stored": rest})

    def put_reply(request, rest):
        value = request.body_json()
        if not isinstance(value, dict) or "body" not in value:
            request.send_error_json(400, "PUT /_control/replies/PATH {\"body\": ..., \"times\": N}")
            return
        times = int(value.get("times", 1))
        with lock:
            if times == 0:
                replies.pop(rest, None)
            else:
                replies[rest] = {"body": value["body"], "times": times}
        request.send_json(200, {"stored": rest})

    peer.route("PUT", "/_control/minor/", put_minor, needs_auth=False)
    peer.route("PUT", "/_control/replies/", put_reply, needs_auth=False)
