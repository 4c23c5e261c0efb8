// Test-only handlers that show what a servant process looks like from the
// inside; see README.md.

#include <ace/Log_Msg.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "host/json/json_text.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "host/jsonrpc/json_rpc_handler.h"
#include "host/servant/bound_handler.h"
#include "host/servant/servant_process.h"
#include "lumo/exported_factory.h"

extern char** environ;

namespace {

// A channel that keeps the last object sent to it instead of passing it on, so a wrapped handler's
// answer can be read back.
class Capture_Channel : public JSON_RPC_Channel {
public:
  int send(JSON_RPC_Object_var obj) override
  {
    reply = obj;
    return 0;
  }
  JSON_RPC_Object_var reply;
};

// An unset variable gives a null value, so it can be told apart from one set to an empty string.
json_spirit::Value env_value(const char* name)
{
  const char* v = std::getenv(name);
  return v != nullptr ? json_spirit::Value(v) : json_spirit::Value();
}

// Lists only the names, sorted so the list is the same from run to run. An entry without '=' is
// kept whole.
json_spirit::Array env_names()
{
  json_spirit::Array names;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    names.emplace_back(eq != nullptr ? std::string(*e, static_cast<std::size_t>(eq - *e)) : std::string(*e));
  }
  std::sort(names.begin(), names.end(),
            [](const json_spirit::Value& a, const json_spirit::Value& b) { return a.get_str() < b.get_str(); });
  return names;
}

// Lists the target of each descriptor above 2, leaving out the descriptor of the directory being
// read. readlink adds no terminating NUL, so its byte count is used. Targets longer than 511 bytes
// are cut, and "?" stands for a link that could not be read.
json_spirit::Array open_descriptors()
{
  json_spirit::Array fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr)
    return fds;
  int const own = ::dirfd(dir);
  while (dirent* d = ::readdir(dir)) {
    int const fd = std::atoi(d->d_name);
    if (d->d_name[0] == '.' || fd <= 2 || fd == own)
      continue;
    char target[512];
    std::string link = std::string("/proc/self/fd/") + d->d_name;
    ssize_t const n = ::readlink(link.c_str(), target, sizeof target - 1);
    fds.emplace_back(n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?"));
  }
  ::closedir(dir);
  return fds;
}

// Builds a response to the request, so it carries the request's id, with the given result. Returns
// -1 without sending when there is no channel.
int answer(JSON_RPC_Channel_ptr sender, const JSON_RPC_Request& request, json_spirit::Value result)
{
  JSON_RPC_Channel_var channel(sender);
  if (channel.null())
    return -1;
  auto* response = new JSON_RPC_Response(request);
  response->result = std::move(result);
  return channel->send(JSON_RPC_Object_var(response));
}

// The "name=value" init arguments after the method name.
std::map<std::string, std::string> init_args(int argc, char* argv[])
{
  // Skips argv[0] and ignores arguments without '='. A repeated name keeps its last value, so
  // record=a record=b gives record=b.
  std::map<std::string, std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg(argv[i]);
    std::string::size_type const eq = arg.find('=');
    if (eq != std::string::npos)
      args[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  return args;
}

// The handler a probe wraps: `inner_dll` and `inner_factory`, bound to the
// probe's own method.
Svc_Conf_Entry inner_entry(std::map<std::string, std::string>& args, int argc, char* argv[])
{
  // Missing arguments read as empty strings because operator[] inserts them, which is why args is
  // not const.
  Svc_Conf_Entry inner;
  inner.dll = host_program_path(args["inner_dll"]);
  inner.factory = args["inner_factory"];
  inner.method = argc > 0 ? argv[0] : "";
  return inner;
}

// Answers with what the servant sees: the inner handler's reply, four environment variables, all
// variable names and the open descriptors.
class Env_Probe_Handler : public JSON_RPC_Handler {
public:
  int init(int argc, char* argv[]) override
  {
    args_ = init_args(argc, argv);
    inner_ = inner_entry(args_, argc, argv);
    return 0;
  }

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override
  {
    auto* request = json_rpc_cast<JSON_RPC_Request>(obj);
    if (request == nullptr)
      return -1;
    json_spirit::Object result;
    Bound_Handler inner;
    // The inner handler is bound afresh for each request. If binding fails or it sends nothing,
    // "inner" is left out and the rest is still answered.
    if (inner.bind(inner_)) {
      Capture_Channel* capture = new Capture_Channel;
      JSON_RPC_Channel_var channel(capture);
      // The inner handler answers into the capture channel, not to the caller, and its reply
      // becomes part of this answer.
      inner.handler()->handle(JSON_RPC_Channel_ptr(channel), obj);
      if (capture->reply.get() != nullptr)
        result["inner"] = json_rpc_to_value(*capture->reply);
    }
    json_spirit::Object env;
    for (const char* name : {"COMPONENT", "KRB5_CONFIG", "LIBHDFS_OPTS", "CLASSPATH"})
      env[name] = env_value(name);
    result["env"] = std::move(env);
    result["names"] = env_names();
    result["fds"] = open_descriptors();
    return answer(sender, *request, json_spirit::Value(std::move(result)));
  }

private:
  std::map<std::string, std::string> args_;
  Svc_Conf_Entry inner_;
};

// Logs, then kills its own process with SIGKILL, so the request gets no answer and nothing is
// cleaned up.
class Die_Probe_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr, JSON_RPC_Object_var) override
  {
    ACE_ERROR((LM_ERROR, "probe: dying\n"));
    ::kill(::getpid(), SIGKILL);
    return -1;
  }
};

