// execute_hadoop_servant through the real starter: what reaches the caller
// for each kind of reply.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <new>

#include "hadoop/common/agent/servant_helpers.h"
#include "host/jsonrpc/json_rpc_alert.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_records.h"
#include "tests/support/servant_root.h"

using json_spirit::Object;
using json_spirit::Value;

namespace {

// Set by a test: the next allocation of this thread with nothrow new fails.
thread_local bool fail_next_nothrow_new = false;

}  // namespace

// This suite's nothrow new: the runtime's own, unless a test asked for the
// next one to fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (fail_next_nothrow_new) {
    fail_next_nothrow_new = false;
    return nullptr;
  }
  try {
    return ::operator new(size);
  }
  catch (...) {
    return nullptr;
  }
}

namespace {

class Execute_Hadoop_Servant : public ::testing::Test {
protected:
  Execute_Hadoop_Servant()
  {
    root_.bind("test.error", test_support::probe_library(), "_make_Error_Probe_Handler");
    root_.bind("test.die", test_support::probe_library(), "_make_Die_Probe_Handler");
    root_.bind("test.wait", test_support::probe_library(), "_make_Wait_Probe_Handler");
  }

  test_support::Servant_Root root_;
  test_support::Log_Capture log_;
};

}  // namespace

TEST_F(Execute_Hadoop_Servant, AResponseGivesItsResult)
{
  Value result("previous");
  Object params{{"marker", root_.root()}, {"max_ms", 0}};
  EXPECT_TRUE(execute_hadoop_servant("test.wait", params, result, nullptr));
  EXPECT_EQ(result, Value(Object{{"seen", true}}));
}

TEST_F(Execute_Hadoop_Servant, AnErrorGivesItsDataWithTheAlerts)
{
  Object data;
  add_alert_to_result(data, 7, 0x70000031c0000005ull, Value::null, 0);
  Value result("previous");
  auto records = std::make_shared<test_support::Log_Records>();
  Object params{{"code", -32603}, {"message", "Failed to execute backup."}, {"data", data}};
  EXPECT_FALSE(execute_hadoop_servant("test.error", params, result, records));
  EXPECT_EQ(result, Value(data));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to execute 'test.error', response message: Failed to execute backup..\n"));
  EXPECT_TRUE(records->contains(LM_DEBUG, "Serving 'test.error'"));

  Object no_data{{"code", -32602}, {"message", "Invalid params."}};
  EXPECT_FALSE(execute_hadoop_servant("test.error", no_data, result, nullptr));
  EXPECT_TRUE(result.is_null());
}

TEST_F(Execute_Hadoop_Servant, NoReplyAndNoMethodAreInternalChecks)
{
  Value result("previous");
  EXPECT_FALSE(execute_hadoop_servant("test.die", Object(), result, nullptr));
  EXPECT_TRUE(log_.contains(LM_EMERGENCY, "res is NULL"));
  EXPECT_EQ(result, Value("previous"));

  EXPECT_FALSE(execute_hadoop_servant("", Object(), result, nullptr));
  EXPECT_FALSE(execute_hadoop_servant(nullptr, Object(), result, nullptr));
  EXPECT_EQ(log_.count("method is NULL or \"\""), 2u);
}

// No memory for the request is no internal fault: nothing is sent, nothing
// is logged, and errno tells why.
TEST_F(Execute_Hadoop_Servant, NoMemoryForTheRequestSendsNothingAndLogsNothing)
{
  Value result("previous");
  Object params{{"marker", root_.root()}, {"max_ms", 0}};
  errno = 0;
  fail_next_nothrow_new = true;
  bool const ok = execute_hadoop_servant("test.wait", params, result, nullptr);
  int const error = errno;
  ASSERT_FALSE(fail_next_nothrow_new) << "the request is not allocated with nothrow new";
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, ENOMEM);
  EXPECT_EQ(result, Value("previous"));
  EXPECT_EQ(log_.text(), "");
}
