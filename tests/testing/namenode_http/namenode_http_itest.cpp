// The NameNode HTTP peer: WebHDFS and JMX shapes, NameNode states, fault
// switches, TLS and the authentication hook, and the tree it shares with
// libfakehdfs.so.

#include "testing/fakehdfs/store/json.h"
#include "testing/namenode_http/namenode_http_peer.h"
#include "tests/testing/fakehdfs/libhdfs_fixture.h"
#include "tests/testing/namenode_http/http_client.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace fakehdfs_test {
namespace {

using fakehdfs::Json;
using fakehdfs::Namenode_Http_Peer;

// These tests drive a Namenode_Http_Peer, built over the shared fake cluster, with plain HTTP
// requests, and check its replies against what libhdfs sees in the same tree. The fixture builds
// the peer in SetUp after the base fixture has made the cluster, and resets it in TearDown before
// the base tears down, so the peer never outlives the cluster it was built from. Subclasses change
// the namenode count, start the peer with TLS files, or skip the default start so a test can pass
// its own options. webhdfs() and bean() build the request URLs and unpack the JMX replies that
// most tests share.
class Namenode_Http_Test : public Fake_Hdfs_Test {
protected:
  // The namenode count goes straight to the base fixture; one unless a subclass asks for more.
  explicit Namenode_Http_Test(int namenodes = 1) : Fake_Hdfs_Test(namenodes) {}

  // Assigning to peer_ builds the new peer before the old one is destroyed, so two peers exist for
  // a moment when a peer is already running.
  void start(const Namenode_Http_Peer::Options& o = {}) {
    peer_ = std::make_unique<Namenode_Http_Peer>(*cluster_, o);
  }
  void SetUp() override {
    Fake_Hdfs_Test::SetUp();
    start();
  }
  void TearDown() override {
    peer_.reset();
    Fake_Hdfs_Test::TearDown();
  }
  // The path goes in unencoded, and user.name=hdfs plus a trailing '&' always come before the
  // query. For example, webhdfs("/data", "op=LISTSTATUS") gives "<nn1
  // url>/webhdfs/v1/data?user.name=hdfs&op=LISTSTATUS". An empty query leaves the URL ending in
  // '&', so a caller can append its own "op=..." later.
  std::string webhdfs(const std::string& path, const std::string& query,
                      const std::string& nn = "nn1") const {
    return peer_->url(nn) + "/webhdfs/v1" + path + "?user.name=hdfs&" + query;
  }
  // The status check is a non-fatal EXPECT, so a failed query still returns whatever JSON came
  // back and the test keeps going.
  Json bean(const std::string& name, const std::string& nn = "nn1") const {
    Answer a = http("GET", peer_->url(nn) + "/jmx?qry=Hadoop:service=NameNode,name=" + name);
    EXPECT_EQ(a.status, 200);
    Json j = a.json();
    // Returns only the first bean, or a null Json when the beans array is empty; the JMX test
    // relies on that null for an unknown bean name.
    return j["beans"].elements().empty() ? Json() : j["beans"].elements()[0];
  }

