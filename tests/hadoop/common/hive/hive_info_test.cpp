/*
 * Tests hive::Hive_Info, the HiveServer2 connection record that loads from and dumps to a
 * json_spirit object. load reads keys one by one into the fields and fails with a logged error on
 * a missing required key, a value of the wrong kind, or a port above 65535. dump writes every
 * field back, so a load followed by a dump round-trips. full_record holds every key with
 * non-default values, and without/with copy it and change one key so each case differs by a single
 * key.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/hive/hive_info.h"
#include "host/json/json_text.h"
#include "tests/support/log_capture.h"

using json_spirit::Object;
using json_spirit::Value;

namespace {

Object full_record()
{
  return Object{{"uuid", "hive-1"},
                {"cluster_uuid", "cluster-1"},
                {"name", "Warehouse"},
                {"host", "hs2.example.test"},
                {"port", 10001},
                {"webhcat_port", 50112},
                {"auth", "kerberos"},
                {"user", "hive"},
                {"password", "pw-1"},
                {"ssl", true},
                {"zookeeper", true},
                {"zookeeper_quorum", "zk1:2181,zk2:2181"},
                {"zookeeper_namespace", "hiveserver2"},
                {"zookeeper_ssl", true},
                {"extended_attrs",
                 Object{{"kerberos", Object{{"keytab", "hive.keytab"},
                                            {"principal", "hive/hs2@EXAMPLE.TEST"},
                                            {"udp_preference_limit", 1},
                                            {"realm", Object{{"name", "EXAMPLE.TEST"}}}}}}}};
}

// Takes the object by value, so the caller's record is left as it was; with below does the same.
Object without(Object o, const std::string& key)
{
  o.erase(key);
  return o;
}

Object with(Object o, const std::string& key, Value v)
{
  o[key] = std::move(v);
  return o;
}

}  // namespace

TEST(HiveInfo, LoadsEveryFieldAndDumpsItBack)
{
  hive::Hive_Info info;
  ASSERT_TRUE(info.load(Value(full_record())));
  EXPECT_EQ(info.uuid, "hive-1");
  EXPECT_EQ(info.cluster_uuid, "cluster-1");
  EXPECT_EQ(info.name, "Warehouse");
  EXPECT_EQ(info.host, "hs2.example.test");
  EXPECT_EQ(info.port, 10001);
  EXPECT_EQ(info.webhcat_port, 50112);
  EXPECT_EQ(info.auth, "kerberos");
  EXPECT_EQ(info.user, "hive");
  EXPECT_EQ(info.password, secure_string("pw-1"));
  EXPECT_TRUE(info.ssl);
  EXPECT_TRUE(info.zookeeper);
  EXPECT_EQ(info.zookeeper_quorum, "zk1:2181,zk2:2181");
  EXPECT_EQ(info.zookeeper_namespace, "hiveserver2");
  EXPECT_TRUE(info.zookeeper_ssl);
  ASSERT_TRUE(info.extended_attrs.kerberos.has_value());
  EXPECT_EQ(info.extended_attrs.kerberos->principal, "hive/hs2@EXAMPLE.TEST");

  // The dump holds exactly the 15 keys of full_record, and loading it then dumping again gives the
  // same object.
  Object dumped = info.dump();
  EXPECT_EQ(dumped.size(), 15u);
  hive::Hive_Info again;
  ASSERT_TRUE(again.load(Value(dumped)));
  EXPECT_EQ(again.dump(), dumped);
  // The copy carries the Kerberos section too.
  hive::Hive_Info copy = info;
  EXPECT_EQ(copy.dump(), dumped);
}

TEST(HiveInfo, DefaultsOfANewRecordAndItsDump)
{
  // A fresh record's defaults: name "Hive", port 10000, webhcat_port 50111, auth "simple", empty
  // strings, false flags and an empty extended_attrs object.
  hive::Hive_Info info;
  Object d = info.dump();
  EXPECT_EQ(d.at("name"), Value("Hive"));
  EXPECT_EQ(d.at("port"), Value(10000));
  EXPECT_EQ(d.at("webhcat_port"), Value(50111));
  EXPECT_EQ(d.at("auth"), Value("simple"));
  for (const char* key : {"uuid", "cluster_uuid", "host", "user", "zookeeper_quorum", "zookeeper_namespace"})
    EXPECT_EQ(d.at(key), Value("")) << key;
  for (const char* key : {"ssl", "zookeeper", "zookeeper_ssl"})
    EXPECT_EQ(d.at(key), Value(false)) << key;
  EXPECT_EQ(d.at("extended_attrs"), Value(Object()));

  // The optional keys absent: the defaults stay.
  Object o = without(without(without(full_record(), "cluster_uuid"), "name"), "webhcat_port");
  // cluster_uuid, name and webhcat_port are optional: load succeeds without them and the fields
  // keep the defaults of this fresh record.
  ASSERT_TRUE(info.load(Value(o)));
  EXPECT_EQ(info.cluster_uuid, "");
  EXPECT_EQ(info.name, "Hive");
  EXPECT_EQ(info.webhcat_port, 50111);
}

TEST(HiveInfo, RequiredKeysAndKinds)
{
  struct Case {
    const char* what;
    Object record;
    bool loads;
  };
  // zookeeper_quorum is required even when zookeeper is false, and the password key is required
  // even with simple auth, though an empty value loads. extended_attrs is required but may be an
  // empty object. A port or ssl given as text is refused because of its kind.
  const Case cases[] = {
    {"no zookeeper_quorum although zookeeper is false",
     without(with(full_record(), "zookeeper", false), "zookeeper_quorum"), false},
    {"no zookeeper_namespace", without(full_record(), "zookeeper_namespace"), false},
    {"no zookeeper_ssl", without(full_record(), "zookeeper_ssl"), false},
    {"no password with simple auth", without(with(full_record(), "auth", "simple"), "password"), false},
    {"empty password", with(full_record(), "password", ""), true},
    {"no extended_attrs", without(full_record(), "extended_attrs"), false},
    {"empty extended_attrs", with(full_record(), "extended_attrs", Object()), true},
    {"port as text", with(full_record(), "port", "10000"), false},
    {"ssl as text", with(full_record(), "ssl", "true"), false},
  };
  for (const Case& c : cases) {
    test_support::Log_Capture log;
    hive::Hive_Info info;
    EXPECT_EQ(info.load(Value(c.record)), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load hive::Hive_Info from JSON: ")) << c.what;
    }
  }
}

TEST(HiveInfo, PortsAbove65535AreRefusedAndZeroMeansNoAddress)
{
  // Cutting 70000 to 16 bits would point the client at port 4464.
  for (const char* key : {"port", "webhcat_port"}) {
    test_support::Log_Capture log;
    hive::Hive_Info info;
    // 70000 is refused for both port keys, and the error line includes the value.
    EXPECT_FALSE(info.load(Value(with(full_record(), key, 70000)))) << key;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load hive::Hive_Info from JSON: ")) << log.text();
    EXPECT_TRUE(log.contains("70000")) << log.text();
  }
  hive::Hive_Info info;
  // The bounds are inclusive: port 0 and webhcat_port 65535 both load.
  ASSERT_TRUE(info.load(Value(with(with(full_record(), "port", 0), "webhcat_port", 65535))));
  EXPECT_EQ(info.port, 0);
  EXPECT_EQ(info.webhcat_port, 65535);
}

TEST(HiveInfo, FailedLoadKeepsWhatWasReadBeforeTheFailingKey)
{
  hive::Hive_Info info;
  info.user = "old-user";
  info.password = "old-pw";
  // load writes fields as it reads them: uuid through port already hold the record's values, while
  // user and password keep the old ones because load stops at the missing "user".
  ASSERT_FALSE(info.load(Value(without(full_record(), "user"))));
  EXPECT_EQ(info.uuid, "hive-1");
  EXPECT_EQ(info.cluster_uuid, "cluster-1");
  EXPECT_EQ(info.name, "Warehouse");
  EXPECT_EQ(info.host, "hs2.example.test");
  EXPECT_EQ(info.port, 10001);
  EXPECT_EQ(info.user, "old-user");
  EXPECT_EQ(info.password, secure_string("old-pw"));
}

TEST(HiveInfo, BrokenKerberosSectionLeavesThePasswordAlone)
{
  test_support::Log_Capture log;
  hive::Hive_Info info;
  info.password = "old-pw";
  Object broken = with(full_record(), "extended_attrs", Object{{"kerberos", Object{{"keytab", "k"}}}});
  // The Kerberos section with only a keytab fails; user already holds the record's value while
  // password keeps the old one, so password is not written before extended_attrs has loaded.
  ASSERT_FALSE(info.load(Value(broken)));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load extended_attrs.\n")) << log.text();
  EXPECT_EQ(info.password, secure_string("old-pw"));
  EXPECT_EQ(info.user, "hive");
}

TEST(HiveInfo, NotAnObjectChangesNothing)
{
  test_support::Log_Capture log;
  hive::Hive_Info info;
  // A value that is not an object is logged at LM_EMERGENCY with the source file name, and every
  // field still equals a fresh record's.
  EXPECT_FALSE(info.load(Value(json_spirit::Array())));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "hive_info.cpp:")) << log.text();
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", val is not object!\n")) << log.text();
  EXPECT_EQ(info.dump(), hive::Hive_Info().dump());
}

TEST(HiveInfo, PasswordIsPlainOnTheWireAndMaskedForLogs)
{
  hive::Hive_Info info;
  ASSERT_TRUE(info.load(Value(with(full_record(), "password", "wire-secret-77"))));
  Value const dumped(info.dump());
  // The dump stores the password as secure_str_type: a plain JSON_Dump writes it in clear, while
  // SECRETS_MASKED leaves it out of the text.
  EXPECT_EQ(dumped.get_obj().at("password").type(), json_spirit::secure_str_type);
  EXPECT_NE(JSON_Dump(dumped, false).str().find("\"wire-secret-77\""), std::string::npos);
  EXPECT_EQ(JSON_Dump(dumped, false, JSON_Dump::SECRETS_MASKED).str().find("wire-secret-77"), std::string::npos);
  // A password that arrives in the secure kind loads as well.
  hive::Hive_Info again;
  ASSERT_TRUE(again.load(dumped));
  EXPECT_EQ(again.password, secure_string("wire-secret-77"));
}
