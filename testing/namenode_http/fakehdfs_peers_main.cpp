// fakehdfs_peers: a whole fake HDFS cluster for scripts (the demo, manual
// runs): creates the cluster (RPC ports reserved and registered for
// libfakehdfs.so), optionally writes libhdfs.conf, starts the NameNode HTTP
// peer, prints one JSON line describing it all, and keeps everything up
// until SIGTERM or SIGINT (or, with --until-eof, until its standard input
// ends too); then it stops the HTTP peer and removes the cluster (unless
// --keep).
//
//   fakehdfs_peers [--namenodes N] [--hosts h1,h2,...] [--parent DIR]
//                  [--libhdfs-conf PATH] [--cert PEM --key PEM]
//                  [--auth-plugin FILE [--auth-arg ARG]...] [--no-http]
//                  [--keep] [--until-eof]

#include "testing/fakehdfs/fake_cluster.h"
#include "testing/fakehdfs/store/json.h"
#include "testing/namenode_http/namenode_http_peer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

int usage() {
  std::cerr << "usage: fakehdfs_peers [--namenodes N] [--hosts h1,h2,...] [--parent DIR]\n"
               "                      [--libhdfs-conf PATH] [--cert PEM --key PEM]\n"
               "                      [--auth-plugin FILE [--auth-arg ARG]...] [--no-http]\n"
               "                      [--keep] [--until-eof]\n";
  return 2;
}

// Waits until a signal asks to stop, or with `until_eof` stdin ends.
void wait_for_end(bool until_eof) {
  char buf[256];
  while (!g_stop) {
    if (!until_eof) {
      ::usleep(200000);
      continue;
    }
    pollfd p{0, POLLIN, 0};
    int r = ::poll(&p, 1, 200);
    if (r > 0 && ::read(0, buf, sizeof buf) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  fakehdfs::Fake_Cluster::Options options;
  fakehdfs::Namenode_Http_Peer::Options http;
  std::string conf;
  bool with_http = true;
  bool until_eof = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--namenodes") {
      options.namenodes = std::atoi(value().c_str());
    } else if (a == "--hosts") {
      std::stringstream list(value());
      std::string h;
      while (std::getline(list, h, ',')) options.hosts.push_back(h);
    } else if (a == "--parent") {
      options.parent_dir = value();
    } else if (a == "--libhdfs-conf") {
      conf = value();
    } else if (a == "--cert") {
      http.cert_file = value();
    } else if (a == "--key") {
      http.key_file = value();
    } else if (a == "--auth-plugin") {
      http.auth_plugin = value();
    } else if (a == "--auth-arg") {
      http.auth_args.push_back(value());
    } else if (a == "--no-http") {
      with_http = false;
    } else if (a == "--keep") {
      options.keep = true;
    } else if (a == "--until-eof") {
      until_eof = true;
    } else {
      return usage();
    }
  }
  ::signal(SIGTERM, on_signal);
  ::signal(SIGINT, on_signal);
  try {
    fakehdfs::Fake_Cluster cluster(options);
    if (!conf.empty()) fakehdfs::Fake_Cluster::write_libhdfs_conf(conf);
    std::unique_ptr<fakehdfs::Namenode_Http_Peer> peer;
    if (with_http) peer = std::make_unique<fakehdfs::Namenode_Http_Peer>(cluster, http);

    fakehdfs::Json out = fakehdfs::Json::object();
    out.set("cluster", cluster.dir());
    out.set("library", fakehdfs::Fake_Cluster::library_path());
    if (!conf.empty()) out.set("libhdfs_conf", conf);
    fakehdfs::Json nns = fakehdfs::Json::array();
    for (const auto& n : cluster.namenodes()) {
      fakehdfs::Json j = fakehdfs::Json::object();
      j.set("id", n.id);
      j.set("host", n.host);
      j.set("rpc_port", n.rpc_port);
      if (peer) {
        j.set("http_port", peer->port(n.id));
        j.set("http_ssl", peer->tls());
      }
      nns.push_back(j);
    }
    out.set("namenodes", nns);
    std::cout << out.dump() << std::endl;

    wait_for_end(until_eof);
    if (peer) peer->stop();
  } catch (const std::exception& e) {
    std::cerr << "fakehdfs_peers: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
