/*
 * Implements the WebHCat client over a JSON REST client. open validates the host, creates the REST
 * client and fixes the base URL and user; each later call builds a request from URL path segments
 * and loads the JSON reply into a result type. Database names from callers are checked as Hive
 * identifiers before they enter a URL path. Version, listing, existence, describe and drop are
 * served; the five replication and repair operations log one fixed message and return false. Each
 * call that reaches the REST client first tests that it exists and returns its failure value when
 * it does not.
 */
#include "hadoop/hive_client/webhcat/webhcat_client.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <iterator>

#include "hadoop/common/auth_type.h"
#include "hadoop/common/hive/hive_info.h"
#include "hadoop/common/json_restful_client_factory.h"
#include "hadoop/common/krb5_options.h"
#include "hadoop/common/servant_env_check.h"
#include "hadoop/hive_client/hiveql.h"
#include "hadoop/hive_client/webhcat/webhcat_results.h"
#include "lumo/check.h"
#include "lumo/http_helpers.h"

// The REST client must exist (the client was opened once).
#define WEBHCAT_CHECK_CLI(...)                                                  \
  do {                                                                          \
    if (cli_.get() == nullptr) {                                                \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY, "Unexpected error in %N:%l, cli_ is NULL:\n%?\n"); \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

namespace hive {
namespace webhcat {

namespace {

const char NOT_IMPLEMENTED[] = "This interface has not been implemented yet.";

bool not_implemented()
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("%s"), NOT_IMPLEMENTED));
  return false;
}

// A database name goes into a URL path only when Hive could hold it.
bool name_ok(const std::string& db)
{
  // The same identifier rule the beeline statements use, so both clients refuse the same names;
  // the refused name is logged through shown_in_log.
  if (is_hive_identifier(db))
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused Hive database name '%s' for WebHCat.\n"), hadoop::shown_in_log(db).c_str()));
  return false;
}

}  // namespace

bool Client::open(const Hive_Info& hive_info, const KRB5_GSS_Initiator::KRB5_Options& krb5_options)
{
  // The host becomes part of every request URL.
  if (!hadoop::is_host_port(hive_info.host)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected WebHCat host '%s'.\n"), hadoop::shown_in_log(hive_info.host).c_str()));
    return false;
  }
  // An empty cluster_uuid is passed as a null pointer rather than as an empty string.
  cli_ = JSON_RESTful_Client_Factory::create(hive_info.host.c_str(), hive_info.webhcat_port, hive_info.ssl,
                                              auth_type_name_to_value(hive_info.auth.c_str()), krb5_options,
                                              hive_info.cluster_uuid.empty() ? nullptr : hive_info.cluster_uuid.c_str());
  WEBHCAT_CHECK_CLI(false);
  // Checked after the REST client is made, so a failed check leaves cli_ set but no base URL or
  // user.
  LUMO_CHECK_NOT_EMPTY(hive_info.user, false);
  cli_->skip_content_type(true);
  // Only the exact auth name "kerberos" adds the header.
  if (hive_info.auth == "kerberos")
    set_kerberos_request_header(cli_, krb5_options);
  base_url_ = std::string("http") + (hive_info.ssl ? "s" : "") + "://" + hive_info.host + ":" +
              std::to_string(hive_info.webhcat_port) + "/templeton/v1/";
  hive_user_ = hive_info.user;
  return true;
}

bool Client::close()
{
  // Only the base URL is forgotten; cli_ stays until the next open replaces it.
  base_url_.clear();
  return true;
}

HTTP_Request Client::request(int method, const std::vector<std::string>& segments, bool with_user) const
{
  std::string url = base_url_;
  const char* sep = "";
  // Segments are joined by '/', each encoded on its own; e.g. {"ddl","database","db1","table"}
  // appends ddl/database/db1/table to the base URL.
  for (const std::string& segment : segments) {
    url += sep;
    http_encode_string_i(segment.c_str(), HUT_FLAG_SLASH | HUT_FLAG_UPPERCASE, std::back_inserter(url));
    sep = "/";
  }
  HTTP_Request req(method, url.c_str(), true);
  // The user travels as the user.name query parameter; version is the only call that leaves it
  // out.
  if (with_user) {
    HTTP_Query_String_Builder_T<std::back_insert_iterator<std::string>> query(
      std::back_inserter(req.query_string_buffer()), false);
    query("user.name", hive_user_.c_str());
  }
  return req;
}

