#ifndef LUMO_TOKENIZE_H
#define LUMO_TOKENIZE_H

// Splits a text on delimiter characters. Dropped delimiters separate tokens
// and are not returned; kept delimiters come back as one-character tokens;
// the policy drops or keeps empty tokens. The tokenizer refers to `text`,
// which must outlive it.

#include <string>

#include <boost/tokenizer.hpp>

inline boost::tokenizer<boost::char_separator<char>> tokenize(
  const std::string& text, const char* dropped, const char* kept = "",
  boost::empty_token_policy policy = boost::drop_empty_tokens)
{
  return boost::tokenizer<boost::char_separator<char>>(
    text, boost::char_separator<char>(dropped, kept, policy));
}

#endif
