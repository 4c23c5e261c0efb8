#include "hadoop/common/kerberos_configurator.h"

#include <ace/Log_Msg.h>
#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_unistd.h>

#include <cerrno>
#include <mutex>

#include "hadoop/common/krb5_name_checks.h"
#include "host/conf/path_conf.h"
#include "host/krb5/krb5_env.h"
#include "host/krb5/krb5_library.h"
#include "host/util/file_lock.h"
#include "lumo/check.h"
#include "lumo/scoped_deleter.h"
#include "lumo/tokenize.h"

namespace {

const char LIBDEFAULTS[] = "libdefaults";
const char REALMS[] = "realms";
const char KDC[] = "kdc";
const char ADMIN_SERVER[] = "admin_server";

// The profile library; edit_profile has it loaded before any edit runs.
const KRB5_Library& loaded_profile_library() { return *krb5_library(); }

long add_relation(profile_t profile, const char* section, const char* name, const char* value)
{
  const char* names[] = {section, name, nullptr};
  return loaded_profile_library().profile_add_relation(profile, names, value);
}

long add_sub_relation(profile_t profile, const char* section, const char* subsection, const char* name,
                      const char* value)
{
  const char* names[] = {section, subsection, name, nullptr};
  return loaded_profile_library().profile_add_relation(profile, names, value);
}

long clear_sub_relation(profile_t profile, const char* section, const char* subsection, const char* name)
{
  const char* names[] = {section, subsection, name, nullptr};
  return loaded_profile_library().profile_clear_relation(profile, names);
}

// A libdefaults name: letters, digits and '_'.
bool is_relation_name(const std::string& s)
{
  if (s.empty())
    return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}

// A value the profile writer puts on one line as it is: no control
// characters, no blank at either end (they would not read back).
bool is_relation_value(const std::string& s)
{
  if (s.empty() || s.front() == ' ' || s.back() == ' ')
    return false;
  for (char c : s) {
    unsigned char const u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      return false;
  }
  return true;
}

// One edit of the file: opens the profile under the Kerberos environment
// lock, runs `edits` and writes the file back. The profile is released on
// every way out, so changes made before a failure still reach the file, as
// the library writes a changed profile on release. A successful edit is
// written explicitly first, so that a failed write is not reported as
// success. `edits` returns true when every change was made.
template <typename Edits>
bool edit_profile(const std::string& file, bool log_open_failure, Edits&& edits)
{
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  // profile_init_path takes a ':'-separated list of files.
  if (file.empty() || file.find(':') != std::string::npos) {
    ACE_ERROR((LM_ERROR, "Invalid krb5.conf path '%s'.\n", file.c_str()));
    return false;
  }
  const KRB5_Library* k = krb5_library();
  if (k == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "Cannot edit '%s': the Kerberos libraries are missing.\n", file.c_str()), false);
  // The library writes the file back through a fixed temporary name beside
  // it, so two processes writing at once undo each other's write, and one
  // reading before the other wrote would drop the other's change. Edits of
  // every process take turns on the lock file beside it; the turn outlasts
  // the profile's release below.
  File_Lock turn;
  if (turn.acquire(file + ".lock") != 0) {
    if (log_open_failure)
      ACE_ERROR((LM_ERROR, "Failed to lock krb5 profile '%s': %m.\n", file.c_str()));
    return false;
  }
  profile_t profile = nullptr;
  long const code = k->profile_init_path(file.c_str(), &profile);
  auto release = make_deleter([&profile, k]() {
    if (profile != nullptr)
      k->profile_release(profile);
  });
  if (code != 0) {
    if (log_open_failure)
      ACE_ERROR((LM_ERROR, "Failed to init krb5 profile, code=%q.\n", static_cast<ACE_INT64>(code)));
    return false;
  }
  if (!edits(profile))
    return false;
  long const flushed = k->profile_flush(profile);
  if (flushed != 0) {
    ACE_ERROR((LM_ERROR, "Failed to write krb5 profile '%s', code=%q.\n", file.c_str(),
               static_cast<ACE_INT64>(flushed)));
    return false;
  }
  return true;
}

// Replaces every `name` relation of the realm by one per item of `list`.
bool replace_realm_relations(profile_t profile, const std::string& realm, const char* name, const std::string& list)
{
  clear_sub_relation(profile, REALMS, realm.c_str(), name);
  for (const std::string& item : tokenize(list, ",")) {
    long const code = add_sub_relation(profile, REALMS, realm.c_str(), name, item.c_str());
    if (code != 0) {
      ACE_ERROR((LM_ERROR, "Failed to add relation(%s, %s, %s), code=%q.\n", REALMS, realm.c_str(), name,
                 static_cast<ACE_INT64>(code)));
      return false;
    }
  }
  return true;
}

bool check_realm_name(const std::string& realm, const std::string& file)
{
  if (is_krb5_realm_name(realm))
    return true;
  ACE_ERROR((LM_ERROR, "Refusing to write an invalid Kerberos realm name to '%s'.\n", file.c_str()));
  return false;
}

}  // namespace

