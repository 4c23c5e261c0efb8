/*
 * Starts a standalone ZooKeeper server in a fresh temporary directory and checks that it is up
 * with the four-letter "ruok" command over a loopback TCP connection. start() writes zoo.cfg with
 * a picked port and launches the JVM through Peer_Process. It then polls until "imok" comes back
 * or the process exits. stop() ends the server before dropping the directory and zeroing the port.
 * ZooKeeper_Suite keeps one fixture in a static pointer, created before a suite's tests and
 * deleted after them.
 */
#include "testing/zookeeper/zookeeper_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "testing/peer_support/loopback.h"

namespace test_peers {

// Sends word on a new connection and collects every byte received until poll times out or fails,
// or read returns 0 or an error. A failed socket, connect or write gives an empty answer. The
// timeout bounds each wait separately, not the whole exchange.
std::string zookeeper_four_letter(unsigned short port, const char* word, int timeout_ms)
{
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return std::string();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // A short write counts as a failure, and nothing is read.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      ::write(fd, word, std::strlen(word)) == static_cast<ssize_t>(std::strlen(word))) {
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    while (::poll(&p, 1, timeout_ms) == 1) {
      ssize_t const n = ::read(fd, buf, sizeof(buf));
      if (n <= 0)
        break;
      answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

std::string ZooKeeper_Fixture::address() const { return "127.0.0.1:" + std::to_string(port_); }

bool ZooKeeper_Fixture::start()
{
  // Stopping first lets start() be called again on a fixture that is already running; it also
  // drops the previous temporary directory.
  stop();
  error_.clear();
  // The port is free when picked but bound only when the server starts;
  // should another process take it in between, a new port is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt gets a new directory, and reset releases the previous attempt's one.
    dir_.reset(new test_support::Temp_Dir());
    port_ = free_loopback_port(false);
    if (port_ == 0) {
      error_ = "no free loopback port";
      return false;
    }
    std::string const conf = *dir_ / "zoo.cfg";
    // forceSync=no skips syncing each write to disk, admin.enableServer=false keeps the admin HTTP
    // server off, and only ruok and srvr are allowed as four-letter commands.
    std::ofstream(conf) << "tickTime=2000\ndataDir=" << (*dir_ / "data") << "\nclientPort=" << port_
                        << "\nclientPortAddress=127.0.0.1\nadmin.enableServer=false\n"
                           "4lw.commands.whitelist=ruok,srvr\nforceSync=no\n";
    if (!server_.start({"/usr/bin/java", "-Xmx256m", "-cp",
                        "/usr/share/java/zookeeper.jar:/usr/share/java/slf4j-simple.jar",
                        "org.apache.zookeeper.server.ZooKeeperServerMain", conf},
                       {}, *dir_ / "server.log")) {
      error_ = "cannot start java";
      return false;
    }
    // This makes up to 200 probes 50 ms apart, each waiting at most 500 ms, so it takes roughly 10
    // to 110 seconds. It stops early once the java process exits.
    for (int i = 0; i < 200 && server_.running(); ++i) {
      if (zookeeper_four_letter(port_, "ruok", 500) == "imok")
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the third failed attempt, start() returns false with this attempt's message.
    server_.stop();
    error_ = "ZooKeeper did not answer on port " + std::to_string(port_);
  }
  return false;
}

ZooKeeper_Fixture* ZooKeeper_Suite::zk_ = nullptr;

void ZooKeeper_Suite::SetUpTestSuite()
{
  zk_ = new ZooKeeper_Fixture();
  // On failure ASSERT_TRUE only returns from SetUpTestSuite, so zk_ stays set and
  // TearDownTestSuite still deletes it.
  ASSERT_TRUE(zk_->start()) << zk_->error();
}

void ZooKeeper_Suite::TearDownTestSuite()
{
  delete zk_;
  zk_ = nullptr;
}

void ZooKeeper_Fixture::stop()
{
  // The server is stopped before the directory holding its config and data is removed.
  server_.stop();
  dir_.reset();
  port_ = 0;
}

}  // namespace test_peers
