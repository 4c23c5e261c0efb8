/*
 * Runs one JSON-RPC request in a child process and returns its reply. Servant::call checks the
 * request and gives it an id when it has none, then starts a Servant_Process built from the stored
 * program, configuration, arguments and environment. Next, exchange writes the request on the
 * socket while polling both the socket and the stderr pipe, collecting the reply and passing
 * complete stderr lines through Log_Forwarder. After the exchange the child is waited for, its
 * remaining log is drained and flushed, and the reply is parsed and must carry the request's id.
 * Every failure is logged and returns a null object.
 */
#include "host/servant/servant.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>
#include <ace/OS_NS_sys_time.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/json/json_redact.h"
#include "host/jsonrpc/json_rpc_codec.h"
#include "host/servant/servant_environment.h"
#include "host/servant/servant_log_line.h"
#include "host/servant/servant_process.h"
#include "host/util/multiline_log_scope.h"

namespace {

// Shared by every Servant on every thread; fetch_add hands each id out once in this process,
// starting at 1.
std::atomic<long> next_request_id{1};

// A null list, like an empty one, gives an empty vector, so callers may pass nullptr for no extra
// arguments or environment.
std::vector<std::string> string_list(const char* const* list)
{
  std::vector<std::string> out;
  for (const char* const* p = list; p != nullptr && *p != nullptr; ++p)
    out.emplace_back(*p);
  return out;
}

// The result points into the strings of `v` and ends with nullptr; it is valid only while `v`
// lives unchanged.
std::vector<const char*> c_list(const std::vector<std::string>& v)
{
  std::vector<const char*> out;
  for (const auto& s : v)
    out.push_back(s.c_str());
  out.push_back(nullptr);
  return out;
}

// Long values (a listing of a large directory) are cut in log lines.
std::string log_text(const json_spirit::Value& value)
{
  // For example, a value whose text is 5000 bytes logs as its first 4096 bytes followed by "...".
  const std::size_t max = 4096;
  std::string text = json_for_log(value);
  if (text.size() > max) {
    text.resize(max);
    text += "...";
  }
  return text;
}

// Turns the servant's standard error into log records for the caller.
class Log_Forwarder {
public:
  // The callback is held by reference, so the referenced var must outlive the forwarder; in call
  // it is the Servant's own member.
  Log_Forwarder(const ACE_Log_Msg_Callback_var& callback, pid_t pid) : callback_(callback), pid_(pid) {}

  // Delivers each complete line and keeps the rest for the next feed: feeding "a\nb" delivers "a"
  // and keeps "b", and a later "c\n" delivers "bc".
  void feed(const char* data, std::size_t n)
  {
    partial_.append(data, n);
    std::string::size_type start = 0, nl;
    while ((nl = partial_.find('\n', start)) != std::string::npos) {
      deliver(partial_.substr(start, nl - start));
      start = nl + 1;
    }
    partial_.erase(0, start);
  }

  // Delivers a last line that had no newline; call uses it once the child's output has ended.
  void flush()
  {
    if (!partial_.empty())
      deliver(partial_);
    partial_.clear();
  }

private:
  void deliver(const std::string& line)
  {
    ACE_Log_Priority priority;
    std::string text;
    bool spans_lines = false;
    // Decoding never fails; a line that is not an encoded record comes back as LM_INFO text.
    decode_servant_log_line(line, priority, text, spans_lines);
    // Holds the decoded spans-lines flag for the duration of this one record's logging.
    Multiline_Log_Scope const lines(spans_lines);
    if (callback_) {
      // The record is stamped with this process's current time and the child's pid, not with the
      // time the child logged it.
      ACE_Log_Record record(priority, ACE_OS::gettimeofday(), pid_);
      record.msg_data(text.c_str());
      callback_->log(record);
    } else {
      // The "%s" format keeps a '%' in the child's text from being read as a conversion.
      ACE_Log_Msg::instance()->log(priority, "%s", text.c_str());
    }
  }

