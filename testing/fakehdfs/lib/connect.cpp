// Builder, connection and configuration entry points.

#include "testing/fakehdfs/lib/handles.h"
#include "testing/fakehdfs/store/namespace_ops.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace fakehdfs;

namespace {

// Port assumed when neither the builder nor the NameNode string gives one; it is used for the
// cluster lookup and the NameNode match but is left out of the URI prefix.
const tPort kDefaultPort = 8020;

// Maps "dir|uri_prefix|user" to the shared core for that key. Entries are weak, so a core dies
// with its last handle, and the mutex guards the map across threads.
struct Instance_Cache {
  std::mutex mu;
  std::map<std::string, std::weak_ptr<Core>> cores;
};

Instance_Cache& instance_cache() {
  // Allocated once and never deleted, so the cache can still be used during static destruction.
  static Instance_Cache* cache = new Instance_Cache;
  return *cache;
}

// Name of the effective uid from the password database; "hdfs" when the lookup fails or finds no
// entry.
std::string login_user() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result != nullptr)
    return result->pw_name;
  return "hdfs";
}

// Kerberos principals act as their short name ("user1/host@REALM" -> "user1").
std::string short_name(const std::string& user) {
  // With neither '/' nor '@' present, find_first_of returns npos and the whole name is kept.
  return user.substr(0, user.find_first_of("/@"));
}

// Splits "hdfs://host:port", "host:port" or "host" into host and port.
void split_namenode(const std::string& nn, tPort builder_port, std::string& host, tPort& port) {
  std::string s = nn;
  auto scheme = s.find("://");
  if (scheme != std::string::npos) s = s.substr(scheme + 3);
  s = s.substr(0, s.find('/'));
  port = builder_port;
  auto colon = s.rfind(':');
  if (colon != std::string::npos) {
    if (port == 0) port = static_cast<tPort>(std::atoi(s.c_str() + colon + 1));
    s = s.substr(0, colon);
  }
  host = s;
}

std::shared_ptr<Core> new_core(Cluster_State& cluster, const Namenode& nn,
                               const std::string& uri_prefix, const std::string& user) {
  // A new core has an empty cache_key, so hdfsDisconnect leaves the instance cache alone for a
  // forced-new core.
  auto core = std::make_shared<Core>();
  core->cluster = &cluster;
  core->namenode_id = nn.id;
  core->uri_prefix = uri_prefix;
  core->user = user;
  return core;
}

hdfsFS connect(const hdfsBuilder& b) {
  if (b.namenode.empty()) return fail_with<hdfsFS>(EINVAL, nullptr);
  std::string host;
  tPort port = 0;
  split_namenode(b.namenode, b.port, host, port);
  // The port appears only when one was given, so "nn1" and "nn1:8020" reach the same NameNode but
  // get different prefixes and separate cached cores.
  std::string uri_prefix = "hdfs://" + host + (port != 0 ? ":" + std::to_string(port) : "");
  std::string dir = Cluster_State::lookup_port(port != 0 ? port : kDefaultPort);
  // No cluster listens on the port.
  if (dir.empty()) return fail_with<hdfsFS>(kEinternal, nullptr);  // connection refused
  Cluster_State& cluster = Cluster_State::get(dir);
  auto control = cluster.control();
  if (control->latency_us > 0) ::usleep(static_cast<useconds_t>(control->latency_us));
  const Namenode* nn = control->namenode_by_port(port != 0 ? port : kDefaultPort);
  if (nn == nullptr) return fail_with<hdfsFS>(kEinternal, nullptr);
  const std::string id = nn->id;

  struct stat st;
  // Refused when the NameNode is down, or when the control requires a ticket cache and the
  // builder's path is empty or does not exist.
  bool refused = nn->state == "down" ||
                 (control->require_ticket_cache &&
                  (b.ticket_cache.empty() || ::stat(b.ticket_cache.c_str(), &st) != 0));
  // Faults are checked even for a refused connect, but one is consumed only when the connect would
  // otherwise succeed, so a refusal never uses up a connect fault.
  Fault_Decision d = cluster.check_faults(*control, "connect", std::string(), false);
  if (!refused && d.fire_now && cluster.consume_fault(d.fault, nullptr)) {
    cluster.count("connect_failed." + id);
    cluster.flush_counters();
    return fail_with<hdfsFS>(d.fault.error, nullptr);
  }
  if (refused) {
    cluster.count("connect_failed." + id);
    cluster.flush_counters();
    return fail_with<hdfsFS>(kEinternal, nullptr);
  }

  std::string user = short_name(b.user.empty() ? login_user() : b.user);
  std::shared_ptr<Core> core;
  if (b.force_new) {
    core = new_core(cluster, *nn, uri_prefix, user);
  } else {
    Instance_Cache& cache = instance_cache();
    // The cluster directory is part of the key, so the same URI and user on two clusters get
    // separate cores.
    std::string key = dir + "|" + uri_prefix + "|" + user;
    std::lock_guard<std::mutex> g(cache.mu);
    // operator[] inserts an empty weak_ptr for a new key, and lock() then yields null. A core
    // closed by hdfsDisconnect is also replaced rather than reused.
    core = cache.cores[key].lock();
    if (!core || core->closed) {
      core = new_core(cluster, *nn, uri_prefix, user);
      core->cache_key = key;
      cache.cores[key] = core;
    }
  }
  // Every connect returns its own handle, even when the core behind it is shared.
  auto fs = new (std::nothrow) hdfs_internal;
  if (fs == nullptr) return fail_with<hdfsFS>(ENOMEM, nullptr);
  fs->core = core;
  cluster.count("connect." + id);
  cluster.flush_counters();
  errno = 0;
  return fs;
}

}  // namespace

