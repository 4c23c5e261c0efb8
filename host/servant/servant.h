#ifndef HOST_SERVANT_SERVANT_H
#define HOST_SERVANT_SERVANT_H

// A call to a servant: one JSON-RPC request answered in a child process.
//
//   Servant servant("starter", conf_path, nullptr, nullptr, "hadoop", log_callback, 1);
//   JSON_RPC_Object_var reply = servant.call(request);   // null: no reply
//
// Every call starts its own process: `program` (found beside the host
// library unless it is a path) with the arguments
//   -f <configuration file> -n <servant name> [extra arguments]
// and the environment of servant_environment.h. The request goes to the
// child's standard input, a socket, and the reply comes back on it; what
// the child logs arrives on its standard error as encoded records
// (servant_log_line.h) and goes, line by line while the call runs, to the
// log callback, or to this process's own log when there is none. A servant
// that dies, or ends without a well-formed reply to the request, gives a
// null reply (logged with how the process ended); the call never waits for
// anything but the servant's own end.
//
// Calls may run on several threads at once, each with its own Servant.

#include <string>
#include <vector>

#include "host/jsonrpc/json_rpc_object.h"
#include "host/process/process_options.h"
#include "host/servant/log_msg_callback.h"

class Servant {
public:
  Servant();
  // `args` and `envs`: null, or null-terminated lists of extra arguments and
  // of "NAME=value" environment entries for the program. `flags` is kept
  // for the caller (flags()); every call runs a process of its own whatever
  // it holds.
  Servant(const char* program, const char* conf, const char* const* args, const char* const* envs,
          const char* name, ACE_Log_Msg_Callback_var log_msg_callback, int flags);

  // Readies the servant for other calls, as the constructor does; the log
  // callback and flags stay.
  void reset(const char* program, const char* conf, const char* const* args, const char* const* envs,
             const char* name);
  void set_flags(int flags) { flags_ = flags; }
  int flags() const { return flags_; }
  void set_log_msg_callback(ACE_Log_Msg_Callback_var callback) { log_msg_callback_ = std::move(callback); }

  const std::string& name() const { return name_; }

  // Sends `request` (a request; one without an id gets one) and returns the
  // servant's reply: a response or an error response with the request's id.
  JSON_RPC_Object_var call(JSON_RPC_Object_var request);

  // Largest reply accepted; a longer one counts as no reply.
  static const std::size_t MAX_REPLY_SIZE = 256u * 1024u * 1024u;

private:
  // The program beside the host library, its arguments and environment.
  Process_Options servant_options() const;

  std::string program_;
  std::string conf_;
  std::vector<std::string> args_;
  std::vector<std::string> envs_;
  std::string name_;
  ACE_Log_Msg_Callback_var log_msg_callback_;
  int flags_ = 0;
};

#endif
