"""Server side of HTTP Negotiate (SPNEGO, RFC 4559) for the project's test peers.

A peer that serves HTTP keeps one `Negotiate_Acceptor` and calls its `check`
with each request's Authorization header; it answers who the client is and
the token to send back for mutual authentication, or None when the request
must get 401 with `WWW-Authenticate: Negotiate` (`challenge_header`). The
NameNode HTTP peer uses it through namenode_spnego_auth.py.

The acceptor's key comes from an explicit keytab (a credential store), so a
peer never depends on the process's default keytab. Run with /usr/bin/python3:
python3-gssapi is a Debian package.
"""

import base64
import binascii

import gssapi

NEGOTIATE = "Negotiate"


class Negotiate_Acceptor:
    """Accepts Negotiate tokens for every service principal in one keytab."""

    def __init__(self, keytab):
        # No replay cache: test peers see fresh tokens only, and a cache would
        # leave files outside the test's directories.
        self._creds = gssapi.Credentials(usage="accept", store={"keytab": keytab, "rcache": "none:"})

    def check(self, authorization):
        """Returns (client principal, response token or None), or None when the
        header carries no acceptable token. Only single-leg exchanges exist for
        Kerberos, so a context that is not complete after one step is refused."""
        if not authorization:
            return None
        scheme, _, data = authorization.strip().partition(" ")
        if scheme.lower() != NEGOTIATE.lower() or not data.strip():
            return None
        try:
            token = base64.b64decode(data.strip(), validate=True)
            ctx = gssapi.SecurityContext(creds=self._creds, usage="accept")
            out = ctx.step(token)
        except (gssapi.exceptions.GSSError, binascii.Error, ValueError):
            return None
        if not ctx.complete:
            return None
        return str(ctx.initiator_name), out


def short_name(principal):
    """The user a principal maps to by Hadoop's default rule: the first
    component, without instance and realm ("hdfs/nn1@REALM" -> "hdfs")."""
    return principal.split("@", 1)[0].split("/", 1)[0]


def challenge_header(out_token=None):
    """The WWW-Authenticate value: a bare challenge, or the mutual-auth answer."""
    if out_token:
        return NEGOTIATE + " " + base64.b64encode(out_token).decode("ascii")
    return NEGOTIATE
