#include "fuzz/support/reply_input.h"

namespace fuzz {

namespace {

// The statuses a peer plausibly answers with: success, the errors the
// clients tell apart, and one that means nothing to them.
const int STATUSES[] = {200, 201, 204, 307, 400, 401, 403, 404, 500, 503, 299, 599};

}  // namespace

bool read_reply_input(const std::uint8_t* data, std::size_t size, unsigned calls, Reply_Input& in)
{
  if (size < 2 || calls == 0)
    return false;
  in.call = data[0] % calls;
  in.status = STATUSES[data[1] % (sizeof STATUSES / sizeof STATUSES[0])];
  in.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  return true;
}

}  // namespace fuzz
