/*
 * Checks the helpers that copy the Host_Manager singleton's access keys into storage-client
 * options and HTTP headers. The local Options type only records set_extra_option calls in a map.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client_io/access_key_headers.h"

namespace {

// The part of the storage client options these helpers write.
struct Options {
  std::map<std::string, std::string> extra_options;
  void set_extra_option(const std::string& name, const std::string& value) { extra_options[name] = value; }
};

class AccessKeyHeaders : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The singleton keeps its state across tests, so each test starts from reset() with both keys
    // set and ends with another reset.
    Host_Manager::instance()->reset();
    Host_Manager::instance()->access_key("host-key");
    Host_Manager::instance()->node_access_key("node-key");
  }
  void TearDown() override { Host_Manager::instance()->reset(); }
};

TEST_F(AccessKeyHeaders, HeaderNameComesFromTheTable)
{
  Options o;
  set_access_key_to_options(o, "k1");
  EXPECT_EQ(o.extra_options.at("X-Access-Key"), "k1");
  // Header indexes at or past HTTP_HEAD_MAX, or negative, add no option, so the map keeps its
  // single entry.
  set_http_head_to_options(o, HTTP_HEAD_MAX, "ignored");
  set_http_head_to_options(o, -1, "ignored");
  EXPECT_EQ(o.extra_options.size(), 1u);
}

TEST_F(AccessKeyHeaders, HostKeyOrNodeKeyInsideTheBackupServer)
{
  struct Case {
    bool on_backupd;
    const char* key;
  } cases[] = {{false, "host-key"}, {true, "node-key"}};
  for (const auto& c : cases) {
    // on_backupd picks the node key instead of the host key; the header case also shows that a
    // value already present is replaced.
    Host_Manager::instance()->on_backupd(c.on_backupd);
    Options o;
    set_options_by_host(o);
    EXPECT_EQ(o.extra_options.at("X-Access-Key"), c.key);
    HTTP_Headers h;
    h.put(HTTP_HEAD_X_ACCESS_KEY, "stale");
    common::set_headers_by_host(h);
    EXPECT_STREQ(h.get(HTTP_HEAD_X_ACCESS_KEY), c.key);
  }
}

}  // namespace
