// WebHDFS answers as the NameNode's HTTP port could send them, read by the
// module's WebHDFS client for each of its operations.

#include <cstdint>
#include <string>

#include "fuzz/support/canned_http_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/common/hdfs_manager.h"

namespace {

HDFS_Manager& manager(unsigned short port)
{
  // Connected once, on the first input, to the static peer's port; a failed connect traps so no
  // input runs against an unconnected manager.
  static HDFS_Manager* mgr = [port] {
    auto* m = new HDFS_Manager;
    if (!m->connect("127.0.0.1", port, false, "hdfs", AUTH_TYPE_SIMPLE, KRB5_GSS_Initiator::KRB5_Options(),
                    "cluster-1"))
      __builtin_trap();
    return m;
  }();
  return *mgr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // Idempotent, so calling it for each input costs only a check after the first.
  fuzz::init_env();
  static fuzz::Canned_HTTP_Server peer;
  fuzz::Reply_Input in;
  // Eight calls: the first byte modulo 8 picks case 0 to 7, case 7 being the default
  // delete_snapshot.
  if (!fuzz::read_reply_input(data, size, 8, in))
    return 0;
  peer.answer(in.status, in.body);
  HDFS_Manager& mgr = manager(peer.port());
  HDFS_Manager::Path_Entries entries;
  std::string snap_path;
  // Results and return values are dropped; only how the manager reads the canned answer is
  // exercised.
  switch (in.call) {
    case 0: mgr.ls("/data", entries); break;
    case 1: mgr.mkdir("/data/new"); break;
    case 2: mgr.rm("/data/old", true); break;
    case 3: mgr.rename("/data/a", "/data/b"); break;
    case 4: mgr.allow_snapshot("/data"); break;
    case 5: mgr.disallow_snapshot("/data"); break;
    case 6: mgr.create_snapshot("/data", "s1", snap_path); break;
    default: mgr.delete_snapshot("/data", "s1"); break;
  }
  return 0;
}
