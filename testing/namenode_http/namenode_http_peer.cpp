/*
 * Runs the NameNode HTTP script under python3 as a Peer_Process over a fake cluster and learns
 * each NameNode's port from the first line the script prints. After that it acts only through
 * files. requests() parses the request log that the script writes. The fault switches are edits of
 * the "http" object in the cluster's control JSON, made through update_control. endpoints_ is
 * filled only by the constructor, so the other calls need a constructor that succeeded. stop() may
 * be called more than once, and the destructor calls it again.
 */
#include "testing/namenode_http/namenode_http_peer.h"

#include "testing/fakehdfs/store/fs_util.h"
#include "testing/fakehdfs/store/json.h"

#include <sstream>
#include <stdexcept>

#ifndef NAMENODE_HTTP_SCRIPT
#error "NAMENODE_HTTP_SCRIPT must name namenode_http.py"
#endif

namespace fakehdfs {

namespace {

const char kPython[] = "/usr/bin/python3";
// Limit for the first stdout line; past it the start counts as failed.
const int kStartTimeoutMs = 30000;
const int kStopTimeoutMs = 10000;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("Namenode_Http_Peer: " + what);
}

// Only fields that differ from their defaults are written, so the script applies its own defaults.
// An empty path, times -1 and status 0 are left out, while exception is always present. Example:
// Refusal{times = 2} gives {"times":2,"exception":"IOException"}.
Json refusal_json(const Namenode_Http_Peer::Refusal& r) {
  Json j = Json::object();
  if (!r.path.empty()) j.set("path", r.path);
  if (r.times >= 0) j.set("times", r.times);
  j.set("exception", r.exception);
  if (!r.message.empty()) j.set("message", r.message);
  if (r.status > 0) j.set("status", r.status);
  return j;
}

}  // namespace

std::string Namenode_Http_Peer::script_path() { return NAMENODE_HTTP_SCRIPT; }

Namenode_Http_Peer::Namenode_Http_Peer(Fake_Cluster& cluster)
    : Namenode_Http_Peer(cluster, Options()) {}

// The log defaults to <cluster dir>/http.log. TLS is on exactly when a certificate file is given,
// and the key file is then passed as it is, even if empty.
Namenode_Http_Peer::Namenode_Http_Peer(Fake_Cluster& cluster, const Options& options)
    : cluster_(cluster),
      log_file_(options.log_file.empty() ? cluster.dir() + "/http.log" : options.log_file),
      tls_(!options.cert_file.empty()) {
  std::vector<std::string> args = {kPython, script_path(), "--cluster",
                                   cluster.dir(), "--log", log_file_};
  if (tls_) {
    args.insert(args.end(), {"--cert", options.cert_file, "--key", options.key_file});
  }
  if (!options.allow_anonymous) args.push_back("--no-anonymous");
  if (!options.auth_plugin.empty()) {
    args.insert(args.end(), {"--auth-plugin", options.auth_plugin});
    for (const auto& a : options.auth_args) args.insert(args.end(), {"--auth-arg", a});
  }
  // The script's stderr is appended to this file, and its text is added to the error message when
  // start-up fails.
  std::string err_file = cluster.dir() + "/namenode_http.stderr";
  process_ = std::make_unique<test_peers::Peer_Process>();
  // No environment overrides are passed, so the script inherits this process's environment.
  if (!process_->start(args, {}, err_file)) fail(std::string("cannot start ") + kPython);
  std::string line;
  Json report;
  // The report must be one JSON line whose "namenodes" object maps each NameNode id to its host,
  // bound address and port. A time-out, end of output, bad JSON or a missing object all stop the
  // child and throw.
  if (!process_->read_line(line, kStartTimeoutMs) || !Json::parse(line, report) ||
      !report["namenodes"].is_object()) {
    stop();
    std::string err;
    read_text_file(err_file, err);
    fail("the peer did not report its ports: " + line + " " + err);
  }
  // Ids come from the script's report, so endpoint() and port() know only the NameNodes it
  // reported; {"nn1":{"host":"nn1","port":41234,...}} gives endpoints_["nn1"].
  for (const auto& m : report["namenodes"].members()) {
    Endpoint e;
    e.host = m.second["host"].as_string();
    e.address = m.second["address"].as_string();
    e.port = static_cast<int>(m.second["port"].as_int());
    endpoints_[m.first] = e;
  }
}

