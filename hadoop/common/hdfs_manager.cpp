#include "hadoop/common/hdfs_manager.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <iterator>
#include <new>

#include "hadoop/common/auth_type.h"
#include "host/json/json_text.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/http_helpers.h"
#include "lumo/path.h"

namespace {

struct NameNode {
  std::string uuid;
  std::string auth;
  std::string hdfs_host;
  std::int64_t hdfs_rest_api_port = 0;
  bool hdfs_rest_api_ssl = false;
  std::string hdfs_user;
  json_spirit::Object extended_attrs;

  void extract(const json_spirit::Object& nn)
  {
    json_spirit::extract_or_throw(nn)("uuid", uuid)("auth", auth)("hdfs_host", hdfs_host)(
      "hdfs_rest_api_port", hdfs_rest_api_port)("hdfs_rest_api_ssl", hdfs_rest_api_ssl)("hdfs_user", hdfs_user)(
      "extended_attrs", extended_attrs);
  }
};

// Whether the NameNode's JMX reports it active.
bool is_active(const NameNode& nn)
{
  JSON_RESTful_Client_var cli(new (std::nothrow) JSON_RESTful_Client(
      nn.hdfs_host.c_str(), static_cast<ACE_UINT16>(nn.hdfs_rest_api_port), nn.hdfs_rest_api_ssl));
  if (cli.get() == nullptr)
    return false;
  cli->skip_content_type(true);
  HTTP_Request request(HTTP_METHOD_GET, "/jmx", true);
  HTTP_Query_String_Builder(std::back_inserter(request.query_string_buffer()), false)(
    "qry", "Hadoop:service=NameNode,name=FSNamesystem");
  json_spirit::Value reply;
  if (!cli->get(request, reply))
    return false;
  try {
    const json_spirit::Array& beans = json_spirit::object_get_array_or_throw(reply.get_obj(), "beans");
    return !beans.empty() &&
           json_spirit::object_get_str_or_throw(beans.front().get_obj(), "tag.HAState") == "active";
  }
  catch (const std::exception&) {
    return false;
  }
}

// The first NameNode of the list that is active.
bool find_active(const json_spirit::Array& namenodes, NameNode& active)
{
  for (const json_spirit::Value& v : namenodes) {
    if (v.type() != json_spirit::obj_type)
      continue;
    NameNode nn;
    try {
      nn.extract(v.get_obj());
    }
    catch (const std::exception& e) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes, error=%s\n"), e.what()));
      continue;
    }
    if (nn.hdfs_rest_api_port < 0 || nn.hdfs_rest_api_port > 65535) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes: port %q is invalid\n"),
                 static_cast<ACE_INT64>(nn.hdfs_rest_api_port)));
      continue;
    }
    if (auth_type_name_to_value(nn.auth.c_str(), 0) == AUTH_TYPE_KERBEROS) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to check namenodes: failed to set set_kerberos_options\n")));
      continue;
    }
    if (is_active(nn)) {
      active = std::move(nn);
      return true;
    }
  }
  return false;
}

std::string answer_text(const json_spirit::Value& answer)
{
  JSON_Dump dump(answer, false);
  return dump.str();
}

}  // namespace

HDFS_Manager::HDFS_Manager() = default;
HDFS_Manager::~HDFS_Manager() = default;

