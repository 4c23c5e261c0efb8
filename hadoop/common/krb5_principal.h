#ifndef HADOOP_COMMON_KRB5_PRINCIPAL_H
#define HADOOP_COMMON_KRB5_PRINCIPAL_H

// Kerberos names built from the principals of a cluster record.

#include <string>

// The host-based service name "service@host" for a NameNode reached as
// `host`. When `host` is a numeric address, which names no service
// principal, and the principal has a host part ("svc/host.example@REALM"),
// that host part is used instead.
std::string gen_hostbased_principal(const std::string& principal, const std::string& host,
                                    const std::string& service);

// The principal with '@' and the realm appended when it has no '@' (an
// empty realm leaves a trailing '@'). A principal with a realm of its own
// keeps it.
std::string complement_principal(const std::string& principal, const std::string& realm);

#endif
