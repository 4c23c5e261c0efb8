/*
 * Serves the "hadoop.fs" request. handle_object checks the request and the channel and reads the
 * params into a per-request Hadoop_FS_Params. It then applies their env, initialises the member
 * HDFS_Manager with their cluster and dispatches on op to handle_ls, handle_rm or handle_rename.
 * Past the request and channel checks, each path sends one reply through send_result or
 * send_error.
 */
#include "hadoop/servant/hdfs/hadoop_fs_handler.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <exception>
#include <new>

#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/servant/request_checks.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/exported_factory.h"
#include "lumo/snprintf.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_FS_Handler, JSON_RPC_Hadoop_FS_Handler)

namespace {

// Turns one listing entry into a JSON object of the "ls" reply. Numeric fields are cast to long
// long or int so a json_spirit Value can hold them.
json_spirit::Object entry_object(const HDFS_Manager::Path_Entry& e)
{
  json_spirit::Object o;
  o["name"] = e.name;
  o["type"] = e.type;
  o["size"] = static_cast<long long>(e.size);
  o["permission"] = e.permission;
  o["owner"] = e.owner;
  o["group"] = e.group;
  o["replication"] = static_cast<int>(e.replication);
  o["block_size"] = static_cast<long long>(e.block_size);
  o["atime"] = static_cast<long long>(e.atime);
  o["mtime"] = static_cast<long long>(e.mtime);
  o["length"] = static_cast<long long>(e.length);
  return o;
}

// Every error reply carries the request's id and null data.
int send_error(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, int code, const char* message)
{
  return channel->send_error(code, request.id, message, json_spirit::Value::null);
}

}  // namespace

const char* Hadoop_FS_Params::read(const json_spirit::Object& params)
{
  try {
    const json_spirit::Object* cluster_obj = nullptr;
    const json_spirit::Object* env_obj = nullptr;
    const std::string* target = nullptr;
    // An "op" or "target_path" that is present must be a string.
    check_optional_types(params, {{"op", json_spirit::str_type}, {"target_path", json_spirit::str_type}});
    // The fields without FG_NOTHROW are required. When absent, "op" keeps its default of "ls" and
    // target stays null.
    json_spirit::extract_or_throw(params)("path", path)("cluster", cluster_obj)("env", env_obj)(
      "op", op, json_spirit::FG_NOTHROW)("target_path", target, json_spirit::FG_NOTHROW);
    cluster = *cluster_obj;
    // Presence is kept apart from target_path, so an empty target string still counts as given.
    has_target_path = target != nullptr;
    if (has_target_path)
      target_path = *target;
    if (!env.load(json_spirit::Value(*env_obj)))
      return "Invalid request, failed to parse env";
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Invalid params on 'hadoop.fs' request, error=%s\n"), e.what()));
    // Every refusal is a string literal, so the caller may keep the pointer.
    return "Invalid requests";
  }
  // The manager takes C strings: a NUL inside a JSON string would cut the
  // path short and name another entry ("/data\u0000/x" would remove /data).
  if (path.find('\0') != std::string::npos || target_path.find('\0') != std::string::npos)
    return "Invalid path";
  return nullptr;
}

JSON_RPC_Hadoop_FS_Handler::JSON_RPC_Hadoop_FS_Handler() = default;
JSON_RPC_Hadoop_FS_Handler::~JSON_RPC_Hadoop_FS_Handler() = default;

int JSON_RPC_Hadoop_FS_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  LUMO_CHECK_JSON_RPC_REQUEST(request != nullptr, -1);
  JSON_RPC_Channel_var channel(sender);
  // With the requester gone no error can be sent, so -1 is returned without a reply.
  if (channel.null()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Abort handling JSON-RPC request, requester has gone.\n")));
    return -1;
  }
  if (request->params.type() != json_spirit::obj_type)
    return send_error(channel, *request, JSON_RPC_INVALID_PARAMS, "Invalid request, params must be object");

  // The parameters of this request only: nothing read here outlives it.
  Hadoop_FS_Params fs;
  // A non-null return is the refusal text and goes out as the error message.
  if (const char* refused = fs.read(request->params.get_obj()))
    return send_error(channel, *request, JSON_RPC_INVALID_PARAMS, refused);
  // The request's environment is set in the process before the manager is initialised, and it
  // stays set after this request.
  fs.env.set_servant_env();
  // mgr_ is a member initialised again with this request's cluster on every request.
  if (!mgr_.init(fs.cluster)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init HDFS_Manager.\n")));
    return send_error(channel, *request, JSON_RPC_INVALID_PARAMS,
                      "Invalid request, failed to parse cluster and init HDFS_Manager");
  }

  if (fs.op == "ls")
    return handle_ls(channel, *request, fs.path);
  if (fs.op == "rm")
    return handle_rm(channel, *request, fs.path);
  // rename needs target_path; checking presence here keeps an absent one from being passed on as
  // an empty string.
  if (fs.op == "rename") {
    if (!fs.has_target_path)
      return send_error(channel, *request, JSON_RPC_INVALID_PARAMS, "Invalid target_path");
    return handle_rename(channel, *request, fs.path, fs.target_path);
  }
  // Any other op, for example "mv", is answered -32603 with the op quoted in the message.
  snprintf_t<64> const message("Unexpected operation '%s'", fs.op.c_str());
  return send_error(channel, *request, JSON_RPC_INTERNAL_ERROR, message.c_str());
}

int JSON_RPC_Hadoop_FS_Handler::send_result(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request,
                                            json_spirit::Value result)
{
  // The response is allocated without throwing. On failure errno is set to ENOMEM and an error
  // reply is sent instead.
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(request);
  if (response == nullptr) {
    errno = ENOMEM;
    return send_error(channel, request, JSON_RPC_INTERNAL_ERROR, "Internal error, out of memory.");
  }
  // The response is held by reply before the result is moved into it.
  JSON_RPC_Object_var reply(response);
  response->result = std::move(result);
  return channel->send(reply);
}

int JSON_RPC_Hadoop_FS_Handler::handle_ls(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request,
                                          const std::string& path)
{
  HDFS_Manager::Path_Entries entries;
  // read() refused embedded NULs, so the C string reaches the manager whole.
  if (!mgr_.ls(path.c_str(), entries))
    return send_error(channel, request, JSON_RPC_INTERNAL_ERROR, "Failed to list WebHDFS.");
  json_spirit::Array listed;
  listed.reserve(entries.size());
  for (const auto& entry : entries)
    listed.emplace_back(entry_object(entry));
  return send_result(channel, request, json_spirit::Value(std::move(listed)));
}

int JSON_RPC_Hadoop_FS_Handler::handle_rm(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request,
                                          const std::string& path)
{
  // The true argument asks for recursive removal.
  if (!mgr_.rm(path.c_str(), true))
    return send_error(channel, request, JSON_RPC_INTERNAL_ERROR, "Failed to remove on WebHDFS.");
  return send_result(channel, request, json_spirit::Value(true));
}

int JSON_RPC_Hadoop_FS_Handler::handle_rename(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request,
                                              const std::string& path, const std::string& target_path)
{
  if (!mgr_.rename(path.c_str(), target_path.c_str()))
    return send_error(channel, request, JSON_RPC_INTERNAL_ERROR, "Failed to rename on WebHDFS.");
  return send_result(channel, request, json_spirit::Value(true));
}