bool HDFS_Manager::init(const json_spirit::Object& cluster)
{
  try {
    std::string uuid;
    const json_spirit::Array* namenodes = nullptr;
    json_spirit::extract_or_throw(cluster)("uuid", uuid)("namenodes", namenodes);
    NameNode active;
    if (!find_active(*namenodes, active)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to find active namenode.\n")));
      return false;
    }
    if (auth_type_name_to_value(active.auth.c_str(), 0) == AUTH_TYPE_KERBEROS) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set set_kerberos_options.\n")));
      return false;
    }
    if (!connect(active.hdfs_host.c_str(), static_cast<std::uint32_t>(active.hdfs_rest_api_port),
                 active.hdfs_rest_api_ssl, active.hdfs_user.c_str(), active.auth)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to connect WebHDFS.\n")));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init HDFS_Manager, error=%s.\n"), e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::connect(const char* host, std::uint32_t port, bool ssl, const char* user, const std::string& auth)
{
  // Simple authentication only here: any other type has no client.
  if (auth_type_name_to_value(auth.c_str(), 0) == AUTH_TYPE_SIMPLE)
    cli_ = JSON_RESTful_Client_var(
        new (std::nothrow) JSON_RESTful_Client(host, static_cast<ACE_UINT16>(port & 0xffff), ssl));
  else
    cli_ = JSON_RESTful_Client_var();
  LUMO_CHECK_NOT_NULL(cli_.get(), false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(user, false);
  cli_->skip_content_type(true);
  user_ = user;
  return true;
}

void HDFS_Manager::make_request(const char* path, const char* op, HTTP_Request& request, const char* name,
                                const char* value) const
{
  request.uri(lumo::Path("/webhdfs/v1", path, '/').str());
  HTTP_Query_String_Builder(std::back_inserter(request.query_string_buffer()),
                            !request.query_string_buffer().empty())("user.name", user_.c_str())("op", op)(name, value);
}

bool HDFS_Manager::ls(const char* path, Path_Entries& entries)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_.get(), false);
  HTTP_Request request(HTTP_METHOD_GET, "", true);
  make_request(path, "LISTSTATUS", request);
  json_spirit::Value answer;
  bool const got = cli_->get(request, answer);
  try {
    const json_spirit::Object& obj = answer.get_obj();
    if (const json_spirit::Object* remote = json_spirit::object_get_object(obj, "RemoteException")) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("List path(%s) failed: exception=%s, message=%s\n"), path,
                 json_spirit::object_get_str_or_throw(*remote, "exception").c_str(),
                 json_spirit::object_get_str_or_throw(*remote, "message").c_str()));
      return false;
    }
    if (!got) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to ls %s, result = %s.\n"), path, answer_text(answer).c_str()));
      return false;
    }
    const json_spirit::Object& statuses = json_spirit::object_get_object_or_throw(obj, "FileStatuses");
    for (const json_spirit::Value& v : json_spirit::object_get_array_or_throw(statuses, "FileStatus")) {
      const json_spirit::Object& s = v.get_obj();
      Path_Entry e;
      e.name = json_spirit::object_get_str_or_throw(s, "pathSuffix");
      e.type = json_spirit::object_get_str_or_throw(s, "type");
      e.size = json_spirit::object_get_int64_or_throw(s, "blockSize");
      e.permission = json_spirit::object_get_str_or_throw(s, "permission");
      e.owner = json_spirit::object_get_str_or_throw(s, "owner");
      e.group = json_spirit::object_get_str_or_throw(s, "group");
      e.replication = static_cast<std::int32_t>(json_spirit::object_get_int64_or_throw(s, "replication"));
      e.block_size = json_spirit::object_get_int64_or_throw(s, "blockSize");
      e.atime = json_spirit::object_get_int64_or_throw(s, "accessTime");
      e.mtime = json_spirit::object_get_int64_or_throw(s, "modificationTime");
      e.length = json_spirit::object_get_int64_or_throw(s, "length");
      entries.push_back(std::move(e));
    }
  }
  catch (const std::exception& e) {
    if (!got) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to ls %s, result = %s.\n"), path, answer_text(answer).c_str()));
      return false;
    }
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list path(%s): %s\n"), path, e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::rm(const char* path, bool is_recursive)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_.get(), false);
  HTTP_Request request(HTTP_METHOD_DELETE, "", true);
  make_request(path, "DELETE", request, "recursive", is_recursive ? "true" : "false");
  HTTP_Response response;
  if (!cli_->send(request, response)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to send a request for the 'RM' operation to WebHDFS, path: %s.\n"),
               path));
    return false;
  }
  return true;
}

bool HDFS_Manager::rename(const char* path, const char* target_path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(target_path, false);
  LUMO_CHECK_NOT_NULL(cli_.get(), false);
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  make_request(path, "RENAME", request, "destination", target_path);
  json_spirit::Value answer;
  if (!cli_->put(request, &answer)) {
    ACE_ERROR((LM_ERROR,
               ACE_TEXT("Failed to send a request for the 'RENAME' operation to WebHDFS, path: %s, target_path: "
                        "%s.\n"),
               path, target_path));
    return false;
  }
  try {
    if (!json_spirit::object_get_bool_or_throw(answer.get_obj(), "boolean")) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to rename '%s' to '%s'.\n"), path, target_path));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse rename response: %s\n"), e.what()));
    return false;
  }
  return true;
}
