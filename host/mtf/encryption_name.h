#ifndef HOST_MTF_ENCRYPTION_NAME_H
#define HOST_MTF_ENCRYPTION_NAME_H

// Names of the stored-data ciphers, as backup-set metadata records them.

#include "client_io/encryption_algorithm.h"

// "aes128", "aes256" or "sm4"; for ENCRYPTION_NONE "none" when
// `none_is_named`, else NULL; NULL for an unknown value.
const char* encryption_value_to_name(Encryption_Algorithm cipher, bool none_is_named);

#endif
