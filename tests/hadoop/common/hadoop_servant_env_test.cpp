// The servant environment record: load, dump, what applying it does to the
// process, and the checks that guard it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/servant_env_check.h"
#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "host/json/json_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using hadoop::Servant_ENV;
using json_spirit::Object;
using json_spirit::Value;
using test_support::Scoped_Env;

namespace {

// A private product root, so every path below it is a component path.
class Servant_Env : public ::testing::Test {
protected:
  // Points the product root variable at a temporary directory and unsets COMPONENT. Each
  // Scoped_Env member restores its variable when the test ends.
  Servant_Env() : root_env_("VANTREL3_ROOT", root_.path()), component_env_("COMPONENT", nullptr) {}

  std::string var(const std::string& rest, const std::string& component = "agent") const
  {
    return root_.path() + "/var/opt/kelvora/vantrel3/" + component + "/" + rest;
  }
  std::string etc(const std::string& rest, const std::string& component = "agent") const
  {
    return root_.path() + "/etc/opt/kelvora/vantrel3/" + component + "/" + rest;
  }

  // Returns <unset> for an absent variable, so assertions can tell unset apart from empty.
  static std::string env(const char* name)
  {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "<unset>";
  }

  test_support::Temp_Dir root_;
  Scoped_Env root_env_;
  Scoped_Env component_env_;
  // These variables start unset in every test, and whatever set_servant_env writes to them is
  // undone afterwards.
  Scoped_Env krb5_config_{"KRB5_CONFIG", nullptr};
  Scoped_Env libhdfs_opts_{"LIBHDFS_OPTS", nullptr};
  Scoped_Env classpath_{"CLASSPATH", nullptr};
  test_support::Log_Capture log_;
};

}  // namespace

TEST_F(Servant_Env, DumpWritesAllTenFieldsAndLoadReadsThemBack)
{
  Servant_ENV e;
  e.access_key = "AK";
  e.backupd_host = "backup.example.test";
  e.backupd_port = 443;
  e.backupd_ssl = true;
  e.component = "agent";
  e.krb5_conf = var("hadoop/krb5.conf");
  e.instance_krb5_conf = var("hadoop/c1/krb5.conf");
  e.krb5_realm = "EXAMPLE.TEST";
  e.krb5_kdc = "kdc1.example.test,kdc2.example.test:88";
  e.core_conf_path = etc("servant/hadoop/conf/kerberos");
  // dump writes all ten keys even for a default record, and loading a dump gives back an equal
  // dump.
  Object const dumped = e.dump();
  EXPECT_EQ(dumped.size(), 10u);
  Servant_ENV back;
  ASSERT_TRUE(back.load(Value(dumped)));
  EXPECT_EQ(back.dump(), dumped);
  EXPECT_EQ(Servant_ENV().dump().size(), 10u);
}

TEST_F(Servant_Env, LoadChangesOnlyTheKeysGiven)
{
  Servant_ENV e;
  e.backupd_host = "h";
  e.component = "agent";
  // A port above 16 bits is not refused but keeps only its low 16 bits: 70000 becomes 4464. Keys
  // not given keep their values.
  ASSERT_TRUE(e.load(Value(Object{{"backupd_port", 70000}})));
  EXPECT_EQ(e.backupd_port, 70000 & 0xffff);
  EXPECT_EQ(e.backupd_host, "h");
  EXPECT_EQ(e.component, "agent");

  // A non-object fails and logs an error.
  EXPECT_FALSE(e.load(Value("not an object")));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to load Servant_ENV from JSON: "));
}

TEST_F(Servant_Env, AnEmptyRecordChangesNothing)
{
  Scoped_Env component("COMPONENT", "before");
  Scoped_Env classpath("CLASSPATH", "a:b");
  WebSocket_Options::instance()->host("kept.example.test");
  Host_Manager::instance()->access_key("kept-key");
  // Empty fields count as not given, so applying an empty record touches no variable and no
  // singleton.
  Servant_ENV().set_servant_env();
  EXPECT_EQ(env("COMPONENT"), "before");
  EXPECT_EQ(env("CLASSPATH"), "a:b");
  EXPECT_EQ(env("KRB5_CONFIG"), "<unset>");
  EXPECT_EQ(env("LIBHDFS_OPTS"), "<unset>");
  EXPECT_STREQ(WebSocket_Options::instance()->host(), "kept.example.test");
  EXPECT_STREQ(Host_Manager::instance()->access_key(), "kept-key");
  Host_Manager::instance()->reset();
}

