#ifndef HADOOP_COMMON_NAMENODE_REST_CLIENT_H
#define HADOOP_COMMON_NAMENODE_REST_CLIENT_H

// The REST client for a NameNode's HTTP port (WebHDFS, JMX), made by the
// client factory and set up the way both services need it: answers are
// read as JSON whatever their Content-Type (the JMX servlet and some
// WebHDFS errors do not label them), and a Kerberos client sends the Host
// header of the service principal ("HTTP/host@REALM").

#include <cstddef>

#include "hadoop/common/auth_type.h"
#include "host/http/json_restful_client.h"
#include "host/krb5/krb5_gss_initiator.h"

// Lets the internal checks test the handle itself (and name it "cli_" in
// their line): ACE's pointer compares only with typed pointers.
inline bool operator==(const JSON_RESTful_Client_var& cli, std::nullptr_t)
{
  return cli.get() == nullptr;
}

// Empty when the factory made no client. `port` keeps its low 16 bits.
JSON_RESTful_Client_var make_namenode_rest_client(const char* host, unsigned int port, bool ssl,
                                                  Hadoop_Auth_Type auth,
                                                  const KRB5_GSS_Initiator::KRB5_Options& options,
                                                  const char* cluster_uuid);

#endif
