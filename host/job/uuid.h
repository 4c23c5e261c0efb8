#ifndef HOST_JOB_UUID_H
#define HOST_JOB_UUID_H

// Uuids in their text form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits
// of either case) and as 16 bytes.

#include <string>

// The 16 bytes of `text`; false, with `out` zeroed, for any other text.
bool uuid_string_to_binary(const std::string& text, unsigned char out[16]);

// A fresh random (version 4) uuid in lower-case text form.
std::string new_uuid_string();

#endif
