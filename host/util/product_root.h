#ifndef HOST_UTIL_PRODUCT_ROOT_H
#define HOST_UTIL_PRODUCT_ROOT_H

// The product keeps its files under three fixed roots. When the environment
// variable VANTREL3_ROOT names a base directory, each root is placed under
// it, so a test or a private installation never touches the real ones.

#include <string>

// Name of the variable that holds the base directory.
extern const char* const PRODUCT_ROOT_ENV;

// The three roots, as module code writes them.
extern const char* const PRODUCT_ROOTS[3];

// `path` prefixed with the base directory when the base is set (not empty)
// and the path is one of the roots or lies below one (the root followed by
// '/' or the end of the text); otherwise `path` unchanged. A trailing '/' of
// the base is dropped before prefixing.
std::string map_product_root(std::string path);

#endif
