// WebHCat answers as a peer could send them, read by the module's WebHCat
// client for each operation that reads an answer.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/canned_http_server.h"
#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/reply_input.h"
#include "hadoop/common/hive/hive_info.h"
#include "hadoop/hive_client/webhcat/webhcat_client.h"

namespace {

hive::webhcat::Client& client(unsigned short port)
{
  // Built on the first call only, with that call's port; later ports are ignored, which holds
  // because the peer is static too. A failed open traps at once instead of fuzzing without a
  // client.
  static hive::webhcat::Client* cli = [port] {
    hive::Hive_Info info;
    info.uuid = "hive-1";
    info.host = "127.0.0.1";
    info.webhcat_port = port;
    info.user = "hive";
    auto* c = new hive::webhcat::Client;
    if (!c->open(info, KRB5_GSS_Initiator::KRB5_Options()))
      __builtin_trap();
    return c;
  }();
  return *cli;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  static fuzz::Canned_HTTP_Server peer;
  fuzz::Reply_Input in;
  // Six calls: the first byte modulo 6 selects case 0 to 5, with 5 reaching the default.
  if (!fuzz::read_reply_input(data, size, 6, in))
    return 0;
  // The canned reply is set before the client is fetched and called, so this input's status and
  // body answer the request below.
  peer.answer(in.status, in.body);
  hive::webhcat::Client& cli = client(peer.port());
  std::vector<std::string> names;
  std::string location;
  switch (in.call) {
    case 0: cli.version(); break;
    case 1: cli.show_databases(names); break;
    case 2: cli.show_tables("sales", names); break;
    case 3: cli.database_exists("sales"); break;
    case 4: cli.describe_database("sales", location); break;
    default: cli.drop_database("sales"); break;
  }
  return 0;
}
