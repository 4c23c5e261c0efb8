// The WebHDFS client against the NameNode HTTP peer: every operation over
// plain HTTP, TLS and SPNEGO, paths with URL metacharacters, refused paths,
// the NameNode's error answers, and binding.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hadoop/common/hdfs_manager.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using namenode_test::NameNode_Peer_Cluster;
using namenode_test::Transport;

namespace {

// Keeps only the name of each entry, in order, so a listing can be compared as one vector,
// including entries that were in the vector before the call.
std::vector<std::string> names(const HDFS_Manager::Path_Entries& entries)
{
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(e.name);
  return out;
}

// Runs each test once for every Transport from all_transports; the two-NameNode cluster is built
// in the constructor, where GetParam is already available, and the log capture collects error
// lines for the checks.
class WebHDFS : public ::testing::TestWithParam<Transport> {
protected:
  WebHDFS() : peers_(2, GetParam()) {}

  NameNode_Peer_Cluster peers_;
  test_support::Log_Capture log_;
};

TEST_P(WebHDFS, EveryOperationOnTheActiveNameNode)
{
  fakehdfs::Fake_Cluster& fs = peers_.cluster();
  // Making nn2 active means init has to pick it over nn1; the loop at the end then checks that
  // every WebHDFS request went to nn2.
  fs.make_active("nn2");
  HDFS_Manager mgr;
  ASSERT_TRUE(mgr.init(peers_.record()));

  ASSERT_TRUE(mgr.mkdir("/data/in"));
  EXPECT_TRUE(fs.exists("/data/in"));
  fs.write_file("/data/in/f.txt", "0123456789");

  // ls appends to the vector it is given instead of replacing it, so the pre-filled "earlier"
  // entry stays at index 0 and the listed file lands at index 1.
  HDFS_Manager::Path_Entries entries(1);  // appended to
  entries[0].name = "earlier";
  ASSERT_TRUE(mgr.ls("/data/in", entries));
  ASSERT_EQ(names(entries), (std::vector<std::string>{"earlier", "f.txt"}));
  const HDFS_Manager::Path_Entry& f = entries[1];
  EXPECT_EQ(f.type, "FILE");
  EXPECT_EQ(f.length, 10);
  // size is expected to equal block_size, not length: the 10-byte file reports its block size
  // here, which is larger than its length.
  EXPECT_EQ(f.size, f.block_size);
  EXPECT_GT(f.block_size, 10);
  EXPECT_GT(f.replication, 0);
  EXPECT_GT(f.mtime, 0);
  EXPECT_FALSE(f.permission.empty());
  EXPECT_FALSE(f.owner.empty());

  ASSERT_TRUE(mgr.rename("/data/in/f.txt", "/data/g.txt"));
  EXPECT_EQ(fs.read_file("/data/g.txt"), "0123456789");

  ASSERT_TRUE(mgr.allow_snapshot("/data"));
  std::string snap;
  // create_snapshot fills its out parameter with the snapshot's full path: the directory, then
  // "/.snapshot/", then the name.
  ASSERT_TRUE(mgr.create_snapshot("/data", "s1", snap));
  EXPECT_EQ(snap, "/data/.snapshot/s1");
  EXPECT_TRUE(fs.exists("/data/.snapshot/s1/g.txt"));
  ASSERT_TRUE(mgr.delete_snapshot("/data", "s1"));
  EXPECT_FALSE(fs.exists("/data/.snapshot/s1"));
  ASSERT_TRUE(mgr.disallow_snapshot("/data"));

  // /data/in is empty once the file has been renamed away, so a non-recursive delete works; /data
  // still holds g.txt, so its delete needs recursive set to true.
  ASSERT_TRUE(mgr.rm("/data/in", false));
  ASSERT_TRUE(mgr.rm("/data", true));
  EXPECT_FALSE(fs.exists("/data"));

  int webhdfs_requests = 0;
  // Only targets starting with "/webhdfs/v1" are counted (rfind at position 0 is a prefix test),
  // which skips any other requests the peer logs.
  for (const auto& r : peers_.http().requests()) {
    if (r.path.rfind("/webhdfs/v1", 0) != 0)
      continue;
    ++webhdfs_requests;
    EXPECT_EQ(r.nn, "nn2") << r.target;
    EXPECT_EQ(r.user, "hdfs") << r.target;
    EXPECT_EQ(r.status, 200) << r.target;
    // Under SPNEGO each request must carry a Negotiate header and be accepted by the peer as
    // Kerberos.
    if (GetParam() == Transport::SPNEGO) {
      EXPECT_EQ(r.auth, "kerberos");
      EXPECT_EQ(r.authorization, "Negotiate") << r.target;
    }
  }
  // Nine requests: mkdir, ls, rename, allow, create, delete and disallow snapshot, and the two rm
  // calls.
  EXPECT_EQ(webhdfs_requests, 9);
}

INSTANTIATE_TEST_SUITE_P(Transports, WebHDFS, namenode_test::all_transports(), namenode_test::transport_param_name);

TEST(WebHDFS_Spnego, RequestsWithoutCredentialsAreRefused)
{
  NameNode_Peer_Cluster peers(1, Transport::SPNEGO);
  // Kerberos options that name the service but hold no credential: the
  // request goes out without a token and the NameNode refuses it.
  KRB5_GSS_Initiator::KRB5_Options none;
  none.spnego = true;
  none.name_type = KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE;
  none.name = "HTTP@localhost";
  none.ccache = peers.kdc()->path("empty.ccache");
  none.client_keytab = peers.kdc()->path("no.keytab");
  HDFS_Manager mgr;
  // connect succeeds without any credential, and the refusal shows only on the first request; the
  // peer's port is cast to the uint32 that connect takes.
  ASSERT_TRUE(mgr.connect("localhost", static_cast<std::uint32_t>(peers.http().port("nn1")), false, "hdfs",
                          AUTH_TYPE_KERBEROS, none, peers.uuid().c_str()));
  HDFS_Manager::Path_Entries entries;
  EXPECT_FALSE(mgr.ls("/", entries));
  auto log = peers.http().requests();
  ASSERT_FALSE(log.empty());
  // The last request was answered 401, with no Authorization header and no user name recorded by
  // the peer.
  EXPECT_EQ(log.back().status, 401);
  EXPECT_EQ(log.back().authorization, "");
  EXPECT_EQ(log.back().user, "");
}

class WebHDFS_Plain : public ::testing::Test {
protected:
  WebHDFS_Plain() : peers_(2) {}

