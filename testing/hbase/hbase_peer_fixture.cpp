/*
 * Builds a throwaway HBase installation for tests and keeps the Python peer resident behind it for
 * the fixture's life. The constructor lays out the directories, links bin/hbase to the client,
 * writes peer.json, state.json and conf/hbase-site.xml, starts the resident peer, waits for its
 * "ready" line and then runs a first shell to seed the WAL directories. After that, shell() drives
 * bin/hbase through /bin/sh with a statements file. state(), cells(), invocations() and
 * table_runs() read back the JSON the peer keeps in the state directory. The cost, hold and
 * failure setters edit costs.json, released.* markers and failures.json there, which the peer
 * consults on later runs.
 */
#include "testing/hbase/hbase_peer_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/json/json_text.h"
#include "host/util/mkdir_p.h"
#include "testing/peer_support/peer_process.h"

namespace test_peers {

namespace {

// A missing or unreadable file gives an empty string rather than an error; put_cost and fail count
// on that to start from an empty object.
std::string read_text(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file is truncated first, and the stream is checked after the write, so both a failed open
// and a failed write throw.
void write_text(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

// `what` names the file in the exception, so a malformed log or state file says which one it was.
json_spirit::Value parse(const std::string& text, const std::string& what)
{
  json_spirit::Value v;
  if (!loads_json(text, v))
    throw std::runtime_error("cannot parse " + what);
  return v;
}

}  // namespace

HBase_Peer::HBase_Peer(const Options& o) : dir_(new test_support::Temp_Dir())
{
  home_ = *dir_ / "hbase";
  state_dir_ = *dir_ / "state";
  // With no tree given, the fixture makes its own temporary tree and keeps it alive through
  // own_tree_.
  if (o.hdfs_tree.empty()) {
    own_tree_.reset(new test_support::Temp_Dir());
    tree_ = own_tree_->path();
  } else {
    tree_ = o.hdfs_tree;
  }
  // java_home() and hadoop_home() lie under home_ and only get empty bin directories, enough for a
  // caller that points JAVA_HOME and HADOOP_HOME there.
  for (const std::string& d : {home_ + "/bin", home_ + "/conf", java_home() + "/bin", hadoop_home() + "/bin",
                               state_dir_, tree_ + "/hbase/WALs", tree_ + "/hbase/oldWALs"}) {
    if (mkdir_p(d, 0755) != 0)
      throw std::runtime_error("cannot make " + d);
  }
  // bin/hbase is a symlink to the built client, and shell() passes HBASE_HOME, so the client finds
  // this home and its peer.sock without resolving the link.
  if (::symlink(HBASE_PEER_CLIENT, (home_ + "/bin/hbase").c_str()) != 0)
    throw std::runtime_error("cannot link bin/hbase");

  json_spirit::Object conf{{"state_dir", state_dir_}, {"hdfs_tree", tree_}, {"znode_parent", "/hbase"},
                           {"format", o.format}};
  if (!o.zookeeper.empty())
    conf["zookeeper"] = o.zookeeper;
  // For a caller's tree the meta directory is its sibling: a tree of "/c/tree" gives "/c/meta".
  if (!o.hdfs_tree.empty())
    conf["hdfs_meta"] = tree_.substr(0, tree_.rfind('/')) + "/meta";
  write_text(home_ + "/peer.json", JSON_Dump(json_spirit::Value(conf), true).str());

  json_spirit::Array servers(o.servers.begin(), o.servers.end());
  // "mirrored" is true only when no ZooKeeper address was given.
  json_spirit::Object state{{"namespaces", json_spirit::Array{"default", "hbase"}},
                            {"tables", json_spirit::Object()},
                            {"servers", servers},
                            {"mirrored", o.zookeeper.empty()}};
  write_text(state_dir_ + "/state.json", JSON_Dump(json_spirit::Value(state), true).str());

  std::vector<std::pair<std::string, std::string>> site;
  if (!o.authentication.empty())
    site.emplace_back("hbase.security.authentication", o.authentication);
  // The quorum falls back to the ZooKeeper address. With both empty the property is left out, as
  // is authentication when it is empty.
  std::string const quorum = o.quorum.empty() ? o.zookeeper : o.quorum;
  if (!quorum.empty())
    site.emplace_back("hbase.zookeeper.quorum", quorum);
  write_site(site);

  // The peer serves home_/peer.sock and has 30 s to print "ready"; otherwise the constructor
  // throws.
  resident_.reset(new Peer_Process());
  std::string ready;
  if (!resident_->start({"/usr/bin/python3", HBASE_PEER_SCRIPT, "--serve", home_ + "/peer.sock"}) ||
      !resident_->read_line(ready, 30000) || ready != "ready")
    throw std::runtime_error("the resident hbase peer does not start");

  // Region servers start with an active WAL; the ZooKeeper mirror is made
  // by this first run.
  std::string statements;
  // Each server gets one "flush 'name';" statement, so two servers give "flush 'a';flush 'b';".
  // With no servers, "list" still makes the one run that creates the ZooKeeper mirror.
  for (const auto& s : o.servers)
    statements += "flush '" + s + "';";
  if (shell(statements.empty() ? "list" : statements) != 0)
    throw std::runtime_error("the hbase peer does not start: " + read_text(*dir_ / "statements.txt.err"));
  for (const auto& s : o.servers) {
    std::string name = s;
    // Commas in the server name become %2C for the file name. "rs1.example,16020,1700000000000"
    // gets WALs/rs1.example,16020,1700000000000/rs1.example%2C16020%2C1700000000000.1700000000001.
    for (std::string::size_type p; (p = name.find(',')) != std::string::npos;)
      name.replace(p, 1, "%2C");
    std::string const dir = tree_ + "/hbase/WALs/" + s;
    if (mkdir_p(dir, 0755) != 0)
      throw std::runtime_error("cannot make " + dir);
    write_text(dir + "/" + name + ".1700000000001", "");
  }
  // The setup runs are removed from both logs, so a test sees only its own runs.
  clear_invocations();
}

// resident_ is declared after dir_ and own_tree_, so members destroyed in reverse order stop the
// peer before its directories go.
HBase_Peer::~HBase_Peer() = default;  // stops the resident peer first

void HBase_Peer::write_site(const std::vector<std::pair<std::string, std::string>>& properties) const
{
  // The file is rewritten whole each time; an empty list gives an empty configuration element.
  std::string xml = "<?xml version=\"1.0\"?>\n<configuration>\n";
  for (const auto& p : properties)
    xml += "  <property>\n    <name>" + p.first + "</name>\n    <value>" + p.second + "</value>\n  </property>\n";
  write_text(home_ + "/conf/hbase-site.xml", xml + "</configuration>\n");
}

int HBase_Peer::shell(const std::string& statements, std::string* out) const
{
  std::string const input = *dir_ / "statements.txt";
  write_text(input, statements + "\n");
  // $0 is bin/hbase and $1 the statements file. The shell reads it on stdin, and stderr is
  // appended to "$1.err". The run has a 60 s limit with HBASE_HOME set to this home.
  return run_command({"/bin/sh", "-c", "exec \"$0\" shell -n < \"$1\" 2>>\"$1.err\"", home_ + "/bin/hbase", input},
                     {"HBASE_HOME=" + home_}, out, 60000);
}

json_spirit::Object HBase_Peer::state() const
{
  return parse(read_text(state_dir_ + "/state.json"), "state.json").get_obj();
}

json_spirit::Array HBase_Peer::cells(const std::string& table) const
{
  json_spirit::Object const s = state();
  const json_spirit::Object& tables = s.at("tables").get_obj();
  auto it = tables.find(table);
  // A table absent from the state gives an empty array instead of an error.
  return it == tables.end() ? json_spirit::Array() : it->second.get_obj().at("cells").get_array();
}

std::vector<json_spirit::Object> HBase_Peer::json_lines(const std::string& name) const
{
  std::vector<json_spirit::Object> entries;
  std::istringstream lines(read_text(state_dir_ + "/" + name));
  // Blank lines are skipped; any other line that is not valid JSON throws with the log's name.
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty())
      entries.push_back(parse(line, name).get_obj());
  }
  return entries;
}

std::vector<json_spirit::Object> HBase_Peer::invocations() const { return json_lines("invocations.log"); }

std::vector<json_spirit::Object> HBase_Peer::table_runs() const { return json_lines("runs.log"); }

void HBase_Peer::set_table_cost(const std::string& table, double delay_seconds, const std::string& failure) const
{
  // With an empty failure the entry carries only the delay.
  json_spirit::Object cost{{"delay", delay_seconds}};
  if (!failure.empty())
    cost["fail"] = failure;
  put_cost(table, cost);
}

void HBase_Peer::hold_table(const std::string& table) const
{
  put_cost(table, json_spirit::Object{{"hold", true}});
}

// Release is signalled by an empty marker file, released.<table>, in the state directory;
// costs.json is left as it is.
void HBase_Peer::release_table(const std::string& table) const { write_text(state_dir_ + "/released." + table, ""); }

void HBase_Peer::put_cost(const std::string& table, const json_spirit::Object& cost) const
{
  std::string const path = state_dir_ + "/costs.json";
  std::string const text = read_text(path);
  // A missing or empty costs.json starts a new object. Other tables' entries are kept, and only
  // this table's entry is replaced.
  json_spirit::Object costs = text.empty() ? json_spirit::Object() : parse(text, path).get_obj();
  costs[table] = cost;
  write_text(path, JSON_Dump(json_spirit::Value(costs), true).str());
}

bool HBase_Peer::exists(const std::string& hdfs_path) const
{
  struct stat st;
  // local() only prefixes the tree root, so "/hbase/WALs" is checked at tree_ + "/hbase/WALs".
  return ::stat(local(hdfs_path).c_str(), &st) == 0;
}

std::vector<std::string> HBase_Peer::tables_with(const std::string& event) const
{
  std::vector<std::string> tables;
  for (const json_spirit::Object& run : table_runs())
    if (run.at("event") == json_spirit::Value(event))
      tables.push_back(run.at("table").get_str());
  return tables;
}

void HBase_Peer::create_tables(const std::string& ns, int n) const
{
  // For ns "ns1" and n 2, this creates ns1:t1 and ns1:t2, each with a put of 'v' at timestamp
  // 1000. With n of 0 or less, only the namespace is created.
  std::string statements = "create_namespace '" + ns + "';";
  for (int i = 1; i <= n; ++i) {
    std::string const t = "'" + ns + ":t" + std::to_string(i) + "'";
    statements += "create " + t + ", 'cf'; put " + t + ", 'r1', 'cf:a', 'v', 1000;";
  }
  if (shell(statements) != 0)
    throw std::runtime_error("cannot create the tables of " + ns);
  clear_invocations();
}

// unlink failures are ignored, so clearing logs that do not exist yet is harmless.
void HBase_Peer::clear_invocations() const
{
  ::unlink((state_dir_ + "/invocations.log").c_str());
  ::unlink((state_dir_ + "/runs.log").c_str());
}

void HBase_Peer::fail(const std::string& key, const std::string& message, int times, int exit) const
{
  std::string const path = state_dir_ + "/failures.json";
  std::string const text = read_text(path);
  // Each key's entry is replaced whole, while entries for other keys stay as they were.
  json_spirit::Object failures = text.empty() ? json_spirit::Object() : parse(text, path).get_obj();
  failures[key] = json_spirit::Object{{"message", message}, {"times", times}, {"exit", exit}};
  write_text(path, JSON_Dump(json_spirit::Value(failures), true).str());
}

}  // namespace test_peers
