#include "host/http/base64.h"

#include <openssl/evp.h>

#include <vector>

std::string base64_encode(const std::string& data)
{
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool base64_decode(const std::string& text, std::string& out)
{
  if (text.empty() || text.size() % 4 != 0)
    return false;
  std::vector<unsigned char> buf(3 * (text.size() / 4) + 1);
  int n = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0)
    return false;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t len = static_cast<std::size_t>(n);
  if (text[text.size() - 1] == '=')
    --len;
  if (text[text.size() - 2] == '=')
    --len;
  out.assign(reinterpret_cast<const char*>(buf.data()), len);
  return true;
}
