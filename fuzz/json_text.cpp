// JSON text loading: any bytes either load or are refused; what loads dumps,
// and its dump loads back to the same dump.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "host/json/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  json_spirit::Value value;
  if (!loads_json(reinterpret_cast<const char*>(data), size, value))
    return 0;
  JSON_Dump const dump(value, false);
  if (!dump.ok())
    std::abort();  // whatever loads is shallow enough to dump
  json_spirit::Value again;
  if (!loads_json(dump.str(), again) || JSON_Dump(again, false).str() != dump.str())
    std::abort();
  JSON_Dump const pretty(value, true, JSON_Dump::SECRETS_MASKED);
  return 0;
}
