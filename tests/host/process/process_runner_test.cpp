#include "host/process/process_runner.h"
#include "host/process/text_process_handler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Collects both streams' lines instead of logging them.
class Collector : public Text_Process_Handler {
public:
  explicit Collector(unsigned max_line_kib = 60) : Text_Process_Handler(0, max_line_kib) {}
  int handle_stdout_line(const char* line, std::size_t length) override
  {
    out.emplace_back(line, length);
    return 0;
  }
  int handle_stderr_line(const char* line, std::size_t length) override
  {
    err.emplace_back(line, length);
    return 0;
  }
  std::vector<std::string> out, err;
};

Process_Options sh(const std::string& script)
{
  Process_Options o;
  o.add_arg("/bin/sh");
  o.add_arg("-c");
  o.add_arg(script);
  o.add_arg("sh");
  return o;
}

TEST(Process_Runner, ArgumentsReachTheProgramUnparsed)
{
  Process_Options o = sh("for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
  std::vector<std::string> const hostile = {"a b", "$(touch /tmp/x)", "; rm -rf /", "'\"", ""};
  for (const auto& a : hostile)
    o.add_arg(a);
  Collector c;
  ASSERT_EQ(c.call(1, o), 0);
  EXPECT_EQ(c.out, hostile);
}

TEST(Process_Runner, TheEnvironmentIsExactlyWhatWasSet)
{
  ::setenv("RUNNER_TEST_LEAK", "1", 1);
  Process_Options o;
  o.add_arg("/usr/bin/env");
  ASSERT_TRUE(o.setenv("ONE", "1"));
  ASSERT_TRUE(o.setenv("TWO", "x=y"));
  ASSERT_TRUE(o.setenv("ONE", "again"));
  EXPECT_FALSE(o.setenv("BAD=NAME", "v"));
  EXPECT_FALSE(o.setenv("", "v"));
  Collector c;
  ASSERT_EQ(c.call(1, o), 0);
  EXPECT_EQ(c.out, (std::vector<std::string>{"ONE=again", "TWO=x=y"}));
  ::unsetenv("RUNNER_TEST_LEAK");
}

TEST(Process_Runner, StdinTextStreamsAndExitStatus)
{
  Process_Options o = sh("cat; echo warn >&2; printf 'no newline'; exit 3");
  o.stdin_text("first\nsecond\n");
  Collector c;
  EXPECT_EQ(c.call(1, o), 3);
  EXPECT_EQ(c.out, (std::vector<std::string>{"first", "second", "no newline"}));
  EXPECT_EQ(c.err, (std::vector<std::string>{"warn"}));
  EXPECT_EQ(c.outcome().describe(), "exit status 3");
}

// A child that never reads its input must not stall or kill the caller
// (SIGPIPE) however much text is offered.
TEST(Process_Runner, AChildThatIgnoresItsInputStillEnds)
{
  Process_Options o = sh("exit 0");
  o.stdin_text(std::string(4 << 20, 'x'));
  Collector c;
  EXPECT_EQ(c.call(1, o), 0);
}

TEST(Process_Runner, RefusesWhatCannotRunSafely)
{
  Process_Options relative;
  relative.add_arg("sh");
  Process_Options nul = sh("true");
  nul.add_arg(std::string("a\0b", 3));
  Process_Options missing;
  missing.add_arg("/nonexistent/program");
  for (const Process_Options* o : {&relative, &nul, &missing}) {
    Collector c;
    EXPECT_EQ(c.call(1, *o), -1);
    EXPECT_FALSE(c.outcome().started);
  }
}

// The bound ends the whole group, so a grandchild holding the output pipe
// cannot keep the caller waiting.
TEST(Process_Runner, TimeLimitEndsTheChildAndWhatItStarted)
{
  Process_Options o = sh("sleep 30 & echo started; wait");
  o.time_limit(1);
  Collector c;
  EXPECT_EQ(c.call(1, o), -1);
  EXPECT_TRUE(c.outcome().timed_out);
  EXPECT_EQ(c.out, (std::vector<std::string>{"started"}));
}

// A stop request ends the group as the time limit does (a job stopped
// while its script runs), and the outcome says why.
TEST(Process_Runner, AStopRequestEndsTheChildAndWhatItStarted)
{
  Collector c;
  Process_Options o = sh("sleep 30 & echo started; wait");
  o.stop_when([&c] { return !c.out.empty(); });
  EXPECT_EQ(c.call(1, o), -1);
  EXPECT_TRUE(c.outcome().stopped);
  EXPECT_FALSE(c.outcome().timed_out);
  EXPECT_EQ(c.outcome().describe(), "ended on a stop request");
  EXPECT_EQ(c.out, (std::vector<std::string>{"started"}));
}

// A child that writes without pause wakes the runner many times in the
// last millisecond before the bound; each of those wakes must still count
// as the time limit, not as a lost child.
TEST(Process_Runner, AChattyChildIsEndedAsTimedOut)
{
  struct Counter : Process_Output_Sink {
    void stdout_bytes(const char*, std::size_t length) override { bytes += length; }
    void stderr_bytes(const char*, std::size_t) override {}
    std::size_t bytes = 0;
  };
  Process_Options o;
  o.add_arg("/usr/bin/yes");
  o.time_limit(1);
  for (int round = 0; round < 3; ++round) {
    Counter sink;
    Process_Outcome const outcome = run_process(o, sink, 1);
    EXPECT_TRUE(outcome.timed_out) << "round " << round;
    EXPECT_GT(sink.bytes, 0u);
  }
}

TEST(Process_Runner, TheChildHoldsNoDescriptorOfTheCaller)
{
  int const leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 3);
  Collector c;
  ASSERT_EQ(c.call(1, sh("ls /proc/$$/fd")), 0);
  ::close(leaked);
  EXPECT_EQ(c.out, (std::vector<std::string>{"0", "1", "2"}));
}

