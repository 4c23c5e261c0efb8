// JMX and start-up progress answers of a NameNode's HTTP port, read by the
// module's JMX client for each bean it asks for.

#include <cstdint>

#include "fuzz/support/canned_http_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/common/jmx_namenode_client.h"
#include "hadoop/common/namenode_snapshot_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  static fuzz::Canned_HTTP_Server peer;
  static JMX_NameNode_Client client("127.0.0.1", peer.port(), false, AUTH_TYPE_SIMPLE,
                                    KRB5_GSS_Initiator::KRB5_Options(), "cluster-1");
  fuzz::Reply_Input in;
  if (!fuzz::read_reply_input(data, size, 9, in))
    return 0;
  peer.answer(in.status, in.body);
  json_spirit::Object out;
  NameNode_Snapshot_Info snapshots;
  switch (in.call) {
    case 0: client.get_namenode_info(out); break;
    case 1: client.get_namenode_status(out); break;
    case 2: client.get_fs_name_system(out); break;
    case 3: client.get_fs_name_system_state(out); break;
    case 4: client.get_snapshot_info(snapshots); break;
    case 5: client.get_memory_info(out); break;
    case 6: client.get_startup_progress(out); break;
    case 7: client.is_active(nullptr); break;
    default: client.get_snapshot_info(out); break;
  }
  return 0;
}
