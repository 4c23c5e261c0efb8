// The agent's management requests, reached the way the agent reaches them:
// a JSON-RPC frame whose method picks the handler. "hadoop.krb.cache" and
// the browse request "hadoop.list" run whole on an in-process channel; the
// browse request's record lookups go to a loopback backup server that
// refuses them, so no servant is ever started. "hadoop.info" and
// "hadoop.test" stop where a peer would be asked next (a NameNode, a
// servant): past their params reading and the servant environment checks;
// what those refuse runs whole. A request run whole is answered exactly
// once, or the harness aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "fuzz/support/backup_server.h"
#include "fuzz/support/fuzz_env.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/websvcs_agent/agent_params.h"
#include "hadoop/websvcs_agent/info_handler.h"
#include "hadoop/websvcs_agent/krb_cache_handler.h"
#include "hadoop/websvcs_agent/list_handler.h"
#include "hadoop/websvcs_agent/test_handler.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "tests/support/json_rpc_capture.h"

namespace {

void run_whole(JSON_RPC_Thread_Handler& handler, const JSON_RPC_Object_var& request)
{
  test_support::Capture_Channel channel;
  handler.handle_object(channel.weak(), request);
  if (channel.count() != 1) {
    std::fprintf(stderr, "%zu answers to one request\n", channel.count());
    std::abort();
  }
}

using Request_Reader = std::function<void(const JSON_RPC_Object_var&, const JSON_RPC_Request&)>;

const std::map<std::string, Request_Reader>& readers()
{
  static const std::map<std::string, Request_Reader> table = {
    {"hadoop.krb.cache",
     [](const JSON_RPC_Object_var& obj, const JSON_RPC_Request&) {
       JSON_RPC_Hadoop_KRB_Cache_Handler handler;
       run_whole(handler, obj);
     }},
    {"hadoop.list",
     [](const JSON_RPC_Object_var& obj, const JSON_RPC_Request&) {
       JSON_RPC_Hadoop_List_Handler handler;
       run_whole(handler, obj);
     }},
    // Refused params are answered by the handler itself, before any peer:
    // then it runs whole.
    {"hadoop.info",
     [](const JSON_RPC_Object_var& obj, const JSON_RPC_Request& request) {
       hadoop::agent::Info_Request params;
       bool refused = false;
       try {
         hadoop::agent::read_info_request(request.params, params);
       }
       catch (const std::exception&) {
         refused = true;
       }
       if (refused) {
         JSON_RPC_Hadoop_Info_Handler handler;
         run_whole(handler, obj);
       }
     }},
    {"hadoop.test",
     [](const JSON_RPC_Object_var& obj, const JSON_RPC_Request& request) {
       hadoop::Servant_ENV env;
       if (request.params.type() != json_spirit::obj_type ||
           !JSON_RPC_Hadoop_Test_Handler::collect_env(request.params.get_obj(), env)) {
         JSON_RPC_Hadoop_Test_Handler handler;
         run_whole(handler, obj);
       }
     }},
  };
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  // The backup server refuses every record lookup.
  static bool const refusing = (fuzz::backup_server().answer(
                                  200, R"({"jsonrpc": "2.0", "id": @ID@, "error": {"code": -32603, "message": "refused"}})"),
                                true);
  (void)refusing;
  JSON_RPC_Object_var obj;
  std::string why;
  if (!json_rpc_from_text(std::string(reinterpret_cast<const char*>(data), size), obj, why))
    return 0;
  const JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  if (request == nullptr)
    return 0;
  auto reader = readers().find(request->method);
  if (reader != readers().end())
    reader->second(obj, *request);
  return 0;
}