// A secret the child reads by a file name, and no file anywhere: the one
// descriptor it gets beside its streams is a pipe, drained once read. A
// text the pipe cannot take whole is not handed over at all.
TEST(Process_Runner, APassedTextIsReadFromAPipeByName)
{
  Process_Options o = sh(std::string("cat ") + Process_Options::PASSED_TEXT_PATH +
                         "; echo; cat /dev/fd/3; echo; [ -p /dev/fd/3 ] && echo pipe; ls /proc/$$/fd");
  o.passed_text(secure_string("s3cret two words"));
  EXPECT_EQ(o.command_for_log().find("s3cret"), std::string::npos);
  Collector c;
  ASSERT_EQ(c.call(1, o), 0);
  EXPECT_EQ(c.out, (std::vector<std::string>{"s3cret two words", "", "pipe", "0", "1", "2", "3"}));

  Process_Options huge = sh("cat /dev/fd/3 >/dev/null");
  huge.passed_text(secure_string(1 << 20, 'x'));
  Collector not_run;
  EXPECT_EQ(not_run.call(1, huge), -1);
  EXPECT_FALSE(not_run.outcome().started);
}

TEST(Process_Runner, LongLinesArriveInBoundedPieces)
{
  Collector c(1);
  ASSERT_EQ(c.call(1, sh("head -c 2500 /dev/zero | tr '\\0' a; echo")), 0);
  ASSERT_EQ(c.out.size(), 3u);
  EXPECT_EQ(c.out[0].size(), 1024u);
  EXPECT_EQ(c.out[2].size(), 2500u - 2048u);
}

TEST(Process_Options, SecretsNeverReachTheLoggedCommand)
{
  Process_Options o;
  o.add_arg("/opt/hive/bin/beeline");
  o.add_arg("-p");
  o.add_secret_arg("hunter2");
  o.add_arg("a b");
  EXPECT_EQ(o.command_for_log(), "/opt/hive/bin/beeline -p *** 'a b'");
}

}  // namespace

// The lower step: a child that answers over a socket its caller keeps, in a
// process group of its own, holding no other descriptor of the caller.
TEST(Process_Runner, ASpawnedChildTalksOverTheCallersSocket)
{
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  int stray[2];
  ASSERT_EQ(::pipe(stray), 0);  // not close-on-exec: the child must not get it
  Process_Options o = sh("read -r line; read -r _ _ _ _ group _ < /proc/$$/stat; "
                         "if [ \"$group\" = $$ ]; then pg=own; else pg=shared; fi; "
                         "if [ -e /dev/fd/" + std::to_string(stray[1]) + " ]; then fd=open; else fd=closed; fi; "
                         "echo \"got $line $pg $fd\"");
  pid_t const pid = spawn_process(o, Child_Stdio{sv[1], sv[1], sv[1]});
  ::close(sv[1]);
  ::close(stray[1]);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::write(sv[0], "hello\n", 6), 6);
  std::string reply;
  char buf[256];
  for (ssize_t n; (n = ::read(sv[0], buf, sizeof buf)) > 0;)
    reply.append(buf, static_cast<std::size_t>(n));
  ::close(sv[0]);
  ::close(stray[0]);
  EXPECT_EQ(reply, "got hello own closed\n");
  Process_Outcome const outcome = wait_process(pid);
  EXPECT_EQ(outcome.exit_status(), 0) << outcome.describe();

  Process_Options relative;
  relative.add_arg("sh");
  EXPECT_EQ(spawn_process(relative, Child_Stdio{0, 1, 2}), -1);
}
