/*
 * Tests for reading and writing JSON files and JSON config records on disk. dump_json writes a
 * value with the given mode and replaces an existing file as a whole. load_json reads a file back,
 * leaves its target untouched on failure, and logs the path at LM_ERROR unless JSON_FILE_QUIET is
 * passed. load_json_config accepts either one record or a list of records and hands each one to
 * the handle_record of a JSON_Base_Conf subclass. Paths under the product tree resolve below
 * VANTREL3_ROOT when that variable is set.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/json/json_config.h"
#include "host/json/json_file.h"
#include "host/util/mkdir_p.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace json_spirit;

namespace {

class Json_Files : public ::testing::Test {
protected:
  // Joins the name onto the temporary directory, so every file a test uses stays inside it.
  std::string path(const std::string& name) const { return dir_ / name; }

  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

  // Lists the directory's entries, skipping every name that starts with a dot, which also skips
  // the . and .. entries.
  std::vector<std::string> names() const
  {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir_.path().c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
          out.push_back(e->d_name);
      ::closedir(d);
    }
    return out;
  }

  test_support::Temp_Dir dir_;
};

}  // namespace

TEST_F(Json_Files, DumpCreatesAndReplacesWithMode)
{
  const std::string cache = path("latest_active_nn");
  Value v(Object{{"latest_active_nn", Value("nn-1")}});
  // The mode is compared with 07777 rather than 0777, so set-id and sticky bits must also be
  // clear.
  ASSERT_TRUE(dump_json(cache, v, 0, false, 0640));
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  Value read;
  ASSERT_TRUE(load_json(cache, read, JSON_FILE_QUIET));
  EXPECT_EQ(read, v);

  // Replaced as a whole by a fresh file; no temporary left behind.
  Value longer(Object{{"latest_active_nn", Value("nn-2")}, {"pad", Value(std::string(10000, 'x'))}});
  // Writing a long value and then a shorter one shows the file is replaced rather than overwritten
  // in place: a leftover tail of the 10000-character pad would make the second load fail.
  ASSERT_TRUE(dump_json(cache, longer, 0, true, 0600));
  Value shorter(Object{{"latest_active_nn", Value("nn-3")}});
  ASSERT_TRUE(dump_json(cache, shorter, 0, false, 0640));
  ASSERT_TRUE(load_json(cache, read, 0));
  EXPECT_EQ(read, shorter);
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  // The second write asked for 0640 after the first asked for 0600, so the mode comes from each
  // write, not from the existing file.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Only the target is left in the directory, so each replacement leaves no extra file behind.
  EXPECT_EQ(names(), std::vector<std::string>{"latest_active_nn"});
}

TEST_F(Json_Files, FailuresAreLoggedUnlessQuiet)
{
  // The three failures are a file that does not exist, an object cut off after its key, and an
  // empty file.
  struct Case {
    const char* what;
    bool write_file;
    const char* content;
  } cases[] = {{"missing", false, ""}, {"malformed", true, "{\"latest_active_nn\":"}, {"empty", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.write_file)
      write(c.what, c.content);
    // Each failure is tried loud and quiet: only the loud load logs the path at LM_ERROR, and both
    // leave "untouched" in place.
    for (int flags : {0, int(JSON_FILE_QUIET)}) {
      test_support::Log_Capture log;
      Value v("untouched");
      EXPECT_FALSE(load_json(path(c.what), v, flags));
      EXPECT_EQ(v.get_str(), "untouched");
      EXPECT_EQ(log.contains(LM_ERROR, path(c.what)), flags == 0);
    }
  }

  test_support::Log_Capture log;
  // A missing parent directory makes the write fail, because dump_json does not create
  // directories.
  EXPECT_FALSE(dump_json(path("no/such/dir/file"), Value(Object{}), 0, false, 0640));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to write JSON file"));
  log.clear();
  EXPECT_FALSE(dump_json(path("no/such/dir/file"), Value(Object{}), JSON_FILE_QUIET, false, 0640));
  EXPECT_TRUE(log.lines().empty());
}

namespace {

// Keeps what each record looked like when it was handed over.
class Recording_Conf : public JSON_Base_Conf {
public:
  // Records each record it is handed as name|dll|field count, and refuses only the record named
  // "bad".
  Recording_Conf() : JSON_Base_Conf("name", 4) {}

  bool handle_record() override
  {
    // The cases fix what params_ counts: the top-level string fields of one record. "extra" makes
    // three, while numbers, booleans, nested objects and lists are not counted.
    seen.push_back(name_ + "|" + dll_ + "|" + std::to_string(params_.size()));
    return name_ != "bad";
  }

  std::vector<std::string> seen;
};

}  // namespace

TEST_F(Json_Files, ConfigRecords)
{
  struct Case {
    const char* what;
    const char* text;
    bool result;
    std::vector<std::string> seen;
  } cases[] = {
    {"one record", R"({"name":"hdfs","dll":"/opt/libhdfs.so"})", true, {"hdfs|/opt/libhdfs.so|2"}},
    {"record list",
     R"([{"name":"a","dll":"1"},{"dll":"2","name":"b","extra":"e"}])",
     true,
     {"a|1|2", "b|2|3"}},
    {"other kinds and nesting ignored",
     R"({"name":"hdfs","port":8020,"on":true,"nested":{"name":"inner","dll":"no"},"list":["x"],"dll":"lib"})",
     true,
     {"hdfs|lib|2"}},
    {"record without name skipped", R"([{"dll":"x"},{"name":"c","dll":"y"}])", false, {"c|y|2"}},
    {"failing record does not stop the rest", R"([{"name":"bad"},{"name":"good"}])", false, {"bad||1", "good||1"}},
    {"fields do not leak between records", R"([{"name":"a","dll":"1"},{"name":"b"}])", true, {"a|1|2", "b||1"}},
    {"malformed", R"({"name":"x","dll":)", false, {}},
  };
  // A record without a name, or a refused record, makes the whole load return false, but the
  // records after it are still handed over. Fields are cleared between records, which is why "b"
  // has no dll in the "fields do not leak" case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("libhdfs.conf", c.text);
    test_support::Log_Capture log;
    Recording_Conf conf;
    EXPECT_EQ(load_json_config(path("libhdfs.conf"), conf), c.result);
    EXPECT_EQ(conf.seen, c.seen);
  }

  test_support::Log_Capture log;
  Recording_Conf conf;
  // A config file that is missing fails and logs its own name.
  EXPECT_FALSE(load_json_config(path("absent.conf"), conf));
  EXPECT_TRUE(log.contains(LM_ERROR, "absent.conf"));
}

TEST_F(Json_Files, ProductRootPathsStayUnderTheTestRoot)
{
  // With VANTREL3_ROOT set, an absolute path such as /var/cache/kelvora/vantrel3/latest_active_nn
  // is read and written at the same path below the temporary directory.
  test_support::Scoped_Env root("VANTREL3_ROOT", dir_.path());
  const std::string cache_dir = "/var/cache/kelvora/vantrel3";
  // The tree is made first because dump_json does not create missing directories.
  ASSERT_EQ(mkdir_p(dir_.path() + cache_dir, 0755), 0);
  const std::string cache = cache_dir + "/latest_active_nn";
  Value v(Object{{"latest_active_nn", Value("nn-1")}});
  ASSERT_TRUE(dump_json(cache, v, 0, false, 0640));
  struct stat st {};
  EXPECT_EQ(::stat((dir_.path() + cache).c_str(), &st), 0);
  Value read;
  ASSERT_TRUE(load_json(cache, read, 0));
  EXPECT_EQ(read, v);

  std::ofstream(dir_.path() + cache_dir + "/libhdfs.conf") << R"({"name":"hdfs","dll":"x"})";
  Recording_Conf conf;
  EXPECT_TRUE(load_json_config(cache_dir + "/libhdfs.conf", conf));
  EXPECT_EQ(conf.seen, std::vector<std::string>{"hdfs|x|2"});
}