  // Stays null until start runs; the auth fixture leaves it null until each test starts the peer
  // itself.
  std::unique_ptr<Namenode_Http_Peer> peer_;
};

// Three namenodes, addressed in the tests as nn1, nn2 and nn3; at the start nn1 is active and nn2
// is standby.
class Namenode_Http_HA_Test : public Namenode_Http_Test {
protected:
  Namenode_Http_HA_Test() : Namenode_Http_Test(3) {}
};

TEST_F(Namenode_Http_Test, ListingShowsWhatLibhdfsWrote) {
  hdfsFS fs = connected("nn1", "alice");
  // The fifth argument asks for replication 2, and block size 0 lets the default apply; the
  // listing below expects 2 and 134217728 (128 MiB).
  hdfsFile f = lib.hdfsOpenFile(fs, "/data/f", O_WRONLY, 0, 2, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(lib.hdfsWrite(fs, f, "hello", 5), 5);
  ASSERT_EQ(lib.hdfsCloseFile(fs, f), 0);
  ASSERT_EQ(lib.hdfsChmod(fs, "/data/f", 0600), 0);

  Answer a = http("GET", webhdfs("/data", "op=LISTSTATUS"));
  ASSERT_EQ(a.status, 200) << a.body;
  Json answer = a.json();
  const Json& list = answer["FileStatuses"]["FileStatus"];
  ASSERT_EQ(list.elements().size(), 1u);
  const Json& st = list.elements()[0];
  EXPECT_EQ(st["pathSuffix"].as_string(), "f");
  EXPECT_EQ(st["type"].as_string(), "FILE");
  EXPECT_EQ(st["length"].as_int(), 5);
  EXPECT_EQ(st["owner"].as_string(), "alice");
  EXPECT_EQ(st["group"].as_string(), "supergroup");
  // The permission is carried as an octal string without a leading zero, so mode 0600 reads "600".
  EXPECT_EQ(st["permission"].as_string(), "600");
  EXPECT_EQ(st["replication"].as_int(), 2);
  EXPECT_EQ(st["blockSize"].as_int(), 134217728);
  hdfsFileInfo* info = lib.hdfsGetPathInfo(fs, "/data/f");
  ASSERT_NE(info, nullptr);
  // Integer division truncates, so 12345678 ms over HTTP must match 12345 s from libhdfs.
  EXPECT_EQ(st["modificationTime"].as_int() / 1000, info->mLastMod);  // ms over HTTP
  lib.hdfsFreeFileInfo(info, 1);

  // A missing directory answers 404 rather than an empty listing.
  Answer empty = http("GET", webhdfs("/nothing", "op=LISTSTATUS"));
  EXPECT_EQ(empty.status, 404);
}

TEST_F(Namenode_Http_Test, SnapshotTakenOverHttpIsFrozenForLibhdfs) {
  cluster_->write_file("/data/f", "before");
  EXPECT_EQ(http("PUT", webhdfs("/data", "op=ALLOWSNAPSHOT")).status, 200);
  Answer created = http("PUT", webhdfs("/data", "op=CREATESNAPSHOT&snapshotname=s1"));
  ASSERT_EQ(created.status, 200);
  // The reply names the snapshot root as the directory followed by "/.snapshot/" and the snapshot
  // name.
  EXPECT_EQ(created.json()["Path"].as_string(), "/data/.snapshot/s1");

  hdfsFS fs = connected();
  // The file is overwritten with longer content through libhdfs after the snapshot, so the
  // snapshot copy must still read the old six bytes.
  ASSERT_TRUE(put(fs, "/data/f", "after, and longer"));
  EXPECT_EQ(get(fs, "/data/.snapshot/s1/f", 64), "before");
  Answer listed = http("GET", webhdfs("/data/.snapshot/s1", "op=LISTSTATUS"));
  // Six is the length of "before", not of the 17-byte overwrite.
  EXPECT_EQ(listed.json()["FileStatuses"]["FileStatus"].elements()[0]["length"].as_int(), 6);

  Json info = bean("SnapshotInfo");
  ASSERT_EQ(info["SnapshottableDirectories"].elements().size(), 1u);
  EXPECT_EQ(info["SnapshottableDirectories"].elements()[0]["path"].as_string(), "/data");
  EXPECT_EQ(info["SnapshottableDirectories"].elements()[0]["snapshotNumber"].as_int(), 1);
  ASSERT_EQ(info["Snapshots"].elements().size(), 1u);
  EXPECT_EQ(info["Snapshots"].elements()[0]["snapshotDirectory"].as_string(),
            "/data/.snapshot/s1");
  // snapshotID must be a JSON string, not a number.
  EXPECT_TRUE(info["Snapshots"].elements()[0]["snapshotID"].is_string());

  Answer deleted = http("DELETE", webhdfs("/data", "op=DELETESNAPSHOT&snapshotname=s1"));
  EXPECT_EQ(deleted.status, 200);
  // DELETESNAPSHOT answers with an empty body, unlike the boolean replies of DELETE or RENAME.
  EXPECT_EQ(deleted.body, "");
  // errno is cleared so the ENOENT check reflects only the failed open.
  errno = 0;
  EXPECT_EQ(lib.hdfsOpenFile(fs, "/data/.snapshot/s1/f", O_RDONLY, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, ENOENT);

  // A snapshot taken through the helper (the libfakehdfs side) shows over HTTP.
  cluster_->create_snapshot("/data", "s2");
  // s1 is gone by now, so the one listed snapshot is s2.
  EXPECT_EQ(bean("SnapshotInfo")["Snapshots"].elements().size(), 1u);
  Json state = bean("FSNamesystemState");
  Json stats;
  // SnapshotStats holds JSON text inside a string, so it is parsed a second time.
  ASSERT_TRUE(Json::parse(state["SnapshotStats"].as_string(), stats));
  EXPECT_EQ(stats["Snapshots"].as_int(), 1);
  EXPECT_EQ(stats["SnapshottableDirectories"].as_int(), 1);
}

TEST_F(Namenode_Http_HA_Test, EachNameNodeAnswersInItsOwnState) {
  // Only nn3 is taken down; nn1 and nn2 keep their starting active and standby states.
  cluster_->set_state("nn3", "down");
  EXPECT_EQ(bean("FSNamesystem", "nn1")["tag.HAState"].as_string(), "active");
  EXPECT_EQ(bean("FSNamesystem", "nn2")["tag.HAState"].as_string(), "standby");
  EXPECT_EQ(bean("NameNodeStatus", "nn2")["State"].as_string(), "standby");
  EXPECT_EQ(http("GET", peer_->url("nn3") + "/jmx").status, 0);  // no answer at all

  Answer standby = http("GET", webhdfs("/", "op=LISTSTATUS", "nn2"));
  // A standby answers WebHDFS with 403 and a RemoteException body instead of serving the request.
  EXPECT_EQ(standby.status, 403);
  Json answer = standby.json();
  const Json& e = answer["RemoteException"];
  EXPECT_EQ(e["exception"].as_string(), "StandbyException");
  EXPECT_EQ(e["javaClassName"].as_string(), "org.apache.hadoop.ipc.StandbyException");

  // Making nn2 active turns nn1 into a standby, so only one of them answers 200 afterwards.
  cluster_->make_active("nn2");
  EXPECT_EQ(http("GET", webhdfs("/", "op=LISTSTATUS", "nn2")).status, 200);
  EXPECT_EQ(http("GET", webhdfs("/", "op=LISTSTATUS", "nn1")).status, 403);
  EXPECT_EQ(bean("FSNamesystem", "nn1")["tag.HAState"].as_string(), "standby");
}

TEST_F(Namenode_Http_Test, OperationsAnswerWithTheNameNodesShapesAndCodes) {
  cluster_->write_file("/d/sub/f", "x");
  fakehdfs::Attrs a;
  a.owner = "bob";
  cluster_->set_attrs("/d/sub/f", a);
  // Each row is checked for its status, then, if exception is not empty, for that exception name
  // and a non-empty message, and, if body is not empty, for that exact body.
  struct Case {
    const char* method;
    std::string url;
    long status;
    const char* exception;  // empty: no RemoteException
    std::string body;       // exact body when not empty
  } cases[] = {
      {"GET", webhdfs("/none", "op=GETFILESTATUS"), 404, "FileNotFoundException", ""},
      {"GET", webhdfs("/d", "nop=1"), 400, "IllegalArgumentException", ""},
      {"GET", webhdfs("/d", "op=MKDIRS"), 400, "IllegalArgumentException", ""},
      {"PUT", webhdfs("/d", "op=CREATESNAPSHOT&snapshotname=s"), 403, "SnapshotException", ""},
      {"DELETE", webhdfs("/d", "op=DELETE&recursive=false"), 403,
       "PathIsNotEmptyDirectoryException", ""},
      {"DELETE", webhdfs("/none", "op=DELETE&recursive=true"), 200, "", "{\"boolean\": false}"},
      {"PUT", webhdfs("/new/dir", "op=MKDIRS"), 200, "", "{\"boolean\": true}"},
      {"PUT", webhdfs("/d/sub", "op=RENAME&destination=%2Fmoved"), 200, "", "{\"boolean\": true}"},
      {"PUT", webhdfs("/none", "op=RENAME&destination=%2Fx"), 200, "", "{\"boolean\": false}"},
      {"PUT", webhdfs("/d", "op=ALLOWSNAPSHOT"), 200, "", ""},
      {"PUT", webhdfs("/none", "op=DISALLOWSNAPSHOT"), 404, "FileNotFoundException", ""},
  };
  // The rows run in order over one tree. CREATESNAPSHOT on /d fails because ALLOWSNAPSHOT only
  // comes later. The non-recursive DELETE fails because /d still holds sub. The RENAME moves
  // /d/sub to /moved, which the libhdfs check after the loop reads. "nop=1" carries no op, and
  // MKDIRS sent with GET uses the wrong method, so both answer 400.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.url);
    Answer ans = http(c.method, c.url);
    EXPECT_EQ(ans.status, c.status) << ans.body;
    // exception is a C string, so dereferencing it tests for a non-empty name.
    if (*c.exception) {
      EXPECT_EQ(ans.json()["RemoteException"]["exception"].as_string(), c.exception);
      EXPECT_FALSE(ans.json()["RemoteException"]["message"].as_string().empty());
    }
    if (!c.body.empty()) {
      EXPECT_EQ(ans.body, c.body);
    }
  }
  // The rename took the attributes along, as libhdfs sees them.
  hdfsFS fs = connected();
  // /moved/f exists only because of the RENAME row above, and its owner must still be bob.
  hdfsFileInfo* info = lib.hdfsGetPathInfo(fs, "/moved/f");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->mOwner, "bob");
  lib.hdfsFreeFileInfo(info, 1);
}

// The longest names HDFS takes (255 bytes) keep the attributes set on them
// either way, and a rename takes them along.
TEST_F(Namenode_Http_Test, TheLongestNamesKeepTheirAttributes) {
  // Both the directory name and the file name are exactly 255 bytes long.
  std::string const dir = "/d/" + std::string(255, 'd');
  std::string const file = dir + "/" + std::string(255, 'f');
  cluster_->write_file(file, "x");
  // Owner, group and mode are set over HTTP on the directory and on the file.
  for (const std::string& path : {dir, file}) {
    SCOPED_TRACE(path.size());
    Answer owner = http("PUT", webhdfs(path, "op=SETOWNER&owner=carol&group=ops"));
    EXPECT_EQ(owner.status, 200) << owner.body;
    Answer mode = http("PUT", webhdfs(path, "op=SETPERMISSION&permission=640"));
    EXPECT_EQ(mode.status, 200) << mode.body;
  }
  hdfsFS fs = connected();
  // The libhdfs chmod overrides the HTTP mode on the file only, so the file should read 604 and
  // the directory 640.
  ASSERT_EQ(lib.hdfsChmod(fs, file.c_str(), 0604), 0);

  std::string const moved = "/d/" + std::string(255, 'm');
  // The destination is sent unencoded; it is made only of letters, so it needs no escaping.
  ASSERT_EQ(http("PUT", webhdfs(dir, "op=RENAME&destination=" + moved)).status, 200);
  struct Case {
    std::string path;
    const char* permission;
  } const cases[] = {{moved, "640"}, {moved + "/" + std::string(255, 'f'), "604"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    // Lists the parent of each path, the text before the last '/'. For example, "/d/mmm" lists
    // "/d", which holds only the renamed directory, so exactly one entry is expected.
    Answer listed = http("GET", webhdfs(c.path.substr(0, c.path.rfind('/')), "op=LISTSTATUS"));
    ASSERT_EQ(listed.status, 200) << listed.body;
    Json answer = listed.json();
    const Json& list = answer["FileStatuses"]["FileStatus"];
    ASSERT_EQ(list.elements().size(), 1u);
    EXPECT_EQ(list.elements()[0]["owner"].as_string(), "carol");
    EXPECT_EQ(list.elements()[0]["group"].as_string(), "ops");
    EXPECT_EQ(list.elements()[0]["permission"].as_string(), c.permission);
    hdfsFileInfo* info = lib.hdfsGetPathInfo(fs, c.path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mOwner, "carol");
    // Base 8 turns "640" into 416, the decimal value of mode 0640.
    EXPECT_EQ(info->mPermissions, std::stoi(c.permission, nullptr, 8));
    lib.hdfsFreeFileInfo(info, 1);
  }
}

TEST_F(Namenode_Http_Test, DataWrittenOverHttpReadsBackThroughLibhdfs) {
  Answer step1 = http("PUT", webhdfs("/up/f", "op=CREATE&overwrite=true"));
  // CREATE is a two-step write: the NameNode answers 307 with a Location pointing at the data
  // step, marked by datanode=true.
  ASSERT_EQ(step1.status, 307);
  std::string location = step1.headers["location"];
  ASSERT_NE(location.find("datanode=true"), std::string::npos);
  Request_Options body;
  body.body = "written over http";
  EXPECT_EQ(http("PUT", location, body).status, 201);
  EXPECT_EQ(get(connected(), "/up/f", 7), "written over http");
  // With noredirect=true the redirect target comes back as JSON with status 200 instead of a 307
  // header.
  Answer open = http("GET", webhdfs("/up/f", "op=OPEN&noredirect=true"));
  ASSERT_EQ(open.status, 200);
  EXPECT_EQ(http("GET", open.json()["Location"].as_string()).body, "written over http");
}

// Every byte but the unreserved ones and '/' as %XX, as a client sends a
// path (and as the peer's own Location headers must carry it).
std::string percent_encoded(const std::string& path) {
  // Each escaped byte is written as its high nibble and then its low nibble, in uppercase. For
  // example, byte 0xC3 becomes "%C3" and a space becomes "%20". Iterating as unsigned char keeps
  // bytes of 0x80 and above non-negative for both isalnum and the shift.
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xf];
    }
  }
  return out;
}

