// The task scheduler against a plain thread pool, in the same run.
//
// Each case runs one batch of tasks that sleep task_ms (0 or 10 ms) on 1, 4
// or 16 workers. The scheduler gets the batch spread over 1 or 16 owners;
// the plain pool is the scheduler's own worker pool fed directly (every task
// queued up front, no owners, no passes), so the difference is what the
// scheduler's dispatch rule costs and allows.
//
// Figures per case (Google Benchmark counters):
//   makespan_ms    activation to the end of the last task, threads joined
//   lat_p50_us,    how long the i-th task waited after a worker had become
//   lat_p99_us     free for it: start[i] - end[i - workers], over the sorted
//                  start and end times (0 for an ideal pool)
//   sched_cpu_ms   CPU time of the scheduler thread (the plain pool has none)
//   proc_cpu_ms    CPU time of the whole process during the batch
//   avg_in_flight  sum of task run times / makespan
//   max_in_flight  most tasks running at the same moment
//
// Batch sizes: 10,000 tasks of 0 ms; the 10 ms batches default to 200 tasks
// so that a default run stays short (10,000 x 10 ms with one task at a time
// is 100 s per case). Override with --tasks=N / --slow-tasks=N or the
// environment variables SCHED_BENCH_TASKS / SCHED_BENCH_SLOW_TASKS.
// The scheduler's LM_DEBUG lines are masked: the figures are about dispatch,
// not log output.

#include <benchmark/benchmark.h>

#include <ace/Log_Msg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "models/task/details/thread_task_worker.h"
#include "models/task/thread_task_scheduler.h"

