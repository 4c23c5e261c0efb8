#ifndef HOST_HTTP_BASE64_H
#define HOST_HTTP_BASE64_H

// Standard base64 (RFC 4648, with padding) for HTTP authentication tokens.

#include <string>

std::string base64_encode(const std::string& data);

// False (out untouched) for text that is not padded base64.
bool base64_decode(const std::string& text, std::string& out);

#endif
