// A process in which the module's libhdfs loader ran at load time, with
// whatever environment the test gave it (VANTREL3_ROOT, COMPONENT). Prints
// the state of the entry-point table and, given a NameNode, whether a client
// can connect:
//
//   libhdfs_probe [--init PATH] [HOST PORT]
//
// stdout: "entry <name> set|null" per entry, "loaded 0|1", "connect 0|1".
// The module's log lines go to stderr.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hadoop/hdfs_client/hdfs_client.h"
#include "hadoop/hdfs_client/libhdfs_wrapper.h"

int main(int argc, char** argv)
{
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--init") == 0) {
    libhdfs_init(argv[arg + 1]);
    arg += 2;
  }
#define PROBE_PRINT_ENTRY(name) std::printf("entry %s %s\n", #name, name != nullptr ? "set" : "null");
  LIBHDFS_ENTRY_POINTS(PROBE_PRINT_ENTRY)
#undef PROBE_PRINT_ENTRY
  std::printf("loaded %d\n", libhdfs_loaded() ? 1 : 0);
  std::fflush(stdout);
  if (arg + 1 < argc) {
    HDFS_Client client;
    bool const ok = client.connect(argv[arg], static_cast<std::uint16_t>(std::atoi(argv[arg + 1])),
                                   HDFS_Client::Options(), false);
    std::printf("connect %d\n", ok ? 1 : 0);
  }
  return 0;
}
