/*
 * Answers a Hive restore request by walking its database items in order. For each item, the
 * handler reads it into servant_param_ and asks Hive whether the target database exists and where
 * "default" lives. It then runs REPL LOAD through Hive_Repl_Manager and describes the loaded
 * database to learn its location. When tables were loaded, the restored data is swapped into that
 * location through the HDFS manager. Request and item state sit in members that handle_object
 * fills before the item loop reads them.
 */
#include "hadoop/servant/hive/restore_handler.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "hadoop/common/hive/hive_repl_manager.h"
#include "hadoop/servant/hive/hive_request.h"
#include "hadoop/servant/hive/location_swap.h"
#include "host/util/uri.h"
#include "lumo/exported_factory.h"

typedef hive::restore::Hive_Restore_Handler Hadoop_Hive_Restore_Handler;

LUMO_JSON_RPC_HANDLER_FACTORY(Hadoop_Hive_Restore_Handler, Hadoop_Hive_Restore_Handler)

namespace hive {
namespace restore {

namespace {

// Returned by restore_item to mean the item is finished and the loop goes on; any other value is
// the status of a reply already sent, and it ends the request.
const int ITEM_DONE = -2;
const char* const METADATA_FAILED = "Failed to restore metadata for Hive database.";

// Hive database names are case-insensitive.
bool same_name(const std::string& a, const std::string& b)
{
  // The casts to unsigned char keep std::tolower defined for bytes above 0x7f; "Sales" and "SALES"
  // compare equal.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

int Hive_Restore_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  if (!frame.open(sender, obj, "Invalid params: params type must be object."))
    return frame.status();
  // Reset so that nothing of an earlier request's params carries into this one.
  hive_params_ = Hive_Restore_Params();
  if (!hive_params_.load(frame.params()))
    return frame.fail(JSON_RPC_INTERNAL_ERROR, "Failed to load Hive_Restore_Params.");
  if (!mgr_.init(hive_params_.cluster_info))
    return frame.fail(JSON_RPC_INTERNAL_ERROR, "Failed to init HDFS manager.");
  // Both point into hive_params_, which is not changed again during the request, so they stay
  // valid across the item loop.
  const std::string* target_location = json_spirit::object_get_str(hive_params_.params, "target_location");
  const json_spirit::Object* env_obj = json_spirit::object_get_object(hive_params_.params, "env");
  if (target_location == nullptr || env_obj == nullptr)
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Invalid params: target_location and env are required.");
  hadoop::Servant_ENV env;
  if (!env.load(json_spirit::Value(*env_obj)))
    return frame.fail(JSON_RPC_INTERNAL_ERROR, "Failed to load servant env.");
  // Loaded and set once, before the first item, so every item runs under the same env.
  env.set_servant_env();
  for (const json_spirit::Value& item : hive_params_.restore_params) {
    int const status = restore_item(frame, item, *target_location);
    if (status != ITEM_DONE)
      return status;
  }
  return frame.reply(json_spirit::Object{{"code", 0}});
}

int Hive_Restore_Handler::restore_item(Request_Frame& frame, const json_spirit::Value& item,
                                       const std::string& target_location)
{
  if (!servant_param_.load(item)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive restore param.\n")));
    return frame.fail(JSON_RPC_INVALID_PARAMS, nullptr);
  }
  const char* const database = servant_param_.database.c_str();
  // Example: target location "/restore" and origin path "warehouse/db1.db" join to
  // "/restore/warehouse/db1.db", which must pass safe_absolute_path before anything is loaded.
  std::string source = target_location + "/" + servant_param_.origin_location_path;
  if (!safe_absolute_path(source)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Refused the restored data path '%C'.\n"), source.c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Invalid params: the restored data path is not safe.");
  }
  Location_Swap swap;
  swap.database = servant_param_.database;
  swap.target_db_name = servant_param_.repl_param.target_db_name;
  std::size_t tables = 0;
  // Survey comes first because it records whether the target existed before REPL LOAD creates it;
  // short-circuiting skips the load when the survey fails.
  if (!survey(swap.existed_before, swap.default_location) || !repl_load(swap.location, tables)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to restore metadata for Hive database '%C'.\n"), database));
    return frame.fail(JSON_RPC_INTERNAL_ERROR, METADATA_FAILED);
  }
  // With no tables loaded, no data is moved and the item counts as done.
  if (tables == 0) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("No tables to restore for Hive database '%C'.\n"), database));
    return ITEM_DONE;
  }
  // Seconds since the epoch make the suffix; std::time returning 1000 gives ".restore-aside-1000".
  std::string const suffix = ".restore-aside-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  // location_replaceable is asked first, so a refused location fails the item before any file is
  // moved.
  if (!location_replaceable(swap) || !swap_in_data(mgr_, swap, source, suffix)) {
    std::string message = "Failed to move data files for Hive database '" + servant_param_.database + "'.\n";
    return frame.fail(JSON_RPC_INTERNAL_ERROR, message.c_str());
  }
  return ITEM_DONE;
}

bool Hive_Restore_Handler::survey(bool& existed, std::string& default_location) const
{
  const Repl_Load_Param& load = servant_param_.repl_param;
  // Every failure in this method returns false, which restore_item answers with the generic
  // metadata error.
  std::unique_ptr<beeline::Beeline_Client> client = open_beeline(load);
  if (!client) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to connect hive.\n")));
    return false;
  }
  // Listed rather than asked about, so that a failed query cannot read as
  // "not there".
  std::vector<std::string> names;
  if (!client->show_databases(names)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to show databases.\n")));
    return false;
  }
  // Membership by listing: a target named "Sales" counts as existing when Hive lists "sales".
  existed = std::find_if(names.begin(), names.end(), [&load](const std::string& name) {
              return same_name(name, load.target_db_name);
            }) != names.end();
  std::string location;
  URI uri;
  if (!client->describe_database("default", location) || !URI_Parser::parse(location, uri)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to describe database '%C'.\n"), "default"));
    return false;
  }
  default_location = uri.path(true);
  return true;
}

bool Hive_Restore_Handler::repl_load(std::string& location, std::size_t& tables) const
{
  const Repl_Load_Param& load = servant_param_.repl_param;
  Hive_Repl_Manager const mgr;
  json_spirit::Value output;
  Repl_Load_Result loaded;
  // The load must both run and report success; the count of loaded tables later decides whether
  // data is swapped in.
  if (!mgr.handle_repl(load.dump(), output) || !loaded.load(output) || !loaded.success) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Hive database '%C'.\n"), load.target_db_name.c_str()));
    return false;
  }
  tables = loaded.tables.size();
  // A second request of type "desc" reuses the load's connection info and env to ask where the
  // loaded database now lives; output can be reused because the load result was already read from
  // it.
  Desc_Param desc;
  desc.info = load.info;
  desc.env = load.env;
  desc.name = load.target_db_name;
  desc.type = "desc";
  Desc_Result described;
  if (!mgr.handle_repl(desc.dump(), output) || !described.load(output)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to describe Hive database '%C'.\n"), load.target_db_name.c_str()));
    return false;
  }
  location = described.location;
  return true;
}

}  // namespace restore
}  // namespace hive
