// The backup-set writer and reader over the local file system, side by side
// with tar on the same tree in the same run.
//
// Tree "mixed": 8 files of 16 MiB and 512 files of 8 KiB (~132 MiB), half
// of each file compressible text, half noise. Cases:
//   Backup/<compression>/<channels>   write a set of the tree
//   Restore/<compression>/<channels>  restore it (channels reader threads)
//   Tar_Create, Tar_Extract           tar -cf / tar -xf of the same tree
// Tree "memory": the writer's peak memory for few large and many small
// files, to show that it does not grow with file size or count:
//   Backup_Memory/one_256MiB_file, Backup_Memory/20000_small_files
//
// Figures (counters):
//   MiB_per_s      source bytes per second of wall time
//   stored_ratio   set bytes on disk / source bytes
//   peak_rss_MiB   the process's peak resident memory during the case
//                  (the peak is reset before it, /proc/self/clear_refs)
// Set BACKUP_SET_BENCH_DIR to place the trees (default $TMPDIR or /tmp).

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/mtf/metadata.h"
#include "host/mtf/pool_lookup.h"
#include "mtf_backup/mtf_backup.h"
#include "mtf_backup/mtf_restore.h"
#include "testing/localfs/local_backup_callback.h"
#include "testing/localfs/local_restore_callback.h"
#include "testing/localfs/tree_tools.h"

namespace {

// The trees, the pool and the restores live here; removed at exit.
struct Bench_Dir {
  Bench_Dir()
  {
    const char* base = std::getenv("BACKUP_SET_BENCH_DIR");
    if (base == nullptr || *base == '\0')
      base = std::getenv("TMPDIR");
    path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/setbench.XXXXXX";
    // mkdtemp replaces the trailing XXXXXX of path in place, which is why path is passed as a
    // writable buffer; if the directory cannot be made, the process aborts, since no case can run
    // without it.
    if (::mkdtemp(&path[0]) == nullptr)
      std::abort();
    std::string pool = path + "/pool";
    ::mkdir(pool.c_str(), 0755);
    MTF::set_pool_lookup([pool](const std::string&, const std::string&, Pool_Info& info) {
      info.url = "file://" + pool;
      return true;
    });
  }
  // Removal goes through the shell with rm -rf when the static in bench_root is destroyed at exit.
  ~Bench_Dir() { std::system(("rm -rf '" + path + "'").c_str()); }

  std::string path;
};

const std::string& bench_root()
{
  // This function-local static is made on the first call only, so every case shares one directory,
  // one pool and one pool lookup.
  static Bench_Dir dir;
  return dir.path;
}

int run(const std::string& cmd)
{
  return std::system(cmd.c_str());
}

// Builds a tree once: `big` files of `big_size` and `small` files of
// `small_size` bytes.
std::string tree(const char* name, int big, std::uint64_t big_size, int small,
                 std::uint64_t small_size)
{
  std::string dir = bench_root() + "/" + name;
  struct stat st;
  // An existing directory is reused as it is, so each tree is written once per run; its contents
  // are not checked.
  if (::stat(dir.c_str(), &st) == 0)
    return dir;
  ::mkdir(dir.c_str(), 0755);
  // Each file gets its own seed, counting up from 1 across the big files and then the small ones.
  std::uint32_t seed = 1;
  for (int i = 0; i < big; ++i)
    localfs::write_file(dir + "/big" + std::to_string(i), big_size, seed++);
  for (int i = 0; i < small; ++i) {
    // Small files go 100 to a subdirectory: files 0 to 99 go in d0, so 512 files fill d0 to d5.
    // The mkdir on a subdirectory that already exists simply fails, and that failure is ignored.
    std::string sub = dir + "/d" + std::to_string(i / 100);
    ::mkdir(sub.c_str(), 0755);
    localfs::write_file(sub + "/s" + std::to_string(i), small_size, seed++);
  }
  return dir;
}

std::string mixed_tree()
{
  // This gives 8 x 16 MiB = 128 MiB plus 512 x 8 KiB = 4 MiB, so the tree is 132 MiB.
  return tree("mixed", 8, 16u << 20, 512, 8192);
}

long peak_rss_kib()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0)
      return std::atol(line.c_str() + 6);
  return 0;
}

