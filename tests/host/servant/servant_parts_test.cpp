// The pieces of a servant call that need no process: log line encoding,
// the servant's environment, and svc.conf records.
#include <gtest/gtest.h>

#include <fstream>

#include "host/servant/servant_environment.h"
#include "host/servant/servant_log_line.h"
#include "host/servant/servant_process.h"
#include "host/servant/svc_conf.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using test_support::Scoped_Env;

// Each text must round-trip through one line that ends in a newline and holds no other. `p` and
// `spans` start at values other than the encoded ones, to show decoding overwrites them. The empty
// text is included.
TEST(Servant_Log_Line, RecordsSurviveTheirNewlinesAndBackslashes)
{
  const char* const texts[] = {"plain\n", "Unexpected error in a.cpp:3, x is NULL:\nframe 1\nframe 2\n",
                               "back\\slash \\n literal\r\n", ""};
  for (bool spans_lines : {false, true}) {
    for (const char* text : texts) {
      std::string line = encode_servant_log_line(LM_EMERGENCY, text, spans_lines);
      ASSERT_EQ(line.back(), '\n');
      line.pop_back();
      EXPECT_EQ(line.find('\n'), std::string::npos);
      ACE_Log_Priority p = LM_TRACE;
      std::string back;
      bool spans = !spans_lines;
      decode_servant_log_line(line, p, back, spans);
      EXPECT_EQ(p, LM_EMERGENCY);
      EXPECT_EQ(back, text);
      EXPECT_EQ(spans, spans_lines) << text;
    }
  }
}

// A line that is not in the encoded form passes through at LM_INFO with a newline added and spans
// false. This holds for lines that start with the marker byte but have a bad priority or no
// number.
TEST(Servant_Log_Line, OtherOutputArrivesAsInformationAsItIs)
{
  for (const char* line : {"Exception in thread main", "\x1f" "3 not a single priority bit", "\x1f" "x y",
                           "\x1f" "+ no number"}) {
    ACE_Log_Priority p = LM_ERROR;
    std::string text;
    bool spans_lines = true;
    decode_servant_log_line(line, p, text, spans_lines);
    EXPECT_EQ(p, LM_INFO);
    EXPECT_EQ(text, std::string(line) + "\n");
    EXPECT_FALSE(spans_lines);
  }
}

// Variables outside the allow list (KRB5CCNAME, CLASSPATH) are dropped. An entry in `extra`
// overrides an inherited one (JAVA_HOME). An unset COMPONENT becomes "agent".
TEST(Servant_Environment, OnlyAllowListedVariablesPassAndComponentDefaultsToAgent)
{
  Scoped_Env secret("KRB5CCNAME", "FILE:/tmp/someone-elses-cache");
  Scoped_Env classpath("CLASSPATH", "/left/over");
  Scoped_Env java("JAVA_HOME", "/usr/lib/jvm/x");
  Scoped_Env component("COMPONENT", nullptr);
  const char* const extra[] = {"EXTRA=1", "JAVA_HOME=/other", nullptr};
  std::vector<std::string> env = servant_environment(extra);
  // Captures `env` by reference, so the later check reads the reassigned vector.
  auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
  EXPECT_TRUE(has("COMPONENT=agent"));
  EXPECT_TRUE(has("JAVA_HOME=/other"));
  EXPECT_FALSE(has("JAVA_HOME=/usr/lib/jvm/x"));
  EXPECT_TRUE(has("EXTRA=1"));
  for (const auto& e : env) {
    EXPECT_NE(e.rfind("KRB5CCNAME=", 0), 0u) << e;
    EXPECT_NE(e.rfind("CLASSPATH=", 0), 0u) << e;
  }

  Scoped_Env set_component("COMPONENT", "proxy");
  // A null `extra` is accepted; a set COMPONENT passes through unchanged.
  env = servant_environment(nullptr);
  EXPECT_TRUE(has("COMPONENT=proxy"));
}

// load_svc_conf returns false when any record is bad, but it keeps the good ones. For a method
// bound twice, the first record stays. A relative dll is resolved by host_program_path, an
// absolute one is kept, and extra keys become `args`.
TEST(Svc_Conf, RecordsBindMethodsAndBadRecordsAreLeftOut)
{
  test_support::Temp_Dir dir;
  std::ofstream(dir / "svc.conf") << R"([
    {"name": "hadoop.fs", "dll": "libhadoop.so", "factory": "_make_JSON_RPC_Hadoop_FS_Handler"},
    {"name": "test.env", "dll": "/abs/libprobe.so", "factory": "_make_Env_Probe_Handler", "inner_dll": "x.so"},
    {"name": "no.factory", "dll": "libhadoop.so"},
    {"name": "hadoop.fs", "dll": "other.so", "factory": "_make_Other"}
  ])";
  test_support::Log_Capture log;
  std::map<std::string, Svc_Conf_Entry> entries;
  EXPECT_FALSE(load_svc_conf(dir / "svc.conf", entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["hadoop.fs"].dll, host_program_path("libhadoop.so"));
  EXPECT_EQ(entries["hadoop.fs"].factory, "_make_JSON_RPC_Hadoop_FS_Handler");
  EXPECT_EQ(entries["test.env"].dll, "/abs/libprobe.so");
  EXPECT_EQ(entries["test.env"].args, (std::map<std::string, std::string>{{"inner_dll", "x.so"}}));
  EXPECT_TRUE(log.contains(LM_ERROR, "binds method 'hadoop.fs' twice"));
  EXPECT_TRUE(log.contains(LM_ERROR, "record 'no.factory' lacks"));
}

// Relative names resolve under the build's binary directory; absolute paths come back unchanged.
TEST(Svc_Conf, ProgramsAndLibrariesAreFoundBesideTheHostLibrary)
{
  std::string const starter = host_program_path("starter");
  EXPECT_EQ(starter, std::string(HADOOP_BINARY_DIR) + "/starter");
  EXPECT_EQ(host_program_path("/bin/true"), "/bin/true");
}
