"""POST /v5/jsonrpc: JSON-RPC 2.0 from the agent to the backup server.

Services add methods with register_method(peer, name, fn); fn(params) returns
the result or raises Rpc_Error. The fault switch "rpc/METHOD" makes the next
calls fail at the HTTP level with its status (503 by default); a switch with
status 200 answers a JSON-RPC internal error instead.
"""

PATH = "/v5/jsonrpc"

PARSE_ERROR = -32700
INVALID_REQUEST = -32600
METHOD_NOT_FOUND = -32601
INVALID_PARAMS = -32602
INTERNAL_ERROR = -32603


class Rpc_Error(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def register_method(peer, name, fn):
    peer.state.setdefault("rpc_methods", {})[name] = fn


def register(peer):
    methods = peer.state.setdefault("rpc_methods", {})

    def answer_error(request, rid, code, message):
        request.record["rpc_error"] = code
        request.send_json(200, {"jsonrpc": "2.0", "id": rid, "error": {"code": code, "message": message}})

    def post(request, rest):
        if rest not in ("", "/"):
            request.send_error_json(404, "no route")
            return
        try:
            call = request.body_json()
        except ValueError:
            answer_error(request, None, PARSE_ERROR, "Parse error")
            return
        if not isinstance(call, dict) or call.get("jsonrpc") != "2.0" or not isinstance(call.get("method"), str):
            answer_error(request, None, INVALID_REQUEST, "Invalid Request")
            return
        rid = call.get("id")
        method = call["method"]
        params = call.get("params")
        request.record["rpc_method"] = method
        request.record["rpc_params"] = params
        status = peer.faults.take("rpc/" + method)
        if status == 200:
            answer_error(request, rid, INTERNAL_ERROR, "injected failure")
            return
        if status is not None:
            request.send_error_json(status, "injected failure")
            return
        fn = methods.get(method)
        if fn is None:
            answer_error(request, rid, METHOD_NOT_FOUND, "Method not found")
            return
        try:
            result = fn(params)
        except Rpc_Error as e:
            answer_error(request, rid, e.code, e.message)
            return
        request.send_json(200, {"jsonrpc": "2.0", "id": rid, "result": result})

    peer.route("POST", PATH, post)
