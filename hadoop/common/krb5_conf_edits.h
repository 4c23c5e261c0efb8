#ifndef HADOOP_COMMON_KRB5_CONF_EDITS_H
#define HADOOP_COMMON_KRB5_CONF_EDITS_H

// Writes the Kerberos settings of a cluster record's "extended_attrs" into
// the module's krb5.conf files (kerberos_configurator.h):
//
//   {"kerberos": {"realm": {"name": ..., "kdc": "host[:port],...",
//                           "admin_server": "host[:port],..."},
//                 "udp_preference_limit": <integer>}}
//
// `cluster_uuid` NULL means the process-wide file, otherwise that cluster's.
// The realm name must be a plain realm name and every server host[:port]
// (krb5_name_checks.h): other texts are refused before any file is touched.

#include <string>

#include "host/json/value.h"

// Sets the realm's kdc and admin_server relations and makes it the default
// realm. False, with a log line, when a key is missing or of another kind,
// a text is refused, or a write fails.
bool add_realm_to_krb5_conf(const json_spirit::Object& extended_attrs, const char* cluster_uuid);

// Removes the realm's kdc and admin_server relations. Without a realm name
// in the record nothing is done and the result is true.
bool remove_realm_from_krb5_conf(const json_spirit::Object& extended_attrs, const char* cluster_uuid);

// Sets [libdefaults] udp_preference_limit of the cluster's file to the
// record's value, or to 1 when it is absent or below 1.
bool set_udp_preference_limit_to_krb5_conf(const json_spirit::Object& extended_attrs,
                                           const std::string& cluster_uuid);

#endif
