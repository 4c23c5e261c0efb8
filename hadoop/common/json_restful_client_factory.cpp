/*
 * Builds the REST client for a NameNode according to the authentication type. Simple
 * authentication gets a plain JSON_RESTful_Client. Kerberos first finds the krb5.conf of the
 * cluster, or of the process when the uuid is NULL. Then, holding the Kerberos environment lock,
 * it points the Kerberos environment variables at that file and at the options' keytab and cache
 * before making the SPNEGO client. Every failure ends as an empty JSON_RESTful_Client_var.
 */
#include "hadoop/common/json_restful_client_factory.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "hadoop/common/kerberos_configurator.h"
#include "host/http/http_negotiate_client.h"
#include "host/krb5/krb5_env.h"

namespace {

// The krb5.conf the cluster's client reads; empty (logged) when there is none.
std::string krb5_conf_for(const char* cluster_uuid)
{
  // A refused uuid leaves the per-cluster configurator's path empty, and its constructor logs the
  // refusal, so the caller only sees an empty string.
  if (cluster_uuid != nullptr) {
    Instance_Kerberos_Configurator conf(cluster_uuid);
    return conf.config_file();
  }
  // First use creates the singleton, which also sets KRB5_CONFIG to its file; errno tells why when
  // it cannot be created.
  Global_Kerberos_Configurator* global = Global_Kerberos_Configurator::instance();
  if (global == nullptr) {
    ACE_ERROR((LM_ERROR, "Failed to get the process-wide krb5.conf, errno=%d.\n", errno));
    return std::string();
  }
  return global->config_file();
}

JSON_RESTful_Client* new_negotiate_client(const char* host, ACE_UINT16 port, bool ssl,
                                          const KRB5_GSS_Initiator::KRB5_Options& options, const char* cluster_uuid)
{
  std::string const krb5_conf = krb5_conf_for(cluster_uuid);
  // Without a krb5.conf no SPNEGO client is made, and the factory returns an empty pointer.
  if (krb5_conf.empty())
    return nullptr;
  // The client takes KRB5_CONFIG as it is now: no other thread may change it
  // in between.
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  krb5_setenv("KRB5_CONFIG", krb5_conf);
  // Only host-based service names set the keytab and cache variables; other name types leave them
  // as they were.
  if (options.name_type == KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE) {
    krb5_setenv("KRB5_CLIENT_KTNAME", options.client_keytab);
    krb5_setenv("KRB5CCNAME", options.ccache);
  }
  // Made while the lock is still held, so the client reads the variables just set; the lock is
  // released on return.
  JSON_RESTful_Client* cli = new (std::nothrow) HTTP_Negotiate_Client(host, port, ssl, options);
  if (cli == nullptr)
    errno = ENOMEM;
  return cli;
}

}  // namespace

JSON_RESTful_Client_var JSON_RESTful_Client_Factory::create(const char* host, ACE_UINT16 port, bool ssl,
                                                            Hadoop_Auth_Type auth,
                                                            const KRB5_GSS_Initiator::KRB5_Options& options,
                                                            const char* cluster_uuid)
{
  JSON_RESTful_Client* cli = nullptr;
  switch (auth) {
  case AUTH_TYPE_SIMPLE:
    cli = new (std::nothrow) JSON_RESTful_Client(host, port, ssl, true, 120, 120, 120, 5);
    if (cli == nullptr)
      errno = ENOMEM;
    break;
  case AUTH_TYPE_KERBEROS:
    cli = new_negotiate_client(host, port, ssl, options, cluster_uuid);
    break;
  // Any other auth type is logged and leaves cli NULL.
  default:
    ACE_ERROR((LM_ERROR, "Failed to create JSON_RESTful_Client, unknown auth_type=%d\n", static_cast<int>(auth)));
    break;
  }
  return JSON_RESTful_Client_var(cli);
}
