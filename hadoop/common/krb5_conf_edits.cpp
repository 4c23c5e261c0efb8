/*
 * Turns the Kerberos part of a cluster record into edits of a krb5.conf. Each entry point reads
 * its keys from extended_attrs. It then takes the process-wide configurator for a NULL uuid, or
 * builds a per-cluster one, and hands the values to Kerberos_Configurator, whose edits lock and
 * rewrite the file. Adding a realm checks every text and the uuid before any configurator is made,
 * so a refused value never creates the cluster directory.
 */
#include "hadoop/common/krb5_conf_edits.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <exception>
#include <optional>

#include "hadoop/common/kerberos_configurator.h"
#include "hadoop/common/krb5_name_checks.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/string_sprintf.h"

namespace {

// The configurator of the process-wide file (null uuid) or of the cluster's
// file; `holder` keeps a per-cluster one alive. NULL, logged, when there is
// none.
Kerberos_Configurator* configurator_for(const char* cluster_uuid,
                                        std::optional<Instance_Kerberos_Configurator>& holder)
{
  // The global singleton lives for the process, so the holder stays empty.
  if (cluster_uuid == nullptr) {
    Kerberos_Configurator* global = Global_Kerberos_Configurator::instance();
    if (global == nullptr)
      ACE_ERROR((LM_ERROR, "Failed to get the process-wide krb5.conf, errno=%d.\n", errno));
    return global;
  }
  // Constructing the per-cluster configurator creates its directory and file and writes the
  // defaults; a refused uuid leaves it invalid and the result NULL.
  holder.emplace(cluster_uuid);
  return holder->valid() ? &*holder : nullptr;
}

}  // namespace

bool add_realm_to_krb5_conf(const json_spirit::Object& extended_attrs, const char* cluster_uuid)
{
  std::string name;
  std::string kdc;
  std::string admin_server;
  try {
    const json_spirit::Object* krb = nullptr;
    const json_spirit::Object* realm = nullptr;
    // Each step throws when a key is missing or of another kind, so getting past the try means all
    // three texts were found.
    json_spirit::extract_or_throw(extended_attrs)("kerberos", krb);
    json_spirit::extract_or_throw(*krb)("realm", realm);
    json_spirit::extract_or_throw(*realm)("name", name)("kdc", kdc)("admin_server", admin_server);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, "Failed to set krb5.conf: %s.\n", e.what()));
    return false;
  }
  // Checked here so a bad value is refused before the configurator below creates the cluster's
  // directory and file.
  if (!is_krb5_realm_name(name) || !is_krb5_host_port_list(kdc) || !is_krb5_host_port_list(admin_server)) {
    ACE_ERROR((LM_ERROR, "Failed to set krb5.conf: invalid realm name, KDC or admin server.\n"));
    return false;
  }
  if (cluster_uuid != nullptr && !is_plain_id(cluster_uuid)) {
    ACE_ERROR((LM_ERROR, "Failed to set krb5.conf: invalid cluster uuid.\n"));
    return false;
  }
  std::optional<Instance_Kerberos_Configurator> holder;
  Kerberos_Configurator* conf = configurator_for(cluster_uuid, holder);
  // Two separate locked edits: default_realm is set only after the realm's servers were written,
  // and a failure of the second leaves the first in the file.
  return conf != nullptr && conf->add_realm(name, kdc, admin_server) && conf->add_default_realm(name);
}

bool remove_realm_from_krb5_conf(const json_spirit::Object& extended_attrs, const char* cluster_uuid)
{
  // These lookups return NULL instead of throwing, so a missing or mistyped level at any depth
  // ends with name NULL.
  const json_spirit::Object* krb = json_spirit::object_get_object(extended_attrs, "kerberos");
  const json_spirit::Object* realm = krb != nullptr ? json_spirit::object_get_object(*krb, "realm") : nullptr;
  const std::string* name = realm != nullptr ? json_spirit::object_get_str(*realm, "name") : nullptr;
  // With no realm name there is nothing to remove, which counts as success, and no configurator is
  // made.
  if (name == nullptr)
    return true;
  std::optional<Instance_Kerberos_Configurator> holder;
  Kerberos_Configurator* conf = configurator_for(cluster_uuid, holder);
  return conf != nullptr && conf->remove_realm(*name);
}

bool set_udp_preference_limit_to_krb5_conf(const json_spirit::Object& extended_attrs,
                                           const std::string& cluster_uuid)
{
  const json_spirit::Object* krb = json_spirit::object_get_object(extended_attrs, "kerberos");
  // A missing kerberos object gives false before the cluster's file is created.
  LUMO_CHECK_NOT_NULL(krb, false);
  Instance_Kerberos_Configurator conf(cluster_uuid);
  if (!conf.valid())
    return false;
  std::int64_t limit = 0;
  // Unlike extract_or_throw, an absent key leaves limit at 0. For example, 0 or -3 both become
  // "1", while 1465 becomes "1465".
  json_spirit::extract(*krb)("udp_preference_limit", limit);
  std::string const value = limit < 1 ? std::string("1") : string_sprintf("%ld", static_cast<long>(limit));
  return conf.add_libdefault("udp_preference_limit", value);
}
