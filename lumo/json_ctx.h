#ifndef LUMO_JSON_CTX_H
#define LUMO_JSON_CTX_H

#include <cstdint>

// One level of a streaming parser's nesting stack; the parser gives the
// fields their meaning (typically: the level is a map, the bit of its
// current key, the bits of the keys it has accepted).
struct JSON_State {
  JSON_State(bool obj_ = false, std::uint64_t key_ = 0, std::uint64_t masks_ = 0)
    : obj(obj_), key(key_), masks(masks_)
  {
  }

  bool obj;
  std::uint64_t key;
  std::uint64_t masks;
};

#endif
