/*
 * Carries out the servant's Hive replication requests over beeline. handle_repl loads the
 * parameter record that matches the request's "type", applies that record's environment to the
 * process, and hands off to exec_dump, exec_load or exec_desc. Each of these opens a fresh client
 * on the service named in the record. exec_dump walks the databases in order through dump_one,
 * which fills one reused Repl_Dump_Result and appends it as JSON after each database.
 * location_path reduces a location URI to its path for both the dump and desc answers.
 */
#include "hadoop/common/hive/hive_repl_manager.h"

#include <ace/Log_Msg.h>

#include <map>

#include "hadoop/common/hive/base_param.h"
#include "hadoop/common/hive/repl_params.h"
#include "hadoop/hive_client/beeline/beeline_client.h"
#include "host/util/uri.h"
#include "json_spirit/assign.h"
#include "lumo/check.h"

namespace hive {

namespace {

const unsigned RETRY_TIMEOUT = 600;

typedef beeline::Beeline_Client Client;

// A beeline client opened on the request's service; false after
// "Failed to connect hive.\n".
bool open_client(const Base_Param& param, Client& client)
{
  if (client.open(param.info))
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to connect hive.\n")));
  return false;
}

unsigned client_flags(const Base_Param& param)
{
  // Command logging is switched on only when the request asks for it; otherwise the client gets no
  // flags at all.
  return param.logging ? static_cast<unsigned>(Text_Process_Handler::TPHF_LOG_CMD) : 0u;
}

// The path part of a location URI; false after "Failed to parse uri".
bool location_path(const std::string& location, std::string& path)
{
  URI uri;
  if (!URI_Parser::parse(location, uri)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse uri '%s'.\n"), location.c_str()));
    return false;
  }
  path = uri.path(true);
  return true;
}

// What exec_dump makes of one database; false only when the whole request
// must stop (HiveServer2 unreachable).
enum class Step { DUMPED, SKIPPED, STOP };

Step dump_one(Client& client, const Repl_Dump_Param& param, const std::string& db,
              const std::map<std::string, std::string>& options, Repl_Dump_Result& result)
{
  // One result object is reused across all the databases, so every field but database_backup is
  // cleared first. A skipped database therefore carries only its name, success false and a reason.
  result.reset();
  result.name = db;
  const std::string& policy = param.replication_policy;
  // Short-circuit order matters here. With an empty policy nothing is asked; a database already
  // enabled for replication is left as it is. Only a failure to set the policy skips the database.
  if (!policy.empty() && !client.is_database_enable_repl(db) && !client.set_database_repl(db, policy)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set replication policy '%s' for Hive database '%s'.\n"), policy.c_str(),
               db.c_str()));
    result.reason = "Failed to set the replication policy.";
    return Step::SKIPPED;
  }
  if (!client.describe_database(db, result.origin_location_path)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to describe database '%s'.\n"), db.c_str()));
    // Only a connection error stops the whole request, since with HiveServer2 gone every later
    // database would fail the same way. Any other describe failure skips just this database.
    if (client.err() == beeline::XML_Line_Handler::Error::E_HIVESERVER_CONNECT) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open connection to the HS2 server.\n")));
      return Step::STOP;
    }
    result.reason = "Failed to describe the database.";
    return Step::SKIPPED;
  }
  if (!client.show_tables(db, result.tables)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list tables on database '%s'.\n"), db.c_str()));
    result.reason = "Failed to list the tables of the database.";
    return Step::SKIPPED;
  }
  // A failed REPL DUMP is recorded in success but does not skip the database. It still gets its
  // tables and its location path, and no reason is set.
  result.success = client.repl_dump(db, nullptr, nullptr, &options, result.dump_dir_path, result.last_repl_id);
  std::string path;
  // The location is parsed after the dump, so a location that will not parse marks the database
  // failed even when REPL DUMP succeeded.
  if (!location_path(result.origin_location_path, path)) {
    result.success = false;
    result.reason = "The location of the database is not a URI.";
    return Step::SKIPPED;
  }
  // Up to here this field held the full URI from describe_database; from here on it holds only the
  // path.
  result.origin_location_path = path;
  return Step::DUMPED;
}

}  // namespace

