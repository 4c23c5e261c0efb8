#ifndef HADOOP_COMMON_JSON_RESTFUL_CLIENT_FACTORY_H
#define HADOOP_COMMON_JSON_RESTFUL_CLIENT_FACTORY_H

// The REST client for a NameNode's HTTP services (WebHDFS, JMX), by the
// cluster's authentication type:
// - AUTH_TYPE_SIMPLE: a JSON_RESTful_Client, plain or TLS;
// - AUTH_TYPE_KERBEROS: an HTTP_Negotiate_Client (SPNEGO) over `options`
//   (set_kerberos_options), reading the cluster's krb5.conf (or, with a NULL
//   cluster uuid, the process-wide one). KRB5_CONFIG, and for host-based
//   names KRB5_CLIENT_KTNAME and KRB5CCNAME (the options' keytab and cache),
//   are set for the process under the Kerberos environment lock; the client
//   keeps its krb5.conf for its own requests.
// TLS peers are verified against the process's default authorities.

#include <ace/Basic_Types.h>

#include "hadoop/common/auth_type.h"
#include "host/http/json_restful_client.h"
#include "host/krb5/krb5_gss_initiator.h"

class JSON_RESTful_Client_Factory {
public:
  // An empty pointer on failure: an unknown auth type (logged), a cluster
  // uuid that is not a plain id (logged), or no memory (errno ENOMEM).
  static JSON_RESTful_Client_var create(const char* host, ACE_UINT16 port, bool ssl, Hadoop_Auth_Type auth,
                                        const KRB5_GSS_Initiator::KRB5_Options& options,
                                        const char* cluster_uuid);
};

#endif
