// The parallel WAL replay handler ("hadoop.hbase.wal.replay") driven in
// this process with the real task scheduler and process runner over the
// `hbase` stand-in, whose WALPlayer costs a set time per table.
//
//   hbase_parallel_bench [--quick | --full | --long]
//
// Per case (tables T, parallel P, task cost d):
//   wall_s     handle_object from call to reply
//   rule_s     what the scheduler's dispatch rule predicts: one owner, so at
//              most one start per pass; a pass after every completion, else
//              at the timed wait's deadline, the pass's wall-clock time in
//              whole seconds plus 3 (so 2 to 3 s later); each table costing
//              d + c0; from the first table's start in the stand-in's log,
//              so what comes before it (parsing, opening the record,
//              starting threads) counts as overhead
//   ideal_s    ceil(T / P) * (d + c0), a pool that starts every free slot
//   c0_ms      one WALPlayer run of the stand-in with no delay, through the
//              same process runner (the child's own cost), measured just
//              before each case with that case's tables in the stand-in, so
//              the machine's load then and the stand-in's state size are in
//              the prediction rather than in the overhead
//   ovh_ms/t   (wall - rule) / T: what orchestration adds per table
//   skew_ms    last minus first start of the first min(T, P) tables (the
//              stand-in's run log)
//   cpu_ms     CPU time of this process (the servant side, children
//              excluded) during the call
//   rss_mb     peak resident set of this process so far
// Then cancellation: state 8 written while tables run; latency from the
// write to the reply, and whether any table started after it.
//
// Default (--quick, what fits a shared machine): d = 0.05 s with T in
// {1, 8, 64} x P in {1, 2, 4, 8} and T = 512 at P = 8; d = 2 s with T in
// {1, 8} x P in {1, 8}; d = 5 s with T in {1, 8} at P = 8. --full runs
// T in {1, 8, 64, 512, 1024} x P in {1, 2, 4, 8} at 0.05 s and T in
// {1, 8, 64} x P in {1, 2, 4, 8} at 2 s and 5 s (about 40 minutes: one
// owner makes short tasks run one after another); --long only the 2 s and
// 5 s part of it.

#include <ace/Log_Msg.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hadoop/hbase_client/shell_client.h"
#include "hadoop/servant/hbase/wal_replay_handler.h"
#include "host/job/job_activity.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const char* const JOB = "bench-job";

double now_s() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

double cpu_s()
{
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double rss_mb()
{
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

// The dispatch rule from a first pass at `start` (seconds since the epoch):
// each pass starts one waiting table when a worker is free; the next pass
// comes at the next completion or at the whole second of this pass plus 3,
// whichever is first. The time from the first pass to the last completion.
double rule_prediction(int tables, int parallel, double cost, double start)
{
  std::vector<double> running;  // end times
  double t = start;
  int waiting = tables;
  for (;;) {
    std::sort(running.begin(), running.end());
    while (!running.empty() && running.front() <= t + 1e-12)
      running.erase(running.begin());
    if (waiting == 0 && running.empty())
      return t - start;
    if (waiting > 0 && static_cast<int>(running.size()) < parallel) {
      running.push_back(t + cost);
      --waiting;
    }
    std::sort(running.begin(), running.end());
    double const deadline = std::floor(t) + 3;
    double const next_completion = running.empty() ? deadline : running.front();
    t = waiting > 0 ? std::min(next_completion, deadline) : next_completion;
  }
}

class Bench {
public:
  Bench()
    : root_("VANTREL3_ROOT", root_dir_.path()), env_(peer_)
  {
    if (act_.open(JOB, true, true, 0750) != 0)
      std::fprintf(stderr, "cannot open the activity record\n");
    act_->init();
  }

  void make_tables(int n)
  {
    std::string statements = made_ == 0 ? "create_namespace 'ns1';" : "";
    for (int i = made_ + 1; i <= n; ++i)
      statements += "create 'ns1:t" + std::to_string(i) + "', 'cf';";
    if (n > made_ && peer_.shell(statements) != 0)
      std::fprintf(stderr, "cannot create tables\n");
    made_ = std::max(made_, n);
  }

  // One WALPlayer run with no delay, through the shell client.
  double child_cost(int runs)
  {
    peer_.set_table_cost("*", 0);
    hbase::shell::Client const c(peer_.java_home(), peer_.hadoop_home(), peer_.home(), "", {}, 0);
    double const t0 = now_s();
    for (int i = 0; i < runs; ++i)
      c.replay_wal_log("/hbase/WALs", "/bench/c0", "ns1", "t1", 1, 2, "local");
    return (now_s() - t0) / runs;
  }

  struct Run {
    double c0 = 0, start = 0, wall = 0, cpu = 0, skew = 0, cancel_latency = -1;
    std::size_t replayed = 0, started_after_cancel = 0;
    bool success = false;
  };

  // cancel_after < 0: no cancellation.
  Run replay(int tables, int parallel, double cost, double cancel_after = -1)
  {
    make_tables(tables);
    Run r;
    r.c0 = child_cost(5);
    peer_.set_table_cost("*", cost);
    peer_.clear_invocations();
    act_->state = JOB_STATE_RUNNING;
    Array items;
    for (int i = 1; i <= tables; ++i)
      items.push_back(Object{{"hbase_namespace", "ns1"}, {"table", "t" + std::to_string(i)},
                             {"wal_start_ms_timestamp", 1}, {"wal_end_ms_timestamp", 2}});
    Object p{{"info", Object{{"uuid", "hb"}, {"cluster_uuid", "c"}}}, {"job_def_id", JOB},
             {"wal_log_dir_path", "/hbase/WALs"}, {"export_dir_path", "/bench/wal"},
             {"mapreduce_framework", "local"}, {"parallel", parallel}, {"items", items}};
    hbase::JSON_RPC_WAL_Replay_Handler h;
    test_support::Capture_Channel channel;
    double cancel_time = 0;
    double const cpu0 = cpu_s();
    double const t0 = now_s();
    std::thread canceler;
    if (cancel_after >= 0)
      canceler = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(cancel_after));
        cancel_time = now_s();
        act_->state = JOB_STATE_CANCELING;
      });
    h.handle_object(channel.weak(), test_support::make_request("hadoop.hbase.wal.replay", Value(p)));
    double const t1 = now_s();
    if (canceler.joinable())
      canceler.join();
    r.wall = t1 - t0;
    r.cpu = cpu_s() - cpu0;
    if (channel.result().type() == json_spirit::obj_type) {
      r.success = channel.result().get_obj().at("success").get_bool();
      r.replayed = channel.result().get_obj().at("items").get_array().size();
    }
    std::vector<double> starts;
    for (const Object& run : peer_.table_runs())
      if (run.at("event") == Value("start"))
        starts.push_back(run.at("t").get_real());
    std::sort(starts.begin(), starts.end());
    // The first pass, as near as the stand-in sees it: its whole second
    // decides when every timed pass falls.
    r.start = starts.empty() ? t0 : starts.front();
    std::size_t const first = std::min<std::size_t>(starts.size(), static_cast<std::size_t>(parallel));
    if (first > 1)
      r.skew = starts[first - 1] - starts[0];
    if (cancel_after >= 0) {
      r.cancel_latency = t1 - cancel_time;
      r.started_after_cancel =
        static_cast<std::size_t>(std::count_if(starts.begin(), starts.end(), [&](double s) { return s > cancel_time; }));
    }
    return r;
  }

