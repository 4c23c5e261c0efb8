/*
 * Turns the "kerberos" object of a record's extended attributes into the GSS initiator's options
 * for one NameNode service, and derives the HTTP Host header from the resulting principal.
 * set_kerberos_options reads all keys first and validates the uuids and keytab name that become
 * path parts. Only then does it write `options`, so every failure leaves them as they were.
 * set_kerberos_request_header reads the name that set_kerberos_options wrote.
 */
#include "hadoop/common/krb5_options.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/krb5_files.h"
#include "hadoop/common/krb5_name_checks.h"
#include "hadoop/common/krb5_principal.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

bool set_kerberos_options(const std::string& cluster_uuid, const std::string& namenode_uuid,
                          const std::string& host, const json_spirit::Object& extended_attrs,
                          HDFS_KRB_SRV_Type service, KRB5_GSS_Initiator::KRB5_Options& options)
{
  // Every service other than HTTP reads the RPC principal key.
  const char* principal_key =
    service == HDFS_KRB_SRV_HTTP ? "hdfs_rest_api_principal" : "hdfs_rpc_api_principal";
  std::string keytab;
  std::string principal;
  std::string realm_name;
  try {
    const json_spirit::Object* krb = nullptr;
    const json_spirit::Object* realm = nullptr;
    // Each extract_or_throw throws on a missing or mistyped key. The catch below turns that into
    // false before anything is written to `options`.
    json_spirit::extract_or_throw(extended_attrs)("kerberos", krb);
    json_spirit::extract_or_throw(*krb)("realm", realm)("keytab", keytab)(principal_key, principal);
    json_spirit::extract_or_throw(*realm)("name", realm_name);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, "Failed to set kerberos options: %s.\n", e.what()));
    return false;
  }

  // The uuids and the keytab's name become parts of local paths.
  if (!is_plain_id(cluster_uuid) || (!namenode_uuid.empty() && !is_plain_id(namenode_uuid)) ||
      !is_plain_file_name(keytab)) {
    ACE_ERROR((LM_ERROR, "Failed to set kerberos options: invalid cluster uuid, NameNode uuid or keytab name.\n"));
    return false;
  }
  // The cache file name differs by service, so HTTP and RPC tickets of one cluster go to separate
  // files.
  std::string const ccache = krb5_ccache(cluster_uuid, service == HDFS_KRB_SRV_HTTP ? "http.ccache" : "hdfs.ccache");

  options.name = complement_principal(principal, realm_name);
  // A principal already of the form "HTTP/nn1@R" keeps principal-name form with SPNEGO off.
  // "hdfs@R" for HTTP becomes "HTTP@<host>" with SPNEGO on.
  if (service == HDFS_KRB_SRV_HTTP && options.name.compare(0, 5, "HTTP/") != 0) {
    options.name = gen_hostbased_principal(options.name, host, "HTTP");
    options.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
    options.spnego = true;
  } else {
    options.name_type = KRB5_GSS_Initiator::NT_PRINCIPAL_NAME;
    options.spnego = false;
  }
  // namenode_uuid may be empty here; only a non-empty one was checked above.
  options.client_keytab = krb5_keytab(cluster_uuid, namenode_uuid, keytab);
  options.ccache = ccache;
  return true;
}

bool set_kerberos_request_header(const JSON_RESTful_Client_var& cli, const KRB5_GSS_Initiator::KRB5_Options& options)
{
  JSON_RESTful_Client* client = cli.get();
  LUMO_CHECK_NOT_NULL(client, false);
  std::size_t const slash = options.name.find('/');
  std::size_t const at = options.name.find('@');
  // For "HTTP/nn1.example@R", slash is 4 and at is 16, so the header is "nn1.example". A
  // host-based "HTTP@host" has no '/' and returns false, and "HTTP/@R" fails the at <= slash + 1
  // test.
  if (slash == std::string::npos || at == std::string::npos || at <= slash + 1)
    return false;
  return client->set_header(HTTP_HEAD_HOST, options.name.substr(slash + 1, at - slash - 1).c_str());
}