bool Hive_Repl_Manager::handle_repl(const json_spirit::Object& request, json_spirit::Value& output) const
{
  const std::string* type = json_spirit::object_get_str(request, "type");
  LUMO_CHECK_NOT_NULL(type, false);
  json_spirit::Value const val(request);
  if (*type == "dump") {
    Repl_Dump_Param param;
    if (!param.load(val))
      return false;
    param.env.set_servant_env();
    // The output is made an array before the dump runs, and results refers to it. A failed dump
    // therefore leaves the entries appended so far in the output.
    json_spirit::Array& results = json_spirit::to_new_array(output);
    // No cancel check is passed, so exec_dump can only return DONE or FAILED here.
    if (exec_dump(param, results) != Outcome::DONE) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to exec repl dump.\n")));
      return false;
    }
  } else if (*type == "load") {
    Repl_Load_Param param;
    if (!param.load(val))
      return false;
    param.env.set_servant_env();
    // A Repl_Dump_Result carries the load answer, but only success and tables are filled; name and
    // the paths stay empty.
    Repl_Dump_Result result;
    if (exec_load(param, result.tables) != Outcome::DONE) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to exec repl load.\n")));
      return false;
    }
    result.success = true;
    output = result.dump();
  } else if (*type == "desc") {
    Desc_Param param;
    if (!param.load(val))
      return false;
    param.env.set_servant_env();
    if (!exec_desc(param, output)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to exec desc.\n")));
      return false;
    }
  } else {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected repl type '%s'.\n"), type->c_str()));
    return false;
  }
  return true;
}

Hive_Repl_Manager::Outcome Hive_Repl_Manager::exec_dump(const Repl_Dump_Param& param,
                                                        std::vector<json_spirit::Value>& results,
                                                        const Cancel_Check& canceling) const
{
  Client client(client_flags(param), RETRY_TIMEOUT);
  // The client is opened before results is cleared, so a failed connection leaves the caller's
  // vector as it was passed in.
  if (!open_client(param, client))
    return Outcome::FAILED;
  results.clear();
  results.reserve(param.databases.size());
  // The same options apply to every database: a metadata-only dump with external tables left out.
  std::map<std::string, std::string> const options = {{"hive.repl.dump.metadata.only", "true"},
                                                       {"hive.repl.include.external.tables", "false"}};
  Repl_Dump_Result result;
  for (const std::string& db : param.databases) {
    // Cancellation is checked before each database and never while a statement runs. A cancel
    // therefore takes effect only between dumps.
    if (canceling && canceling()) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Canceled dumping the database '%C'.\n"), db.c_str()));
      return Outcome::CANCELED;
    }
    Step const step = dump_one(client, param, db, options, result);
    // On STOP the current database is not appended. Both DUMPED and SKIPPED results are appended,
    // including failed ones.
    if (step == Step::STOP)
      return Outcome::FAILED;
    results.push_back(result.dump());
    // The position of the database just dumped, counted from 0.
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("The progress of processing REPL DUMP for Hive is currently at %d/%B.\n"),
               static_cast<int>(results.size() - 1), param.databases.size()));
  }
  return Outcome::DONE;
}

Hive_Repl_Manager::Outcome Hive_Repl_Manager::exec_load(const Repl_Load_Param& param,
                                                        std::vector<std::string>& tables,
                                                        const Cancel_Check& canceling) const
{
  Client client(client_flags(param), RETRY_TIMEOUT);
  if (!open_client(param, client))
    return Outcome::FAILED;
  // The check comes after connecting, so even a request that is already canceled costs one
  // connection attempt.
  if (canceling && canceling()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Canceled loading the database '%C'.\n"), param.target_db_name.c_str()));
    return Outcome::CANCELED;
  }
  // The tables are listed only when REPL LOAD succeeded, and both steps must succeed for DONE.
  bool const ok =
      client.repl_load(param.dir_path, param.target_db_name) && client.show_tables(param.target_db_name, tables);
  return ok ? Outcome::DONE : Outcome::FAILED;
}

bool Hive_Repl_Manager::exec_desc(const Desc_Param& param, json_spirit::Value& output) const
{
  Client client(client_flags(param), RETRY_TIMEOUT);
  if (!open_client(param, client))
    return false;
  std::string location;
  if (!client.describe_database(param.name, location)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to describe database '%s'.\n"), param.name.c_str()));
    return false;
  }
  Desc_Result result;
  // The desc answer is the path part of the location only, the same reduction that dump_one
  // applies.
  if (!location_path(location, result.location))
    return false;
  output = result.dump();
  return true;
}

}  // namespace hive