  // SetUp binds the manager and then clears the request log, so last_target and the empty-log
  // checks see only the requests the test itself makes.
  void SetUp() override
  {
    ASSERT_TRUE(mgr_.init(peers_.record()));
    peers_.http().clear_requests();
  }

  // The request target of the last request the NameNode got.
  std::string last_target()
  {
    auto log = peers_.http().requests();
    return log.empty() ? std::string() : log.back().target;
  }

  NameNode_Peer_Cluster peers_;
  HDFS_Manager mgr_;
  test_support::Log_Capture log_;
};

TEST_F(WebHDFS_Plain, PathsWithUrlMetacharactersAreFileNames)
{
  fakehdfs::Fake_Cluster& fs = peers_.cluster();
  // Each of '?', '&', '#', '%', ' ', '+', ';' and '=' has a meaning in a URL, so any of them left
  // unescaped would make part of the name read as query parameters or a fragment.
  std::string const odd = "a?op=DELETE&recursive=true#frag%41 b+c;d=e";
  fs.write_file("/meta/" + odd, "odd");
  // "a" is the part of the odd name before '?', so a request whose path was cut at '?' would hit
  // this file; its content is checked as unchanged at the end.
  fs.write_file("/meta/a", "the name before '?'");

  HDFS_Manager::Path_Entries entries;
  ASSERT_TRUE(mgr_.ls("/meta", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"a", odd}));

  ASSERT_TRUE(mgr_.mkdir("/meta/dir?x#y"));
  EXPECT_TRUE(fs.exists("/meta/dir?x#y"));

