#ifndef HADOOP_HIVE_CLIENT_BEELINE_BEELINE_CLIENT_H
#define HADOOP_HIVE_CLIENT_BEELINE_BEELINE_CLIENT_H

// The Hive client that runs the `beeline` command line once per statement:
// the JDBC URL from the Hive record (ZooKeeper discovery or a direct
// address; Kerberos in MRS mode, with a `kinit` first), one child per
// statement with retries while ZooKeeper discovery fails, and the xmlattr
// answers read back (beeline_statements.cpp).
//
// Children run from argv vectors by absolute path ($HIVE_HOME/bin/beeline,
// or the first absolute PATH entry holding the program), never through a
// shell, with the agent's environment (the homes and PATH set over it
// outside MRS mode). The user and the kinit principal are refused when they
// could be read as another option. The password never reaches an argument,
// a log line or the disk: beeline reads it, as its password file (-w), from
// a pipe it is handed as /dev/fd/3, so a servant ended at any moment leaves
// no copy behind.

#include <map>
#include <string>
#include <vector>

#include "hadoop/hive_client/beeline/xml_line_handler.h"
#include "hadoop/hive_client/hive_client.h"
#include "lumo/secure_allocator.h"

class Process_Options;

namespace hive {

struct Hive_Info;

namespace beeline {

class Beeline_Client : public Hive_Client {
public:
  // What one statement left behind: the kept XML lines, whether it got
  // that far (not failed to connect or out of retries), beeline's exit
  // status and whether it printed an "Error:" line.
  struct Outcome {
    bool ran = false;
    std::string xml;
    int exit_status = -1;
    bool error_line = false;
    // Ran, exited 0 and printed no "Error:" line.
    bool clean() const { return ran && exit_status == 0 && !error_line; }
  };

  Beeline_Client(unsigned flags, unsigned retry_timeout);
  Beeline_Client(std::string java_home, std::string hadoop_home, std::string hive_home, std::string mrs_home,
                 unsigned flags, unsigned retry_timeout);
  ~Beeline_Client() override;

  // Builds the JDBC URL from the record; in MRS mode with Kerberos reads
  // hive-site.xml and runs `kinit`. False, logged, with the previous
  // connection data kept.
  bool open(const Hive_Info& info);
  explicit operator bool() const { return !jdbc_url_.empty(); }
  XML_Line_Handler::Error err() const { return err_; }

  bool close() override;
  std::string version() override;
  bool show_databases(std::vector<std::string>& names) override;
  bool show_tables(const std::string& db, std::vector<std::string>& names) override;
  bool database_exists(const std::string& db) override;
  bool repl_dump(const std::string& db, const std::string* from_evid, const std::string* to_evid,
                 const std::map<std::string, std::string>* kv, std::string& dir, std::string& last_repl_id) override;
  bool repl_load(const std::string& dir, const std::string& target_db) override;
  bool describe_database(const std::string& db, std::string& location) override;
  bool drop_database(const std::string& name) override;
  bool is_database_enable_repl(const std::string& name) override;
  bool set_database_repl(const std::string& name, const std::string& policy) override;
  bool msck_repair(const std::string& db) override;

  // The beeline argument vector for a statement (or, with sql_file, a
  // statement file); `password_file` is the path given to -w, empty for
  // none.
  std::vector<std::string> command(const std::string& sql, bool sql_file,
                                   const std::string& password_file = std::string()) const;
  // Runs the statement with the retry rules; the kept XML lines, empty on
  // failure.
  std::string execute(const std::string& sql, bool sql_file);
  // The same, with what the run left behind.
  Outcome run(const std::string& sql, bool sql_file);

  const std::string& jdbc_url() const { return jdbc_url_; }

private:
  bool mrs_mode() const { return !mrs_home_.empty(); }
  bool read_hive_site(std::string& service_principal, std::string& sasl_qop) const;
  bool kinit(const std::string& keytab_path, const std::string& krb5_ccache_path, const std::string& principal) const;
  // One attempt.
  void run_once(const std::string& sql, bool sql_file, unsigned flags, Outcome& outcome,
                XML_Line_Handler::Error& error);
  void child_environment(Process_Options& options) const;
  // Runs the statement and logs "Failed to execute '%s' by beeline.\n"
  // when it yields no text.
  bool execute_logged(const std::string& sql, std::string& xml);

  std::string java_home_;
  std::string hadoop_home_;
  std::string hive_home_;
  std::string mrs_home_;
  unsigned flags_;
  unsigned retry_timeout_;
  std::string jdbc_url_;
  std::string user_;
  secure_string password_;
  XML_Line_Handler::Error err_;
};

}  // namespace beeline
}  // namespace hive

#endif