class Wait_Probe_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override
  {
    auto* request = json_rpc_cast<JSON_RPC_Request>(obj);
    if (request == nullptr || request->params.type() != json_spirit::obj_type)
      return -1;
    std::string marker;
    // The wait limit is 20 s when params give no max_ms.
    long max_ms = 20000;
    json_spirit::object_get(request->params.get_obj(), "marker", marker);
    json_spirit::object_get(request->params.get_obj(), "max_ms", max_ms);
    bool seen = false;
    // Counts sleeps rather than clock time. With max_ms 100 it checks at 0, 20, ..., 100, six
    // checks in all, so the real wait can be longer than max_ms.
    for (long waited = 0; !seen && waited <= max_ms; waited += 20) {
      struct stat st;
      seen = ::stat(marker.c_str(), &st) == 0;
      if (!seen)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    json_spirit::Object result;
    result["seen"] = seen;
    return answer(sender, *request, json_spirit::Value(std::move(result)));
  }
};

class Error_Probe_Handler : public JSON_RPC_Handler {
public:
  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override
  {
    auto* request = json_rpc_cast<JSON_RPC_Request>(obj);
    JSON_RPC_Channel_var channel(sender);
    // No answer at all is sent for a missing channel or for params that are not an object.
    if (request == nullptr || channel.null() || request->params.type() != json_spirit::obj_type)
      return -1;
    const json_spirit::Object& p = request->params.get_obj();
    // These starting values stand when params lack the key: code JSON_RPC_INTERNAL_ERROR, an empty
    // message and null data.
    int code = JSON_RPC_INTERNAL_ERROR;
    std::string message;
    json_spirit::Value data;
    json_spirit::object_get(p, "code", code);
    json_spirit::object_get(p, "message", message);
    json_spirit::object_get(p, "data", data);
    // Sent as an error tied to the request's id, not as a result.
    return channel->send_error(code, request->id, message.c_str(), data);
  }
};

}  // namespace

// Appends {"method", "params", "id"} of every request it serves to the file its
// init argument `record` names (one line, one write), then lets the handler
// of `inner_dll`/`inner_factory` answer as if it were bound itself.
class Record_Probe_Handler : public JSON_RPC_Handler {
public:
  int init(int argc, char* argv[]) override
  {
    std::map<std::string, std::string> args = init_args(argc, argv);
    record_ = args["record"];
    inner_ = inner_entry(args, argc, argv);
    return 0;
  }

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override
  {
    auto* request = json_rpc_cast<JSON_RPC_Request>(obj);
    if (request == nullptr)
      return -1;
    // The request is recorded before the inner handler runs, so the record exists even when the
    // inner handler fails or cannot be bound.
    json_spirit::Object line{{"method", request->method}, {"params", request->params}, {"id", request->id}};
    std::string text = JSON_Dump(json_spirit::Value(line), false).str() + "\n";
    // The file is opened for each request in append mode. Open and write failures are ignored, and
    // the request is still passed on.
    int const fd = ::open(record_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ssize_t const n = ::write(fd, text.data(), text.size());
      (void)n;
      ::close(fd);
    }
    Bound_Handler inner;
    if (!inner.bind(inner_))
      return -1;
    // The original sender is passed on, so the inner handler answers the caller directly. When
    // binding fails, -1 is returned and no answer is sent.
    return inner.handler()->handle(sender, obj);
  }

private:
  std::string record_;
  Svc_Conf_Entry inner_;
};

LUMO_JSON_RPC_HANDLER_FACTORY(Record_Probe_Handler, Record_Probe_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(Error_Probe_Handler, Error_Probe_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(Env_Probe_Handler, Env_Probe_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(Die_Probe_Handler, Die_Probe_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(Wait_Probe_Handler, Wait_Probe_Handler)
