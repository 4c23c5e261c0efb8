/*
 * Splits an input into a pick byte and text, and feeds the text to a callback line by line.
 */
#include "fuzz/support/text_input.h"

namespace fuzz {

bool read_picked_text(const std::uint8_t* data, std::size_t size, std::uint8_t& pick, std::string& text)
{
  if (size == 0)
    return false;
  pick = data[0];
  text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  return true;
}

void for_each_line(const std::string& text, const std::function<void(const char*, std::size_t)>& line)
{
  std::size_t start = 0;
  // The <= lets a final piece after the last newline through, even an empty one: "a\n" gives "a"
  // then "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    line(text.data() + start, end - start);
    start = end + 1;
  }
}

}  // namespace fuzz
