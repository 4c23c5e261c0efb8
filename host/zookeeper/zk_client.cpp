/*
 * Reads a ZooKeeper node's children through the dynamically bound C library. get_children loops
 * over attempts. Each attempt calls connect, which reuses a connected Session or builds a new
 * handle and waits for its watcher to report the connected state. It then calls read_children,
 * which issues an asynchronous read and waits on a Children_Call for the completion. Library
 * threads reach Session and Children_Call through raw context pointers, so each has its own mutex
 * and condition variable.
 */
#include "host/zookeeper/zk_client.h"

#include <ace/Log_Msg.h>

#include <condition_variable>
#include <mutex>

#include "host/zookeeper/zk_library.h"

namespace zookeeper {

namespace {

// Passed to init2 so that the library's own log lines go to the ACE log at debug priority.
void forward_library_log(const char* message)
{
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("zookeeper: %s\n"), message));
}

// One read in flight. The library may answer after the reader gave up (a
// late answer, or the one it gives every pending call when the handle
// closes), so the completion owns a share of it.
struct Children_Call {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  int rc = ZSYSTEMERROR;
  std::vector<std::string> children;
};

void children_completion(int rc, const String_vector* strings, const void* data)
{
  // data is the heap-allocated shared_ptr made by read_children. Deleting it here drops the
  // completion's share, so the Children_Call stays alive for a reader that already timed out.
  auto* holder = static_cast<std::shared_ptr<Children_Call>*>(const_cast<void*>(data));
  {
    std::lock_guard<std::mutex> guard((*holder)->lock);
    (*holder)->rc = rc;
    if (rc == ZOK && strings != nullptr) {
      for (int i = 0; i < strings->count; ++i)
        (*holder)->children.emplace_back(strings->data[i]);
    }
    (*holder)->done = true;
  }
  (*holder)->answered.notify_all();
  delete holder;
}

bool retryable(int rc)
{
  return rc == ZCONNECTIONLOSS || rc == ZOPERATIONTIMEOUT || rc == ZSESSIONEXPIRED || rc == ZINVALIDSTATE ||
         rc == ZCLOSING;
}

}  // namespace

// The handle and the connection state its watcher reports.
struct Client_Base::Session {
  std::mutex lock;
  std::condition_variable changed;
  int state = 0;
  zhandle_t* zh = nullptr;

  // Only session events change the state; ctx is the Session whose raw pointer connect gave to
  // init2.
  static void watcher(zhandle_t*, int type, int state, const char*, void* ctx)
  {
    if (type != *zk_library()->session_event)
      return;
    auto* s = static_cast<Session*>(ctx);
    {
      std::lock_guard<std::mutex> guard(s->lock);
      s->state = state;
    }
    s->changed.notify_all();
  }
};

Client_Base::Client_Base(std::vector<ACE_INET_Addr> addrs, const SSL_Context* ssl,
                         std::chrono::milliseconds connect_timeout, std::chrono::milliseconds operation_timeout,
                         std::chrono::milliseconds session_timeout, int retries)
  : addrs_(std::move(addrs)), ssl_(ssl), connect_timeout_(connect_timeout), operation_timeout_(operation_timeout),
    session_timeout_(session_timeout), retries_(retries < 0 ? 0 : retries)
{
}

Client_Base::~Client_Base() { disconnect(); }

std::string Client_Base::hosts() const
{
  std::string out;
  for (const auto& a : addrs_) {
    char host[INET6_ADDRSTRLEN] = {0};
    if (a.get_host_addr(host, sizeof(host)) == nullptr)
      continue;
    if (!out.empty())
      out += ',';
    out += std::string(host) + ":" + std::to_string(a.get_port_number());
  }
  return out;
}

bool Client_Base::connect()
{
  const ZK_Library* zk = zk_library();
  if (zk == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("No ZooKeeper client library to connect with.\n")), false);
  int const connected = *zk->connected_state;
  if (session_) {
    std::lock_guard<std::mutex> guard(session_->lock);
    // A session in any other state is closed and replaced.
    if (session_->state == connected)
      return true;
  }
  disconnect();
  if (ssl_ != nullptr)
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("ZooKeeper over TLS is not supported.\n")), false);
  std::string const host_list = hosts();
  if (host_list.empty())
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("No ZooKeeper address to connect to.\n")), false);
  auto session = std::make_shared<Session>();
  session->zh = zk->init2(host_list.c_str(), &Session::watcher, static_cast<int>(session_timeout_.count()), nullptr,
                          session.get(), 0, &forward_library_log);
  if (session->zh == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to create a ZooKeeper handle for %s: %m.\n"), host_list.c_str()),
                     false);
  // Stored before waiting so that disconnect on time-out closes this handle.
  session_ = session;
  std::unique_lock<std::mutex> guard(session->lock);
  if (!session->changed.wait_for(guard, connect_timeout_, [&] { return session->state == connected; })) {
    // The lock is released first because close waits for the library's threads, and the watcher
    // needs this lock.
    guard.unlock();
    disconnect();
    ACE_ERROR_RETURN((LM_ERROR, ACE_TEXT("Failed to connect to ZooKeeper %s within %d ms.\n"), host_list.c_str(),
                      static_cast<int>(connect_timeout_.count())),
                     false);
  }
  return true;
}

void Client_Base::disconnect()
{
  if (session_ && session_->zh != nullptr)
    zk_library()->close(session_->zh);  // joins the library's threads: no callback runs after this
  session_.reset();
}

int Client_Base::read_children(const std::string& path, std::vector<std::string>& children)
{
  auto call = std::make_shared<Children_Call>();
  auto* holder = new std::shared_ptr<Children_Call>(call);
  int rc = zk_library()->aget_children(session_->zh, path.c_str(), 0, &children_completion, holder);
  // A failing return is treated as meaning no completion will come, so the holder is freed here.
  if (rc != ZOK) {
    delete holder;
    return rc;
  }
  std::unique_lock<std::mutex> guard(call->lock);
  // On time-out the result is dropped; a late completion still finds the Children_Call through its
  // holder.
  if (!call->answered.wait_for(guard, operation_timeout_, [&] { return call->done; }))
    return ZOPERATIONTIMEOUT;
  // children is replaced only on success.
  if (call->rc == ZOK)
    children = std::move(call->children);
  return call->rc;
}

bool Client_Base::get_children(const std::string& path, std::vector<std::string>& children)
{
  // With retries_ 2 there are up to three attempts.
  for (int attempt = 0; attempt <= retries_; ++attempt) {
    if (!connect())
      return false;
    int const rc = read_children(path, children);
    if (rc == ZOK)
      return true;
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get the children of ZooKeeper node '%s': %s.\n"), path.c_str(),
               zk_library()->error_text(rc)));
    if (!retryable(rc))
      return false;
    // Dropping the session makes the next connect build a fresh handle rather than reuse this one.
    disconnect();
  }
  return false;
}

}  // namespace zookeeper
