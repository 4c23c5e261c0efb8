/*
 * Makes a unique directory from a template with mkdtemp and removes it recursively on destruction.
 */
#include "testing/peer_support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace test_peers {

Temp_Dir::Temp_Dir(const std::string& prefix)
{
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkdtemp fills in the XXXXXX of the writable buffer; on failure path_ stays empty.
  if (::mkdtemp(buf.data()) != nullptr)
    path_ = buf.data();
}

Temp_Dir::~Temp_Dir()
{
  if (!path_.empty()) {
    std::error_code ec;
    // The error_code form keeps remove_all from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
}

}  // namespace test_peers
