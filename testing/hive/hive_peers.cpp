#include "testing/hive/hive_peers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/json/json_text.h"

namespace test_peers {

namespace {

// A missing file reads as an empty string, which the callers treat as an empty document or log.
std::string read_text(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole file is overwritten with pretty-printed JSON.
void write_json(const std::string& path, const json_spirit::Value& value)
{
  std::ofstream(path) << JSON_Dump(value, true).str();
}

std::vector<json_spirit::Object> read_lines(const std::string& path)
{
  std::vector<json_spirit::Object> out;
  std::istringstream lines(read_text(path));
  std::string line;
  // Lines that do not parse or are not objects are dropped silently instead of failing the read.
  while (std::getline(lines, line)) {
    json_spirit::Value v;
    if (loads_json(line, v) && v.type() == json_spirit::obj_type)
      out.push_back(v.get_obj());
  }
  return out;
}

}  // namespace

// dir_ is declared before hive_home_ and state_dir_, so it exists when their paths are derived
// from it.
Hive_Peers::Hive_Peers() : hive_home_(dir_ / "hive"), state_dir_(dir_ / "state")
{
  ::mkdir(hive_home_.c_str(), 0755);
  ::mkdir((hive_home_ + "/bin").c_str(), 0755);
  ::mkdir(state_dir_.c_str(), 0700);
  // A failed link is only reported on stderr; construction goes on.
  if (::symlink(HIVE_PEER_DIR "/beeline.py", (hive_home_ + "/bin/beeline").c_str()) != 0)
    std::perror("symlink beeline");
  // reset() writes the initial state.json and faults.json and removes any logs.
  reset();
}

json_spirit::Object Hive_Peers::state() const
{
  json_spirit::Value v;
  // A missing or non-object state.json reads as an empty object.
  if (!loads_json(read_text(state_dir_ + "/state.json"), v) || v.type() != json_spirit::obj_type)
    return json_spirit::Object();
  return v.get_obj();
}

void Hive_Peers::put_state(const json_spirit::Object& state) { write_json(state_dir_ + "/state.json", state); }

void Hive_Peers::reset()
{
  put_state(json_spirit::Object{{"databases", json_spirit::Object{}}});
  set_faults(json_spirit::Array());
  clear_logs();
}

void Hive_Peers::add_database(const std::string& name, const std::string& location,
                              const std::vector<std::string>& tables,
                              const std::map<std::string, std::string>& properties)
{
  json_spirit::Object s = state();
  json_spirit::Array t(tables.begin(), tables.end());
  json_spirit::Object props;
  for (const auto& p : properties)
    props[p.first] = p.second;
  // Adding a name that is already present replaces that database's entry.
  s["databases"].get_obj()[name] = json_spirit::Object{{"location", location}, {"tables", t}, {"properties", props}};
  put_state(s);
}

void Hive_Peers::require_password(const std::string& password)
{
  json_spirit::Object s = state();
  s["password"] = password;
  put_state(s);
}

void Hive_Peers::keep_files_in(const std::string& cluster_dir, const std::string& repl_rootdir)
{
  json_spirit::Object s = state();
  s["hdfs_cluster_dir"] = cluster_dir;
  s["repl_rootdir"] = repl_rootdir;
  put_state(s);
}

void Hive_Peers::set_faults(const json_spirit::Array& faults) { write_json(state_dir_ + "/faults.json", faults); }

std::vector<json_spirit::Object> Hive_Peers::invocations() const
{
  return read_lines(state_dir_ + "/invocations.jsonl");
}

std::vector<json_spirit::Object> Hive_Peers::webhcat_requests() const
{
  return read_lines(state_dir_ + "/webhcat_requests.jsonl");
}

void Hive_Peers::clear_logs()
{
  // std::remove errors are ignored, so clearing logs that are absent is fine.
  std::remove((state_dir_ + "/invocations.jsonl").c_str());
  std::remove((state_dir_ + "/webhcat_requests.jsonl").c_str());
}

HTTP_Peer::Options Hive_Peers::webhcat_options() const
{
  HTTP_Peer::Options o;
  o.routes = HIVE_PEER_DIR "/webhcat_routes.py";
  // The state directory is the plug-in's only argument.
  o.routes_args = {state_dir_};
  return o;
}

}  // namespace test_peers
