// The Hive dump-file family over a real backup set: a stored dump directory
// is read back and each "_files" line becomes one restore entry.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

#include "hadoop/job/hive/dump_file_reader.h"
#include "hadoop/job/hive/dump_file_writer.h"
#include "host/mtf/mtf_name.h"
#include "tests/host/mtf/set_test_env.h"
#include "tests/support/log_capture.h"

namespace {

std::string file_of(const json_spirit::Value& v) { return v.get_obj().at("file").get_str(); }

void put(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Dump_File_Writer_Test, KeepsOnlyFilesListsAndTakesTheLastLineAtClose)
{
  json_spirit::Array entries;
  hive::Dump_File_Writer w(entries);
  ASSERT_EQ(MTF::E_OK, w.open("/d/db/t1/_metadata", 10));
  ASSERT_EQ(MTF::E_OK, w.write("hdfs://c1/ignored\n", 18));
  ASSERT_EQ(MTF::E_OK, w.close());
  ASSERT_EQ(MTF::E_OK, w.open("/d/db/t1/_files", 0));
  std::string const text = "hdfs://c1/wh/t1/a%20b\nnot a uri\nhdfs://c1/wh/t1/c";
  // Split across a line so the parser has to join the halves.
  ASSERT_EQ(MTF::E_OK, w.write(text.data(), 10));
  ASSERT_EQ(MTF::E_OK, w.write(text.data() + 10, text.size() - 10));
  ASSERT_EQ(MTF::E_OK, w.close());
  // Three lines give two entries because the line that is not a URI produces none.
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("/wh/t1/a b", file_of(entries[0]));
  EXPECT_EQ("/wh/t1/c", file_of(entries[1]));
}

// Each test starts from a fresh backup set holding a dump tree "dump/db1": a "_metadata" file, a
// t1 list of two URIs ending in a newline and a t2 list of one URI without one.
class Dump_File_Reader_Test : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string const db = env.src + "/dump/db1";
    ::mkdir((env.src + "/dump").c_str(), 0755);
    ::mkdir(db.c_str(), 0755);
    ::mkdir((db + "/t1").c_str(), 0755);
    ::mkdir((db + "/t2").c_str(), 0755);
    put(db + "/_metadata", "{\"db\":\"db1\"}");
    put(db + "/t1/_files", "hdfs://c1/wh/db1.db/t1/f0\nhdfs://c1/wh/db1.db/t1/f1\n");
    put(db + "/t2/_files", "hdfs://c1/wh/db1.db/t2/p=1/f2");
    // An ASSERT in SetUp stops the test, so no test body runs against a set that was never
    // written.
    ASSERT_TRUE(env.backup({env.src + "/dump"}).ok);
    // The reader names no set location: point the pool at the set itself.
    std::string const url = "file://" + env.set_dir();
    // The lookup fills info for any uuid but reports success only for POOL_UUID, so every other
    // pool counts as unknown.
    MTF::set_pool_lookup([url](const std::string& uuid, const std::string&, Pool_Info& info) {
      info.uuid = uuid;
      info.url = url;
      return uuid == set_test::POOL_UUID;
    });
    params["pool_uuid"] = set_test::POOL_UUID;
    params["target_location"] = "/tmp/restore";
    params["definition_uuid"] = "def-1";
    params["backup_host_uuid"] = "host-1";
    // These ids pick the set that SetUp wrote; DamagedSetFailsTheRead builds the data file name
    // from the same BASE, 1 and 0.
    params["backup_minor_resource_id"] = set_test::BASE;
    params["backup_seq"] = 1;
    params["incarnation"] = 0;
    params["channels"] = 1;
  }

  set_test::Set_Test_Env env;
  json_spirit::Object params;
};

// Entries are gathered into a std::set, so their order is not checked; the three files come from
// two lists, and "_metadata" adds nothing.
TEST_F(Dump_File_Reader_Test, ReadsEveryListedDataFile)
{
  std::string const dir = env.src + "/dump";
  hive::Dump_File_Reader reader(dir, MTF::Event_Handler_var(new set_test::Recording_Handler),
                                MTF::Log_Callback_var());
  ASSERT_TRUE(reader.collect_params(params));
  ASSERT_TRUE(reader.read());
  std::set<std::string> files;
  for (const auto& e : reader.mtf_restore_entries())
    files.insert(file_of(e));
  EXPECT_EQ((std::set<std::string>{"/wh/db1.db/t1/f0", "/wh/db1.db/t1/f1", "/wh/db1.db/t2/p=1/f2"}), files);
}

TEST_F(Dump_File_Reader_Test, BadParamsOrMissingSetFail)
{
  std::string const dir = env.src + "/dump";
  hive::Dump_File_Reader unset(dir, MTF::Event_Handler_var(new set_test::Recording_Handler), MTF::Log_Callback_var());
  // read() fails when collect_params() was never called.
  EXPECT_FALSE(unset.read());

  struct Bad {
    const char* key;
    json_spirit::Value value;
  };
  // Each case changes one key to the wrong JSON type; "v5t_access_mode" and
  // "lanfree_extra_options" are absent from the good params, so optional keys are type-checked
  // when present.
  for (const Bad& b : {Bad{"pool_uuid", json_spirit::Array()}, Bad{"backup_seq", json_spirit::Array()},
                       Bad{"channels", "1"}, Bad{"v5t_access_mode", 7},
                       Bad{"lanfree_extra_options", json_spirit::Array()}}) {
    const char* const key = b.key;
    // A fresh copy per case keeps every other key valid, so only the changed key can cause the
    // failure.
    json_spirit::Object bad = params;
    bad[key] = b.value;
    hive::Dump_File_Reader r(dir, MTF::Event_Handler_var(new set_test::Recording_Handler), MTF::Log_Callback_var());
    EXPECT_FALSE(r.collect_params(bad)) << key;
  }

  json_spirit::Object other = params;
  other["backup_seq"] = 7;
  hive::Dump_File_Reader r(dir, MTF::Event_Handler_var(new set_test::Recording_Handler), MTF::Log_Callback_var());
  // A well-formed backup_seq of 7 passes collect_params(); only read() finds that no such set
  // exists and leaves no entries.
  ASSERT_TRUE(r.collect_params(other));
  EXPECT_FALSE(r.read());
  EXPECT_TRUE(r.mtf_restore_entries().empty());
}

// A stored "_files" list with a flipped byte fails the read.
TEST_F(Dump_File_Reader_Test, DamagedSetFailsTheRead)
{
  std::string name;
  MTF::mtf_name(set_test::BASE, 1, 0, name);
  std::string const data_path = env.set_dir() + "/" + name;
  std::string data;
  {
    std::ifstream in(data_path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The t1 list is found as plain text in the data file, and one 't' is changed to 'T'; nothing
  // else in the file changes.
  std::size_t const at = data.find("t1/f1");
  ASSERT_NE(std::string::npos, at);
  data[at] = 'T';
  put(data_path, data);

  std::string const dir = env.src + "/dump";
  hive::Dump_File_Reader reader(dir, MTF::Event_Handler_var(new set_test::Recording_Handler),
                                MTF::Log_Callback_var());
  ASSERT_TRUE(reader.collect_params(params));
  // The capture must start before read() so the error naming the damaged list's path is recorded.
  test_support::Log_Capture log;
  EXPECT_FALSE(reader.read());
  EXPECT_TRUE(log.contains(LM_ERROR, "Backup data of '" + dir + "/db1/t1/_files' is damaged")) << log.text();
}

}  // namespace