// Names of multi-byte UTF-8 characters, up to HDFS's longest (255 bytes),
// get through every step a client takes on a file exactly as an ASCII name.
TEST_F(Namenode_Http_Test, MultiByteNamesGetTheRepliesOfAnAsciiName) {
  // Sequences two, three and four bytes long, so that names can be filled to the byte limit with
  // each width.
  std::string const e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x98\x80";
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // The long names all come to 255 bytes: 127*2+1, 85*3 and 63*4+3.
  std::string const names[] = {"plain",          "c" + e2,       "c" + e3,
                               "c" + e4,         std::string(255, 'a'),
                               times(e2, 127) + "x", times(e3, 85), times(e4, 63) + "abc"};
  hdfsFS fs = connected();
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes: " + name.substr(0, 12));
    // Each name gets its own /cN source directory and /rN rename target, with n counting from 1.
    std::string const dir = "/c" + std::to_string(++n), file = dir + "/" + name;
    std::string const moved = "/r" + std::to_string(n) + "/" + name;
    // Creates /rN, the parent directory of the rename target used at the end of the loop.
    ASSERT_EQ(http("PUT", webhdfs("/r" + std::to_string(n), "op=MKDIRS")).status, 200);
    // The empty query leaves the URL ending in '&', so each step appends its own op.
    std::string const url = webhdfs(percent_encoded(file), "");

    Answer create = http("PUT", url + "op=CREATE&overwrite=true");
    ASSERT_EQ(create.status, 307) << create.body;
    Request_Options hi;
    hi.body = "hi";
    Answer created = http("PUT", create.headers["location"], hi);
    ASSERT_EQ(created.status, 201) << created.body;
    std::string const at = created.headers["location"];
    EXPECT_EQ(at.substr(at.find('/', std::string("hdfs://").size())), percent_encoded(file));

    Answer append = http("POST", url + "op=APPEND");
    ASSERT_EQ(append.status, 307) << append.body;
    Request_Options more;
    more.body = "!!";
    // The data step of APPEND answers 200, where the data step of CREATE answered 201.
    EXPECT_EQ(http("POST", append.headers["location"], more).status, 200);

    Answer open = http("GET", url + "op=OPEN");
    ASSERT_EQ(open.status, 307) << open.body;
    Answer read = http("GET", open.headers["location"]);
    EXPECT_EQ(read.status, 200);
    // The file now holds the two created bytes followed by the two appended bytes.
    EXPECT_EQ(read.body, "hi!!");

    Answer status = http("GET", url + "op=GETFILESTATUS");
    ASSERT_EQ(status.status, 200) << status.body;
    EXPECT_EQ(status.json()["FileStatus"]["length"].as_int(), 4);
    Answer listed = http("GET", webhdfs(dir, "op=LISTSTATUS"));
    ASSERT_EQ(listed.status, 200) << listed.body;
    Json list = listed.json()["FileStatuses"]["FileStatus"];
    ASSERT_EQ(list.elements().size(), 1u);
    // pathSuffix must come back as the raw name bytes, not percent-encoded.
    EXPECT_EQ(list.elements()[0]["pathSuffix"].as_string(), name);

    Answer renamed = http("PUT", url + "op=RENAME&destination=" + percent_encoded(moved));
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body, "{\"boolean\": true}");
    // After the rename, the old encoded URL no longer finds the file.
    EXPECT_EQ(http("GET", url + "op=GETFILESTATUS").status, 404);
    EXPECT_EQ(get(fs, moved, 3), "hi!!");
  }
}

