"""Who is asking: the authentication step of every request.

The default is Hadoop's "simple" HTTP authentication: the user is the
"user.name" query parameter (anonymous requests act as "dr.who" unless
anonymous access is off, in which case they get 401).

Kerberos (SPNEGO) plugs in with --auth-plugin FILE.py [--auth-arg ARG ...]:
FILE.py defines make_authenticator(args) returning an object with
authenticate(request) -> Outcome, where `request` offers
`header(name)` (a request header or None) and `query` (lower-case
parameter names to first values). A rejected request is answered 401 with
the outcome's headers (for example "WWW-Authenticate: Negotiate"); an
accepted one may add headers (the server's Negotiate token) to the answer.
"""

import importlib.util


class Outcome:
    def __init__(self, user=None, headers=None, scheme="simple", message=None):
        self.user = user  # None: rejected
        self.headers = headers or {}
        self.scheme = scheme
        self.message = message or "Authentication required"


class Simple_Auth:
    def __init__(self, allow_anonymous=True):
        self.allow_anonymous = allow_anonymous

    def authenticate(self, request):
        user = request.query.get("user.name")
        if user:
            return Outcome(user)
        if self.allow_anonymous:
            return Outcome("dr.who")
        return Outcome(None, {"WWW-Authenticate": "PseudoAuth"})


def load_plugin(path, args):
    found = importlib.util.spec_from_file_location("namenode_http_auth_plugin", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.make_authenticator(list(args or []))
