#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "host/agent/host_manager.h"
#include "host/agent/host_settings.h"
#include "host/agent/websocket_options.h"
#include "host/http/tls_options.h"
#include "host/json/json_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class HostSettings : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset()
  {
    Host_Manager::instance()->reset();
    WebSocket_Options::instance()->host("");
    WebSocket_Options::instance()->port(0);
    WebSocket_Options::instance()->ssl(false);
    HTTP_TLS_Options::set_defaults(HTTP_TLS_Options());
  }

  static json_spirit::Object parse(const std::string& text)
  {
    json_spirit::Value v;
    EXPECT_TRUE(loads_json(text, v)) << text;
    return v.get_obj();
  }

  std::string write(const std::string& name, const std::string& text, mode_t mode)
  {
    std::string const path = dir_ / name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  test_support::Temp_Dir dir_;
};

TEST_F(HostSettings, EveryKeyReachesItsHolder)
{
  ASSERT_TRUE(load_host_settings(parse(R"({
    "name": "agent-1", "access_key": "ak", "node_access_key": "nk", "on_backupd": true,
    "local_auth_file": "/run/auth", "backupd": {"host": "backup.example", "port": 8443, "ssl": true},
    "tls": {"ca_file": "/etc/ca.pem"}})")));
  Host_Manager* h = Host_Manager::instance();
  EXPECT_STREQ(h->name(), "agent-1");
  EXPECT_STREQ(h->access_key(), "ak");
  EXPECT_EQ(h->access_key_size(), 2u);
  EXPECT_STREQ(h->node_access_key(), "nk");
  EXPECT_TRUE(h->on_backupd());
  WebSocket_Options* ws = WebSocket_Options::instance();
  EXPECT_STREQ(ws->host(), "backup.example");
  EXPECT_EQ(ws->port(), 8443);
  EXPECT_TRUE(ws->ssl());
  EXPECT_EQ(HTTP_TLS_Options::defaults().ca_file, "/etc/ca.pem");
  EXPECT_EQ(HTTP_TLS_Options::defaults().ca_path, "");

  // Absent keys keep what is there.
  ASSERT_TRUE(load_host_settings(parse(R"({"backupd": {"port": 443}})")));
  EXPECT_STREQ(ws->host(), "backup.example");
  EXPECT_EQ(ws->port(), 443);
  EXPECT_STREQ(h->access_key(), "ak");
}

TEST_F(HostSettings, WrongKindsAreNamedButNeverTheirValues)
{
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
    {R"({"access_key": 12345678})", "access_key"},
    {R"({"on_backupd": "yes"})", "on_backupd"},
    {R"({"backupd": {"port": 70000}})", "backupd.port"},
    {R"({"backupd": "backup.example"})", "backupd"},
    {R"({"tls": {"ca_file": false}})", "ca_file"},
  };
  for (const auto& c : cases) {
    test_support::Log_Capture log;
    EXPECT_FALSE(load_host_settings(parse(c.text))) << c.text;
    EXPECT_TRUE(log.contains(LM_ERROR, std::string("Invalid host setting '") + c.key + "'")) << log.text();
    EXPECT_FALSE(log.contains("12345678"));
  }
}

TEST_F(HostSettings, FileMustBePrivate)
{
  std::string const text = R"({"access_key": "file-key"})";
  std::string const open = write("open.json", text, 0644);
  test_support::Log_Capture log;
  EXPECT_FALSE(load_host_settings_file(open));
  EXPECT_TRUE(log.contains(LM_ERROR, "Refusing host settings"));
  EXPECT_EQ(Host_Manager::instance()->access_key_size(), 0u);

  EXPECT_TRUE(load_host_settings_file(write("private.json", text, 0600)));
  EXPECT_STREQ(Host_Manager::instance()->access_key(), "file-key");
  EXPECT_FALSE(load_host_settings_file(write("broken.json", "{", 0600)));
  EXPECT_FALSE(load_host_settings_file(dir_ / "absent.json"));
  EXPECT_FALSE(log.contains("file-key"));
}

TEST_F(HostSettings, LocalAuthenticationOnlyTowardsThisHost)
{
  Host_Manager* h = Host_Manager::instance();
  std::string result = "untouched";
  EXPECT_FALSE(h->get_challenge_result("localhost", 8443, true, result));  // no file configured
  h->local_auth_file(write("auth", "proof-123\n", 0600).c_str());
  EXPECT_FALSE(h->get_challenge_result("backup.example", 8443, true, result));
  EXPECT_EQ(result, "untouched");
  for (const char* host : {"localhost", "127.0.0.1", "::1"}) {
    ASSERT_TRUE(h->get_challenge_result(host, 8443, true, result)) << host;
    EXPECT_EQ(result, "proof-123");
  }
  h->local_auth_file((dir_ / "missing").c_str());
  EXPECT_FALSE(h->get_challenge_result("localhost", 8443, true, result));
}

}  // namespace

namespace {

TEST_F(HostSettings, RsaPrivateKeyComesFromAPrivateFile)
{
  std::string const pem = "-----BEGIN PRIVATE KEY-----\nMIIE...test...\n-----END PRIVATE KEY-----\n";
  test_support::Log_Capture log;
  Host_Manager* h = Host_Manager::instance();

  std::string const open = write("open.pem", pem, 0644);
  EXPECT_FALSE(load_host_settings(parse("{\"rsa_private_key_file\": \"" + open + "\"}")));
  EXPECT_TRUE(log.contains(LM_ERROR, "Refusing RSA private key")) << log.text();
  EXPECT_EQ(h->rsa_prvkey_size(), 0u);

  std::string const priv = write("host.pem", pem, 0600);
  ASSERT_TRUE(load_host_settings(parse("{\"rsa_private_key_file\": \"" + priv + "\"}")));
  EXPECT_EQ(std::string(h->rsa_prvkey(), h->rsa_prvkey_size()), pem);
  EXPECT_FALSE(load_host_settings(parse("{\"rsa_private_key_file\": \"" + (dir_ / "absent.pem") + "\"}")));
  EXPECT_EQ(h->rsa_prvkey_size(), pem.size());  // a failed read keeps the key
  EXPECT_FALSE(log.contains("test..."));

  h->reset();
  EXPECT_EQ(h->rsa_prvkey_size(), 0u);
}

}  // namespace