void Kerberos_Configurator::config_file(const std::string& path)
{
  config_file_ = path;
  ACE_HANDLE const h = ACE_OS::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (h != ACE_INVALID_HANDLE)
    ACE_OS::close(h);
}

void Kerberos_Configurator::init_config()
{
  add_libdefault("forwardable", "true");
  add_libdefault("proxiable", "true");
  add_libdefault("dns_lookup_realm", "false");
  add_libdefault("dns_lookup_kdc", "false");
}

bool Kerberos_Configurator::add_libdefault(const std::string& key, const std::string& value)
{
  if (!is_relation_name(key) || !is_relation_value(value)) {
    ACE_ERROR((LM_ERROR, "Refusing to write an invalid libdefaults relation to '%s'.\n", config_file_.c_str()));
    return false;
  }
  return edit_profile(config_file_, false, [&](profile_t profile) {
    const KRB5_Library& k = loaded_profile_library();
    char* old_value = nullptr;
    if (k.profile_get_string(profile, LIBDEFAULTS, key.c_str(), nullptr, nullptr, &old_value) == 0 &&
        old_value != nullptr) {
      k.profile_release_string(old_value);
      const char* names[] = {LIBDEFAULTS, key.c_str(), nullptr};
      k.profile_clear_relation(profile, names);
    }
    return add_relation(profile, LIBDEFAULTS, key.c_str(), value.c_str()) == 0;
  });
}

bool Kerberos_Configurator::add_default_realm(const std::string& realm)
{
  LUMO_CHECK_NOT_EMPTY(realm, false);
  if (!check_realm_name(realm, config_file_))
    return false;
  return add_libdefault("default_realm", realm);
}

bool Kerberos_Configurator::add_realm(const std::string& name, const std::string& kdc_list,
                                      const std::string& admin_server_list)
{
  if (!check_realm_name(name, config_file_))
    return false;
  if (!is_krb5_host_port_list(kdc_list) || !is_krb5_host_port_list(admin_server_list)) {
    ACE_ERROR((LM_ERROR, "Refusing to write invalid KDC or admin server lists of realm %s to '%s'.\n",
               name.c_str(), config_file_.c_str()));
    return false;
  }
  return edit_profile(config_file_, true, [&](profile_t profile) {
    return replace_realm_relations(profile, name, KDC, kdc_list) &&
           replace_realm_relations(profile, name, ADMIN_SERVER, admin_server_list);
  });
}

bool Kerberos_Configurator::remove_realm(const std::string& name)
{
  if (!check_realm_name(name, config_file_))
    return false;
  return edit_profile(config_file_, true, [&](profile_t profile) {
    for (const char* relation : {KDC, ADMIN_SERVER}) {
      long const code = clear_sub_relation(profile, REALMS, name.c_str(), relation);
      if (code != 0) {
        ACE_ERROR((LM_ERROR, "Failed to remove relation(%s, %s, %s), code=%q.\n", REALMS, name.c_str(), relation,
                   static_cast<ACE_INT64>(code)));
        return false;
      }
    }
    return true;
  });
}

// ------------------------------------------------------------- process-wide

namespace {

typedef ACE_Unmanaged_Singleton<Global_Kerberos_Configurator, ACE_Thread_Mutex> Global_Kerberos_Configurator_Singleton;

}  // namespace

Global_Kerberos_Configurator::Global_Kerberos_Configurator()
{
  Path_Conf path("/var/opt/kelvora/vantrel3/$COMPONENT", "hadoop", true, "krb5.conf", 0750);
  config_file(path.str());
  krb5_setenv("KRB5_CONFIG", config_file_);
  init_config();
}

Global_Kerberos_Configurator* Global_Kerberos_Configurator::instance()
{
  return Global_Kerberos_Configurator_Singleton::instance();
}

void Global_Kerberos_Configurator::close_instance() { Global_Kerberos_Configurator_Singleton::close(); }

void Global_Kerberos_Configurator_fini() { Global_Kerberos_Configurator::close_instance(); }

namespace {

// Unloading the module (or the end of a program that links it) destroys the
// process-wide configurator.
__attribute__((destructor)) void global_kerberos_configurator_at_unload() { Global_Kerberos_Configurator_fini(); }

}  // namespace

// ---------------------------------------------------------------- per cluster

Instance_Kerberos_Configurator::Instance_Kerberos_Configurator(const std::string& cluster_uuid)
{
  if (!is_plain_id(cluster_uuid)) {
    ACE_ERROR((LM_ERROR, "Refusing a cluster uuid that is not a plain id for krb5.conf.\n"));
    return;
  }
  Path_Conf path("/var/opt/kelvora/vantrel3/$COMPONENT/hadoop", cluster_uuid, true, "krb5.conf", 0750);
  config_file(path.str());
  init_config();
}