TEST_F(Servant_Env, ApplyingSetsTheHostSettingsAndTheVariables)
{
  Servant_ENV e;
  e.access_key = "request-key";
  e.backupd_host = "backup.example.test";
  e.backupd_port = 8443;
  e.backupd_ssl = true;
  e.component = "agent";
  e.krb5_conf = var("hadoop/krb5.conf");
  e.set_servant_env();
  EXPECT_STREQ(Host_Manager::instance()->access_key(), "request-key");
  EXPECT_STREQ(WebSocket_Options::instance()->host(), "backup.example.test");
  EXPECT_EQ(WebSocket_Options::instance()->port(), 8443);
  EXPECT_TRUE(WebSocket_Options::instance()->ssl());
  EXPECT_EQ(env("COMPONENT"), "agent");
  EXPECT_EQ(env("KRB5_CONFIG"), var("hadoop/krb5.conf"));
  Host_Manager::instance()->reset();
}

// A per-cluster krb5.conf wins and gives one -D option. Without it, realm and kdc must both be set
// to give two options. If either is empty, LIBHDFS_OPTS keeps its previous value; otherwise the
// new text, starting with a space, replaces it.
TEST_F(Servant_Env, LibhdfsOptionsNameTheClustersKerberos)
{
  struct Case {
    std::string instance, realm, kdc, expected;
  } const cases[] = {
    {var("hadoop/c1/krb5.conf"), "R", "K", " -Djava.security.krb5.conf=" + var("hadoop/c1/krb5.conf")},
    {"", "R", "k1,k2", " -Djava.security.krb5.realm=R -Djava.security.krb5.kdc=k1,k2"},
    {"", "R", "", "previous"},
    {"", "", "K", "previous"},
  };
  for (const auto& c : cases) {
    Scoped_Env previous("LIBHDFS_OPTS", "previous");
    Servant_ENV e;
    e.instance_krb5_conf = c.instance;
    e.krb5_realm = c.realm;
    e.krb5_kdc = c.kdc;
    e.set_servant_env();
    EXPECT_EQ(env("LIBHDFS_OPTS"), c.expected) << c.realm << "/" << c.kdc;
  }
}

// If CLASSPATH is unset, it becomes the directory alone. Otherwise the directory is prepended with
// a colon, and each apply prepends again: with a:b, c:a:b and then c:c:a:b.
TEST_F(Servant_Env, TheConfigurationDirectoryGoesInFrontOfTheClasspath)
{
  Servant_ENV e;
  e.core_conf_path = etc("servant/hadoop/conf/simple");
  std::string const c = e.core_conf_path;
  e.set_servant_env();
  EXPECT_EQ(env("CLASSPATH"), c);
  {
    Scoped_Env before("CLASSPATH", "a:b");
    e.set_servant_env();
    EXPECT_EQ(env("CLASSPATH"), c + ":a:b");
    e.set_servant_env();
    EXPECT_EQ(env("CLASSPATH"), c + ":" + c + ":a:b");
  }
}

