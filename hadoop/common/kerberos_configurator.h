#ifndef HADOOP_COMMON_KERBEROS_CONFIGURATOR_H
#define HADOOP_COMMON_KERBEROS_CONFIGURATOR_H

// The module's own krb5.conf files (the system's is never used): one for the
// process and one per cluster, under the component's working directory
// ("/var/opt/kelvora/vantrel3/$COMPONENT"):
//
//   hadoop/krb5.conf                 process-wide; KRB5_CONFIG names it once
//                                    the singleton exists
//   hadoop/<cluster uuid>/krb5.conf  one per cluster
//
// Every edit changes single relations through the MIT profile library: it
// opens the file, changes it and writes it back (the library leaves the
// previous content in <file>.bak); relations the module did not write stay.
// Edits and the setting of KRB5_CONFIG run under the process's Kerberos
// environment lock (host/krb5/krb5_env.h), and each edit also holds the
// lock file "<file>.lock" beside the file (host/util/file_lock.h), so two
// edits of one file, in one process or in two, never lose each other's
// change. Realm names and server lists are checked
// (krb5_name_checks.h) before anything is written: text that could add
// lines of its own to the file is refused.

#include <string>

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

class Kerberos_Configurator {
public:
  Kerberos_Configurator() = default;

  const std::string& config_file() const { return config_file_; }
  // Binds to `path` and makes sure the file exists (created empty when
  // missing, never truncated). A failure to create it shows at the first edit.
  void config_file(const std::string& path);

  // forwardable = true, proxiable = true, dns_lookup_realm = false,
  // dns_lookup_kdc = false in [libdefaults]; results not checked.
  void init_config();

  // Sets [libdefaults] key = value, replacing every earlier value of key.
  bool add_libdefault(const std::string& key, const std::string& value);
  // Sets [libdefaults] default_realm; an empty realm is an internal error.
  bool add_default_realm(const std::string& realm);
  // Makes the kdc and admin_server relations of [realms] name exactly the
  // items of the two comma-separated lists, in order (empty items skipped).
  bool add_realm(const std::string& name, const std::string& kdc_list, const std::string& admin_server_list);
  // Removes the kdc and admin_server relations of [realms] name.
  bool remove_realm(const std::string& name);

protected:
  std::string config_file_;
};

class Global_Kerberos_Configurator : public Kerberos_Configurator {
public:
  // The process-wide configurator, created on first use (which sets
  // KRB5_CONFIG to its file and writes the defaults); NULL when it cannot be
  // created (errno ENOMEM).
  static Global_Kerberos_Configurator* instance();
  // Destroys it; the next instance() creates it again.
  static void close_instance();

private:
  friend class ACE_Singleton<Global_Kerberos_Configurator, ACE_Thread_Mutex>;
  friend class ACE_Unmanaged_Singleton<Global_Kerberos_Configurator, ACE_Thread_Mutex>;
  Global_Kerberos_Configurator();
};

// Destroys the process-wide configurator; runs when the module is unloaded.
void Global_Kerberos_Configurator_fini();

class Instance_Kerberos_Configurator : public Kerberos_Configurator {
public:
  // Binds to the cluster's file, creating its directory (mode 0750) and the
  // file, and writes the defaults. A cluster uuid that is not a plain id
  // (is_plain_id) is refused with a log line: nothing is created, the path
  // stays empty and every edit fails.
  explicit Instance_Kerberos_Configurator(const std::string& cluster_uuid);

  bool valid() const { return !config_file_.empty(); }
};

#endif
