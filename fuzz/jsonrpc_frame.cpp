// The JSON-RPC frame a servant reads from its socket and the agent reads
// back: the text either is one of the message forms or is refused with a
// reason; a message read writes out and reads back as the same text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "host/jsonrpc/json_rpc_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::string const text(reinterpret_cast<const char*>(data), size);
  JSON_RPC_Object_var obj;
  std::string why;
  if (!json_rpc_from_text(text, obj, why)) {
    if (why.empty())
      std::abort();  // a refusal always says why
    return 0;
  }
  std::string written;
  if (!json_rpc_to_text(*obj, written))
    return 0;
  JSON_RPC_Object_var again;
  std::string again_text;
  if (!json_rpc_from_text(written, again, why) || !json_rpc_to_text(*again, again_text) || again_text != written)
    std::abort();
  return 0;
}