  const ACE_Log_Msg_Callback_var& callback_;
  pid_t pid_;
  // Bytes received after the last newline seen.
  std::string partial_;
};

// Reads what the descriptor has now. False at its end (or on an error).
bool read_available(int fd, std::string* into, Log_Forwarder* log, std::size_t limit, bool& over_limit)
{
  // With `log` set, every byte goes to the forwarder and `limit` plays no part; otherwise bytes
  // are appended to `into` up to `limit`. Reading goes on until the descriptor would block, so the
  // pipe or socket keeps draining even past the limit.
  char buf[16384];
  for (;;) {
    ssize_t const n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (log != nullptr) {
        log->feed(buf, static_cast<std::size_t>(n));
      } else if (into->size() + static_cast<std::size_t>(n) > limit) {
        over_limit = true;
      } else {
        into->append(buf, static_cast<std::size_t>(n));
      }
      continue;
    }
    if (n == -1 && errno == EINTR)
      continue;
    // True only when the descriptor would block, meaning more may come; false at end of file (n ==
    // 0) or on any other error.
    return n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Writes the request, collects the reply until the servant closes its end,
// and forwards its log lines meanwhile. False when the reply was too long.
bool exchange(Servant_Process& proc, const std::string& request, std::string& reply, Log_Forwarder& log)
{
  std::size_t written = 0;
  // The loop runs until the reply socket reaches its end or fails, or until poll fails; it has no
  // timeout.
  bool writing = true, reply_open = true, log_open = true, over_limit = false;
  while (reply_open) {
    // POLLOUT is asked for only while request bytes remain. Passing 1 instead of 2 to poll leaves
    // out the log pipe once it has closed.
    pollfd fds[2] = {{proc.channel(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                     {proc.log(), POLLIN, 0}};
    if (::poll(fds, log_open ? 2 : 1, -1) == -1) {
      if (errno == EINTR)
        continue;
      ACE_ERROR((LM_ERROR, "%N:%l: poll on servant descriptors failed: %m.\n"));
      break;
    }
    if (writing && fds[0].revents != 0) {
      // MSG_NOSIGNAL turns a write to a child that has closed its end into EPIPE instead of
      // SIGPIPE; MSG_DONTWAIT keeps a partial write from blocking.
      ssize_t const n = ::send(proc.channel(), request.data() + written, request.size() - written,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        written += static_cast<std::size_t>(n);
      // After the last byte, or on a hard error, writing stops and the write side is shut down, so
      // the child's read of the request reaches its end.
      if ((n == -1 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || written == request.size()) {
        writing = false;
        ::shutdown(proc.channel(), SHUT_WR);
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      bool const was_over = over_limit;
      reply_open = read_available(proc.channel(), &reply, nullptr, Servant::MAX_REPLY_SIZE, over_limit);
      // The kill is sent only on the first pass over the limit; the child's death then ends the
      // socket, and with it the loop.
      if (over_limit && !was_over)
        ::kill(proc.pid(), SIGKILL);
    }
    if (log_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      log_open = read_available(proc.log(), nullptr, &log, 0, over_limit);
  }
  return !over_limit;
}

}  // namespace

// Leaves program and configuration empty, so call refuses to run until reset gives them.
Servant::Servant() = default;

Servant::Servant(const char* program, const char* conf, const char* const* args, const char* const* envs,
                 const char* name, ACE_Log_Msg_Callback_var log_msg_callback, int flags)
  : log_msg_callback_(std::move(log_msg_callback)), flags_(flags)
{
  reset(program, conf, args, envs, name);
}

void Servant::reset(const char* program, const char* conf, const char* const* args, const char* const* envs,
                    const char* name)
{
  // A null string is stored as empty, which call treats as not configured.
  program_ = program != nullptr ? program : "";
  conf_ = conf != nullptr ? conf : "";
  args_ = string_list(args);
  envs_ = string_list(envs);
  name_ = name != nullptr ? name : "";
}

// The argv is the resolved program, then "-f <conf> -n <name>", then the extra arguments. Each
// environment entry is split at its first '=' (so "A=b=c" sets A to "b=c"), and an entry with no
// '=' is skipped.
Process_Options Servant::servant_options() const
{
  Process_Options options;
  options.add_arg(host_program_path(program_));
  for (const char* arg : {"-f", conf_.c_str(), "-n", name_.c_str()})
    options.add_arg(arg);
  for (const std::string& arg : args_)
    options.add_arg(arg);
  // extra_env points into envs_, which is not changed while the loop runs.
  std::vector<const char*> extra_env = c_list(envs_);
  for (const std::string& entry : servant_environment(extra_env.data())) {
    std::string::size_type const eq = entry.find('=');
    if (eq != std::string::npos)
      options.setenv(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return options;
}

JSON_RPC_Object_var Servant::call(JSON_RPC_Object_var request_var)
{
  // A null object or anything other than a request is refused here.
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(request_var);
  if (request == nullptr) {
    ACE_ERROR((LM_ERROR, "%N:%l: servant '%s' is given no request.\n", name_.c_str()));
    return JSON_RPC_Object_var();
  }
  if (program_.empty() || conf_.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l: servant '%s' has no program or configuration.\n", name_.c_str()));
    return JSON_RPC_Object_var();
  }
  // Only a null id is replaced, so an id the caller set, such as a task name, is kept; the
  // caller's request object itself is changed.
  if (request->id.is_null())
    request->id = json_spirit::Value(next_request_id.fetch_add(1));
  std::string text;
  if (!json_rpc_to_text(*request, text)) {
    ACE_ERROR((LM_ERROR, "%N:%l: request '%s' has no JSON text.\n", request->method.c_str()));
    return JSON_RPC_Object_var();
  }

  Servant_Process proc;
  // start logs its own failures.
  if (!proc.start(servant_options()))
    return JSON_RPC_Object_var();
  pid_t const pid = proc.pid();
  // Params and results are turned into log text only when the line is shown.
  bool const debug = ACE_LOG_MSG->log_priority_enabled(LM_DEBUG);
  if (debug)
    ACE_DEBUG((LM_DEBUG, "Servant '%s' (pid %d) called with '%s': %s\n", name_.c_str(), static_cast<int>(pid),
               request->method.c_str(), log_text(request->params).c_str()));

  Log_Forwarder log(log_msg_callback_, pid);
  std::string reply_text;
  bool const complete = exchange(proc, text, reply_text, log);
  // Waiting comes after the exchange has read the reply to its end; the log is drained after the
  // child has ended, to catch output that arrived after exchange stopped polling the pipe.
  proc.close_channel();
  Process_Outcome const outcome = proc.wait();
  // Needed only as an argument; reading with a forwarder never sets it.
  bool over_limit = false;
  read_available(proc.log(), nullptr, &log, 0, over_limit);  // what it wrote before it ended
  log.flush();
  proc.close_log();

  // Worked out once and used by every message below.
  std::string const ended = outcome.describe();
  // A reply over MAX_REPLY_SIZE is refused even when the child ended normally.
  if (!complete) {
    ACE_ERROR((LM_ERROR, "Servant '%s' (pid %d) sent a reply longer than %B bytes; ended %s.\n",
               name_.c_str(), static_cast<int>(pid), MAX_REPLY_SIZE, ended.c_str()));
    return JSON_RPC_Object_var();
  }
  if (reply_text.empty()) {
    ACE_ERROR((LM_ERROR, "Servant '%s' (pid %d) ended %s without a reply to '%s'.\n", name_.c_str(),
               static_cast<int>(pid), ended.c_str(), request->method.c_str()));
    return JSON_RPC_Object_var();
  }
  JSON_RPC_Object_var reply;
  std::string why;
  if (!json_rpc_from_text(reply_text, reply, why)) {
    ACE_ERROR((LM_ERROR, "Servant '%s' (pid %d) sent a malformed reply (%s); ended %s.\n", name_.c_str(),
               static_cast<int>(pid), why.c_str(), ended.c_str()));
    return JSON_RPC_Object_var();
  }
  // id stays null for any reply that is neither a response nor an error response, and the check
  // below refuses that.
  const json_spirit::Value* id = nullptr;
  if (auto* response = json_rpc_cast<JSON_RPC_Response>(reply)) {
    id = &response->id;
    if (debug)
      ACE_DEBUG((LM_DEBUG, "Servant '%s' (pid %d) answered: %s\n", name_.c_str(), static_cast<int>(pid),
                 log_text(response->result).c_str()));
  } else if (auto* error = json_rpc_cast<JSON_RPC_Response_Error>(reply)) {
    id = &error->id;
    if (debug)
      ACE_DEBUG((LM_DEBUG, "Servant '%s' (pid %d) answered error %d '%s': %s\n", name_.c_str(),
                 static_cast<int>(pid), error->code, error->message.c_str(), log_text(error->data).c_str()));
  }
  // For example, a request with id 7 answered with id 8 gives a null reply.
  if (id == nullptr || *id != request->id) {
    ACE_ERROR((LM_ERROR, "Servant '%s' (pid %d) sent something other than the reply to its request.\n",
               name_.c_str(), static_cast<int>(pid)));
    return JSON_RPC_Object_var();
  }
  // A nonzero exit status after a valid reply only warns; the reply is still returned.
  if (outcome.exit_status() != 0)
    ACE_ERROR((LM_WARNING, "Servant '%s' (pid %d) ended %s after its reply.\n", name_.c_str(),
               static_cast<int>(pid), ended.c_str()));
  return reply;
}