TEST_F(Namenode_Http_Test, JmxBeansCarryWhatTheModuleReads) {
  // datanodes is edited as a copy and written back with set, so the other control fields stay as
  // they were.
  cluster_->update_control([](Json& j) {
    Json cap = Json::object();
    cap.set("total", static_cast<int64_t>(1000000));
    cap.set("remaining", static_cast<int64_t>(400000));
    j.set("capacity", cap);
    Json dn = j["datanodes"];
    dn.set("live", 2);
    dn.set("dead", 1);
    j.set("datanodes", dn);
  });
  Json fsn = bean("FSNamesystem");
  // NumLiveDataNodes follows datanodes.live from the control JSON.
  EXPECT_EQ(fsn["NumLiveDataNodes"].as_int(), 2);
  EXPECT_EQ(fsn["tag.Hostname"].as_string(), "localhost");
  Json state = bean("FSNamesystemState");
  EXPECT_EQ(state["CapacityTotal"].as_int(), 1000000);
  EXPECT_EQ(state["CapacityRemaining"].as_int(), 400000);
  EXPECT_TRUE(state["SnapshotStats"].is_string());

  Json info = bean("NameNodeInfo");
  // NameNodeInfo carries each of these fields as JSON text inside a string, and every one must
  // parse.
  for (const char* key : {"LiveNodes", "DeadNodes", "DecomNodes", "NameDirStatuses",
                          "NodeUsage", "NameJournalStatus", "JournalTransactionInfo",
                          "CorruptFiles"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(info[key].is_string());  // JSON text inside a string
    Json parsed;
    EXPECT_TRUE(Json::parse(info[key].as_string(), parsed));
  }
  Json live;
  Json::parse(info["LiveNodes"].as_string(), live);
  // LiveNodes and DeadNodes are objects with one member per node, matching the control counts of 2
  // live and 1 dead.
  EXPECT_EQ(live.members().size(), 2u);
  Json dead;
  Json::parse(info["DeadNodes"].as_string(), dead);
  EXPECT_EQ(dead.members().size(), 1u);
  EXPECT_TRUE(info["Version"].is_string());
  EXPECT_TRUE(info["ClusterId"].is_string());
  EXPECT_FALSE(info["BlockPoolId"].is_null());
  EXPECT_FALSE(info["CompileInfo"].is_null());

  EXPECT_TRUE(bean("NoSuchBean").is_null());  // "beans": []
  Answer memory = http("GET", peer_->url("nn1") + "/jmx?qry=java.lang:type=Memory");
  EXPECT_TRUE(memory.json()["beans"].elements()[0]["HeapMemoryUsage"]["used"].is_number());
  // Hiding a bean by name empties only that query; FSNamesystem still answers while the memory
  // bean is hidden.
  peer_->hide_beans({"java.lang:type=Memory"});
  EXPECT_TRUE(http("GET", peer_->url("nn1") + "/jmx?qry=java.lang:type=Memory").json()["beans"]
                  .elements().empty());
  EXPECT_FALSE(bean("FSNamesystem").is_null());
  peer_->hide_beans({});
  Answer progress = http("GET", peer_->url("nn1") + "/startupProgress");
  // A default of -1 makes a missing or non-integer percentComplete fail the check instead of
  // reading as 0.
  EXPECT_EQ(progress.json()["percentComplete"].as_int(-1), 1);
  EXPECT_EQ(progress.json()["phases"].elements().size(), 4u);
}

TEST_F(Namenode_Http_Test, RefusalSwitchesAndTheRequestLog) {
  cluster_->make_dir("/data/a");
  cluster_->make_dir("/data/b");
  cluster_->allow_snapshot("/data");
  Namenode_Http_Peer::Refusal r;
  r.path = "/data";
  // times = 1 refuses only the first matching request, so the second CREATESNAPSHOT succeeds.
  r.times = 1;
  r.exception = "SnapshotException";
  r.message = "quota reached";
  peer_->refuse("CREATESNAPSHOT", r);
  // Clearing the log here means it holds five entries at the end: the refused and the accepted
  // CREATESNAPSHOT, the 500 and the 200 JMX queries, and the RENAME.
  peer_->clear_requests();

  Answer refused = http("PUT", webhdfs("/data", "op=CREATESNAPSHOT&snapshotname=s1"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["RemoteException"]["message"].as_string(), "quota reached");
  EXPECT_EQ(http("PUT", webhdfs("/data", "op=CREATESNAPSHOT&snapshotname=s1")).status, 200);

  Namenode_Http_Peer::Refusal jmx;
  // This refusal sets only a status and no times, so it keeps applying until clear_refusals.
  jmx.status = 500;
  peer_->refuse("JMX", jmx);
  EXPECT_EQ(http("GET", peer_->url("nn1") + "/jmx?qry=x").status, 500);
  peer_->clear_refusals();
  EXPECT_EQ(http("GET", peer_->url("nn1") + "/jmx?qry=x").status, 200);

  // Built by hand with a lowercase "%2f". The log keeps the raw target byte for byte, while the
  // parsed query holds the decoded "/b".
  http("PUT", peer_->url("nn1") + "/webhdfs/v1/data/a?user.name=hdfs&op=RENAME&destination=%2fb");
  auto log = peer_->requests();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].op, "CREATESNAPSHOT");
  EXPECT_EQ(log[0].status, 403);
  // The logged user comes from the user.name parameter.
  EXPECT_EQ(log[0].user, "hdfs");
  EXPECT_EQ(log[0].query["snapshotname"], "s1");
  EXPECT_EQ(log[4].method, "PUT");
  EXPECT_EQ(log[4].target, "/webhdfs/v1/data/a?user.name=hdfs&op=RENAME&destination=%2fb");
  EXPECT_EQ(log[4].query["destination"], "/b");
}

