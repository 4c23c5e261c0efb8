// The site-XML reader (core-site.xml and its kin) over any bytes: it reads
// or refuses, and what it read can be asked for.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "hadoop/common/site_xml_handler.h"
#include "lumo/parse_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  hadoop::Site_XML_Handler handler;
  parse_xml_string(reinterpret_cast<const char*>(data), size, handler, "site.xml");
  std::string value;
  handler.get("fs.defaultFS", value);
  handler.get("hadoop.security.authentication", value);
  return 0;
}