  std::string const renamed = "/meta/renamed&op=MKDIRS?#%";
  ASSERT_TRUE(mgr_.rename(("/meta/" + odd).c_str(), renamed.c_str()));
  // The path segment is escaped with upper-case hex, for example '?' as %3F and ' ' as %20. The
  // destination parameter is escaped whole, '/' included, with lower-case hex, so '?' becomes %3f;
  // '%' becomes %25 in both.
  EXPECT_EQ(last_target(),
            "/webhdfs/v1/meta/a%3Fop%3DDELETE%26recursive%3Dtrue%23frag%2541%20b%2Bc%3Bd%3De"
            "?user.name=hdfs&op=RENAME&destination=%2fmeta%2frenamed%26op%3dMKDIRS%3f%23%25");
  EXPECT_EQ(fs.read_file(renamed), "odd");

  ASSERT_TRUE(mgr_.allow_snapshot("/meta"));
  std::string snap;
  // Snapshot names with metacharacters work the same way, and the path reported in snap stays
  // unescaped.
  ASSERT_TRUE(mgr_.create_snapshot("/meta", "s?op=x&y#z%", snap));
  EXPECT_EQ(snap, "/meta/.snapshot/s?op=x&y#z%");
  EXPECT_TRUE(fs.exists(snap + "/a"));
  ASSERT_TRUE(mgr_.delete_snapshot("/meta", "s?op=x&y#z%"));
  EXPECT_FALSE(fs.exists(snap));

  // Only the escaped name is deleted: /meta/a and the odd directory are still there afterwards.
  ASSERT_TRUE(mgr_.rm(renamed.c_str(), false));
  EXPECT_FALSE(fs.exists(renamed));
  EXPECT_EQ(fs.read_file("/meta/a"), "the name before '?'");
  EXPECT_TRUE(fs.exists("/meta/dir?x#y"));
}

TEST_F(WebHDFS_Plain, PathsHdfsCannotHoldAreRefusedBeforeAnyRequest)
{
  peers_.cluster().make_dir("/a/b");
  std::string snap = "unchanged";
  // The bad paths hold CR or LF, which would end a request line or header, or a whole "." or ".."
  // segment at the start, middle or end of the path, including a bare ".".
  for (const char* bad : {"/a\r\nX-Injected: 1", "/a\nb", "/a\rb", "/../jmx", "/a/./b", "/a/..", ".", "/a/b/."}) {
    SCOPED_TRACE(bad);
    HDFS_Manager::Path_Entries entries;
    EXPECT_FALSE(mgr_.ls(bad, entries));
    EXPECT_FALSE(mgr_.mkdir(bad));
    EXPECT_FALSE(mgr_.rm(bad, true));
    EXPECT_FALSE(mgr_.rename(bad, "/c"));
    EXPECT_FALSE(mgr_.rename("/a", bad));
    EXPECT_FALSE(mgr_.allow_snapshot(bad));
    // snap must stay "unchanged" through every failed create_snapshot, which is checked after the
    // loop.
    EXPECT_FALSE(mgr_.create_snapshot(bad, "s", snap));
    EXPECT_FALSE(mgr_.delete_snapshot(bad, "s"));
  }
  // Snapshot names are checked for CR and LF too, even when the directory itself is valid.
  EXPECT_FALSE(mgr_.create_snapshot("/a", "s\r\n1", snap));
  EXPECT_FALSE(mgr_.delete_snapshot("/a", "s\n1"));
  EXPECT_EQ(snap, "unchanged");
  // The peer got no request at all, because every refusal happens on the client side; SetUp
  // cleared the log beforehand.
  EXPECT_TRUE(peers_.http().requests().empty());
  EXPECT_TRUE(peers_.cluster().exists("/a/b"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Refused the WebHDFS 'LISTSTATUS' request"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Refused the WebHDFS 'DELETESNAPSHOT' request: the snapshot name"));

  // Dots inside names are ordinary characters.
  peers_.cluster().write_file("/a/..b", "x");
  peers_.cluster().write_file("/a/.hidden", "y");
  HDFS_Manager::Path_Entries entries;
  ASSERT_TRUE(mgr_.ls("/a", entries));
  // Names that only contain dots, such as "..b" and ".hidden", are listed and removable; only a
  // whole "." or ".." segment is refused.
  EXPECT_EQ(names(entries), (std::vector<std::string>{"..b", ".hidden", "b"}));
  EXPECT_TRUE(mgr_.rm("/a/..b", false));

  // The NameNode answers "not deleted" both for an absent path and for
  // the root it keeps: only the first is removed.
  EXPECT_TRUE(mgr_.rm("/a/never", true));
  // After a "not deleted" answer the manager checks whether the path still exists: /a/never is
  // gone, so rm returns true, while "/" remains, so rm fails and logs.
  EXPECT_FALSE(mgr_.rm("/", true));
  EXPECT_TRUE(log_.contains(LM_ERROR, "WebHDFS did not remove /: the path is still there."));
  EXPECT_TRUE(peers_.cluster().exists("/a/b"));
}

