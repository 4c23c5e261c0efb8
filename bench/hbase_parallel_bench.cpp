// The parallel WAL replay handler ("hadoop.hbase.wal.replay") driven in
// this process with the real task scheduler and process runner over the
// `hbase` stand-in, whose WALPlayer costs a set time per table.
//
//   hbase_parallel_bench [--quick | --short | --long | --full]
//   hbase_parallel_bench --case T P d
//
// One row per case (tables T, parallel P, task cost d), each case run twice:
// to its end, then cancelled.
//   c0_ms      one WALPlayer run of the stand-in with no delay, through the
//              same process runner (the child's own cost; the median of 15),
//              measured just before each case with that case's tables in the
//              stand-in, so the machine's load then and the stand-in's state
//              size are in the prediction rather than in the overhead
//   wall_s     handle_object from call to reply
//   rule_s     what the scheduler's dispatch rule predicts: one owner, so at
//              most one start per pass; a pass after every completion, else
//              when the timed wait ends, at the pass's wall-clock time in
//              whole seconds plus 3 (so 2 to 3 s later); from the first pass
//              (the handler's "Activating" line, or the first table's start
//              in the stand-in less c0's spawn part when that is later), so
//              what comes before it (parsing, opening the record) counts as
//              overhead. Each table costs what it took in the stand-in's run
//              log plus c0's parts before that log's start and after its end
//   ideal_s    ceil(T / P) * (d + c0), a pool that starts every free slot
//   ovh_ms/t   (wall - rule) / T: what orchestration adds per table. With d
//              near 2 s the rule is chaotic: a few milliseconds either way
//              decide whether a completion or the timed pass comes first, and
//              a flip moves the whole run by about one table's cost (--case
//              shows each start beside the rule's)
//   trace_ovh  the same over the run's own events, from the scheduler's
//              debug lines (a worker taking a task, a completion reported):
//              each start's lag behind the pass the rule gives it after the
//              previous start; a near tie decided the other way moves one
//              start, not the rest of the run, so this is what orchestration
//              adds per table when the rule is chaotic (the call up to the
//              activation and the last completion up to the reply included)
//   turn_ms    from a table's end to the next start, less c0's exit and
//              spawn parts: the scheduler's turnaround per table (median),
//              free of such flips
//   skew_ms    last minus first start of the first min(T, P) tables (the
//              stand-in's run log)
//   cpu_ms     CPU time of this process (the servant side, children
//              excluded) during the call
//   rss_mb     peak resident set of this process during the case
//   cancel_ms  the cancelled run: state 8 written halfway through the first
//              table's delay; from the write to the reply
//   c_ovh_ms   of that, what follows the end of the last table that ran
//              (the tables already started finish by design)
//   late       tables that started after the write (must be 0)
//
// --quick (the default, what fits a shared machine): d = 0.05 s with T in
// {1, 8, 64} x P in {1, 2, 4, 8} and T = 512 at P = 8; d = 2 s with T in
// {1, 8} x P in {1, 8}; d = 5 s with T in {1, 8} at P = 8.
// --short: d = 0.05 s with T in {1, 8, 64, 512, 1024} x P in {1, 2, 4, 8}.
// --long: d = 2 s and 5 s with T in {1, 8, 64} x P in {1, 2, 4, 8}.
// --full: --short then --long.
// --case: one case, with where its time went and each table's start beside
// the rule's.

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Backend.h>
#include <ace/Log_Record.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// VmHWM of this process, in MB; reset_peak_rss starts a new peak.
double peak_rss_mb()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "VmHWM:") == 0)
      return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Notes when the handler activates its scheduler (the first pass follows at
// once), and the scheduler's own debug lines: a worker taking a task
// ("Processing task", just after the pass that handed it over) and a
// completion being reported ("Task succeeded" or "Task failed", under the
// lock whose signal brings the next pass). Error lines still reach stderr.
class Scheduler_Line_Clock : public ACE_Log_Msg_Backend {
public:
  Scheduler_Line_Clock()
  {
    ACE_Log_Msg::msg_backend(this);
    ACE_LOG_MSG->set_flags(ACE_Log_Msg::CUSTOM);
    ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR);
    ACE_LOG_MSG->priority_mask(LM_DEBUG | LM_INFO | LM_ERROR | LM_CRITICAL | LM_ALERT | LM_EMERGENCY,
                               ACE_Log_Msg::PROCESS);
  }
  ~Scheduler_Line_Clock() override
  {
    ACE_LOG_MSG->clr_flags(ACE_Log_Msg::CUSTOM);
    ACE_Log_Msg::msg_backend(nullptr);
  }

  int open(const ACE_TCHAR*) override { return 0; }
  int reset() override { return 0; }
  int close() override { return 0; }
  ssize_t log(ACE_Log_Record& record) override
  {
    double const t = now_s();
    const char* const text = record.msg_data();
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::strncmp(text, "Activating", 10) == 0)
      at_ = t;
    else if (std::strncmp(text, "Processing task", 15) == 0)
      taken_.push_back(t);
    else if (std::strncmp(text, "Task succeeded", 14) == 0 || std::strncmp(text, "Task failed", 11) == 0)
      reported_.push_back(t);
    else if (record.type() != LM_INFO && record.type() != LM_DEBUG)
      std::fputs(text, stderr);
    return 0;
  }

  void clear()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    at_ = 0;
    taken_.clear();
    reported_.clear();
  }
  double at() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
  }
  std::vector<double> taken() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
  }
  std::vector<double> reported() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return reported_;
  }

