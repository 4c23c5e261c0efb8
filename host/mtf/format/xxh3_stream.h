#ifndef HOST_MTF_FORMAT_XXH3_STREAM_H
#define HOST_MTF_FORMAT_XXH3_STREAM_H

// XXH3-64 over data given piece by piece (libxxhash).

#include <cstddef>
#include <cstdint>

struct XXH3_state_s;

namespace MTF {
namespace format {

class Xxh3_Stream {
public:
  Xxh3_Stream();
  ~Xxh3_Stream();

  Xxh3_Stream(const Xxh3_Stream&) = delete;
  Xxh3_Stream& operator=(const Xxh3_Stream&) = delete;

  void reset();
  void update(const void* data, std::size_t size);
  std::uint64_t digest() const;

private:
  XXH3_state_s* state_;
};

// Name under which set metadata reports the checksum.
extern const char* const HASH_ALGORITHM_NAME;

}  // namespace format
}  // namespace MTF

#endif
