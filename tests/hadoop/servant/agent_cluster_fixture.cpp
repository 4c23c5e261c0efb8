#include "tests/hadoop/servant/agent_cluster_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "host/json/json_text.h"
#include "host/mtf/mtf_name.h"
#include "host/mtf/pool_lookup.h"
#include "tests/hadoop/servant/set_contents.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace agent_e2e {

Agent_Cluster::Agent_Cluster() : pool_(root_.root() + "/pool")
{
  root_.use_conf(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.svc.conf");
  fakehdfs::Fake_Cluster::write_libhdfs_conf(root_.etc_dir() + "/libhdfs.conf");
  if (::mkdir(pool_.c_str(), 0755) != 0)
    throw std::runtime_error("cannot make " + pool_);
  Object const entry{{"uuid", place_.pool_uuid}, {"name", "local"}, {"url", "file://" + pool_}};
  std::ofstream table(MTF::pool_table_path(), std::ios::trunc);
  table << JSON_Dump(Value(Object{{"pools", Array{Value(entry)}}}), true).str();
  if (!table)
    throw std::runtime_error("cannot write " + MTF::pool_table_path());
  if (act_.open(definition_.c_str(), true, true, 0750) != 0)
    throw std::runtime_error("cannot make the activity record " + definition_);
  act_->init();
}

agent_test::Agent_Run Agent_Cluster::agent(const std::string& method, const Object& params)
{
  return agent_test::run_agent_servant(root_.root(), method, params);
}

Object Agent_Cluster::backup_params(bool snapshot, std::uint64_t channels, const std::vector<std::string>& entries)
{
  return servant_test::backup_request(fs_.record(), definition_, place_, snapshot, channels, entries);
}

Object Agent_Cluster::restore_params(const std::string& target, std::int64_t seq)
{
  return servant_test::restore_request(fs_.record(), definition_, place_, seq, target);
}

std::map<std::string, std::string> Agent_Cluster::read_set(std::uint32_t seq, std::size_t channels)
{
  return servant_test::read_set(place_, seq, channels, root_.root() + "/read" + std::to_string(++reads_));
}

std::string Agent_Cluster::data_file(std::uint32_t seq, std::uint32_t channel) const
{
  std::string name;
  MTF::mtf_name(place_.minor_resource_id, seq, channel, name);
  return pool_ + "/" + place_.uri_prefix + "/" + name;
}

std::size_t Agent_Cluster::ops(const std::string& op)
{
  std::size_t n = 0;
  for (const auto& r : fs_.http().requests())
    n += r.op == op && r.status == 200;
  return n;
}

bool has_alert(const Value& data, std::uint64_t id)
{
  if (data.type() != json_spirit::obj_type)
    return false;
  const Value* alerts = json_spirit::object_get_value(data.get_obj(), "alerts");
  if (alerts == nullptr || alerts->type() != json_spirit::array_type)
    return false;
  for (const Value& a : alerts->get_array())
    if (a.get_obj().at("id").get_uint64() == id)
      return true;
  return false;
}

}  // namespace agent_e2e
