/*
 * Serves "hadoop.krb.cache". It checks the params' shape, extracts both keys and checks the
 * cluster uuid. Only the "remove" action then drops the cluster's Kerberos caches through
 * remove_krb5_ccache. Every refusal, and a failed removal too, is answered with
 * JSON_RPC_INVALID_PARAMS; success is a plain response made from the request.
 */
#include "hadoop/websvcs_agent/krb_cache_handler.h"

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/krb5_files.h"
#include "hadoop/common/servant_env_check.h"
#include "hadoop/websvcs_agent/agent_params.h"
#include "hadoop/websvcs_agent/agent_reply.h"
#include "json_spirit/extract.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_KRB_Cache_Handler, JSON_RPC_Hadoop_KRB_Cache_Handler)

JSON_RPC_Hadoop_KRB_Cache_Handler::~JSON_RPC_Hadoop_KRB_Cache_Handler() = default;

int JSON_RPC_Hadoop_KRB_Cache_Handler::handle_object_i(JSON_RPC_Channel_var sender, JSON_RPC_Object_var obj)
{
  using namespace hadoop::agent;
  JSON_RPC_Request* request = request_of(obj);
  if (request == nullptr)
    return -1;
  if (request->params.type() != json_spirit::obj_type)
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Invalid request, params must be object");
  std::string action;
  std::string cluster_uuid;
  try {
    // A missing key, or one whose value is not text, throws here and lands in the catch below with
    // the same reply as a bad uuid.
    json_spirit::extract_or_throw(request->params.get_obj())("action", action)("cluster_uuid", cluster_uuid);
    // The uuid names the directory whose caches are removed: an empty or
    // climbing one ("", "..") would name another.
    check_plain_id("cluster_uuid", cluster_uuid);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Invalid params on 'hadoop.krb.cache' request, error=%s.\n"), e.what()));
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Invalid requests");
  }
  if (action != "remove") {
    // The action comes from the caller, so it is passed through shown_in_log before it reaches the
    // log.
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unknown action on 'hadoop.krb.cache' request, action=%s\n"),
               hadoop::shown_in_log(action).c_str()));
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Unknown action on 'hadoop.krb.cache' request");
  }
  // The action is checked before this call, so an unknown action never touches any cache.
  if (!remove_krb5_ccache(cluster_uuid))
    return send_error(sender, *request, JSON_RPC_INVALID_PARAMS, "Failed to remove ccache of krb5.");
  // The response from make_response is sent without a result set.
  return send_response(sender, *request, make_response(*request));
}
