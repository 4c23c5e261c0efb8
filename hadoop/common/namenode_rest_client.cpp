/*
 * Creates the NameNode REST client through the factory and configures it for WebHDFS and JMX
 * answers and for Kerberos.
 */
#include "hadoop/common/namenode_rest_client.h"

#include <ace/Basic_Types.h>

#include "hadoop/common/json_restful_client_factory.h"
#include "hadoop/common/krb5_options.h"

JSON_RESTful_Client_var make_namenode_rest_client(const char* host, unsigned int port, bool ssl,
                                                  Hadoop_Auth_Type auth,
                                                  const KRB5_GSS_Initiator::KRB5_Options& options,
                                                  const char* cluster_uuid)
{
  // The cast keeps the port's low 16 bits, so 65537 becomes 1.
  JSON_RESTful_Client_var cli =
    JSON_RESTful_Client_Factory::create(host, static_cast<ACE_UINT16>(port), ssl, auth, options, cluster_uuid);
  // An empty handle is returned as it is, so callers test for it with the null comparison from the
  // header.
  if (cli.get() == nullptr)
    return cli;
  cli->skip_content_type(true);
  if (auth == AUTH_TYPE_KERBEROS)
    set_kerberos_request_header(cli, options);  // a host-based name has no host part: nothing to set
  return cli;
}