private:
  mutable std::mutex mutex_;
  double at_ = 0;
  std::vector<double> taken_, reported_;
};

// The dispatch rule from a first pass at `start` (seconds since the epoch):
// each pass starts one waiting table when a worker is free; the next pass
// comes at the next completion or at the whole second of this pass plus 3,
// whichever is first. The n-th table started costs costs[n]. The time from
// the first pass to the last completion; each table's start in `starts`.
double rule_prediction(int parallel, const std::vector<double>& costs, double start, std::vector<double>& starts)
{
  std::vector<double> running;  // end times, soonest first
  double t = start;
  std::size_t next = 0;
  for (;;) {
    while (!running.empty() && running.front() <= t + 1e-12)
      running.erase(running.begin());
    if (next == costs.size() && running.empty())
      return t - start;
    if (next < costs.size() && static_cast<int>(running.size()) < parallel) {
      double const end = t + costs[next++];
      running.insert(std::upper_bound(running.begin(), running.end(), end), end);
      starts.push_back(t);
    }
    double const deadline = std::floor(t) + 3;
    double const next_completion = running.empty() ? deadline : running.front();
    t = next < costs.size() ? std::min(next_completion, deadline) : next_completion;
  }
}

double median(std::vector<double> v)
{
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// One stand-in run's cost with no delay, and where it goes: from the spawn
// to the stand-in's start line, and from its end line to the reaped exit.
struct Child_Cost {
  double total = 0, to_start = 0, from_end = 0;
};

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

  // Runs of one table with no delay, through the shell client; the median
  // of each figure, so that a run the machine's load held up does not
  // move every table's cost in the prediction.
  Child_Cost child_cost(int runs)
  {
    peer_.set_table_cost("*", 0);
    peer_.clear_invocations();
    hbase::shell::Client const c(peer_.java_home(), peer_.hadoop_home(), peer_.home(), "", {}, 0);
    std::vector<double> called, returned;
    for (int i = 0; i < runs; ++i) {
      called.push_back(now_s());
      c.replay_wal_log("/hbase/WALs", "/bench/c0", "ns1", "t1", 1, 2, "local");
      returned.push_back(now_s());
    }
    std::vector<double> starts, ends, total, to_start, from_end;
    for (const Object& run : peer_.table_runs())
      (run.at("event") == Value("start") ? starts : ends).push_back(run.at("t").get_real());
    bool const logged = starts.size() == called.size() && ends.size() == called.size();
    for (int i = 0; i < runs; ++i) {
      total.push_back(returned[i] - called[i]);
      to_start.push_back(logged ? starts[i] - called[i] : 0);
      from_end.push_back(logged ? returned[i] - ends[i] : 0);
    }
    return Child_Cost{median(total), median(to_start), median(from_end)};
  }

  struct Run {
    Child_Cost c0;
    double called = 0, activated = 0, replied = 0, cpu = 0, peak_rss = 0, canceled_at = 0;
    std::vector<double> starts, ends;  // the stand-in's run log, each sorted
    // The scheduler's lines: tasks taken by a worker, completions reported.
    std::vector<double> taken, reported;
    // Each table's cost in start order: its time in the stand-in's log plus
    // c0's parts before the start and after the end.
    std::vector<double> costs;
    std::size_t replayed = 0;
    bool success = false;
  };

  // cancel_delay < 0: no cancellation; otherwise state 8 is written that
  // long after the first table started.
  Run replay(int tables, int parallel, double cost, double cancel_delay = -1)
  {
    make_tables(tables);
    Run r;
    r.c0 = child_cost(15);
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
    JSON_RPC_Object_var const request = test_support::make_request("hadoop.hbase.wal.replay", Value(p));
    hbase::JSON_RPC_WAL_Replay_Handler h;
    test_support::Capture_Channel channel;
    std::atomic<bool> replied{false};
    std::thread canceler;
    if (cancel_delay >= 0)
      canceler = std::thread([&] { r.canceled_at = cancel_when_started(cancel_delay, replied); });
    clock_.clear();
    reset_peak_rss();
    double const cpu0 = cpu_s();
    r.called = now_s();
    h.handle_object(channel.weak(), request);
    r.replied = now_s();
    r.cpu = cpu_s() - cpu0;
    r.peak_rss = peak_rss_mb();
    replied = true;
    if (canceler.joinable())
      canceler.join();
    r.activated = clock_.at();
    r.taken = clock_.taken();
    r.reported = clock_.reported();
    std::sort(r.taken.begin(), r.taken.end());
    std::sort(r.reported.begin(), r.reported.end());
    if (channel.result().type() == json_spirit::obj_type) {
      r.success = channel.result().get_obj().at("success").get_bool();
      r.replayed = channel.result().get_obj().at("items").get_array().size();
    }
    std::map<std::string, double> started;
    std::vector<std::pair<double, double>> runs;  // start, time in the stand-in
    for (const Object& run : peer_.table_runs()) {
      double const t = run.at("t").get_real();
      if (run.at("event") == Value("start")) {
        r.starts.push_back(t);
        started[run.at("table").get_str()] = t;
      } else {
        r.ends.push_back(t);
        double const s = started[run.at("table").get_str()];
        runs.emplace_back(s, t - s);
      }
    }
    std::sort(r.starts.begin(), r.starts.end());
    std::sort(r.ends.begin(), r.ends.end());
    std::sort(runs.begin(), runs.end());
    for (const auto& run : runs)
      r.costs.push_back(run.second + r.c0.to_start + r.c0.from_end);
    return r;
  }

private:
  // Waits (bounded) for the first table to start, then `delay` more, and
  // writes state 8; when it was written (0 when the run ended first).
  double cancel_when_started(double delay, const std::atomic<bool>& replied)
  {
    for (int i = 0; i < 60000 && !replied && peer_.tables_with("start").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    if (replied)
      return 0;
    act_->state = JOB_STATE_CANCELING;
    return now_s();
  }

  Scheduler_Line_Clock clock_;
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

std::vector<Case> short_cases()
{
  std::vector<Case> cases;
  for (int t : {1, 8, 64, 512, 1024})
    for (int p : {1, 2, 4, 8})
      cases.push_back({t, p, 0.05});
  return cases;
}

std::vector<Case> long_cases()
{
  std::vector<Case> cases;
  for (double d : {2.0, 5.0})
    for (int t : {1, 8, 64})
      for (int p : {1, 2, 4, 8})
        cases.push_back({t, p, d});
  return cases;
}

std::vector<Case> quick_cases()
{
  std::vector<Case> cases;
  for (int t : {1, 8, 64})
    for (int p : {1, 2, 4, 8})
      cases.push_back({t, p, 0.05});
  cases.push_back({512, 8, 0.05});
  for (int t : {1, 8})
    for (int p : {1, 8})
      cases.push_back({t, p, 2.0});
  for (int t : {1, 8})
    cases.push_back({t, 8, 5.0});
  return cases;
}

// The first pass: after the activation, and a spawn before the first table
// reached the stand-in (starting the workers can come between the two). Its
// fraction of a second places every timed pass.
double first_pass(const Bench::Run& r)
{
  return r.starts.empty() ? r.activated : std::max(r.activated, r.starts.front() - r.c0.to_start);
}

double rule_of(const Case& c, const Bench::Run& r, std::vector<double>& starts)
{
  return rule_prediction(c.parallel, r.costs, first_pass(r), starts);
}

// The rule replayed over the run's own events, one start at a time, from
// the scheduler's own lines: start k is due at the first pass after start
// k-1's at which a worker is free. Every completion reported brings one
// pass (one reported while the previous pass ran brings the next pass at
// once), and without one a pass comes at the previous pass's whole second
// plus 3. A start is a worker taking the task, just after its pass. Each
// step is anchored at the actual previous start, so a near tie that the
// run and the simulated rule decide differently moves one start, not every
// start after it. Each start's lag behind its due time, in start order (the
// first start's from the activation, which the first pass follows).
struct Due_Start {
  double due = 0;      // when the rule's pass for it comes
  double lag = 0;      // its start less that
  bool timed = false;  // that pass ends a timed wait
  int in_flight = 0;   // tables running at that pass
};

std::vector<Due_Start> due_starts(int parallel, const Bench::Run& r)
{
  std::vector<Due_Start> lags;
  const std::vector<double>& taken = r.taken;
  const std::vector<double>& reported = r.reported;
  if (taken.empty())
    return lags;
  lags.push_back(Due_Start{r.activated, taken[0] - r.activated, false, 0});
  double previous = std::max(r.activated, taken[0]);
  std::size_t signalled = 0;  // completions whose pass has come
  for (std::size_t k = 1; k < taken.size(); ++k) {
    double t = previous;
    bool timed = false;
    long running = 0;
    for (std::size_t step = 0; step < 2 * reported.size() + 8; ++step) {
      double const deadline = std::floor(t) + 3;
      timed = !(signalled < reported.size() && reported[signalled] <= deadline);
      t = timed ? deadline : std::max(t, reported[signalled++]);
      running = static_cast<long>(k) - (std::upper_bound(reported.begin(), reported.end(), t) - reported.begin());
      if (running < parallel)
        break;
    }
    lags.push_back(Due_Start{t, taken[k] - t, timed, static_cast<int>(running)});
    previous = std::max(t, taken[k]);
  }
  return lags;
}

// Wall time less what the rule needs over the run's own events, per table:
// the call up to the activation, every start's lag behind its due time, and
// the last completion reported up to the reply.
double trace_overhead(const Case& c, const Bench::Run& r)
{
  if (r.taken.empty() || r.reported.empty())
    return 0;
  double lag = 0;
  for (const Due_Start& d : due_starts(c.parallel, r))
    lag += d.lag;
  double const head = r.activated - r.called;
  double const tail = r.replied - r.reported.back();
  return (head + lag + tail) / c.tables;
}

// From a table's end in the stand-in to the next table's start there, less
// c0's parts after the end and before the start (the child's own exit and
// spawn): the scheduler's turnaround from a completion to the next start,
// the median over the completions that had a table waiting. Unlike wall
// minus rule it does not depend on whether a completion or a timed pass
// came first.
double turnaround(const Bench::Run& r)
{
  std::vector<double> gaps;
  for (double end : r.ends) {
    auto const next = std::upper_bound(r.starts.begin(), r.starts.end(), end);
    if (next != r.starts.end())
      gaps.push_back(*next - end - r.c0.to_start - r.c0.from_end);
  }
  return median(gaps);
}

void print_row(const Case& c, const Bench::Run& r, const Bench::Run& canceled)
{
  std::vector<double> predicted;
  double const rule = rule_of(c, r, predicted);
  double const d = c.cost + r.c0.total;
  double const ideal = std::ceil(static_cast<double>(c.tables) / c.parallel) * d;
  std::size_t const first = std::min<std::size_t>(r.starts.size(), static_cast<std::size_t>(c.parallel));
  double const skew = first > 1 ? r.starts[first - 1] - r.starts[0] : 0;
  double const wall = r.replied - r.called;
  bool const ok = r.success && r.replayed == static_cast<std::size_t>(c.tables);

  double cancel_ms = -1, cancel_ovh_ms = -1;
  std::size_t late = 0;
  if (canceled.canceled_at > 0) {
    cancel_ms = (canceled.replied - canceled.canceled_at) * 1000;
    double const last_end = canceled.ends.empty() ? canceled.canceled_at : canceled.ends.back();
    cancel_ovh_ms = (canceled.replied - std::max(last_end, canceled.canceled_at)) * 1000;
    late = static_cast<std::size_t>(std::count_if(canceled.starts.begin(), canceled.starts.end(),
                                                  [&](double s) { return s > canceled.canceled_at; }));
  }
  std::printf("| %d | %d | %.2f | %.1f | %.3f | %.3f | %.3f | %.1f | %.1f | %.1f | %.0f | %.0f | %.1f | %.0f | %.1f | %zu | %s |\n",
              c.tables, c.parallel, c.cost, r.c0.total * 1000, wall, rule, ideal, (wall - rule) / c.tables * 1000,
              trace_overhead(c, r) * 1000, turnaround(r) * 1000, skew * 1000, r.cpu * 1000, r.peak_rss, cancel_ms, cancel_ovh_ms, late,
              ok ? "yes" : "NO");
  std::fflush(stdout);
}

// Where one case's time went, and each start beside the rule's.
void trace_case(Bench& bench, const Case& c)
{
  // A servant has served requests before: the C library's thread stacks
  // and memory arenas of earlier workers are there to be reused.
  bench.replay(c.tables, c.parallel, c.cost);
  Bench::Run const r = bench.replay(c.tables, c.parallel, c.cost);
  std::vector<double> predicted;
  double const rule = rule_of(c, r, predicted);
  double const wall = r.replied - r.called;
  std::printf("c0 %.1f ms (spawn to start %.1f, end to reaped %.1f); wall %.4f s, rule %.4f s, over %.1f ms\n",
              r.c0.total * 1000, r.c0.to_start * 1000, r.c0.from_end * 1000, wall, rule, (wall - rule) * 1000);
  if (r.starts.empty() || r.ends.empty())
    return;
  double run_excess = 0;
  for (std::size_t i = 0; i < r.starts.size() && i < r.ends.size(); ++i)
    run_excess += r.ends[i] - r.starts[i];
  run_excess = run_excess / r.starts.size() - c.cost - (r.c0.total - r.c0.to_start - r.c0.from_end);
  std::printf("call to activation %.2f ms; activation to first start %.2f ms (c0's part %.2f); "
              "mean run over d + c0's part %.2f ms; last end to reply %.2f ms (c0's part %.2f); cpu %.1f ms\n",
              (r.activated - r.called) * 1000, (r.starts[0] - r.activated) * 1000, r.c0.to_start * 1000,
              run_excess * 1000, (r.replied - r.ends.back()) * 1000, r.c0.from_end * 1000, r.cpu * 1000);
  double const pass = first_pass(r);
  std::printf("first pass %.2f ms after the activation, at %.3f past the whole second\n",
              (pass - r.activated) * 1000, pass - std::floor(pass));
  std::vector<Due_Start> const due = due_starts(c.parallel, r);
  for (std::size_t i = 0; i < r.starts.size() && i < due.size(); ++i)
    std::printf("start %zu: in the stand-in %.3f s, rule %.3f s; taken %.3f s, due %.3f s (%s pass, %d running), "
                "lag %.1f ms\n",
                i + 1, r.starts[i] - pass, i < predicted.size() ? predicted[i] - pass : -1.0, r.taken[i] - pass,
                due[i].due - pass,
                due[i].timed ? "timed" : "end", due[i].in_flight, due[i].lag * 1000);
  for (std::size_t i = 0; i < r.reported.size(); ++i)
    std::printf("completion %zu reported: %.3f s\n", i + 1, r.reported[i] - pass);
  std::printf("trace overhead %.1f ms per table\n", trace_overhead(c, r) * 1000);
}

}  // namespace

int main(int argc, char** argv)
{
  std::string const mode = argc > 1 ? argv[1] : "--quick";
  std::vector<Case> cases;
  if (mode == "--case" && argc == 5) {
    Bench bench;
    trace_case(bench, Case{std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4])});
    return 0;
  }
  if (mode == "--short" || mode == "--full")
    cases = short_cases();
  if (mode == "--long" || mode == "--full") {
    std::vector<Case> const more = long_cases();
    cases.insert(cases.end(), more.begin(), more.end());
  }
  if (mode == "--quick")
    cases = quick_cases();
  if (cases.empty()) {
    std::fprintf(stderr, "usage: %s [--quick | --short | --long | --full | --case T P d]\n", argv[0]);
    return 2;
  }

  Bench bench;
  std::printf("| T | P | d (s) | c0 (ms) | wall (s) | rule (s) | ceil(T/P)*d' (s) | ovh/table (ms) | trace ovh/table (ms) | "
              "turn (ms) | skew (ms) | cpu (ms) | rss (MB) | cancel (ms) | cancel ovh (ms) | late | ok |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    Bench::Run const r = bench.replay(c.tables, c.parallel, c.cost);
    Bench::Run const canceled = bench.replay(c.tables, c.parallel, c.cost, c.cost / 2);
    print_row(c, r, canceled);
  }
  return 0;
}
