// The libhdfs loader runs once per process, at load time, so each variant
// runs in its own process (libhdfs_probe) with its own product root and
// COMPONENT.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hadoop/hdfs_client/libhdfs_wrapper.h"
#include "testing/fakehdfs/fake_cluster.h"
#include "testing/peer_support/peer_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Each entry point's name is turned into a string in the order LIBHDFS_ENTRY_POINTS lists it. The
// probe prints its "entry" lines from the same list, so whole-vector equality and prefix slices of
// this vector line up with the probe's output.
const std::vector<std::string> ENTRY_NAMES = {
#define NAME_OF(name) #name,
  LIBHDFS_ENTRY_POINTS(NAME_OF)
#undef NAME_OF
};

// Parsed result of one probe run. exit_code and output come from run_command and the other fields
// from the probe's stdout lines. A field whose line never appears keeps its default: -1, false or
// empty.
struct Probe_Result {
  int exit_code = -1;
  std::string output;  // stdout and stderr
  std::vector<std::string> set_entries;
  bool loaded = false;
  int connect = -1;  // -1: not asked
};

class Loader_Test : public ::testing::Test {
protected:
  // The libhdfs.conf the loader reads by default for `component`.
  std::string default_conf(const std::string& component) const
  {
    // The path sits under root_, which probe() passes as VANTREL3_ROOT, so each test's
    // configuration lives only in its own temporary root.
    return root_.path() + "/etc/opt/kelvora/vantrel3/" + component + "/libhdfs.conf";
  }

  static void write_conf(const std::string& path, const std::string& dll)
  {
    // Everything before the last '/' is the directory. mkdir -p creates it with its parents, and a
    // failed ASSERT returns only from this void helper.
    std::string const dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(test_peers::run_command({"/bin/mkdir", "-p", dir}), 0);
    std::ofstream(path) << "{\"name\": \"hdfs\", \"dll\": \"" << dll << "\"}\n";
  }

  Probe_Result probe(const std::string& component, const std::vector<std::string>& args = {},
                     bool connect = true)
  {
    // Argument order matters: the probe looks for --init only as its first argument, so extra args
    // go first and the NameNode host and port follow them.
    std::vector<std::string> argv = {LIBHDFS_PROBE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    if (connect) {
      const auto& nn = cluster_.namenode("nn1");
      argv.push_back(nn.host);
      argv.push_back(std::to_string(nn.rpc_port));
    }
    // The child gets only these two variables. Its loader runs at load time with them, so each
    // probe() is a fresh load.
    std::vector<std::string> env = {"VANTREL3_ROOT=" + root_.path()};
    env.push_back("COMPONENT=" + component);
    Probe_Result r;
    r.exit_code = test_peers::run_command(argv, env, &r.output, 60000);
    std::istringstream lines(r.output);
    std::string line;
    // "entry NAME set" appends NAME and "entry NAME null" is ignored. "loaded" and "connect" read
    // their 0 or 1. Log lines start with other words and are skipped.
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string what, name, state;
      words >> what;
      // The extraction must succeed before state is compared, so a truncated entry line adds
      // nothing.
      if (what == "entry" && (words >> name >> state) && state == "set")
        r.set_entries.push_back(name);
      else if (what == "loaded")
        words >> r.loaded;
      else if (what == "connect")
        words >> r.connect;
    }
    return r;
  }

  // root_ is the product root of every probe in the test. cluster_ provides the NameNode nn1 that
  // the probe connects to.
  test_support::Temp_Dir root_;
  fakehdfs::Fake_Cluster cluster_;
};

TEST_F(Loader_Test, DefaultConfigurationOfTheComponentLoadsEveryEntryPoint)
{
  write_conf(default_conf("agent"), fakehdfs::Fake_Cluster::library_path());
  Probe_Result r = probe("agent");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.set_entries, ENTRY_NAMES);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.connect, 1) << r.output;
  EXPECT_NE(r.output.find("Loaded hdfs handler (dll='" + fakehdfs::Fake_Cluster::library_path() + "')"),
            std::string::npos)
    << r.output;
}

