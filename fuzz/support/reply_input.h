#ifndef FUZZ_SUPPORT_REPLY_INPUT_H
#define FUZZ_SUPPORT_REPLY_INPUT_H

// How the reply harnesses read their input: the first byte picks the call
// the client makes, the second the HTTP status the peer answers with, the
// rest is the body the peer sends.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct Reply_Input {
  unsigned call = 0;
  int status = 200;
  std::string body;
};

// `calls` is how many calls the harness knows; false for an input shorter
// than the two bytes.
bool read_reply_input(const std::uint8_t* data, std::size_t size, unsigned calls, Reply_Input& in);

}  // namespace fuzz

#endif