// Each value is loaded on its own, and all are refused except the empty component, which counts as
// not given. Paths must be absolute, fall inside this component's var or etc tree after
// normalising, and contain no colon or space. Realm and kdc must be host[:port] texts, with the
// kdc as a comma list that has no spaces and no empty entries.
TEST_F(Servant_Env, RefusedValuesFailTheLoadAndReachNothing)
{
  struct Case {
    const char* key;
    std::string value;
  } const cases[] = {
    {"component", "../etc"},
    {"component", ".hidden"},
    {"component", "a/b"},
    {"component", ""},  // empty is "not given": passes, see below
    {"krb5_conf", "/etc/krb5.conf"},
    {"krb5_conf", var("../../../../../../../../etc/krb5.conf")},
    {"krb5_conf", var("hadoop/krb5.conf:/tmp/evil.conf")},
    {"krb5_conf", "hadoop/krb5.conf"},
    {"krb5_conf", var("", "agent")},
    {"krb5_conf", var("hadoop/krb5.conf", "other")},
    {"instance_krb5_conf", var("hadoop/c1/krb5.conf -Dinjected=1")},
    {"core_conf_path", etc("conf:/tmp/evil")},
    {"core_conf_path", "/tmp/conf"},
    {"krb5_realm", "R -Dx=y"},
    {"krb5_realm", "-R"},
    {"krb5_realm", "R\n"},
    {"krb5_kdc", "k1, k2"},
    {"krb5_kdc", "k1,,k2"},
    {"krb5_kdc", "k1:port"},
  };
  for (const auto& c : cases) {
    Servant_ENV e;
    bool const loaded = e.load(Value(Object{{c.key, c.value}}));
    EXPECT_EQ(loaded, c.value.empty()) << c.key << "=" << c.value;
  }
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to load Servant_ENV from JSON: component '../etc' is not a plain name"));
  // The logged value shows the newline as ?, so control characters are not written raw to the log.
  EXPECT_TRUE(log_.contains(LM_ERROR, "krb5_realm 'R?' is not a host[:port] text"));
}

TEST_F(Servant_Env, AcceptedPathsAreKeptNormalised)
{
  Servant_ENV e;
  // Paths are normalised before the check: doubled slashes, .. segments and a trailing slash are
  // removed. The kdc list accepts host:port, bracketed IPv6 and IPv4 entries.
  ASSERT_TRUE(e.load(Value(Object{{"component", "proxy"},
                                  {"krb5_conf", var("hadoop//x/../krb5.conf", "proxy")},
                                  {"core_conf_path", var("hadoop/c1/", "proxy")},
                                  {"krb5_realm", "EXAMPLE.TEST"},
                                  {"krb5_kdc", "kdc1.example.test:88,[::1]:88,127.0.0.1"}})));
  EXPECT_EQ(e.krb5_conf, var("hadoop/krb5.conf", "proxy"));
  EXPECT_EQ(e.core_conf_path, var("hadoop/c1", "proxy"));
}

TEST_F(Servant_Env, PathsOfARecordWithoutComponentAreCheckedAgainstThisProcesssComponent)
{
  // With no component in the record, paths are checked against COMPONENT. It defaults to agent, so
  // an agent path passes, but the same path fails once COMPONENT is proxy.
  Servant_ENV e;
  EXPECT_TRUE(e.load(Value(Object{{"krb5_conf", var("hadoop/krb5.conf", "agent")}})));
  Scoped_Env component("COMPONENT", "proxy");
  EXPECT_FALSE(e.load(Value(Object{{"krb5_conf", var("hadoop/krb5.conf", "agent")}})));
}

TEST(Servant_Env_Check, NamesAndHosts)
{
  // A plain name is non-empty, not . or .., and has no slash, no leading dot and no whitespace.
  for (const char* ok : {"core-site.xml", "yarn-site.xml", "a_b.c", "agent"})
    EXPECT_TRUE(hadoop::is_plain_name(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../../x", "a/b", ".hidden", "a b", "a\tb"})
    EXPECT_FALSE(hadoop::is_plain_name(bad)) << bad;
  // host[:port] refuses a leading dash, spaces, semicolons, control characters, an empty or
  // non-digit port, the port 123456 and an unclosed bracket. IPv6 addresses must be bracketed.
  for (const char* ok : {"EXAMPLE.TEST", "kdc:88", "[fe80::1]:88", "[::1]", "10.0.0.1:750"})
    EXPECT_TRUE(hadoop::is_host_port(ok)) << ok;
  for (const char* bad : {"", "-x", "a b", "a:", "a:123456", "a:8x", "[::1", "a;b", "a\x01"})
    EXPECT_FALSE(hadoop::is_host_port(bad)) << bad;
}
