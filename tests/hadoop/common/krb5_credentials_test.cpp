/*
 * Tests the Kerberos helpers of the Hadoop client: host-based and realm-completed principal names,
 * turning a record's "kerberos" object into GSS initiator options, keytab and credential-cache
 * paths, krb5.conf realm and UDP-limit edits, the Host header taken from a service principal, and
 * the REST client factory's choice of client by auth type. Every test works under a
 * krb5_test::Root and checks paths through its var() helper. Failing inputs are checked to leave
 * options and files untouched and to log a set error text. The upload directory is bound once for
 * the whole process, so whether the missing-entry test runs depends on which tests ran before it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/common/json_restful_client_factory.h"
#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_files.h"
#include "hadoop/common/krb5_options.h"
#include "hadoop/common/krb5_principal.h"
#include "host/http/http_file_uri_map.h"
#include "host/http/http_negotiate_client.h"
#include "tests/hadoop/common/krb5_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using json_spirit::Object;
using json_spirit::Value;
using krb5_test::values;
using Options = KRB5_GSS_Initiator::KRB5_Options;
using Strings = std::vector<std::string>;

namespace {

// krb5_keytab looks this URI up in the HTTP file URI map to find the upload directory; the
// missing-entry test expects this exact URI in its log text.
const char UPLOAD_URI[] = "/v5/hadoop/upload_file";

// The directory where "the backup server" keeps uploads, bound once per
// process (entries of the URI map live as long as the map).
const std::string& upload_dir()
{
  // The lambda runs only on the first call, so the bind happens once; the Temp_Dir is made with
  // new and never deleted, so its directory stays as long as the bound entry.
  static test_support::Temp_Dir* dir = [] {
    auto* d = new test_support::Temp_Dir;
    // After this bind krb5_keytab resolves keytab names under d->path(), and
    // Krb5Keytab.InsideTheBackupServerWithoutUploadEntry skips.
    HTTP_File_URI_Map::instance()->bind(UPLOAD_URI, std::make_unique<HTTP_File_URI_Entry>(d->path()));
    return d;
  }();
  return dir->path();
}

// Records carry the Kerberos settings under the "kerberos" key, which is what set_kerberos_options
// and the krb5.conf edits read.
Object attrs(const Object& kerberos) { return Object{{"kerberos", kerberos}}; }

// Builds a complete, valid object; tests erase or overwrite one key to make a failing case. The
// kdc value is a comma list that the conf edit writes as two kdc entries, "kdc1:88" and "kdc2".
Object kerberos(const std::string& rest_principal, const std::string& rpc_principal)
{
  return Object{{"keytab", "nn.keytab"},
                {"hdfs_rest_api_principal", rest_principal},
                {"hdfs_rpc_api_principal", rpc_principal},
                {"realm", Object{{"name", "EXAMPLE.TEST"}, {"kdc", "kdc1:88,kdc2"}, {"admin_server", "kadmin1"}}}};
}

// Every field differs from what a successful set_kerberos_options call produces, so a failing call
// that wrote any field checked by expect_unchanged is caught.
Options sentinel()
{
  Options o;
  o.spnego = false;
  o.name_type = KRB5_GSS_Initiator::NT_USER_NAME;
  o.name = "unchanged";
  o.client_keytab = "unchanged.keytab";
  o.ccache = "unchanged.ccache";
  return o;
}

void expect_unchanged(const Options& o)
{
  Options const s = sentinel();
  EXPECT_EQ(o.name, s.name);
  EXPECT_EQ(o.name_type, s.name_type);
  EXPECT_EQ(o.client_keytab, s.client_keytab);
  EXPECT_EQ(o.ccache, s.ccache);
}

}  // namespace

TEST(Krb5Principal, HostBasedNames)
{
  struct Case {
    const char* principal;
    const char* host;
    const char* expected;
  } cases[] = {
    {"hdfs@EXAMPLE.TEST", "nn1.example.test", "HTTP@nn1.example.test"},
    // A numeric address names no service: the principal's host part does.
    {"svc/nn1.example.test@EXAMPLE.TEST", "10.0.0.1", "HTTP@nn1.example.test"},
    {"svc/nn1.example.test@EXAMPLE.TEST", "::1", "HTTP@nn1.example.test"},
    {"svc/nn1.example.test@EXAMPLE.TEST", "nn2.example.test", "HTTP@nn2.example.test"},
    {"hdfs@EXAMPLE.TEST/x", "10.0.0.1", "HTTP@10.0.0.1"},
    {"svc/@EXAMPLE.TEST", "10.0.0.1", "HTTP@10.0.0.1"},
    {"svc/nn1.example.test", "10.0.0.1", "HTTP@10.0.0.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gen_hostbased_principal(c.principal, c.host, "HTTP"), c.expected) << c.principal << " " << c.host;
}

TEST(Krb5Principal, ComplementAddsTheRealmOnlyWhenMissing)
{
  EXPECT_EQ(complement_principal("hdfs", "EXAMPLE.TEST"), "hdfs@EXAMPLE.TEST");
  EXPECT_EQ(complement_principal("hdfs/nn1", "EXAMPLE.TEST"), "hdfs/nn1@EXAMPLE.TEST");
  EXPECT_EQ(complement_principal("hdfs@OTHER.TEST", "EXAMPLE.TEST"), "hdfs@OTHER.TEST");
  // An empty realm is still appended after '@', giving "hdfs@".
  EXPECT_EQ(complement_principal("hdfs", ""), "hdfs@");
}

class Krb5Options : public ::testing::Test {
protected:
  // Calling upload_dir() first binds the upload entry, so keytabs in this fixture resolve into the
  // upload directory; the root is named "backupd", which the keytab check treats as running inside
  // the backup server.
  Krb5Options() : root_("backupd") { upload_dir(); }
  krb5_test::Root root_;
};

TEST_F(Krb5Options, NamesByServiceAndPrincipal)
{
  struct Case {
    const char* principal;
    HDFS_KRB_SRV_Type service;
    const char* host;
    const char* name;
    KRB5_GSS_Initiator::Name_Type type;
    bool spnego;
    const char* cache;
  } cases[] = {
    {"hdfs", HDFS_KRB_SRV_HDFS, "nn1", "hdfs@EXAMPLE.TEST", KRB5_GSS_Initiator::NT_PRINCIPAL_NAME, false,
     "hdfs.ccache"},
    {"hdfs", HDFS_KRB_SRV_HTTP, "nn1", "HTTP@nn1", KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE, true, "http.ccache"},
    {"HTTP/nn1.example.test", HDFS_KRB_SRV_HTTP, "nn1", "HTTP/nn1.example.test@EXAMPLE.TEST",
     KRB5_GSS_Initiator::NT_PRINCIPAL_NAME, false, "http.ccache"},
    {"svc/nn1.example.test@EXAMPLE.TEST", HDFS_KRB_SRV_HTTP, "10.1.1.1", "HTTP@nn1.example.test",
     KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE, true, "http.ccache"},
    {"svc/nn1.example.test@EXAMPLE.TEST", HDFS_KRB_SRV_HTTP, "nn9", "HTTP@nn9",
     KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE, true, "http.ccache"},
    {"hdfs@OTHER.TEST", HDFS_KRB_SRV_HDFS, "nn1", "hdfs@OTHER.TEST", KRB5_GSS_Initiator::NT_PRINCIPAL_NAME, false,
     "hdfs.ccache"},
  };
  for (const Case& c : cases) {
    Options o = sentinel();
    // The same principal goes in as both REST and RPC principal, so each case works whichever of
    // the two the service reads.
    Object const ea = attrs(kerberos(c.principal, c.principal));
    ASSERT_TRUE(set_kerberos_options("c1", "nn1", c.host, ea, c.service, o)) << c.principal;
    EXPECT_EQ(o.name, c.name) << c.principal;
    EXPECT_EQ(o.name_type, c.type) << c.principal;
    EXPECT_EQ(o.spnego, c.spnego) << c.principal;
    // Inside the backup server the upload itself is the keytab.
    EXPECT_EQ(o.client_keytab, upload_dir() + "/nn.keytab");
    // The cache file is chosen by service: http.ccache for HTTP and hdfs.ccache for HDFS, under
    // the cluster's directory.
    EXPECT_EQ(o.ccache, root_.var("hadoop/c1/") + c.cache);
    EXPECT_TRUE(o.password.empty());
  }
  // A successful call creates the cluster directory with mode 0750.
  EXPECT_EQ(krb5_test::mode_of(root_.var("hadoop/c1")), 0750u);
}

// Each case lacks a required key or gives it the wrong type; the call must fail, log, leave every
// sentinel field checked by expect_unchanged in place and create no cluster directory.
TEST_F(Krb5Options, MissingKeysLeaveTheOptionsAlone)
{
  Object const full = kerberos("hdfs", "hdfs");
  std::vector<std::pair<const char*, Object>> cases;
  cases.emplace_back("no kerberos", Object{});
  cases.emplace_back("kerberos not an object", Object{{"kerberos", "x"}});
  for (const char* key : {"realm", "keytab", "hdfs_rest_api_principal"}) {
    Object k = full;
    k.erase(key);
    cases.emplace_back(key, attrs(k));
  }
  Object no_name = full;
  // The realm stays an object but loses its name, so only the nested check can reject it.
  no_name["realm"] = Object{{"kdc", "kdc1"}};
  cases.emplace_back("realm name", attrs(no_name));
  Object numeric = full;
  numeric["keytab"] = 5;
  cases.emplace_back("numeric keytab", attrs(numeric));

  for (const auto& c : cases) {
    test_support::Log_Capture log;
    Options o = sentinel();
    EXPECT_FALSE(set_kerberos_options("c1", "nn1", "nn1", c.second, HDFS_KRB_SRV_HTTP, o)) << c.first;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to set kerberos options: ")) << c.first << ": " << log.text();
    expect_unchanged(o);
  }
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop/c1")));
}

// Cluster and NameNode ids with '/', "..", or nothing at all, and keytab names with path parts or
// a newline, are refused by both set_kerberos_options and krb5_keytab.
TEST_F(Krb5Options, HostileUuidsAndKeytabNamesAreRefused)
{
  struct Case {
    const char* cluster;
    const char* namenode;
    const char* keytab;
  } cases[] = {
    {"../c1", "nn1", "nn.keytab"},
    {"c1/x", "nn1", "nn.keytab"},
    {"", "nn1", "nn.keytab"},
    {"c1", "..", "nn.keytab"},
    {"c1", "nn1/../../x", "nn.keytab"},
    {"c1", "nn1", "../../../../etc/passwd"},
    {"c1", "nn1", "sub/nn.keytab"},
    {"c1", "nn1", "nn.keytab\n"},
  };
  for (const Case& c : cases) {
    Object k = kerberos("hdfs", "hdfs");
    k["keytab"] = c.keytab;
    test_support::Log_Capture log;
    Options o = sentinel();
    EXPECT_FALSE(set_kerberos_options(c.cluster, c.namenode, "nn1", attrs(k), HDFS_KRB_SRV_HDFS, o))
      << c.cluster << " " << c.namenode << " " << c.keytab;
    expect_unchanged(o);
    EXPECT_TRUE(krb5_keytab(c.cluster, c.namenode, c.keytab).empty());
    EXPECT_TRUE(log.contains(LM_ERROR, "Refusing")) << log.text();
  }
  // The refusal comes before any directory work, so not even the hadoop directory is made.
  EXPECT_FALSE(krb5_test::exists(root_.var("hadoop")));

  // An empty NameNode uuid leaves that directory out of the path.
  EXPECT_EQ(krb5_keytab("c1", "", "nn.keytab"), upload_dir() + "/nn.keytab");
}

// Only meaningful when no earlier test in this process has called upload_dir(), since that binding
// is never removed.
TEST(Krb5Keytab, InsideTheBackupServerWithoutUploadEntry)
{
  if (HTTP_File_URI_Map::instance()->find(UPLOAD_URI) != nullptr)
    GTEST_SKIP() << "the upload entry of this process is bound already";
  krb5_test::Root root("backupd");
  test_support::Log_Capture log;
  EXPECT_TRUE(krb5_keytab("c1", "nn1", "nn.keytab").empty());
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to find entry for '/v5/hadoop/upload_file'.")) << log.text();
}

TEST(Krb5Ccache, PathsAndRemoval)
{
  // A root without the "backupd" name is used here; krb5_ccache builds paths under
  // var("hadoop/<cluster>") without creating the cache file.
  krb5_test::Root root;
  std::string const http = krb5_ccache("c1", "http.ccache");
  std::string const hdfs = krb5_ccache("c1", "hdfs.ccache");
  EXPECT_EQ(http, root.var("hadoop/c1/http.ccache"));
  EXPECT_EQ(hdfs, root.var("hadoop/c1/hdfs.ccache"));
  EXPECT_FALSE(krb5_test::exists(http));
  // Both the cache name and the cluster id are checked, so "../x" and "../c1" each give an empty
  // path.
  EXPECT_TRUE(krb5_ccache("c1", "../x").empty());
  EXPECT_TRUE(krb5_ccache("../c1", "http.ccache").empty());

  // Without caches: true, and the cluster directory exists.
  EXPECT_TRUE(remove_krb5_ccache("c2"));
  EXPECT_EQ(krb5_test::mode_of(root.var("hadoop/c2")), 0750u);

  krb5_test::write_file(http, "x");
  krb5_test::write_file(hdfs, "x");
  EXPECT_TRUE(remove_krb5_ccache("c1"));
  EXPECT_FALSE(krb5_test::exists(http));
  EXPECT_FALSE(krb5_test::exists(hdfs));

  // A cache that cannot go stops the removal.
  ASSERT_EQ(::mkdir(http.c_str(), 0700), 0);
  krb5_test::write_file(http + "/keep", "x");
  krb5_test::write_file(hdfs, "x");
  {
    test_support::Log_Capture log;
    EXPECT_FALSE(remove_krb5_ccache("c1"));
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to remove krb5 ccache, path = " + http)) << log.text();
  }
  // The hdfs cache survives, so it is not removed once the http cache fails.
  EXPECT_TRUE(krb5_test::exists(hdfs));
  // A cluster id with path parts is refused rather than normalised to "c2".
  EXPECT_FALSE(remove_krb5_ccache("c1/../c2"));
}

// A null cluster edits the process-wide hadoop/krb5.conf and a cluster id edits
// hadoop/c1/krb5.conf; values() reads back the entries at a section path. Removing the realm from
// the cluster file leaves the process file intact.
TEST(Krb5ConfEdits, RealmGoesToTheProcessAndClusterFiles)
{
  krb5_test::Root root;
  Object const ea = attrs(kerberos("hdfs", "hdfs"));
  ASSERT_TRUE(add_realm_to_krb5_conf(ea, nullptr));
  ASSERT_TRUE(add_realm_to_krb5_conf(ea, "c1"));
  for (const std::string& file : {root.var("hadoop/krb5.conf"), root.var("hadoop/c1/krb5.conf")}) {
    EXPECT_EQ(values(file, {"realms", "EXAMPLE.TEST", "kdc"}), (Strings{"kdc1:88", "kdc2"})) << file;
    EXPECT_EQ(values(file, {"realms", "EXAMPLE.TEST", "admin_server"}), (Strings{"kadmin1"})) << file;
    EXPECT_EQ(values(file, {"libdefaults", "default_realm"}), (Strings{"EXAMPLE.TEST"})) << file;
  }

  ASSERT_TRUE(remove_realm_from_krb5_conf(ea, "c1"));
  EXPECT_EQ(values(root.var("hadoop/c1/krb5.conf"), {"realms", "EXAMPLE.TEST", "kdc"}), Strings{});
  EXPECT_EQ(values(root.var("hadoop/krb5.conf"), {"realms", "EXAMPLE.TEST", "kdc"}), (Strings{"kdc1:88", "kdc2"}));
  // Without a realm name there is nothing to remove.
  EXPECT_TRUE(remove_realm_from_krb5_conf(Object{{"kerberos", Object{}}}, "c1"));
}

// Missing realm keys and values carrying a newline, a leading space or a leading dash are each
// tried for both the process and the cluster file and must fail with the logged prefix.
TEST(Krb5ConfEdits, BadRecordsChangeNoFile)
{
  krb5_test::Root root;
  std::vector<std::pair<std::string, Object>> cases;
  cases.emplace_back("no kerberos", Object{});
  for (const char* key : {"name", "kdc", "admin_server"}) {
    Object k = kerberos("hdfs", "hdfs");
    k["realm"].get_obj().erase(key);
    cases.emplace_back(std::string("no ") + key, attrs(k));
  }
  const char* hostile[][3] = {
    {"EXAMPLE.TEST\n[libdefaults]", "kdc1", "kadmin1"},
    {"EXAMPLE.TEST", "kdc1\n  kdc = evil", "kadmin1"},
    {"EXAMPLE.TEST", "kdc1", " kadmin1"},
    {"EXAMPLE.TEST", "-Dx=y", "kadmin1"},
  };
  for (const auto& h : hostile) {
    Object k = kerberos("hdfs", "hdfs");
    k["realm"] = Object{{"name", h[0]}, {"kdc", h[1]}, {"admin_server", h[2]}};
    cases.emplace_back(std::string("hostile ") + h[0] + "/" + h[1] + "/" + h[2], attrs(k));
  }
  for (const auto& c : cases) {
    for (const char* cluster : {static_cast<const char*>(nullptr), "c1"}) {
      test_support::Log_Capture log;
      EXPECT_FALSE(add_realm_to_krb5_conf(c.second, cluster)) << c.first;
      EXPECT_TRUE(log.contains(LM_ERROR, "Failed to set krb5.conf: ")) << c.first << ": " << log.text();
    }
  }
  // A hostile cluster uuid with a good record.
  EXPECT_FALSE(add_realm_to_krb5_conf(attrs(kerberos("hdfs", "hdfs")), "../c1"));
  // No case wrote anything, so neither the hadoop directory nor the var root exists.
  EXPECT_FALSE(krb5_test::exists(root.var("hadoop")));
  EXPECT_FALSE(krb5_test::exists(root.var()));
}

// Absent, zero and negative limits all become "1"; larger values pass through, and 1<<40 =
// 1099511627776 shows the value is not cut to 32 bits.
TEST(Krb5ConfEdits, UdpPreferenceLimit)
{
  krb5_test::Root root;
  struct Case {
    const char* what;
    Value limit;  // null: key absent
    const char* expected;
  } cases[] = {
    {"absent", Value(), "1"}, {"zero", Value(0), "1"}, {"negative", Value(-5), "1"},
    {"one", Value(1), "1"},   {"seven", Value(7), "7"}, {"large", Value(std::int64_t(1) << 40), "1099511627776"},
  };
  for (const Case& c : cases) {
    Object k = kerberos("hdfs", "hdfs");
    if (!c.limit.is_null())
      k["udp_preference_limit"] = c.limit;
    ASSERT_TRUE(set_udp_preference_limit_to_krb5_conf(attrs(k), "c1")) << c.what;
    EXPECT_EQ(values(root.var("hadoop/c1/krb5.conf"), {"libdefaults", "udp_preference_limit"}),
              (Strings{c.expected}))
      << c.what;
  }
  test_support::Log_Capture log;
  EXPECT_FALSE(set_udp_preference_limit_to_krb5_conf(Object{}, "c1"));
  // A record without a kerberos object fails at emergency log level.
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "krb is NULL")) << log.text();
  EXPECT_FALSE(set_udp_preference_limit_to_krb5_conf(attrs(kerberos("hdfs", "hdfs")), "../c1"));
}

// The Host header is set only for "service/host@realm" with a non-empty host, and the return value
// says whether it was set. The one setting case is last because the same client is reused, so an
// earlier header would mask the null checks.
TEST(Krb5RequestHeader, HostPartOfTheServicePrincipal)
{
  JSON_RESTful_Client_var cli(new JSON_RESTful_Client("127.0.0.1", 1, false));
  Options o;
  struct Case {
    const char* name;
    const char* host;  // null: nothing set
  } cases[] = {
    {"HTTP@nn1", nullptr},
    {"hdfs@EXAMPLE.TEST/x", nullptr},
    {"HTTP/@EXAMPLE.TEST", nullptr},
    {"HTTP/nn1", nullptr},
    {"HTTP/nn1.example.test@EXAMPLE.TEST", "nn1.example.test"},
  };
  for (const Case& c : cases) {
    o.name = c.name;
    EXPECT_EQ(set_kerberos_request_header(cli, o), c.host != nullptr) << c.name;
    const char* host = cli->default_headers().get(HTTP_HEAD_HOST);
    if (c.host != nullptr)
      EXPECT_STREQ(host, c.host);
    else
      EXPECT_EQ(host, nullptr) << c.name;
  }
  test_support::Log_Capture log;
  EXPECT_FALSE(set_kerberos_request_header(JSON_RESTful_Client_var(), o));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "client is NULL")) << log.text();
}

// The factory result depends on call order here because the Kerberos client sets process-wide
// environment variables that later calls may keep or replace.
TEST(RestClientFactory, ClientByAuthType)
{
  krb5_test::Root root;
  Options o;
  o.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
  o.name = "HTTP@nn1";
  o.client_keytab = "/k/nn.keytab";
  o.ccache = "/k/http.ccache";

  JSON_RESTful_Client_var simple = JSON_RESTful_Client_Factory::create("nn1", 9870, true, AUTH_TYPE_SIMPLE, o, "c1");
  ASSERT_NE(simple.get(), nullptr);
  // AUTH_TYPE_SIMPLE gives a plain client whose ssl setting follows the third argument, limits
  // redirects to 5 and creates no cluster directory.
  EXPECT_EQ(dynamic_cast<HTTP_Negotiate_Client*>(simple.get()), nullptr);
  EXPECT_TRUE(simple->settings().ssl);
  EXPECT_EQ(simple->settings().max_redirects, 5);
  EXPECT_FALSE(krb5_test::exists(root.var("hadoop/c1")));

  {
    test_support::Log_Capture log;
    EXPECT_EQ(JSON_RESTful_Client_Factory::create("nn1", 9870, false, AUTH_TYPE_UNKNOWN, o, "c1").get(), nullptr);
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to create JSON_RESTful_Client, unknown auth_type=-1")) << log.text();
  }

  // The Kerberos client gets the cluster krb5.conf, which is created, and exports its path, the
  // keytab and the cache through KRB5_CONFIG, KRB5_CLIENT_KTNAME and KRB5CCNAME.
  JSON_RESTful_Client_var krb = JSON_RESTful_Client_Factory::create("nn1", 9871, false, AUTH_TYPE_KERBEROS, o, "c1");
  auto* negotiate = dynamic_cast<HTTP_Negotiate_Client*>(krb.get());
  ASSERT_NE(negotiate, nullptr);
  std::string const cluster_conf = root.var("hadoop/c1/krb5.conf");
  EXPECT_EQ(negotiate->krb5_config(), cluster_conf);
  EXPECT_TRUE(krb5_test::exists(cluster_conf));
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), cluster_conf.c_str());
  EXPECT_STREQ(std::getenv("KRB5_CLIENT_KTNAME"), "/k/nn.keytab");
  EXPECT_STREQ(std::getenv("KRB5CCNAME"), "/k/http.ccache");

  // A client principal keeps its own store: the variables stay.
  Options principal = o;
  principal.name_type = KRB5_GSS_Initiator::NT_PRINCIPAL_NAME;
  principal.name = "hdfs@EXAMPLE.TEST";
  principal.client_keytab = "/other.keytab";
  JSON_RESTful_Client_var global =
    JSON_RESTful_Client_Factory::create("nn1", 9871, false, AUTH_TYPE_KERBEROS, principal, nullptr);
  negotiate = dynamic_cast<HTTP_Negotiate_Client*>(global.get());
  ASSERT_NE(negotiate, nullptr);
  // With a null cluster the process-wide krb5.conf is used and exported, while KRB5_CLIENT_KTNAME
  // keeps the earlier "/k/nn.keytab" rather than "/other.keytab".
  EXPECT_EQ(negotiate->krb5_config(), root.var("hadoop/krb5.conf"));
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), root.var("hadoop/krb5.conf").c_str());
  EXPECT_STREQ(std::getenv("KRB5_CLIENT_KTNAME"), "/k/nn.keytab");

  {
    test_support::Log_Capture log;
    // A hostile cluster id fails before touching files or the environment, so KRB5_CONFIG still
    // names the process file set by the previous call.
    EXPECT_EQ(JSON_RESTful_Client_Factory::create("nn1", 9871, false, AUTH_TYPE_KERBEROS, o, "../c2").get(), nullptr);
    EXPECT_TRUE(log.contains(LM_ERROR, "Refusing a cluster uuid")) << log.text();
  }
  EXPECT_FALSE(krb5_test::exists(root.var("c2")));
  EXPECT_STREQ(std::getenv("KRB5_CONFIG"), root.var("hadoop/krb5.conf").c_str());
}