// Calls the base SetUp directly, so no plain HTTP peer is started. It then writes a one-day
// self-signed certificate for localhost with the openssl command and starts the peer with it.
class Namenode_Http_Tls_Test : public Namenode_Http_Test {
protected:
  void SetUp() override {
    Fake_Hdfs_Test::SetUp();
    cert_ = cluster_->dir() + "/cert.pem";
    key_ = cluster_->dir() + "/key.pem";
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                      "-addext subjectAltName=DNS:localhost -keyout " + key_ + " -out " + cert_ +
                      " >/dev/null 2>&1";
    // A failed ASSERT returns from SetUp before start, so a test run without openssl has a null
    // peer_.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Namenode_Http_Peer::Options o;
    o.cert_file = cert_;
    o.key_file = key_;
    start(o);
  }
  std::string cert_, key_;
};

TEST_F(Namenode_Http_Tls_Test, ServesHttpsWithTheGivenCertificate) {
  EXPECT_TRUE(peer_->tls());
  EXPECT_EQ(peer_->url("nn1").rfind("https://localhost:", 0), 0u);
  Request_Options o;
  o.cainfo = cert_;
  Answer a = http("GET", webhdfs("/", "op=LISTSTATUS"), o);
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(http("GET", webhdfs("/", "op=LISTSTATUS")).status, 0);  // unknown issuer
}

