// A read loop through libfakehdfs.so beside the same loop over read(2): the
// fake must move data at the speed of the page cache, adding no more than a
// system call per read.

#include "testing/fakehdfs/fake_cluster.h"
#include "testing/fakehdfs/libhdfs_table.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const size_t kFileSize = 64 << 20;

// Made on first use and removed at exit with its 64 MiB file.
fakehdfs::Fake_Cluster& cluster() {
  static fakehdfs::Fake_Cluster c;
  static bool filled = (c.write_file("/bench/f", std::string(kFileSize, 'x')), true);
  (void)filled;
  return c;
}

void BM_local_read(benchmark::State& state) {
  std::vector<char> buf(static_cast<size_t>(state.range(0)));
  std::string path = cluster().local_path("/bench/f");
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) benchmark::DoNotOptimize(buf.data());
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_fakehdfs_read(benchmark::State& state) {
  const fakehdfs::Libhdfs& lib = fakehdfs::libhdfs();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  const auto& nn = cluster().namenode("nn1");
  hdfsBuilder* b = lib.hdfsNewBuilder();
  lib.hdfsBuilderSetNameNode(b, nn.host.c_str());
  lib.hdfsBuilderSetNameNodePort(b, static_cast<tPort>(nn.rpc_port));
  lib.hdfsBuilderSetForceNewInstance(b);
  hdfsFS fs = lib.hdfsBuilderConnect(b);
  std::vector<char> buf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    hdfsFile f = lib.hdfsOpenFile(fs, "/bench/f", O_RDONLY, 0, 0, 0);
    tSize n;
    while ((n = lib.hdfsRead(fs, f, buf.data(), static_cast<tSize>(buf.size()))) > 0)
      benchmark::DoNotOptimize(buf.data());
    lib.hdfsCloseFile(fs, f);
  }
  lib.hdfsDisconnect(fs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_local_read)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_fakehdfs_read)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
