/*
 * Owns one libxxhash XXH3 state: it is built and reset in the constructor, freed in the destructor
 * and never copied.
 */
#include "host/mtf/format/xxh3_stream.h"

#include <new>

#include "host/mtf/format/xxh3.h"

namespace MTF {
namespace format {

const char* const HASH_ALGORITHM_NAME = "xxh3-64";

Xxh3_Stream::Xxh3_Stream() : state_(XXH3_createState())
{
  // Turning allocation failure into an exception means no object ever holds a null state.
  if (state_ == nullptr)
    throw std::bad_alloc();
  reset();
}

Xxh3_Stream::~Xxh3_Stream()
{
  XXH3_freeState(state_);
}

void Xxh3_Stream::reset()
{
  XXH3_64bits_reset(state_);
}

void Xxh3_Stream::update(const void* data, std::size_t size)
{
  XXH3_64bits_update(state_, data, size);
}

std::uint64_t Xxh3_Stream::digest() const
{
  return XXH3_64bits_digest(state_);
}

}  // namespace format
}  // namespace MTF
