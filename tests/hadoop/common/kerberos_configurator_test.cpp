/*
 * Exercises Kerberos_Configurator, which edits a krb5.conf in place. Each test binds one
 * configurator to a file in a temporary directory and reads relations back with krb5_test::values
 * by section, realm and key. The cases show several rules: each add_realm call replaces a realm's
 * kdc and admin_server lists, libdefaults keys keep one value, and text that could break the
 * file's structure is refused without touching it. They also show that two processes editing at
 * once keep each other's realms. The Global and Instance variants are checked for where they put
 * their file, the mode of its directory, and how KRB5_CONFIG is set.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hadoop/common/kerberos_configurator.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using krb5_test::values;
using Strings = std::vector<std::string>;

namespace {

// A configurator bound to a file in a temporary directory.
class KerberosConfigurator : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Only the path is set here. Tests that need earlier content write the file themselves, and
    // add_realm also works on a file that was never written.
    file_ = dir_ / "krb5.conf";
    conf_.config_file(file_);
  }

  // Defaults to realm R, which most tests use.
  Strings kdcs(const char* realm = "R") const { return values(file_, {"realms", realm, "kdc"}); }
  Strings admin_servers(const char* realm = "R") const { return values(file_, {"realms", realm, "admin_server"}); }

  test_support::Temp_Dir dir_;
  std::string file_;
  Kerberos_Configurator conf_;
};

// Counts directory entries other than . and .., and returns 0 when the directory cannot be opened.
std::size_t entries_in(const std::string& dir)
{
  std::size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    ::closedir(d);
  }
  return n;
}

}  // namespace

TEST_F(KerberosConfigurator, RealmRelationsAreExactlyTheLatestLists)
{
  // Relations the module does not own stay as they are.
  krb5_test::write_file(file_, "[logging]\n  default = FILE:/tmp/krb5.log\n\n"
                               "[realms]\n  OTHER = {\n    kdc = other-kdc\n  }\n");

  // The empty item in the comma list is dropped, so k1,,k2:88 gives two kdc values.
  ASSERT_TRUE(conf_.add_realm("R", "k1,,k2:88", "a1"));
  EXPECT_EQ(kdcs(), (Strings{"k1", "k2:88"}));
  EXPECT_EQ(admin_servers(), (Strings{"a1"}));

  // An empty admin_server removes the existing relation instead of keeping a1.
  ASSERT_TRUE(conf_.add_realm("R", "k3", ""));
  EXPECT_EQ(kdcs(), (Strings{"k3"}));
  EXPECT_EQ(admin_servers(), Strings{});

  // An empty kdc list leaves no kdc values.
  ASSERT_TRUE(conf_.add_realm("R", "", ""));
  EXPECT_EQ(kdcs(), Strings{});

  ASSERT_TRUE(conf_.add_realm("R", "k4", "a4"));
  // remove_realm clears both the kdc and admin_server lists of R.
  ASSERT_TRUE(conf_.remove_realm("R"));
  EXPECT_EQ(kdcs(), Strings{});
  EXPECT_EQ(admin_servers(), Strings{});

  // The OTHER realm and the logging section written beforehand survive every edit above.
  EXPECT_EQ(kdcs("OTHER"), (Strings{"other-kdc"}));
  EXPECT_EQ(values(file_, {"logging", "default"}), (Strings{"FILE:/tmp/krb5.log"}));
  // The library keeps the previous content beside the file.
  EXPECT_TRUE(krb5_test::exists(file_ + ".bak"));
}

TEST_F(KerberosConfigurator, LibdefaultKeepsOneValue)
{
  // Two existing values collapse into the single new one.
  krb5_test::write_file(file_, "[libdefaults]\n  udp_preference_limit = 3\n  udp_preference_limit = 4\n");
  ASSERT_TRUE(conf_.add_libdefault("udp_preference_limit", "1"));
  EXPECT_EQ(values(file_, {"libdefaults", "udp_preference_limit"}), (Strings{"1"}));

  ASSERT_TRUE(conf_.add_default_realm("R"));
  // A second default_realm replaces the first.
  ASSERT_TRUE(conf_.add_default_realm("S"));
  EXPECT_EQ(values(file_, {"libdefaults", "default_realm"}), (Strings{"S"}));
}

TEST_F(KerberosConfigurator, EmptyDefaultRealmIsAnInternalError)
{
  std::string const before = krb5_test::read_file(file_);
  test_support::Log_Capture log;
  EXPECT_FALSE(conf_.add_default_realm(""));
  // An empty realm is logged at emergency level, not at the error level used for "Refusing"
  // malformed text.
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "realm is empty")) << log.text();
  EXPECT_EQ(krb5_test::read_file(file_), before);
}

TEST_F(KerberosConfigurator, HostileTextsAreRefusedAndChangeNothing)
{
  ASSERT_TRUE(conf_.add_realm("R", "k1", "a1"));
  ::unlink((file_ + ".bak").c_str());
  std::string const before = krb5_test::read_file(file_);

  // Each case puts one of these into a single field: a newline, a brace, a leading dash, a space,
  // an empty realm, or a port outside 1 to 65535.
  struct Case {
    const char* realm;
    const char* kdc;
    const char* admin;
  } cases[] = {
    {"R\n[realms]", "k1", "a1"},
    {"R = {", "k1", "a1"},
    {"-R", "k1", "a1"},
    {"", "k1", "a1"},
    {"R", "k1\n  admin_server = evil", "a1"},
    {"R", " k1", "a1"},
    {"R", "k1 k2", "a1"},
    {"R", "-k1", "a1"},
    {"R", "k1:0", "a1"},
    {"R", "k1", "a1}\n[x]"},
    {"R", "k1", "a1:65536"},
  };
  for (const Case& c : cases) {
    test_support::Log_Capture log;
    EXPECT_FALSE(conf_.add_realm(c.realm, c.kdc, c.admin)) << c.realm << " / " << c.kdc << " / " << c.admin;
    EXPECT_TRUE(log.contains(LM_ERROR, "Refusing")) << log.text();
  }
  // The other setters refuse the same kinds of text, including a key with a space in it.
  EXPECT_FALSE(conf_.add_default_realm("R\nx"));
  EXPECT_FALSE(conf_.remove_realm("R}"));
  EXPECT_FALSE(conf_.add_libdefault("udp_preference_limit", "1\n[realms]"));
  EXPECT_FALSE(conf_.add_libdefault("a b", "1"));

  // None of the refusals changed the file or left a backup.
  EXPECT_EQ(krb5_test::read_file(file_), before);
  EXPECT_FALSE(krb5_test::exists(file_ + ".bak"));
}

TEST_F(KerberosConfigurator, AnExistingFileIsNeverTruncated)
{
  krb5_test::write_file(file_, "[libdefaults]\n  ticket_lifetime = 1h\n");
  Kerberos_Configurator again;
  again.config_file(file_);
  EXPECT_EQ(values(file_, {"libdefaults", "ticket_lifetime"}), (Strings{"1h"}));
  // init_config on an existing file adds the missing defaults, such as forwardable=true, and keeps
  // ticket_lifetime.
  again.init_config();
  EXPECT_EQ(values(file_, {"libdefaults", "ticket_lifetime"}), (Strings{"1h"}));
  EXPECT_EQ(values(file_, {"libdefaults", "forwardable"}), (Strings{"true"}));
}

TEST_F(KerberosConfigurator, TwoProcessesEditingAtOnceBothWriteAndKeepEachOthersRelations)
{
  // Two runs starting together on one machine: each adds its own realms.
  const int edits = 20;
  auto realm = [](int process, int i) { return "P" + std::to_string(process) + "-R" + std::to_string(i); };
  // The pipe acts as a start barrier: children block in read until every write end is closed, then
  // both start together.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t editors[2];
  for (int p = 0; p < 2; ++p) {
    editors[p] = ::fork();
    ASSERT_GE(editors[p], 0);
    if (editors[p] == 0) {
      ::close(go[1]);
      char c;
      while (::read(go[0], &c, 1) > 0) {
      }
      // Each child has its own configurator, so the file is the only state the two share.
      Kerberos_Configurator conf;
      conf.config_file(file_);
      for (int i = 0; i < edits; ++i)
        if (!conf.add_realm(realm(p, i), "kdc-" + realm(p, i), ""))
          _exit(1);
      // _exit leaves without running the atexit handlers and test framework teardown inherited
      // from the parent.
      _exit(0);
    }
  }
  // Both start when the pipe closes.
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t editor : editors) {
    int status = 0;
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  // All 40 realms (2 processes times 20 edits) must be present with their own kdc, so no edit was
  // lost to the other process's rewrite.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < edits; ++i)
      EXPECT_EQ(kdcs(realm(p, i).c_str()), (Strings{"kdc-" + realm(p, i)})) << realm(p, i);
}

// The first instance() creates hadoop/krb5.conf under the test root, makes the directory mode 0750
// and points KRB5_CONFIG at the file. Later calls return the same pointer.
TEST(GlobalKerberosConfigurator, CreatedOnFirstUseAndNamedByKrb5Config)
{
  krb5_test::Root root;
  Global_Kerberos_Configurator* conf = Global_Kerberos_Configurator::instance();
  ASSERT_NE(conf, nullptr);
  std::string const file = root.var("hadoop/krb5.conf");
  EXPECT_EQ(conf->config_file(), file);
  EXPECT_EQ(krb5_test::mode_of(root.var("hadoop")), 0750u);
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), file.c_str());
  EXPECT_EQ(Global_Kerberos_Configurator::instance(), conf);

  const char* const defaults[][2] = {
    {"forwardable", "true"}, {"proxiable", "true"}, {"dns_lookup_realm", "false"}, {"dns_lookup_kdc", "false"}};
  for (const auto& d : defaults)
    EXPECT_EQ(values(file, {"libdefaults", d[0]}), (Strings{d[1]})) << d[0];

  // Once closed (or finished at unload), the next use binds again.
  ::setenv("KRB5_CONFIG", "/nonexistent/krb5.conf", 1);
  // After close_instance, the next instance() sets KRB5_CONFIG back to the same file, overwriting
  // the bogus value set just above.
  Global_Kerberos_Configurator::close_instance();
  ASSERT_NE(Global_Kerberos_Configurator::instance(), nullptr);
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), file.c_str());
  ::setenv("KRB5_CONFIG", "/nonexistent/krb5.conf", 1);
  // The unload function has the same effect as close_instance.
  Global_Kerberos_Configurator_fini();
  ASSERT_NE(Global_Kerberos_Configurator::instance(), nullptr);
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), file.c_str());
}

TEST(InstanceKerberosConfigurator, KeepsRealmsAndRewritesDefaults)
{
  krb5_test::Root root;
  std::string const dir = root.var("hadoop/c1");
  {
    // The scope ends fresh's life before the second instance opens the same directory.
    Instance_Kerberos_Configurator fresh("c1");
    ASSERT_TRUE(fresh.valid());
    EXPECT_EQ(fresh.config_file(), dir + "/krb5.conf");
    EXPECT_EQ(krb5_test::mode_of(dir), 0750u);
    ASSERT_TRUE(fresh.add_realm("R", "k1", "a1"));
    ASSERT_TRUE(fresh.add_default_realm("R"));
    ASSERT_TRUE(fresh.add_libdefault("forwardable", "false"));
  }
  Instance_Kerberos_Configurator again("c1");
  std::string const file = again.config_file();
  EXPECT_EQ(values(file, {"libdefaults", "default_realm"}), (Strings{"R"}));
  EXPECT_EQ(values(file, {"realms", "R", "kdc"}), (Strings{"k1"}));
  // forwardable was set to false, but a new instance rewrites it to true, while the realm and
  // default_realm persist.
  EXPECT_EQ(values(file, {"libdefaults", "forwardable"}), (Strings{"true"}));
  // The process-wide variable is not touched by a cluster's file.
  EXPECT_NE(std::string(std::getenv("KRB5_CONFIG") ? std::getenv("KRB5_CONFIG") : ""), file);
}

TEST(InstanceKerberosConfigurator, HostileClusterUuidsCreateNothing)
{
  krb5_test::Root root;
  // The return value is unused; the call gives the count below a baseline.
  Global_Kerberos_Configurator::instance();  // makes the hadoop directory
  std::size_t const before = entries_in(root.var("hadoop"));
  // The uuids are empty, dot, parent-directory, traversal, absolute, newline-ending or
  // leading-dash.
  for (const char* uuid : {"", ".", "..", "../c1", "c1/../../x", "/tmp/x", "c1\n", "-c1"}) {
    test_support::Log_Capture log;
    Instance_Kerberos_Configurator conf(uuid);
    EXPECT_FALSE(conf.valid()) << uuid;
    EXPECT_TRUE(conf.config_file().empty()) << uuid;
    // An invalid instance has no file, and every edit on it fails.
    EXPECT_FALSE(conf.add_realm("R", "k1", "a1")) << uuid;
    EXPECT_TRUE(log.contains(LM_ERROR, "Refusing a cluster uuid")) << log.text();
  }
  // No entry was added under the hadoop directory.
  EXPECT_EQ(entries_in(root.var("hadoop")), before);
  EXPECT_EQ(entries_in(root.base() + "/var/opt/kelvora/vantrel3"), 1u);
}