private:
  test_support::Temp_Dir root_dir_;
  test_peers::HBase_Peer peer_;
  test_support::Scoped_Env root_;
  test_peers::HBase_Peer_Env env_;
  Job_Activity_Handle act_;
  int made_ = 0;
};

struct Case {
  int tables;
  int parallel;
  double cost;
};

}  // namespace

int main(int argc, char** argv)
{
  std::string const mode = argc > 1 ? argv[1] : "--quick";
  ACE_LOG_MSG->priority_mask(LM_ERROR | LM_CRITICAL | LM_ALERT | LM_EMERGENCY, ACE_Log_Msg::PROCESS);
  std::vector<Case> cases;
  std::vector<int> const all_p = {1, 2, 4, 8};
  if (mode == "--full" || mode == "--long") {
    for (int t : {1, 8, 64, 512, 1024})
      for (int p : mode == "--full" ? all_p : std::vector<int>())
        cases.push_back({t, p, 0.05});
    for (double d : {2.0, 5.0})
      for (int t : {1, 8, 64})
        for (int p : all_p)
          cases.push_back({t, p, d});
  } else {
    for (int t : {1, 8, 64})
      for (int p : all_p)
        cases.push_back({t, p, 0.05});
    cases.push_back({512, 8, 0.05});
    for (int t : {1, 8})
      for (int p : {1, 8})
        cases.push_back({t, p, 2.0});
    for (int t : {1, 8})
      cases.push_back({t, 8, 5.0});
  }

  Bench bench;
  std::printf("| T | P | d (s) | c0 (ms) | wall (s) | rule (s) | ceil(T/P)*d' (s) | ovh/table (ms) | skew (ms) | "
              "cpu (ms) | rss (MB) | ok |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    Bench::Run const r = bench.replay(c.tables, c.parallel, c.cost);
    double const d = c.cost + r.c0;
    double const rule = rule_prediction(c.tables, c.parallel, d, r.start);
    double const ideal = std::ceil(static_cast<double>(c.tables) / c.parallel) * d;
    std::printf("| %d | %d | %.2f | %.1f | %.2f | %.2f | %.2f | %.1f | %.0f | %.0f | %.1f | %s |\n", c.tables,
                c.parallel, c.cost, r.c0 * 1000, r.wall, rule, ideal, (r.wall - rule) / c.tables * 1000, r.skew * 1000, r.cpu * 1000,
                rss_mb(), r.success && r.replayed == static_cast<std::size_t>(c.tables) ? "yes" : "NO");
    std::fflush(stdout);
  }

  std::printf("\n| cancel: T | P | d (s) | written at (s) | latency (s) | replayed | started after | success |\n"
              "|---|---|---|---|---|---|---|---|\n");
  for (Case const c : {Case{64, 4, 0.05}, Case{8, 8, 2.0}}) {
    double const at = c.cost < 1 ? 1.0 : 2.5;
    Bench::Run const r = bench.replay(c.tables, c.parallel, c.cost, at);
    std::printf("| %d | %d | %.2f | %.1f | %.2f | %zu | %zu | %s |\n", c.tables, c.parallel, c.cost, at,
                r.cancel_latency, r.replayed, r.started_after_cancel, r.success ? "true" : "false");
    std::fflush(stdout);
  }
  return 0;
}
