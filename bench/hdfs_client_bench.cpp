// The HDFS clients over the fake libhdfs, against plain read(2)/write(2) on
// the same files in the same run.
//
// The fake cluster lives on /dev/shm when there is one (else $TMPDIR), so
// the figures are about the client and the library, not the disk.
//
// Cases (Google Benchmark, bytes_per_second):
//   BM_Read_HDFS_Client/<chunk>     HDFS_Client::read of a 256 MiB file
//   BM_Read_Posix/<chunk>           read(2) of the same file
//   BM_Write_Resumption/<chunk>     HDFS_Resumption_Client::write of 256 MiB
//                                   (every byte copied into the write log)
//   BM_Write_Posix/<chunk>          write(2) of 256 MiB
//   BM_Write_Resumption_Long        one 2 GiB file through the resumption
//                                   client: log_peak_MiB and log_alloc_MiB
//                                   (the write log's counters) against its
//                                   64 MiB bound, and the bound flushes
// Sizes: HDFS_BENCH_MB (default 256) and HDFS_BENCH_LONG_MB (default 2048).

#include <benchmark/benchmark.h>


#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/hdfs_client/hdfs_resumption_client.h"
#include "hadoop/hdfs_client/libhdfs_wrapper.h"
#include "testing/fakehdfs/fake_cluster.h"

namespace {

std::size_t env_mb(const char* name, std::size_t def)
{
  const char* v = std::getenv(name);
  return v != nullptr && std::atoi(v) > 0 ? static_cast<std::size_t>(std::atoi(v)) : def;
}

std::size_t file_bytes() { return env_mb("HDFS_BENCH_MB", 256) << 20; }

// One cluster for the whole run, with the module's table pointing at the
// fake library and a file to read.
struct Bench_Cluster {
  Bench_Cluster()
  {
    fakehdfs::Fake_Cluster::Options o;
    if (::access("/dev/shm", W_OK) == 0)
      o.parent_dir = "/dev/shm";
    cluster = std::make_unique<fakehdfs::Fake_Cluster>(o);
    std::string const conf = cluster->dir() + "/libhdfs.conf";
    fakehdfs::Fake_Cluster::write_libhdfs_conf(conf);
    libhdfs_init(conf.c_str());
    std::string data(file_bytes(), '\0');
    for (std::size_t i = 0; i < data.size(); i += 4096)
      data[i] = static_cast<char>(i >> 12);
    cluster->write_file("/bench/read", data);
  }

  bool connect(HDFS_Client& client) const
  {
    const auto& nn = cluster->namenode("nn1");
    return client.connect(nn.host.c_str(), static_cast<std::uint16_t>(nn.rpc_port), HDFS_Client::Options(),
                          false);
  }

  std::unique_ptr<fakehdfs::Fake_Cluster> cluster;
};

// Destroyed at exit, which removes the cluster directory.
Bench_Cluster& bench_cluster()
{
  static Bench_Cluster c;
  return c;
}

void BM_Read_HDFS_Client(benchmark::State& state)
{
  Bench_Cluster& bc = bench_cluster();
  HDFS_Client client;
  if (!bc.connect(client)) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
  std::size_t total = 0;
  for (auto _ : state) {
    client.open("/bench/read", HDFS_Client::MODE_READ, 0);
    ssize_t n;
    while ((n = client.read(buf.data(), buf.size())) > 0)
      total += static_cast<std::size_t>(n);
    client.close(false);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

void BM_Read_Posix(benchmark::State& state)
{
  std::string const path = bench_cluster().cluster->local_path("/bench/read");
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)));
  std::size_t total = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0)
      total += static_cast<std::size_t>(n);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// Writes `bytes` to `path` through `client` in `chunk`-sized writes.
std::size_t write_file(HDFS_Client& client, const char* path, std::size_t bytes, std::vector<char>& buf)
{
  std::size_t done = 0;
  client.open(path, HDFS_Client::MODE_WRITE, 0);
  while (done < bytes) {
    ssize_t const n = client.write(buf.data(), std::min(buf.size(), bytes - done));
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  client.close(true);
  return done;
}

void BM_Write_Resumption(benchmark::State& state)
{
  Bench_Cluster& bc = bench_cluster();
  HDFS_Resumption_Client client;
  if (!bc.connect(client)) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)), 'w');
  std::size_t total = 0;
  for (auto _ : state)
    total += write_file(client, "/bench/write", file_bytes(), buf);
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  client.rm("/bench/write");
}

void BM_Write_Posix(benchmark::State& state)
{
  std::string const path = bench_cluster().cluster->local_path("/bench") + "/posix";
  std::vector<char> buf(static_cast<std::size_t>(state.range(0)), 'w');
  std::size_t total = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < file_bytes(); done += buf.size())
      total += static_cast<std::size_t>(::write(fd, buf.data(), std::min(buf.size(), file_bytes() - done)));
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  ::unlink(path.c_str());
}

void BM_Write_Resumption_Long(benchmark::State& state)
{
  Bench_Cluster& bc = bench_cluster();
  HDFS_Resumption_Client client;
  if (!bc.connect(client)) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<char> buf(4 << 20, 'L');
  std::size_t const bytes = env_mb("HDFS_BENCH_LONG_MB", 2048) << 20;
  std::size_t total = 0;
  for (auto _ : state)
    total += write_file(client, "/bench/long", bytes, buf);
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["log_bound_MiB"] = static_cast<double>(client.write_log_capacity() >> 20);
  state.counters["log_peak_MiB"] = static_cast<double>(client.write_log().peak()) / (1 << 20);
  state.counters["log_alloc_MiB"] = static_cast<double>(client.write_log().allocated()) / (1 << 20);
  state.counters["bound_flushes"] = static_cast<double>(client.bound_flushes());
  client.rm("/bench/long");
}

BENCHMARK(BM_Read_HDFS_Client)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Posix)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Resumption)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Posix)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Resumption_Long)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