// Each case makes one call and then compares the exact target: the user comes first, then op, then
// the op's own parameters. The relative "data" gains a leading slash, so both ls forms send the
// same target.
TEST_F(WebHDFS_Plain, QueriesCarryTheUserTheOpAndItsParameters)
{
  peers_.cluster().make_dir("/data");
  peers_.cluster().make_dir("/a");
  HDFS_Manager::Path_Entries entries;
  struct Case {
    std::function<bool()> call;
    std::string target;
  } const cases[] = {
    {[&] { return mgr_.ls("/data", entries); }, "/webhdfs/v1/data?user.name=hdfs&op=LISTSTATUS"},
    {[&] { return mgr_.ls("data", entries); }, "/webhdfs/v1/data?user.name=hdfs&op=LISTSTATUS"},
    {[&] { return mgr_.rename("/a", "/b"); }, "/webhdfs/v1/a?user.name=hdfs&op=RENAME&destination=%2fb"},
    {[&] { return mgr_.rm("/b", false); }, "/webhdfs/v1/b?user.name=hdfs&op=DELETE&recursive=false"},
    {[&] { return mgr_.rm("/data", true); }, "/webhdfs/v1/data?user.name=hdfs&op=DELETE&recursive=true"},
    {[&] { return mgr_.mkdir("/n m"); }, "/webhdfs/v1/n%20m?user.name=hdfs&op=MKDIRS"},
  };
  // The cases run in array order, which matters because rm("/b") only succeeds after the rename
  // has created /b.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.target;
    EXPECT_EQ(last_target(), c.target);
  }
}

