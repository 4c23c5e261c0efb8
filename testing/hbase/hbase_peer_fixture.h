#ifndef TESTING_HBASE_HBASE_PEER_FIXTURE_H
#define TESTING_HBASE_HBASE_PEER_FIXTURE_H

// A fake HBase installation for tests: a temporary HBASE_HOME whose
// bin/hbase is the stand-in of hbase_peer.py (a small client that forwards
// each run to the peer kept resident for the fixture's life; the runs are
// those of the script itself), with conf/hbase-site.xml, the
// peer's state (namespaces default and hbase, the region servers given) and
// the HDFS tree it works in (a fake HDFS cluster's tree/, or its own).
//
//   test_peers::HBase_Peer::Options o;
//   o.hdfs_tree = cluster.dir() + "/tree";
//   o.zookeeper = zk.address();
//   test_peers::HBase_Peer hbase(o);
//   hbase.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; put 'ns1:t1', 'r1', 'cf:a', 'v1'");
//   ... HBASE_HOME = hbase.home() ...
//   hbase.invocations().back()  // argv, env and stdin of the last run

#include <memory>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace test_peers {

class Peer_Process;

class HBase_Peer {
public:
  struct Options {
    std::string hdfs_tree;                 // a fake HDFS cluster's tree/ (its meta/ beside it
                                           // gets the import's owner, group and mode); empty: a
                                           // tree of its own
    std::string zookeeper;                 // "127.0.0.1:port": mirror names there
    std::string authentication = "simple"; // hbase.security.authentication; "" leaves it out
    std::string quorum;                    // hbase.zookeeper.quorum; default the zookeeper address
    std::string format = "2.x";            // "1.x": the older footers
    std::vector<std::string> servers = {"rs1.example,16020,1700000000000"};
  };

  explicit HBase_Peer(const Options& options);
  HBase_Peer() : HBase_Peer(Options()) {}
  ~HBase_Peer();

  HBase_Peer(const HBase_Peer&) = delete;
  HBase_Peer& operator=(const HBase_Peer&) = delete;

  const std::string& home() const { return home_; }
  std::string java_home() const { return home_ + "/java"; }
  std::string hadoop_home() const { return home_ + "/hadoop"; }
  const std::string& hdfs_tree() const { return tree_; }
  // The local path of an HDFS path in the tree.
  std::string local(const std::string& hdfs_path) const { return tree_ + hdfs_path; }
  // Whether the HDFS path exists in the tree.
  bool exists(const std::string& hdfs_path) const;

  // Runs statements in the peer's shell (test-only create, put and delete
  // included); its exit code, stdout in `out` when given. Its standard
  // error is kept, so that a peer that does not start says why.
  int shell(const std::string& statements, std::string* out = nullptr) const;

  // The peer's state.json.
  json_spirit::Object state() const;
  // The cells of a table ("ns:t"), each [row, column, ts, value or null].
  json_spirit::Array cells(const std::string& table) const;
  // Every run so far: {"argv": [...], "env": {...}, "stdin": "..."}.
  std::vector<json_spirit::Object> invocations() const;
  // Each ExportSnapshot or WALPlayer run of a table, as it starts and as it
  // ends: {"tool", "table" ("ns:t"), "event" ("start" or "end"), "t"
  // (seconds since the epoch)}, in the order they happened.
  std::vector<json_spirit::Object> table_runs() const;
  // The tables whose run logged `event` ("start" or "end"), in log order.
  std::vector<std::string> tables_with(const std::string& event) const;
  // Forgets both logs.
  void clear_invocations() const;

  // Namespace `ns` with tables ns:t1 .. ns:tN, one cell each ('r1',
  // 'cf:a', 'v' at 1000); then forgets the logs. Throws when the shell
  // refuses.
  void create_tables(const std::string& ns, int n) const;

  // What ExportSnapshot and WALPlayer runs of `table` ("ns:t", or "*" for
  // every table without its own entry) cost: a sleep of `delay_seconds`
  // outside the peer's lock (runs of different tables overlap), then, with
  // a `failure` text, an ERROR line with it and exit 1.
  void set_table_cost(const std::string& table, double delay_seconds, const std::string& failure = "") const;
  // Holds every ExportSnapshot and WALPlayer run of `table` ("ns:t") once
  // it logged its start, until release_table(table) (or 120 s): a test
  // acts while the run is certain to be under way.
  void hold_table(const std::string& table) const;
  void release_table(const std::string& table) const;

  // The next `times` runs of a shell command ("disable", "wal_roll", ...),
  // of the whole shell ("shell") or of a tool ("ExportSnapshot",
  // "WALPlayer", "LoadIncrementalHFiles") fail with `message`.
  void fail(const std::string& key, const std::string& message, int times = 1, int exit = 1) const;

  // Rewrites conf/hbase-site.xml with these properties.
  void write_site(const std::vector<std::pair<std::string, std::string>>& properties) const;

private:
  std::vector<json_spirit::Object> json_lines(const std::string& name) const;
  // Replaces the costs.json entry of `table`.
  void put_cost(const std::string& table, const json_spirit::Object& cost) const;

  std::unique_ptr<test_support::Temp_Dir> dir_;
  std::unique_ptr<test_support::Temp_Dir> own_tree_;
  std::unique_ptr<Peer_Process> resident_;
  std::string home_;
  std::string state_dir_;
  std::string tree_;
};

// The servant's environment pointing at a peer's installation (HBASE_HOME,
// JAVA_HOME, HADOOP_HOME) for the object's life.
class HBase_Peer_Env {
public:
  explicit HBase_Peer_Env(const HBase_Peer& peer)
    : home_("HBASE_HOME", peer.home()), java_("JAVA_HOME", peer.java_home()),
      hadoop_("HADOOP_HOME", peer.hadoop_home())
  {
  }

private:
  test_support::Scoped_Env home_;
  test_support::Scoped_Env java_;
  test_support::Scoped_Env hadoop_;
};

}  // namespace test_peers

#endif
