/*
 * Builds the end-to-end ground for Hive jobs run through the agent. The constructor seeds the
 * beeline peer with three databases, writes one data file per table into the fake cluster, and
 * registers the Hive service, its instance and the cluster record with the backup-server peer. A
 * test then calls put_entries() or back_up() to make a set and builds restore definitions from
 * that set's catalog id. The state queries read the peer's stored state, and served() reads the
 * record file that the recording configuration fills.
 */
#include "tests/hadoop/job/hive/hive_agent_jobs_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "host/json/json_text.h"
#include "tests/hadoop/job/hive/hive_jobs_fixture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace fs = std::filesystem;

namespace hive_jobs_test {

namespace {

bool holds_anything(const fs::path& dir)
{
  // A missing directory counts as empty; the && skips is_empty(), which would throw on a path that
  // does not exist.
  return fs::exists(dir) && !fs::is_empty(dir);
}

}  // namespace

// hive_ is declared before hive_env_, so it is built first and hive_home() is valid here; root_
// comes from the base class and is built before record_file_.
Hive_Agent_Jobs::Hive_Agent_Jobs() : hive_env_(hive_.hive_home()), record_file_(root_.root() + "/served.jsonl")
{
  // The recording configuration is set before any job runs, so served() sees every request from
  // the start.
  use_recording_conf(root_, record_file_);
  hive_.keep_files_in(fs_.cluster().dir());
  // "default" has no tables and so gets no data file below.
  hive_.add_database("default", "hdfs://ns1/warehouse", {});
  hive_.add_database("sales", "hdfs://ns1/warehouse/sales.db", {"items", "orders", "archive"});
  hive_.add_database("hr", "hdfs://ns1/warehouse/hr.db", {"staff"});
  fs_.cluster().write_file("/warehouse/sales.db/items/000000_0", "pen,2\n");
  fs_.cluster().write_file("/warehouse/sales.db/orders/000000_0", "o1,pen\n");
  fs_.cluster().write_file("/warehouse/sales.db/archive/000000_0", "old\n");
  fs_.cluster().write_file("/warehouse/hr.db/staff/000000_0", "ann\n");
  // The record starts from the direct record's dump; only uuid and cluster_uuid are overridden,
  // tying the service to this host.
  Object hive = hive_test::direct_record().dump();
  hive["uuid"] = "hive-e2e";
  hive["cluster_uuid"] = host_id_;
  Object const instance{{"uuid", "i-1"}, {"host_uuid", host_id_}, {"type", "Hadoop"},
                        {"extended_attrs", Object{{"type", "hive"}, {"hive_uuid", "hive-e2e"}}}};
  // A failed registration throws, so the test fails in the fixture's constructor instead of in a
  // later job.
  if (!backupd_->put_record("hive", "hive-e2e", JSON_Dump(Value(hive), false).str()) ||
      !backupd_->put_instances("resource-1", JSON_Dump(Value(Array{instance}), false).str()))
    throw std::runtime_error("cannot register the Hive service: " + backupd_->error());
  // The restore finds the Hive service in the cluster record.
  Object cluster = fs_.record();
  // The cluster's "hives" holds only this service, replacing whatever the record listed.
  cluster["hives"] = Array{hive};
  if (!backupd_->put_record("cluster", host_id_, JSON_Dump(Value(cluster), false).str()))
    throw std::runtime_error("cannot register the cluster: " + backupd_->error());
}

void Hive_Agent_Jobs::put_entries(const std::vector<std::string>& entries)
{
  Object row{{"id", minor_resource_id_}, {"name", "warehouse"},
             {"extended_attrs", Object{{"entries", Array(entries.begin(), entries.end())}}}};
  if (!backupd_->put_minor_resource(minor_resource_id_, JSON_Dump(Value(row), false).str()))
    throw std::runtime_error("cannot register the minor resource: " + backupd_->error());
}

Object Hive_Agent_Jobs::back_up(const std::vector<std::string>& entries, int channels)
{
  put_entries(entries);
  // Counting the sets first lets the check require exactly one new set from this run.
  std::size_t const before = committed_sets().size();
  agent_test::Agent_Job_Run const r = run({backup_definition("def-hive", "full", Object{{"channels", channels}}, "Hive")});
  EXPECT_EQ(r.exit, 0) << r.err;
  std::vector<Object> const sets = committed_sets();
  EXPECT_EQ(sets.size(), before + 1);
  // The last committed set is returned only when the job exits with 0 and the count grew by
  // exactly one.
  return r.exit == 0 && sets.size() == before + 1 ? sets.back() : Object();
}

Value Hive_Agent_Jobs::restore_definition(const std::string& id, const Object& set, const std::string& existing,
                                          const std::vector<std::string>& databases, const Object& options) const
{
  Array entries;
  // Each database name becomes a {"database": name} entry.
  for (const std::string& d : databases)
    entries.push_back(Object{{"database", d}});
  return restore_definition_of(id, set, existing, entries, options);
}

Value Hive_Agent_Jobs::restore_definition_of(const std::string& id, const Object& set, const std::string& existing,
                                             const Array& entries, const Object& options) const
{
  Object const source{{"name", "Hive"},
                      {"catalog_id", std::to_string(set.at("catalog_id").get_int64())},
                      {"entries", entries}};
  // Caller options replace these defaults key by key; keys that are not defaults are added.
  Object opts{{"channels", 2}, {"existing", existing}, {"temp_dir", "/staging"}};
  for (const auto& o : options)
    opts[o.first] = o.second;
  return Value(Object{{"id", id}, {"type", 2}, {"host_id", host_id_}, {"source", source}, {"options", opts}});
}

void Hive_Agent_Jobs::drop_databases(const std::vector<std::string>& names)
{
  // The whole state is edited as a copy and written back once; erasing a name that is not there
  // changes nothing.
  Object state = hive_.state();
  Object& dbs = state.at("databases").get_obj();
  for (const std::string& name : names) {
    dbs.erase(name);
    // The database's directory is taken to be "/warehouse/<name>.db" in the fake cluster;
    // remove_all() on a missing path removes nothing.
    fs::remove_all(fs_.cluster().local_path("/warehouse/" + name + ".db"));
  }
  hive_.put_state(state);
}

Object Hive_Agent_Jobs::databases()
{
  return hive_.state().at("databases").get_obj();
}

Array Hive_Agent_Jobs::tables_of(const std::string& database)
{
  // Throws when the database or its "tables" member is absent.
  return databases().at(database).get_obj().at("tables").get_array();
}

bool Hive_Agent_Jobs::dumps_left()
{
  return holds_anything(fs_.cluster().local_path("/user/hive/repl"));
}

bool Hive_Agent_Jobs::staging_left()
{
  return holds_anything(fs_.cluster().local_path("/staging"));
}

std::vector<Object> Hive_Agent_Jobs::served(const std::string& method) const
{
  return hive_jobs_test::served(record_file_, method);
}

std::vector<std::string> Hive_Agent_Jobs::served_ids(const std::string& method) const
{
  return hive_jobs_test::served_ids(record_file_, method);
}

std::vector<std::string> alerts_with_params(const agent_test::Agent_Job_Run& run, const std::string& definition)
{
  std::vector<std::string> out;
  for (const Object& e : run.events)
    if (e.at("definition").get_str() == definition && e.at("event").get_str() == "alert")
      out.push_back(e.at("id").get_str() + " " + JSON_Dump(e.at("params"), false).str());
  return out;
}

}  // namespace hive_jobs_test
