#!/usr/bin/env bash
# Throwaway TLS material for tests, in DIR:
#   ca.pem          a test authority
#   server.pem/.key a certificate for localhost and 127.0.0.1 issued by it
#   other_ca.pem    an unrelated authority (a client trusting only it must refuse the server)
# Keys are EC P-256 (quick to make), valid for two days, mode 0600.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make_certs.sh DIR" >&2; exit 2; }
cd "$1"
umask 077

make_ca() {  # NAME CN
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

make_ca ca "Test Authority"
make_ca other_ca "Other Test Authority"

openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
  -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
openssl verify -CAfile ca.pem server.pem >/dev/null