bool Client::get(const std::vector<std::string>& segments, bool with_user, json_spirit::Value& reply,
                 const char* request_failed)
{
  if (cli_->get(request(HTTP_METHOD_GET, segments, with_user), reply))
    return true;
  // The caller's message is logged as given, so each one ends with its own newline.
  ACE_ERROR((LM_ERROR, ACE_TEXT("%s"), request_failed));
  return false;
}

std::string Client::version()
{
  WEBHCAT_CHECK_CLI(std::string());
  json_spirit::Value reply;
  if (!get({"version"}, false, reply, "Failed to get version.\n"))
    return std::string();
  Version_Result result;
  if (!result.load(reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load version.\n")));
    return std::string();
  }
  return result.current_version;
}

bool Client::show_databases(std::vector<std::string>& names)
{
  WEBHCAT_CHECK_CLI(false);
  json_spirit::Value reply;
  if (!get({"ddl", "database"}, true, reply, "Failed to get databases.\n"))
    return false;
  Databases_Result result;
  if (!result.load(reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load databases array.\n")));
    return false;
  }
  // The names are moved out of the loaded result, replacing whatever names held before.
  names = std::move(result.databases);
  return true;
}

bool Client::show_tables(const std::string& db, std::vector<std::string>& names)
{
  WEBHCAT_CHECK_CLI(false);
  json_spirit::Value reply;
  if (!name_ok(db) || !get({"ddl", "database", db, "table"}, true, reply, "Failed to get tables.\n"))
    return false;
  Tables_Result result;
  if (!result.load(reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load tables array.\n")));
    return false;
  }
  names = std::move(result.tables);
  return true;
}

bool Client::database_exists(const std::string& db)
{
  std::vector<std::string> names;
  if (!show_databases(names))
    return false;
  // One full listing per call, compared exactly and case-sensitively.
  return std::find(names.begin(), names.end(), db) != names.end();
}

bool Client::describe_database(const std::string& db, std::string& location)
{
  WEBHCAT_CHECK_CLI(false);
  json_spirit::Value reply;
  if (!name_ok(db) || !get({"ddl", "database", db}, true, reply, "Failed to get describe for database.\n"))
    return false;
  Describe_Database_Result result;
  if (!result.load(reply)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load Describe_Database_Result.\n")));
    return false;
  }
  location = result.location;
  return true;
}

bool Client::drop_database(const std::string& name)
{
  WEBHCAT_CHECK_CLI(false);
  if (!name_ok(name))
    return false;
  // The tables go with the database, as the interface promises; without
  // "cascade" WebHCat refuses a database that holds any.
  HTTP_Request req = request(HTTP_METHOD_DELETE, {"ddl", "database", name}, true);
  // option=cascade is added to the query string that request already filled with user.name.
  HTTP_Query_String_Builder_T<std::back_insert_iterator<std::string>>(std::back_inserter(req.query_string_buffer()),
                                                                     true)("option", "cascade");
  HTTP_Response response;
  // The result rests on send alone; no JSON reply is loaded for a drop.
  if (!cli_->send(req, response)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to send a request to delete the database.\n")));
    return false;
  }
  return true;
}

bool Client::repl_dump(const std::string&, const std::string*, const std::string*,
                       const std::map<std::string, std::string>*, std::string&, std::string&)
{
  return not_implemented();
}

bool Client::repl_load(const std::string&, const std::string&) { return not_implemented(); }
bool Client::is_database_enable_repl(const std::string&) { return not_implemented(); }
bool Client::set_database_repl(const std::string&, const std::string&) { return not_implemented(); }
bool Client::msck_repair(const std::string&) { return not_implemented(); }

}  // namespace webhcat
}  // namespace hive