Namenode_Http_Peer::~Namenode_Http_Peer() { stop(); }

void Namenode_Http_Peer::stop() {
  if (process_) process_->stop(kStopTimeoutMs);
}

// Throws for an id the script did not report, rather than returning a default endpoint.
const Namenode_Http_Peer::Endpoint& Namenode_Http_Peer::endpoint(const std::string& nn_id) const {
  auto it = endpoints_.find(nn_id);
  if (it == endpoints_.end()) fail("no endpoint for " + nn_id);
  return it->second;
}

std::string Namenode_Http_Peer::url(const std::string& nn_id) const {
  const Endpoint& e = endpoint(nn_id);
  return std::string(tls_ ? "https" : "http") + "://" + e.host + ":" + std::to_string(e.port);
}

std::vector<Namenode_Http_Peer::Request_Record> Namenode_Http_Peer::requests() const {
  std::vector<Request_Record> out;
  std::string text;
  // A missing or unreadable log gives an empty list. Blank lines and lines that do not parse, such
  // as one still being written, are skipped.
  if (!read_text_file(log_file_, text)) return out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Json j;
    if (line.empty() || !Json::parse(line, j)) continue;
    Request_Record r;
    r.nn = j["nn"].as_string();
    r.method = j["method"].as_string();
    r.target = j["target"].as_string();
    r.path = j["path"].as_string();
    r.op = j["op"].as_string();
    r.user = j["user"].as_string();
    r.auth = j["auth"].as_string();
    r.authorization = j["authorization"].as_string();
    r.status = static_cast<int>(j["status"].as_int());
    for (const auto& q : j["query"].members()) r.query[q.first] = q.second.as_string();
    out.push_back(r);
  }
  return out;
}

void Namenode_Http_Peer::clear_requests() {
  // Replaces the log with an empty file rather than deleting it, so requests() returns nothing
  // until new lines arrive.
  if (!write_file_atomic(log_file_, "")) fail("cannot clear " + log_file_);
}

void Namenode_Http_Peer::set_latency_ms(int ms) {
  // Each switch copies the "http" object out of the control JSON, changes one key and sets it
  // back, so the other switches and the other top-level keys survive.
  cluster_.update_control([&](Json& j) {
    Json http = j["http"];
    http.set("latency_ms", ms);
    j.set("http", http);
  });
}

void Namenode_Http_Peer::answer_garbage(const std::string& body) {
  cluster_.update_control([&](Json& j) {
    Json http = j["http"];
    http.set("garbage", body);
    j.set("http", http);
  });
}

void Namenode_Http_Peer::clear_garbage() {
  cluster_.update_control([&](Json& j) {
    Json http = j["http"];
    // Removes only the garbage key; latency, hidden beans and refusals stay.
    http.erase("garbage");
    j.set("http", http);
  });
}

void Namenode_Http_Peer::hide_beans(const std::vector<std::string>& names) {
  cluster_.update_control([&](Json& j) {
    Json http = j["http"];
    Json list = Json::array();
    for (const auto& n : names) list.push_back(Json(n));
    http.set("hidden_beans", list);
    j.set("http", http);
  });
}

void Namenode_Http_Peer::refuse(const std::string& op, const Refusal& refusal) {
  cluster_.update_control([&](Json& j) {
    Json http = j["http"];
    Json refuse = http["refuse"];
    // Keeps one refusal per op: a second call for the same op replaces the first, while refusals
    // for other ops stay.
    refuse.set(op, refusal_json(refusal));
    http.set("refuse", refuse);
    j.set("http", http);
  });
}

void Namenode_Http_Peer::clear_refusals() {
  cluster_.update_control([](Json& j) {
    Json http = j["http"];
    // Resets the refusals for every op at once and leaves the other switches as they are.
    http.set("refuse", Json::object());
    j.set("http", http);
  });
}

}  // namespace fakehdfs
