#!/usr/bin/env bash
# A throwaway Kerberos realm in one directory, for tests and the demo.
#
#   kdc.sh create DIR PORT [REALM]      write krb5.conf/kdc.conf, create the database
#   kdc.sh principal DIR NAME [KEYTAB]  add NAME with a random key; export it to KEYTAB
#   kdc.sh rekey DIR NAME               give NAME a new random key (old keytabs go stale)
#   kdc.sh run DIR                      exec krb5kdc in the foreground (the caller owns the pid)
#   kdc.sh env DIR                      print the export lines a client shell needs
#
# Everything lives under DIR; the system's /etc/krb5.conf and KDC are never used.
# The database master password is random and never printed.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

die() { echo "kdc.sh: $*" >&2; exit 1; }
[ $# -ge 2 ] || die "usage: kdc.sh create|principal|rekey|run|env DIR ..."
cmd=$1
dir=$(cd "$2" && pwd) || die "no directory $2"

export KRB5_CONFIG="$dir/krb5.conf" KRB5_KDC_PROFILE="$dir/kdc.conf" KRB5RCACHETYPE=none

realm_of() { sed -n 's/^ *default_realm *= *//p' "$dir/krb5.conf"; }

kadmin_q() {
  local out
  # kadmin.local exits 0 even when a query fails; failures show on stderr.
  out=$(kadmin.local -r "$(realm_of)" -q "$1" 2>&1 >/dev/null) || die "kadmin.local failed: $out"
  if printf '%s' "$out" | grep -v -e '^Authenticating as' -e '^WARNING: no policy specified' \
       -e '^No policy specified' | grep -q .; then
    die "kadmin.local: $out"
  fi
}

case $cmd in
  create)
    [ $# -ge 3 ] || die "usage: kdc.sh create DIR PORT [REALM]"
    port=$3
    realm=${4:-TEST.REALM}
    umask 077
    cat >"$dir/krb5.conf" <<CONF
[libdefaults]
  default_realm = $realm
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
  udp_preference_limit = 1
  ticket_lifetime = 1h
  forwardable = true

[realms]
  $realm = {
    kdc = 127.0.0.1:$port
  }

[domain_realm]
  localhost = $realm
CONF
    cat >"$dir/kdc.conf" <<CONF
[kdcdefaults]
  kdc_listen = 127.0.0.1:$port
  kdc_tcp_listen = 127.0.0.1:$port

[realms]
  $realm = {
    database_name = $dir/principal
    key_stash_file = $dir/stash
    acl_file = $dir/kadm5.acl
    max_life = 1h
    max_renewable_life = 1d
  }

[logging]
  kdc = FILE:$dir/kdc.log
  admin_server = FILE:$dir/kadmin.log
  default = FILE:$dir/krb5lib.log
CONF
    : >"$dir/kadm5.acl"
    master=$(head -c 24 /dev/urandom | base64)
    kdb5_util create -s -r "$realm" -P "$master" >/dev/null 2>"$dir/kdb5_util.err" \
      || die "kdb5_util create failed: $(cat "$dir/kdb5_util.err")"
    ;;
  principal)
    [ $# -ge 3 ] || die "usage: kdc.sh principal DIR NAME [KEYTAB]"
    kadmin_q "addprinc -randkey $3"
    if [ $# -ge 4 ]; then
      rm -f "$4"
      kadmin_q "ktadd -k $4 $3"
      [ -s "$4" ] || die "keytab $4 was not written"
      klist -k "$4" | grep -q -F " $3" || die "keytab $4 lacks $3"
      chmod 600 "$4"
    fi
    ;;
  rekey)
    [ $# -ge 3 ] || die "usage: kdc.sh rekey DIR NAME"
    kadmin_q "cpw -randkey $3"
    ;;
  run)
    exec krb5kdc -n -r "$(realm_of)"
    ;;
  env)
    printf 'export KRB5_CONFIG=%q\nexport KRB5RCACHETYPE=none\n' "$dir/krb5.conf"
    ;;
  *)
    die "unknown command $cmd"
    ;;
esac
