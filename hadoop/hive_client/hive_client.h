#ifndef HADOOP_HIVE_CLIENT_HIVE_CLIENT_H
#define HADOOP_HIVE_CLIENT_HIVE_CLIENT_H

// Every Hive operation of the servant side goes through this interface. Two
// implementations: the `beeline` command line (beeline/beeline_client.h),
// which does everything, and WebHCat (webhcat/webhcat_client.h), which can
// only tell the version, list, describe and drop. Opening is each
// implementation's own. Outputs are meaningful only when the operation
// returns true; failures are logged where they happen.

#include <map>
#include <string>
#include <vector>

namespace hive {

class Hive_Client {
public:
  virtual ~Hive_Client() = default;

  // Forgets the connection data; the client may be opened again.
  virtual bool close() = 0;
  // The Hive version text; empty on failure.
  virtual std::string version() = 0;
  virtual bool show_databases(std::vector<std::string>& names) = 0;
  virtual bool show_tables(const std::string& db, std::vector<std::string>& names) = 0;
  virtual bool database_exists(const std::string& db) = 0;
  // Replication dump of one database, from and to an event id when given
  // (null: absent), with the WITH options when given; yields the dump
  // directory and the last replication id.
  virtual bool repl_dump(const std::string& db, const std::string* from_evid, const std::string* to_evid,
                         const std::map<std::string, std::string>* kv, std::string& dir,
                         std::string& last_repl_id) = 0;
  virtual bool repl_load(const std::string& dir, const std::string& target_db) = 0;
  // The database's storage location as Hive reports it (a URI).
  virtual bool describe_database(const std::string& db, std::string& location) = 0;
  // Drops the database with its tables.
  virtual bool drop_database(const std::string& name) = 0;
  // True when the database carries a replication-source property.
  virtual bool is_database_enable_repl(const std::string& name) = 0;
  // Sets the database's replication-source property to `policy` (the empty
  // policy clears it).
  virtual bool set_database_repl(const std::string& name, const std::string& policy) = 0;
  // Repairs the partition metadata of every table of the database.
  virtual bool msck_repair(const std::string& db) = 0;
};

}  // namespace hive

#endif
