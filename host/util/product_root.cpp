/*
 * Moves paths lying under one of the three fixed roots beneath the base directory read from the
 * environment. With no base set, or for any other path, the path is returned unchanged.
 */
#include "host/util/product_root.h"

#include <cstring>

#include "host/util/env.h"

const char* const PRODUCT_ROOT_ENV = "VANTREL3_ROOT";

const char* const PRODUCT_ROOTS[3] = {
  "/etc/opt/kelvora/vantrel3",
  "/var/opt/kelvora/vantrel3",
  "/var/cache/kelvora/vantrel3",
};

namespace {

bool under_root(const std::string& path, const char* root)
{
  std::size_t const n = std::strlen(root);
  // A match must end at '/' or at the end of the text: root "/r" takes "/r" and "/r/x" but not
  // "/rx".
  return path.compare(0, n, root) == 0 && (path.size() == n || path[n] == '/');
}

}  // namespace

std::string map_product_root(std::string path)
{
  std::string base = get_env_r(PRODUCT_ROOT_ENV);
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  if (base.empty())
    return path;
  for (const char* root : PRODUCT_ROOTS) {
    if (under_root(path, root))
      return base + path;
  }
  return path;
}