TEST_F(WebHDFS_Plain, ErrorAnswersOfTheNameNodeAreFailures)
{
  fakehdfs::Fake_Cluster& fs = peers_.cluster();
  fs.write_file("/full/f", "x");
  fs.write_file("/file", "x");
  fs.make_dir("/snap");
  fs.make_dir("/plain");
  fs.allow_snapshot("/snap");
  fs.create_snapshot("/snap", "s1");

  // A path that is not there counts as removed.
  EXPECT_TRUE(mgr_.rm("/never/was", true));

  // A non-recursive delete of a non-empty directory is answered with
  // PathIsNotEmptyDirectoryException; the file stays and two error lines are logged.
  EXPECT_FALSE(mgr_.rm("/full", false));
  EXPECT_TRUE(fs.exists("/full/f"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to send a request for the 'RM' operation to WebHDFS, path: /full.\n"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "WebHDFS answered PathIsNotEmptyDirectoryException"));

  // An error body is a failure even when the status says success.
  fakehdfs::Namenode_Http_Peer::Refusal ok_status;
  ok_status.status = 200;
  ok_status.message = "refused with 200";
  // Until clear_refusals, the peer answers DELETE and DELETESNAPSHOT with status 200 and an
  // IOException body carrying the message, so the manager has to read the body and not only the
  // status.
  peers_.http().refuse("DELETE", ok_status);
  peers_.http().refuse("DELETESNAPSHOT", ok_status);
  EXPECT_FALSE(mgr_.rm("/file", false));
  EXPECT_TRUE(fs.exists("/file"));
  EXPECT_FALSE(mgr_.delete_snapshot("/snap", "s1"));
  EXPECT_TRUE(fs.exists("/snap/.snapshot/s1"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "WebHDFS answered IOException: refused with 200\n"));
  peers_.http().clear_refusals();

  log_.clear();
  // Both calls log the same snapshot path, without a doubled slash, so the trailing '/' on the
  // directory is dropped before the join; the later delete of s1 through "/snap/" still works.
  EXPECT_FALSE(mgr_.delete_snapshot("/snap", "nope"));
  EXPECT_FALSE(mgr_.delete_snapshot("/snap/", "nope"));
  EXPECT_EQ(log_.count("Failed to deleteSnapshot /snap/.snapshot/nope.\n"), 2u);
  EXPECT_TRUE(mgr_.delete_snapshot("/snap/", "s1"));

  // mkdir over an existing file fails and logs the start of the RemoteException body.
  EXPECT_FALSE(mgr_.mkdir("/file"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to mkdir /file, result {\"RemoteException\""));
  EXPECT_FALSE(mgr_.rename("/missing", "/b"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to rename '/missing' to '/b'.\n"));
  std::string snap = "unchanged";
  // Snapshots were never allowed on /plain, so the create fails and snap keeps its old value.
  EXPECT_FALSE(mgr_.create_snapshot("/plain", "s1", snap));
  EXPECT_EQ(snap, "unchanged");
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to create snapshot /plain, result {\"RemoteException\""));
  EXPECT_FALSE(mgr_.allow_snapshot("/missing"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to allowSnapshot /missing.\n"));
  EXPECT_FALSE(mgr_.disallow_snapshot("/missing"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to disallowSnapshot /missing.\n"));

  HDFS_Manager::Path_Entries entries;
  EXPECT_FALSE(mgr_.ls("/missing", entries));
  EXPECT_TRUE(log_.contains(LM_ERROR, "List path(/missing) failed: exception=FileNotFoundException, message="));

  // A NameNode that went standby refuses WebHDFS.
  fs.make_active("nn2");
  // Once nn2 is active, the bound nn1 answers StandbyException; the failed ls appends nothing, so
  // entries stays empty.
  EXPECT_FALSE(mgr_.ls("/", entries));
  EXPECT_TRUE(log_.contains(LM_ERROR, "List path(/) failed: exception=StandbyException"));
  EXPECT_TRUE(entries.empty());
}

TEST_F(WebHDFS_Plain, BindingFailuresAndUnboundManagers)
{
  // A record with a uuid but no "namenodes" makes init fail, yet, as the next lines check, the
  // manager keeps its earlier binding.
  Object no_namenodes{{"uuid", peers_.uuid()}};
  EXPECT_FALSE(mgr_.init(no_namenodes));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to init HDFS_Manager, error="));
  // The earlier binding stays.
  HDFS_Manager::Path_Entries entries;
  EXPECT_TRUE(mgr_.ls("/", entries));

  Object nn1 = peers_.namenode("nn1");
  // An empty hdfs_user is refused by connect, which logs at LM_EMERGENCY before init reports that
  // connecting failed.
  nn1["hdfs_user"] = "";
  Object no_user{{"uuid", peers_.uuid()}, {"namenodes", Array{nn1}}};
  EXPECT_FALSE(mgr_.init(no_user));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "user is NULL or \"\":\n"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to connect WebHDFS.\n"));

  // With nn1 set to standby, init finds no active NameNode in the record and fails.
  peers_.cluster().set_state("nn1", "standby");
  EXPECT_FALSE(mgr_.init(peers_.record()));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to find active namenode.\n"));

  // A default-constructed manager has no client, so each of the eight operations fails and logs
  // "cli_ is NULL" once, for a count of 8.
  HDFS_Manager unbound;
  std::string snap;
  EXPECT_FALSE(unbound.ls("/", entries));
  EXPECT_FALSE(unbound.mkdir("/a"));
  EXPECT_FALSE(unbound.rm("/a", true));
  EXPECT_FALSE(unbound.rename("/a", "/b"));
  EXPECT_FALSE(unbound.allow_snapshot("/a"));
  EXPECT_FALSE(unbound.disallow_snapshot("/a"));
  EXPECT_FALSE(unbound.create_snapshot("/a", "s", snap));
  EXPECT_FALSE(unbound.delete_snapshot("/a", "s"));
  EXPECT_EQ(log_.count("cli_ is NULL:\n"), 8u);

  // Null or empty arguments are refused with their own LM_EMERGENCY message naming the argument:
  // path, target_path or snapshotname.
  EXPECT_FALSE(unbound.ls(nullptr, entries));
  EXPECT_FALSE(unbound.rename("/a", ""));
  EXPECT_FALSE(unbound.create_snapshot("/a", nullptr, snap));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "path is NULL or \"\":\n"));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "target_path is NULL or \"\":\n"));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "snapshotname is NULL or \"\":\n"));
}

}  // namespace
