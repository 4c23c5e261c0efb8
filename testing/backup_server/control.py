"""Test control of the peer, under /_control/ (every request there must carry
the control token the peer was started with in X-Control-Token; control
requests are not written to the request log):

  PUT    /_control/faults/KEY   {"times": N, "status": S}  next N requests for
                                KEY fail with S (times -1: until cleared;
                                0: clear). KEY: "upload_file/NAME", "rpc/METHOD".
  DELETE /_control/faults       clear every switch
  POST   /_control/log/clear    empty the request log
  GET    /_state                what the services hold (register_state)
  (records and instances: hadoop_records.py; minor resources and reply
  overrides: resources.py; pools and merging: pools.py; set states:
  catalog.py)
"""

import urllib.parse


def register(peer):
    def put_fault(request, rest):
        body = request.body_json() or {}
        key = urllib.parse.unquote(rest)
        times = int(body.get("times", 1))
        peer.faults.set(key, times, int(body.get("status", 503)))
        request.send_json(200, {"fault": key, "times": times})

    def clear_faults(request, rest):
        peer.faults.clear()
        request.send_json(200, {"cleared": True})

    def clear_log(request, rest):
        with peer.log.lock:
            open(peer.log.path, "w").close()
        request.send_json(200, {"cleared": True})

    peer.route("PUT", "/_control/faults/", put_fault, needs_auth=False)
    peer.route("DELETE", "/_control/faults", clear_faults, needs_auth=False)
    peer.route("POST", "/_control/log/clear", clear_log, needs_auth=False)


def register_state(peer, dump):
    """GET /_state answers dump() (control token needed, not logged)."""
    def get_state(request, rest):
        if rest not in ("", "/"):
            request.send_error_json(404, "no route")
            return
        request.send_json(200, dump())

    peer.route("GET", "/_state", get_state, needs_auth=False)