extern "C" {

struct hdfsBuilder* hdfsNewBuilder(void) {
  auto b = new (std::nothrow) hdfsBuilder;
  if (b == nullptr) errno = ENOMEM;
  return b;
}

void hdfsBuilderSetNameNode(struct hdfsBuilder* bld, const char* nn) {
  if (bld != nullptr) bld->namenode = nn != nullptr ? nn : "";
}

void hdfsBuilderSetNameNodePort(struct hdfsBuilder* bld, tPort port) {
  if (bld != nullptr) bld->port = port;
}

void hdfsBuilderSetUserName(struct hdfsBuilder* bld, const char* userName) {
  if (bld != nullptr) bld->user = userName != nullptr ? userName : "";
}

void hdfsBuilderSetKerbTicketCachePath(struct hdfsBuilder* bld, const char* kerbTicketCachePath) {
  if (bld != nullptr) bld->ticket_cache = kerbTicketCachePath != nullptr ? kerbTicketCachePath : "";
}

void hdfsBuilderSetForceNewInstance(struct hdfsBuilder* bld) {
  if (bld != nullptr) bld->force_new = true;
}

int hdfsBuilderConfSetStr(struct hdfsBuilder* bld, const char* key, const char* val) {
  if (bld == nullptr || key == nullptr) return fail_with(EINVAL, -1);
  // A null value is stored as an empty string.
  bld->conf[key] = val != nullptr ? val : "";
  return 0;
}

// The fake has no Hadoop configuration of its own: every key is unset.
int hdfsConfGetStr(const char* key, char** val) {
  if (key == nullptr || val == nullptr) return fail_with(EINVAL, -1);
  *val = nullptr;
  return 0;
}

void hdfsConfStrFree(char* val) { std::free(val); }

hdfsFS hdfsBuilderConnect(struct hdfsBuilder* bld) {
  if (bld == nullptr) return fail_with<hdfsFS>(EINVAL, nullptr);
  // The builder is freed whether or not the connection succeeds.
  hdfsFS fs = nullptr;
  // Exceptions must not cross the C boundary, so any of them becomes errno kEinternal.
  try {
    fs = connect(*bld);
  } catch (...) {
    errno = kEinternal;
  }
  // errno is saved around the delete so that freeing the builder cannot change what the caller
  // sees.
  int err = errno;
  delete bld;
  errno = err;
  return fs;
}

int hdfsDisconnect(hdfsFS fs) {
  if (fs == nullptr) return fail_with(EINVAL, -1);
  // The core is copied out first so that it outlives the deleted handle.
  std::shared_ptr<Core> core = fs->core;
  delete fs;
  if (core) {
    // The flag is set on the shared core, so every other handle on it is now rejected by
    // begin_call.
    core->closed = true;
    if (!core->cache_key.empty()) {
      Instance_Cache& cache = instance_cache();
      std::lock_guard<std::mutex> g(cache.mu);
      auto it = cache.cores.find(core->cache_key);
      // The entry is erased only if it still names this core; a newer core cached under the same
      // key stays.
      if (it != cache.cores.end() && it->second.lock() == core) cache.cores.erase(it);
    }
    core->cluster->count("disconnect");
    core->cluster->flush_counters();
  }
  return 0;
}

int fakehdfs_flush_counters(void) {
  Cluster_State::flush_all();
  return 0;
}

}  // extern "C"
