/*
 * Starts http_peer.py with flags built from Options and learns the port it bound from the first
 * line it prints. Test_Certificates::make runs make_certs.sh and records the fixed file names that
 * script leaves in the directory.
 */
#include "testing/http_peer/http_peer_fixture.h"

#include <cstdlib>

namespace test_peers {

bool HTTP_Peer::start(const Options& o)
{
  // Any earlier process is stopped first, so calling start again replaces the running peer.
  stop();
  error_.clear();
  std::vector<std::string> argv = {"/usr/bin/python3", HTTP_PEER_DIR "/http_peer.py", "--port", "0"};
  // The mutual setting is passed only when a keytab is given.
  if (!o.keytab.empty())
    argv.insert(argv.end(), {"--keytab", o.keytab, "--mutual", o.mutual});
  if (!o.cert.empty())
    argv.insert(argv.end(), {"--cert", o.cert, "--key", o.key});
  if (!o.files_dir.empty())
    argv.insert(argv.end(), {"--files", o.files_dir});
  if (!o.routes.empty())
    argv.insert(argv.end(), {"--routes", o.routes});
  // Each routes argument becomes its own "--routes-arg value" pair.
  for (const std::string& arg : o.routes_args)
    argv.insert(argv.end(), {"--routes-arg", arg});
  if (!process_.start(argv, o.environment)) {
    error_ = "cannot start http_peer.py";
    return false;
  }
  std::string line;
  // The first line must arrive within 15 s, for example "PORT 43211", which sets port_ to 43211.
  if (!process_.read_line(line, 15000) || line.compare(0, 5, "PORT ") != 0) {
    error_ = "http_peer.py did not report its port (got '" + line + "')";
    process_.stop();
    return false;
  }
  port_ = static_cast<unsigned short>(std::atoi(line.c_str() + 5));
  return true;
}

bool Test_Certificates::make(const std::string& dir, std::string& error)
{
  std::string output;
  int code = run_command({"/bin/bash", HTTP_PEER_DIR "/make_certs.sh", dir}, {}, &output, 60000);
  if (code != 0) {
    error = "make_certs.sh failed (" + std::to_string(code) + "): " + output;
    return false;
  }
  ca = dir + "/ca.pem";
  other_ca = dir + "/other_ca.pem";
  cert = dir + "/server.pem";
  key = dir + "/server.key";
  return true;
}

}  // namespace test_peers
