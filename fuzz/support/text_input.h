#ifndef FUZZ_SUPPORT_TEXT_INPUT_H
#define FUZZ_SUPPORT_TEXT_INPUT_H

// How the text harnesses read their input: the first byte picks what reads
// the text (a parser, a header, a reader), the rest is the text; and the
// text handed over line by line, as a child's output reaches its handler.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

// False for an empty input.
bool read_picked_text(const std::uint8_t* data, std::size_t size, std::uint8_t& pick, std::string& text);

// Each line of `text` without its newline, the last one too when it has
// none (so "" gives one empty line).
void for_each_line(const std::string& text, const std::function<void(const char*, std::size_t)>& line);

}  // namespace fuzz

#endif
