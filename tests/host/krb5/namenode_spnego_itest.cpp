// The NameNode HTTP peer with the SPNEGO plug-in of testing/kdc, reached by
// the host's Negotiate client with tickets from a real KDC.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/http/http_negotiate_client.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/kdc/kdc_fixture.h"
#include "testing/namenode_http/namenode_http_peer.h"

using json_spirit::Value;

namespace {

// The KDC holds a principal named just "hdfs", and the NameNode peer checks tokens with the
// HTTP/localhost keytab through the SPNEGO plug-in; WebHDFS must then act as user "hdfs".
TEST(NamenodeSpnego, WebHdfsActsAsThePrincipalsShortName)
{
  test_peers::KDC_Fixture kdc;
  ASSERT_TRUE(kdc.start()) << kdc.error();
  ASSERT_TRUE(kdc.add_principal("hdfs", kdc.path("hdfs.keytab"))) << kdc.error();
  ASSERT_TRUE(kdc.add_principal("HTTP/localhost", kdc.path("http.keytab"))) << kdc.error();
  kdc.use_in_this_process();

  fakehdfs::Fake_Cluster cluster;
  cluster.make_dir("/data");
  fakehdfs::Namenode_Http_Peer::Options po;
  po.auth_plugin = HADOOP_SOURCE_DIR "/testing/kdc/namenode_spnego_auth.py";
  po.auth_args = {kdc.path("http.keytab")};
  fakehdfs::Namenode_Http_Peer peer(cluster, po);
  // The client connects to "localhost", and the token targets HTTP@localhost, so the cluster's nn1
  // must be listening there.
  ASSERT_EQ(cluster.namenode("nn1").host, "localhost");

  KRB5_GSS_Initiator::KRB5_Options o;
  o.spnego = true;
  o.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
  o.name = "HTTP@localhost";
  o.client_keytab = kdc.path("hdfs.keytab");
  o.ccache = kdc.path("http.ccache");
  JSON_RESTful_Client_var cli(
    new HTTP_Negotiate_Client("localhost", static_cast<ACE_UINT16>(peer.port("nn1")), false, o));
  cli->skip_content_type(true);

  HTTP_Request req(HTTP_METHOD_GET, "/webhdfs/v1/");
  req.query_string_buffer() = "op=LISTSTATUS";
  Value listing;
  ASSERT_TRUE(cli->get(req, listing));
  // A LISTSTATUS of the root lists the one directory made above, /data.
  const auto& statuses = listing.get_obj().at("FileStatuses").get_obj().at("FileStatus").get_array();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].get_obj().at("pathSuffix").get_str(), "data");

  // Without credentials the NameNode refuses, as Hadoop's filter does.
  KRB5_GSS_Initiator::KRB5_Options none = o;
  // With no keytab and a cache that does not exist yet, the client has no credentials to offer.
  none.client_keytab.clear();
  none.ccache = kdc.path("empty.ccache");
  JSON_RESTful_Client_var anonymous(
    new HTTP_Negotiate_Client("localhost", static_cast<ACE_UINT16>(peer.port("nn1")), false, none));
  EXPECT_FALSE(anonymous->get(req, listing));
  EXPECT_EQ(anonymous->status(), 401);

  // The peer records both requests: the first authenticated as hdfs by Kerberos with a Negotiate
  // header, the second with no Authorization header and no user.
  auto log = peer.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].user, "hdfs");
  EXPECT_EQ(log[0].auth, "kerberos");
  EXPECT_EQ(log[0].authorization, "Negotiate");
  EXPECT_EQ(log[1].user, "");
  EXPECT_EQ(log[1].authorization, "");
}

}  // namespace
