/*
 * Integration tests of the hadoop.query lookups against a backup-server peer. The fixture stores a
 * cluster, a Hive and an HBase record plus the instance lists of two resources, then clears the
 * request log so each test counts only its own requests. Tests cover fetching each record kind,
 * decrypting the Hive password with the host's RSA key while keeping it out of logs and dumps, and
 * resolving a service through a resource's first instance. They also cover the errors logged for
 * malformed replies, unknown uuids and a failed RPC.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/hadoop_query.h"
#include "host/agent/host_manager.h"
#include "host/json/json_redact.h"
#include "host/json/json_text.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Cluster record with an active namenode and two namenodes. Cluster_Info takes act_hdfs_host from
// active_namenode and fills namenodes from the array.
const char CLUSTER[] = R"({
  "uuid": "cluster-1", "name": "prod",
  "active_namenode": {"uuid": "nn-1", "auth": "simple", "hdfs_host": "nn1.example.test", "hdfs_user": "hdfs",
                      "hdfs_rpc_api_port": 8020, "hdfs_rest_api_port": 9870, "hdfs_rest_api_ssl": false,
                      "extended_attrs": {}},
  "namenodes": [
    {"uuid": "nn-1", "hdfs_host": "nn1.example.test", "hdfs_rpc_api_port": 8020, "hdfs_rest_api_port": 9870,
     "hdfs_rest_api_ssl": false},
    {"uuid": "nn-2", "hdfs_host": "nn2.example.test", "hdfs_rpc_api_port": 8020, "hdfs_rest_api_port": 9870,
     "hdfs_rest_api_ssl": false}],
  "hives": []})";

// Clear password stored in hive-1. Lookups must return exactly this text, and no log line, masked
// dump or request line may contain it.
const char HIVE_PASSWORD[] = "Hive-Secret-9f3b";

// password_member is spliced in just before ssl, so it must be empty or a whole member ending in a
// comma and a space, e.g. "password": "x", followed by a space.
std::string hive_record(const std::string& password_member)
{
  return R"({"uuid": "hive-1", "cluster_uuid": "cluster-1", "host": "hs2.example.test", "port": 10000,
             "user": "hive", "auth": "simple", )" +
         password_member +
         R"("ssl": false, "zookeeper": false, "zookeeper_quorum": "", "zookeeper_namespace": "",
             "zookeeper_ssl": false, "extended_attrs": {}})";
}

const char HBASE[] = R"({"uuid": "hbase-1", "cluster_uuid": "cluster-1", "hbase_conf_path": "/etc/hbase/conf",
                         "hbase_custom_props": {"hbase.rpc.timeout": "60000"}})";

// res-hive lists a hive instance first and an hbase instance second, while res-hbase lists only an
// hbase instance. This lets the tests show which instance a resource lookup uses.
class HadoopQuery : public test_support::Backupd_Peer_Test {
protected:
  void SetUp() override
  {
    Backupd_Peer_Test::SetUp();
    ASSERT_TRUE(peer().put_record("cluster", "cluster-1", CLUSTER)) << peer().error();
    ASSERT_TRUE(peer().put_record("hive", "hive-1", hive_record(std::string("\"password\": \"") + HIVE_PASSWORD +
                                                                "\", ")));
    ASSERT_TRUE(peer().put_record("hbase", "hbase-1", HBASE));
    ASSERT_TRUE(peer().put_instances(
      "res-hive", R"([{"uuid": "i-1", "host_uuid": "cluster-1", "type": "Hadoop",
                       "extended_attrs": {"type": "hive", "hive_uuid": "hive-1"}},
                      {"uuid": "i-2", "host_uuid": "cluster-1", "type": "Hadoop",
                       "extended_attrs": {"type": "hbase", "hbase_uuid": "hbase-1"}}])"));
    ASSERT_TRUE(peer().put_instances(
      "res-hbase", R"([{"uuid": "i-3", "host_uuid": "cluster-1", "type": "Hadoop",
                        "extended_attrs": {"type": "hbase", "hbase_uuid": "hbase-1"}}])"));
    // Drops the requests made by the puts above, so request counts inside a test start at zero.
    ASSERT_TRUE(peer().clear_requests());
  }
};

}  // namespace

TEST_F(HadoopQuery, ClusterRecordIsFetchedAndLoads)
{
  json_spirit::Object cluster;
  ASSERT_TRUE(get_hadoop_cluster_info("cluster-1", cluster));
  EXPECT_EQ(cluster.at("name"), json_spirit::Value("prod"));
  Cluster_Info info;
  ASSERT_TRUE(info.load(json_spirit::Value(cluster)));
  EXPECT_EQ(info.uuid, "cluster-1");
  EXPECT_EQ(info.act_hdfs_host, "nn1.example.test");
  EXPECT_EQ(info.namenodes.size(), 2u);

  // The cluster lookup is exactly one hadoop.query RPC whose params carry the record type and the
  // uuid.
  auto const reqs = peer().requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].rpc_method, "hadoop.query");
  EXPECT_NE(reqs[0].line.find(R"("rpc_params": {"type": "cluster", "uuid": "cluster-1"})"), std::string::npos)
    << reqs[0].line;
}

TEST_F(HadoopQuery, HivePasswordIsDecryptedAndNeverLogged)
{
  test_support::Log_Capture log;
  hive::Hive_Info info;
  ASSERT_TRUE(get_hive_info("hive-1", info)) << log.text();
  EXPECT_EQ(info.password, secure_string(HIVE_PASSWORD));
  EXPECT_EQ(info.host, "hs2.example.test");

  // The Object overload holds the password as a secure string value, which JSON_Dump with
  // SECRETS_MASKED must not print.
  json_spirit::Object obj;
  ASSERT_TRUE(get_hive_info("hive-1", obj));
  ASSERT_EQ(obj.at("password").type(), json_spirit::secure_str_type);
  EXPECT_EQ(obj.at("password").get_secure_str(), secure_string(HIVE_PASSWORD));
  // What a log line would show of the record or of the request built from it.
  EXPECT_EQ(JSON_Dump(json_spirit::Value(obj), false, JSON_Dump::SECRETS_MASKED).str().find(HIVE_PASSWORD),
            std::string::npos);
  EXPECT_EQ(JSON_Dump(json_spirit::Value(info.dump()), true, JSON_Dump::SECRETS_MASKED).str().find(HIVE_PASSWORD),
            std::string::npos);

  // json_for_log is a second route into the log and must also leave the password out of the dump.
  EXPECT_EQ(json_for_log(json_spirit::Value(info.dump())).find(HIVE_PASSWORD), std::string::npos);

  EXPECT_FALSE(log.contains(HIVE_PASSWORD)) << log.text();
  // On the wire the password travelled encrypted only.
  EXPECT_EQ(peer().request_log().find(HIVE_PASSWORD), std::string::npos);
}

TEST_F(HadoopQuery, HiveRecordWithoutPasswordNeedsNoKey)
{
  // Removes the host's RSA private key. A record with no password, or an empty one, must still
  // load without any decryption.
  Host_Manager::instance()->rsa_prvkey(nullptr, 0);
  for (const std::string& member : {std::string(), std::string(R"("password": "", )")}) {
    ASSERT_TRUE(peer().put_record("hive", "hive-2", hive_record(member)));
    json_spirit::Object obj;
    ASSERT_TRUE(get_hive_info("hive-2", obj)) << member;
    // An absent member stays absent and an empty one stays present, so the count is 0 or 1.
    EXPECT_EQ(obj.count("password"), member.empty() ? 0u : 1u);
    hive::Hive_Info info;
    // The typed form needs the key "password" (an empty one is fine).
    EXPECT_EQ(get_hive_info("hive-2", info), !member.empty()) << member;
  }
}

TEST_F(HadoopQuery, PasswordThatDoesNotOpenFailsTheLookup)
{
  // A key pair made on the spot. Its private key cannot open hive-1's password, so it fails the
  // same way as having no key.
  test_support::Temp_Dir dir;
  test_peers::Test_RSA_Key_Pair other;
  std::string error;
  ASSERT_TRUE(other.make(dir.path(), error, "other")) << error;
  struct Case {
    const char* what;
    bool other_key;
  };
  for (Case c : {Case{"another host's key", true}, Case{"no key", false}}) {
    Host_Manager* host = Host_Manager::instance();
    // Each case starts with no key, so the key loaded by the first case does not reach the second.
    host->rsa_prvkey(nullptr, 0);
    if (c.other_key) {
      ASSERT_TRUE(host->load_rsa_prvkey(other.private_key));
    }
    test_support::Log_Capture log;
    json_spirit::Object obj;
    EXPECT_FALSE(get_hive_info("hive-1", obj)) << c.what;
    EXPECT_TRUE(log.contains(LM_ERROR, "Failed to decrypt password by RSA_Decoder.\n")) << c.what << log.text();
    // The encrypted text is left where it was.
    ASSERT_EQ(obj.at("password").type(), json_spirit::str_type);
    // The type stays str_type rather than the secure_str_type seen on success, and the text
    // differs from the clear password.
    EXPECT_NE(obj.at("password").get_str(), HIVE_PASSWORD);
    hive::Hive_Info info;
    // The typed overload fails on the same record as well.
    EXPECT_FALSE(get_hive_info("hive-1", info)) << c.what;
  }
}

TEST_F(HadoopQuery, HBaseRecordIsFetchedAndLoads)
{
  hbase::Info info;
  ASSERT_TRUE(get_hbase_info("hbase-1", info));
  EXPECT_EQ(info.uuid, "hbase-1");
  EXPECT_EQ(info.hbase_conf_path, "/etc/hbase/conf");
  EXPECT_EQ(info.hbase_custom_props.at("hbase.rpc.timeout"), "60000");
}

TEST_F(HadoopQuery, ServiceRecordsThroughTheResourceInstance)
{
  hive::Hive_Info hive_info;
  // The resource's instance list is fetched, and the hive_uuid of instances[0] names the Hive
  // record. That record is then decrypted just as in a direct lookup.
  ASSERT_TRUE(get_hive_info_from_resource("res-hive", hive_info));
  EXPECT_EQ(hive_info.uuid, "hive-1");
  EXPECT_EQ(hive_info.password, secure_string(HIVE_PASSWORD));

  hbase::Info hbase_info;
  ASSERT_TRUE(get_hbase_info_from_resource("res-hbase", hbase_info));
  EXPECT_EQ(hbase_info.uuid, "hbase-1");

  // Only the first instance counts: res-hive's names no HBase service.
  test_support::Log_Capture log;
  json_spirit::Object obj;
  // i-2 in res-hive does name hbase-1, yet the lookup fails. It is logged at LM_EMERGENCY with the
  // missing attribute's name, not as an RPC error.
  EXPECT_FALSE(get_hbase_info_from_resource("res-hive", obj));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", hbase_uuid is NULL:\n")) << log.text();
  log.clear();
  EXPECT_FALSE(get_hive_info_from_resource("res-hbase", obj));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", hive_uuid is NULL:\n")) << log.text();

  Hadoop_Instance inst;
  // get_hadoop_instance returns instances[0] itself, here i-1 with extended type hive.
  ASSERT_TRUE(get_hadoop_instance("res-hive", inst));
  EXPECT_EQ(inst.uuid, "i-1");
  EXPECT_EQ(*inst.extract_ext_type(), "hive");
}

TEST_F(HadoopQuery, BadInstanceRecords)
{
  // Three malformed lists: an empty one, one whose first element is not an object, and one whose
  // object lacks host_uuid. The first two fail at the list checks at LM_EMERGENCY, the third
  // inside Hadoop_Instance::load at LM_ERROR.
  ASSERT_TRUE(peer().put_instances("res-none", "[]"));
  ASSERT_TRUE(peer().put_instances("res-scalar", R"(["i-1"])"));
  ASSERT_TRUE(peer().put_instances("res-short", R"([{"uuid": "i-1", "type": "Hadoop", "extended_attrs": {}}])"));
  struct Case {
    const char* resource;
    ACE_Log_Priority priority;
    const char* line;
  };
  const Case cases[] = {
    {"res-none", LM_EMERGENCY, ", instances is empty array!\n"},
    {"res-scalar", LM_EMERGENCY, ", instances[0] is not object!\n"},
    {"res-short", LM_ERROR, "Failed to load Hadoop_Instance from JSON: "},
  };
  for (const Case& c : cases) {
    test_support::Log_Capture log;
    hive::Hive_Info info;
    EXPECT_FALSE(get_hive_info_from_resource(c.resource, info)) << c.resource;
    EXPECT_TRUE(log.contains(c.priority, c.line)) << c.resource << ": " << log.text();
  }
}

TEST_F(HadoopQuery, FailedQueriesAreReportedAtOnce)
{
  // The reply is valid JSON but an array, so the lookup fails at the object check rather than at
  // the RPC.
  ASSERT_TRUE(peer().put_record("cluster", "as-array", "[1, 2]"));
  test_support::Log_Capture log;
  json_spirit::Object obj;
  EXPECT_FALSE(get_hadoop_cluster_info("as-array", obj));
  // The emergency line starts with the source file name and line, followed by the failed check.
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "hadoop_query.cpp:")) << log.text();
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", val is not object!\n")) << log.text();

  log.clear();
  // An unknown uuid fails at the RPC step, and the error names the method, the uuid and the record
  // type.
  EXPECT_FALSE(get_hbase_info("no-such-uuid", obj));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to send json rpc 'hadoop.query', uuid: no-such-uuid, type: hbase.\n"))
    << log.text();

  ASSERT_TRUE(peer().clear_requests());
  // Makes the peer fail the hadoop.query RPC. The lookup returns false at that first failure.
  ASSERT_TRUE(peer().fail("rpc/hadoop.query", 1));
  EXPECT_FALSE(get_hadoop_cluster_info("cluster-1", obj));
  EXPECT_EQ(peer().requests().size(), 1u);  // no retry
}