namespace {

std::int64_t clock_ns(clockid_t clock)
{
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t steady_ns() { return clock_ns(CLOCK_MONOTONIC); }

// Start and end of every task, and how many ran at once.
class Recorder {
public:
  Recorder(int tasks, int task_ms) : task_ms_(task_ms), start_(tasks), end_(tasks) {}

  void run(int i)
  {
    start_[i] = steady_ns();
    int const now = ++in_flight_;
    int seen = max_in_flight_.load();
    while (now > seen && !max_in_flight_.compare_exchange_weak(seen, now)) {
    }
    if (task_ms_ > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(task_ms_));
    --in_flight_;
    end_[i] = steady_ns();
  }

  void report(benchmark::State& state, int workers, std::int64_t makespan_ns) const
  {
    std::vector<std::int64_t> starts(start_), ends(end_);
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    std::vector<std::int64_t> waits;
    for (std::size_t i = static_cast<std::size_t>(workers); i < starts.size(); ++i)
      waits.push_back(std::max<std::int64_t>(0, starts[i] - ends[i - workers]));
    std::sort(waits.begin(), waits.end());
    auto percentile = [&waits](double p) {
      if (waits.empty())
        return 0.0;
      std::size_t const k = std::min(waits.size() - 1, static_cast<std::size_t>(p * waits.size()));
      return waits[k] / 1e3;
    };
    std::int64_t busy = 0;
    for (std::size_t i = 0; i < start_.size(); ++i)
      busy += end_[i] - start_[i];

    state.counters["tasks"] = static_cast<double>(start_.size());
    state.counters["makespan_ms"] = makespan_ns / 1e6;
    state.counters["lat_p50_us"] = percentile(0.50);
    state.counters["lat_p99_us"] = percentile(0.99);
    state.counters["avg_in_flight"] = makespan_ns > 0 ? static_cast<double>(busy) / makespan_ns : 0.0;
    state.counters["max_in_flight"] = max_in_flight_.load();
  }

private:
  int task_ms_;
  std::vector<std::int64_t> start_, end_;
  std::atomic<int> in_flight_{0}, max_in_flight_{0};
};

void run_scheduler(benchmark::State& state, int tasks, int task_ms, int workers, int owners)
{
  for (auto _ : state) {
    Recorder recorder(tasks, task_ms);
    // The whole batch waits up front, so the enqueue limit is the batch size.
    Thread_Task_Scheduler<int> scheduler(tasks);
    std::atomic<std::int64_t> scheduler_cpu_ns{0};
    // Asked once per pass on the scheduler thread, last at the pass that ends the run.
    scheduler.register_stop_callback([&scheduler_cpu_ns] {
      scheduler_cpu_ns = clock_ns(CLOCK_THREAD_CPUTIME_ID);
      return false;
    });
    std::vector<std::string> names;
    for (int o = 0; o < owners; ++o)
      names.push_back("owner" + std::to_string(o));
    for (int i = 0; i < tasks; ++i)
      scheduler.enqueue_task(std::make_shared<int>(i), names[i % owners].c_str(), 0, "bench", nullptr);

    std::int64_t const cpu0 = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    std::int64_t const t0 = steady_ns();
    scheduler.activate(workers, [&recorder](const std::shared_ptr<int>& i) {
      recorder.run(*i);
      return Task_Base::CODE_SUCCESS;
    });
    scheduler.wait();
    std::int64_t const makespan = steady_ns() - t0;

    state.SetIterationTime(makespan / 1e9);
    recorder.report(state, workers, makespan);
    state.counters["sched_cpu_ms"] = scheduler_cpu_ns.load() / 1e6;
    state.counters["proc_cpu_ms"] = (clock_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e6;
    if (scheduler.scheduler().succeeded_count() != static_cast<std::uint32_t>(tasks))
      state.SkipWithError("not every task succeeded");
  }
}

struct Pool_Task : Thread_Task<Pool_Task> {
  Pool_Task(Recorder& recorder, int index) : recorder_(recorder), index_(index) {}
  Task_Base::Error call() override
  {
    recorder_.run(index_);
    return Task_Base::CODE_SUCCESS;
  }
  Recorder& recorder_;
  int index_;
};

void run_thread_pool(benchmark::State& state, int tasks, int task_ms, int workers)
{
  for (auto _ : state) {
    Recorder recorder(tasks, task_ms);
    Thread_Task_Worker<Pool_Task> pool;
    // The whole batch is queued before the threads start, as the
    // scheduler's is; start sizes the queue the same way later.
    std::size_t const bytes = (static_cast<std::size_t>(tasks) + 1) * sizeof(std::shared_ptr<Pool_Task>);
    pool.msg_queue()->high_water_mark(bytes);
    pool.msg_queue()->low_water_mark(bytes);
    for (int i = 0; i < tasks; ++i) {
      auto task = std::make_shared<Pool_Task>(recorder, i);
      pool.enqueue(task);
    }

    std::int64_t const cpu0 = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    std::int64_t const t0 = steady_ns();
    pool.start(workers, static_cast<unsigned>(tasks));
    pool.stop();
    std::int64_t const makespan = steady_ns() - t0;

    state.SetIterationTime(makespan / 1e9);
    recorder.report(state, workers, makespan);
    state.counters["sched_cpu_ms"] = 0;
    state.counters["proc_cpu_ms"] = (clock_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e6;
  }
}

int count_setting(int& argc, char** argv, const char* flag, const char* env, int fallback)
{
  int value = fallback;
  if (const char* e = std::getenv(env))
    value = std::atoi(e);
  std::size_t const len = std::strlen(flag);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, len) == 0 && argv[i][len] == '=') {
      value = std::atoi(argv[i] + len + 1);
      for (int j = i; j + 1 < argc; ++j)
        argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  return value > 0 ? value : fallback;
}

void register_cases(int fast_tasks, int slow_tasks)
{
  for (int task_ms : {0, 10}) {
    int const tasks = task_ms == 0 ? fast_tasks : slow_tasks;
    for (int workers : {1, 4, 16}) {
      for (int owners : {1, 16}) {
        std::string const name = "scheduler/task_ms:" + std::to_string(task_ms) + "/workers:" +
                                 std::to_string(workers) + "/owners:" + std::to_string(owners);
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
          run_scheduler(s, tasks, task_ms, workers, owners);
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      }
      std::string const name = "thread_pool/task_ms:" + std::to_string(task_ms) + "/workers:" + std::to_string(workers);
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
        run_thread_pool(s, tasks, task_ms, workers);
      })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv)
{
  int const fast_tasks = count_setting(argc, argv, "--tasks", "SCHED_BENCH_TASKS", 10000);
  int const slow_tasks = count_setting(argc, argv, "--slow-tasks", "SCHED_BENCH_SLOW_TASKS", 200);
  std::printf("scheduler bench: %d tasks of 0 ms, %d tasks of 10 ms per case\n", fast_tasks, slow_tasks);

  ACE_Log_Msg::instance()->priority_mask(LM_ERROR | LM_CRITICAL | LM_ALERT | LM_EMERGENCY, ACE_Log_Msg::PROCESS);

  register_cases(fast_tasks, slow_tasks);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