class Namenode_Http_Auth_Test : public Namenode_Http_Test {
protected:
  // Only the cluster is set up here; each test starts the peer with its own options.
  void SetUp() override { Fake_Hdfs_Test::SetUp(); }
};

TEST_F(Namenode_Http_Auth_Test, AnonymousAccessCanBeRefused) {
  Namenode_Http_Peer::Options o;
  o.allow_anonymous = false;
  start(o);
  // A request without user.name counts as anonymous and gets 401; the same listing with
  // user.name=hdfs from webhdfs() gets 200.
  EXPECT_EQ(http("GET", peer_->url("nn1") + "/webhdfs/v1/?op=LISTSTATUS").status, 401);
  EXPECT_EQ(http("GET", webhdfs("/", "op=LISTSTATUS")).status, 200);
}

TEST_F(Namenode_Http_Auth_Test, APluginDecidesWhoIsAsking) {
  std::string plugin = cluster_->dir() + "/negotiate_plugin.py";
  // make_authenticator receives auth_args, here the single token. authenticate returns an Outcome
  // of user, reply headers and method name, with None as the user to deny. The temporary ofstream
  // is flushed and closed at the end of this statement, before start reads the file.
  std::ofstream(plugin) << "import auth\n"
                           "class Token_Auth:\n"
                           "    def __init__(self, token):\n"
                           "        self.token = token\n"
                           "    def authenticate(self, request):\n"
                           "        if request.header('Authorization') == 'Negotiate ' + self.token:\n"
                           "            return auth.Outcome('kuser', {'WWW-Authenticate': "
                           "'Negotiate done'}, 'negotiate')\n"
                           "        return auth.Outcome(None, {'WWW-Authenticate': 'Negotiate'})\n"
                           "def make_authenticator(args):\n"
                           "    return Token_Auth(args[0])\n";
  Namenode_Http_Peer::Options o;
  o.auth_plugin = plugin;
  o.auth_args = {"secret"};
  start(o);
  // GETHOMEDIRECTORY answers "/user/" followed by whichever user the plugin named.
  std::string url = peer_->url("nn1") + "/webhdfs/v1/?op=GETHOMEDIRECTORY";
  Answer denied = http("GET", url);
  EXPECT_EQ(denied.status, 401);
  // Reply header names are looked up in lowercase.
  EXPECT_EQ(denied.headers["www-authenticate"], "Negotiate");
  Request_Options with_token;
  with_token.headers = {"Authorization: Negotiate secret"};
  Answer ok = http("GET", url, with_token);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json()["Path"].as_string(), "/user/kuser");
  EXPECT_EQ(ok.headers["www-authenticate"], "Negotiate done");
  auto log = peer_->requests();
  // Both the denied and the accepted request are logged; log[1].auth holds the method name the
  // plugin returned as the Outcome's third value.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].auth, "negotiate");
  EXPECT_EQ(log[1].user, "kuser");
}

}  // namespace
}  // namespace fakehdfs_test