void reset_peak_rss()
{
  // Writing 5 to clear_refs resets the process's peak resident size (VmHWM) to its current size.
  // This lets each case report only its own peak.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// This runs one backup of src into the bench pool under uri prefix `prefix`. It returns whether
// the backup succeeded, and stores the set's storage size in *stored unless stored is null.
bool backup(const std::string& src, const std::string& prefix, std::uint16_t compression,
            std::size_t channels, std::uint64_t* stored)
{
  MTF::Metadata meta;
  MTF_Backup b(MTF::Event_Handler_var(new MTF::Event_Handler), meta, MTF::Log_Callback_var());
  b.add_source(src);
  b.pool_uuid("bench");
  b.minor_resource_id("bench");
  b.uri_prefix(prefix);
  b.compression(compression);
  b.channel_num(channels);
  b.callback_factory(MTF::IBackup_Callback_Factory_var(new localfs::Local_Backup_Callback_Factory));
  bool ok = b.backup("");
  if (stored != nullptr)
    *stored = b.set_storage_size();
  return ok;
}

const char* compression_name(std::uint16_t c)
{
  // Any value other than NONE or LZOP is named "zstd".
  return c == MTF_COMPRESSION_NONE ? "none" : c == MTF_COMPRESSION_LZOP ? "lzop" : "zstd";
}

void BM_Backup(benchmark::State& state)
{
  std::string src = mixed_tree();
  std::uint64_t bytes = localfs::tree_bytes(src);
  std::uint16_t compression = static_cast<std::uint16_t>(state.range(0));
  std::size_t channels = static_cast<std::size_t>(state.range(1));
  std::uint64_t stored = 0;
  int n = 0;
  reset_peak_rss();
  for (auto _ : state) {
    // The iteration counter in the prefix gives every iteration a fresh set, so no run finds an
    // earlier set under its prefix.
    std::string prefix = std::string("b-") + compression_name(compression) + "-" +
                         std::to_string(channels) + "-" + std::to_string(n++);
    if (!backup(src, prefix, compression, channels, &stored))
      state.SkipWithError("backup failed");
    state.PauseTiming();
    // The set is deleted with the timer paused, so the deletion does not count toward the backup's
    // time and the pool does not grow between iterations.
    run("rm -rf '" + bench_root() + "/pool/" + prefix + "'");
    state.ResumeTiming();
  }
  // With kIsIterationInvariantRate, this per-iteration byte figure is multiplied by the iteration
  // count and divided by the elapsed time, which gives MiB per second.
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  // The stored size is taken from the last iteration only.
  state.counters["stored_ratio"] = static_cast<double>(stored) / static_cast<double>(bytes);
  state.counters["peak_rss_MiB"] = peak_rss_kib() / 1024.0;
}

void BM_Restore(benchmark::State& state)
{
  std::string src = mixed_tree();
  std::uint64_t bytes = localfs::tree_bytes(src);
  std::uint16_t compression = static_cast<std::uint16_t>(state.range(0));
  std::size_t channels = static_cast<std::size_t>(state.range(1));
  std::string prefix = std::string("r-") + compression_name(compression) + "-" + std::to_string(channels);
  // The set to restore is written once, before the timed loop, and is deleted at the end of the
  // case.
  if (!backup(src, prefix, compression, channels, nullptr)) {
    state.SkipWithError("backup failed");
    return;
  }
  std::string target = bench_root() + "/restore-" + prefix;
  reset_peak_rss();
  for (auto _ : state) {
    state.PauseTiming();
    // The restore target is emptied and recreated with the timer paused, so each restore writes
    // into an empty directory.
    run("rm -rf '" + target + "' && mkdir -p '" + target + "'");
    state.ResumeTiming();
    MTF_Restore r(MTF::Event_Handler_var(new MTF::Event_Handler), MTF::Log_Callback_var());
    r.pool_uuid("bench", false);
    r.backup_uri_prefix(prefix);
    r.backup_minor_resource_id("bench");
    r.target_location(target);
    r.seq(1);
    r.channel_num(channels);
    // The concurrency is set to the channel count as well.
    r.concurrent(channels);
    r.callback_factory(MTF::IRestore_Callback_Factory_var(new localfs::Local_Restore_Callback_Factory));
    if (!r.restore(""))
      state.SkipWithError("restore failed");
  }
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MiB"] = peak_rss_kib() / 1024.0;
  run("rm -rf '" + target + "' '" + bench_root() + "/pool/" + prefix + "'");
}

void BM_Tar_Create(benchmark::State& state)
{
  std::string src = mixed_tree();
  std::uint64_t bytes = localfs::tree_bytes(src);
  std::string out = bench_root() + "/tree.tar";
  for (auto _ : state) {
    // The sync -f makes the timed run include flushing the archive's file system, not just writing
    // into the page cache.
    if (run("tar -cf '" + out + "' -C '" + src + "' . && sync -f '" + out + "'") != 0)
      state.SkipWithError("tar failed");
  }
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tar_Extract(benchmark::State& state)
{
  std::string src = mixed_tree();
  std::uint64_t bytes = localfs::tree_bytes(src);
  std::string tar = bench_root() + "/tree.tar";
  std::string target = bench_root() + "/untar";
  // The archive is created once, untimed; only the extraction is measured.
  run("tar -cf '" + tar + "' -C '" + src + "' .");
  for (auto _ : state) {
    state.PauseTiming();
    run("rm -rf '" + target + "' && mkdir -p '" + target + "'");
    state.ResumeTiming();
    if (run("tar -xf '" + tar + "' -C '" + target + "'") != 0)
      state.SkipWithError("tar failed");
  }
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  run("rm -rf '" + target + "' '" + tar + "'");
}

void BM_Backup_Memory(benchmark::State& state)
{
  // Argument 0 builds one 256 MiB file. Argument 1 builds 20000 files of 512 bytes, spread over
  // 200 subdirectories.
  std::string src = state.range(0) == 0 ? tree("one-large", 1, 256u << 20, 0, 0)
                                        : tree("many-small", 0, 0, 20000, 512);
  int n = 0;
  reset_peak_rss();
  for (auto _ : state) {
    std::string prefix = "m-" + std::to_string(state.range(0)) + "-" + std::to_string(n++);
    if (!backup(src, prefix, MTF_COMPRESSION_ZSTD, 1, nullptr))
      state.SkipWithError("backup failed");
    state.PauseTiming();
    run("rm -rf '" + bench_root() + "/pool/" + prefix + "'");
    state.ResumeTiming();
  }
  state.counters["peak_rss_MiB"] = peak_rss_kib() / 1024.0;
}

void compressions_and_channels(benchmark::internal::Benchmark* b)
{
  // These loops give six argument pairs: each compression with 1 and with 4 channels.
  for (int c : {MTF_COMPRESSION_NONE, MTF_COMPRESSION_LZOP, MTF_COMPRESSION_ZSTD})
    for (int ch : {1, 4})
      b->Args({c, ch});
}

// Each case runs a fixed number of iterations, timed by wall clock, so that work in other threads
// and in child processes is counted.
BENCHMARK(BM_Tar_Create)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Backup)->Apply(compressions_and_channels)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Tar_Extract)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Restore)->Apply(compressions_and_channels)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Backup_Memory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
