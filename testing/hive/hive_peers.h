#ifndef TESTING_HIVE_HIVE_PEERS_H
#define TESTING_HIVE_HIVE_PEERS_H

// The Hive peers' shared ground for tests: a private directory with a fake
// HIVE_HOME whose bin/beeline is testing/hive/beeline.py, and the state
// directory (metastore, faults, logs) that beeline and the WebHCat routes
// share. Formats: testing/hive/README.md.
//
//   test_peers::Hive_Peers hive;
//   hive.add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders"});
//   ... HIVE_HOME=hive.hive_home() ...
//   for (const json_spirit::Object& run : hive.invocations()) ...
//
//   test_peers::HTTP_Peer webhcat;
//   webhcat.start(hive.webhcat_options());   // plus keytab or cert for SPNEGO or TLS

#include <map>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "tests/support/temp_dir.h"

namespace test_peers {

class Hive_Peers {
public:
  Hive_Peers();

  const std::string& hive_home() const { return hive_home_; }
  const std::string& state_dir() const { return state_dir_; }

  // The metastore document; put_state replaces it whole.
  json_spirit::Object state() const;
  void put_state(const json_spirit::Object& state);
  // Empties the metastore and the logs; no faults.
  void reset();
  void add_database(const std::string& name, const std::string& location, const std::vector<std::string>& tables,
                    const std::map<std::string, std::string>& properties = {});
  // The login HiveServer2 wants from every run.
  void require_password(const std::string& password);

  // Hive's files go to the fake HDFS cluster in `cluster_dir`: REPL DUMP
  // writes its dump below `repl_rootdir` there (and returns that path), REPL
  // LOAD reads a dump from there, databases get their directories there.
  void keep_files_in(const std::string& cluster_dir, const std::string& repl_rootdir = "/user/hive/repl");

  // Faults, first match wins: {"where": "beeline"|"webhcat", "match": regex,
  // "fault": ..., "times": n, ...}.
  void set_faults(const json_spirit::Array& faults);

  // One object per beeline run, in order, and per WebHCat request.
  std::vector<json_spirit::Object> invocations() const;
  std::vector<json_spirit::Object> webhcat_requests() const;
  void clear_logs();

  // HTTP peer options serving WebHCat over this state.
  HTTP_Peer::Options webhcat_options() const;

private:
  test_support::Temp_Dir dir_;
  std::string hive_home_;
  std::string state_dir_;
};

}  // namespace test_peers

#endif
