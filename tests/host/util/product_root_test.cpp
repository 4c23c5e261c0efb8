/*
 * Checks that map_product_root puts the base directory named by an environment variable in front
 * of paths at or below three fixed absolute roots. Every other path is left alone, and so is every
 * path when the base is unset, empty or "/".
 */
#include <gtest/gtest.h>

#include "host/util/product_root.h"
#include "tests/support/scoped_env.h"

using test_support::Scoped_Env;

TEST(ProductRoot, MapsTheThreeRootsAndWhatLiesBelowThem)
{
  // The base's trailing slash does not double up: "/tmp/base/" plus "/etc/..." gives
  // "/tmp/base/etc/...".
  Scoped_Env root("VANTREL3_ROOT", "/tmp/base/");
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
    {"/etc/opt/kelvora/vantrel3", "/tmp/base/etc/opt/kelvora/vantrel3"},
    {"/etc/opt/kelvora/vantrel3/agent/servant", "/tmp/base/etc/opt/kelvora/vantrel3/agent/servant"},
    {"/var/opt/kelvora/vantrel3/agent/hadoop", "/tmp/base/var/opt/kelvora/vantrel3/agent/hadoop"},
    {"/var/cache/kelvora/vantrel3/hadoop", "/tmp/base/var/cache/kelvora/vantrel3/hadoop"},
    // Untouched: other paths, look-alike prefixes, relative text, an already mapped path.
    {"/etc/opt/kelvora", "/etc/opt/kelvora"},
    {"/etc/opt/kelvora/vantrel3.bak/x", "/etc/opt/kelvora/vantrel3.bak/x"},
    {"/var/opt/kelvora/vantrel", "/var/opt/kelvora/vantrel"},
    {"etc/opt/kelvora/vantrel3", "etc/opt/kelvora/vantrel3"},
    {"/tmp/base/var/cache/kelvora/vantrel3", "/tmp/base/var/cache/kelvora/vantrel3"},
    {"", ""},
  };
  // The match is on whole components, so a sibling such as "vantrel3.bak", a shorter prefix,
  // relative text and an already mapped path stay unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(map_product_root(c.in), c.out) << c.in;
}

TEST(ProductRoot, UnsetOrEmptyBaseKeepsTheLiteralPaths)
{
  for (const char* base : {static_cast<const char*>(nullptr), "", "/"}) {
    Scoped_Env root("VANTREL3_ROOT", base);
    EXPECT_EQ(map_product_root("/var/cache/kelvora/vantrel3/hadoop"),
              "/var/cache/kelvora/vantrel3/hadoop")
        << (base != nullptr ? base : "(unset)");
  }
}