TEST_F(Loader_Test, LibraryWithoutSeekStopsThereAndNoClientConnects)
{
  write_conf(default_conf("agent"), FAKEHDFS_NOSEEK_PATH);
  Probe_Result r = probe("agent");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // hdfsNewBuilder .. hdfsRead are set; hdfsSeek and everything after it
  // was never looked up.
  std::vector<std::string> const first13(ENTRY_NAMES.begin(), ENTRY_NAMES.begin() + 13);
  // Shows that lookups stop at the first missing symbol: the 13 earlier entries are set and the
  // rest stay null.
  EXPECT_EQ(r.set_entries, first13);
  EXPECT_FALSE(r.loaded);
  // hdfsSeek's failure is logged, but hdfsWrite is never mentioned, so later symbols are not even
  // tried.
  EXPECT_NE(r.output.find("Failed to load hdfs symbol hdfsSeek: "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Failed to load hdfs symbol hdfsWrite"), std::string::npos) << r.output;
  // The probe was given the NameNode, yet the connection fails: a partly filled table does not
  // count as loaded.
  EXPECT_EQ(r.connect, 0);
  EXPECT_NE(r.output.find("Failed to load libhdfs.\n"), std::string::npos) << r.output;
}

TEST_F(Loader_Test, MissingLibraryLeavesTheTableEmpty)
{
  // This path is never created, so opening the library fails before any symbol is looked up.
  std::string const missing = root_ / "no-such-libhdfs.so";
  write_conf(default_conf("agent"), missing);
  Probe_Result r = probe("agent");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.set_entries.empty());
  EXPECT_NE(r.output.find("Unable to open dll '" + missing + "': "), std::string::npos) << r.output;
  EXPECT_EQ(r.connect, 0);
  EXPECT_NE(r.output.find("Failed to load libhdfs.\n"), std::string::npos) << r.output;
}

TEST_F(Loader_Test, NoConfigurationLoadsNothingAndLogsNothing)
{
  // A configuration exists, but for another component.
  write_conf(default_conf("agent"), fakehdfs::Fake_Cluster::library_path());
  // "servant" has no libhdfs.conf under root_. The absence of "dll" and "hdfs symbol" in the
  // output shows that no library was opened; only the final "Failed to load libhdfs." line
  // appears.
  Probe_Result r = probe("servant");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.set_entries.empty());
  EXPECT_EQ(r.output.find("dll"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("hdfs symbol"), std::string::npos) << r.output;
  EXPECT_EQ(r.connect, 0);
  EXPECT_NE(r.output.find("Failed to load libhdfs.\n"), std::string::npos) << r.output;
}

TEST_F(Loader_Test, GivenPathTakesPrecedenceAndADirectoryFallsBackToTheDefault)
{
  std::string const given = root_ / "given.conf";
  write_conf(given, FAKEHDFS_NOSEEK_PATH);
  write_conf(default_conf("agent"), fakehdfs::Fake_Cluster::library_path());

  // The load-time run read the default; a later call with a file reads that
  // file (here: the library without hdfsSeek, which overwrites the first
  // entries and stops).
  Probe_Result file = probe("agent", {"--init", given}, false);
  EXPECT_NE(file.output.find("Failed to load hdfs symbol hdfsSeek: "), std::string::npos) << file.output;

  // A directory is not a configuration: the default is read again.
  Probe_Result dir = probe("agent", {"--init", root_.path()}, false);
  EXPECT_EQ(dir.output.find("hdfs symbol"), std::string::npos) << dir.output;
  std::string const loaded = "Loaded hdfs handler (dll='" + fakehdfs::Fake_Cluster::library_path() + "')";
  std::size_t const first = dir.output.find(loaded);
  ASSERT_NE(first, std::string::npos) << dir.output;
  // Searching again from just past the first match requires a second "Loaded" line: one from the
  // load-time run and one from the --init call that fell back to the default.
  EXPECT_NE(dir.output.find(loaded, first + 1), std::string::npos) << dir.output;
  EXPECT_TRUE(dir.loaded);
}

// Opens the built library with RTLD_LOCAL and checks that dlsym finds none of the entry-point
// names, so the table's variables are not visible as exported symbols.
TEST(Loader_Exports, TheTableIsNeverExported)
{
  const std::string lib = std::string(HADOOP_BINARY_DIR) + "/libhadoop.so";
  void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  for (const std::string& name : ENTRY_NAMES)
    EXPECT_EQ(::dlsym(handle, name.c_str()), nullptr) << name;
  ::dlclose(handle);
}

}  // namespace
