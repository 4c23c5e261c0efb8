"""SPNEGO for the NameNode HTTP peer (testing/namenode_http):

    namenode_http.py ... --auth-plugin testing/kdc/namenode_spnego_auth.py --auth-arg KEYTAB

KEYTAB holds HTTP/localhost@REALM (or whatever service the clients ask
for). A request without a valid Negotiate token is refused (401,
`WWW-Authenticate: Negotiate`); an accepted one acts as the principal's short
name and carries the server's token back for mutual authentication.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import auth  # noqa: E402  (the NameNode peer's module, on its path)
import spnego_check  # noqa: E402


class Spnego_Auth:
    def __init__(self, keytab):
        self.acceptor = spnego_check.Negotiate_Acceptor(keytab)

    def authenticate(self, request):
        result = self.acceptor.check(request.header("Authorization"))
        if result is None:
            return auth.Outcome(None, {"WWW-Authenticate": spnego_check.challenge_header()}, scheme="kerberos")
        principal, token = result
        headers = {"WWW-Authenticate": spnego_check.challenge_header(token)} if token else {}
        return auth.Outcome(spnego_check.short_name(principal), headers, scheme="kerberos")


def make_authenticator(args):
    if len(args) != 1:
        raise ValueError("namenode_spnego_auth.py takes one --auth-arg: the keytab")
    return Spnego_Auth(args[0])
