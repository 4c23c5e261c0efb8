#ifndef HOST_UTIL_UUID_H
#define HOST_UTIL_UUID_H

// Random (version 4) uuids as plain text, for names that must not collide
// or be guessed: temporary files and directories.

// Writes 32 lower-case hexadecimal digits and a NUL into `buf`. False, with
// errno set and `buf` holding an empty text, when the system has no random
// bytes to give.
bool uuid_c_str(char (&buf)[33]);

#endif
