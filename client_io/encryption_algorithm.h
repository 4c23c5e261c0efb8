#ifndef CLIENT_IO_ENCRYPTION_ALGORITHM_H
#define CLIENT_IO_ENCRYPTION_ALGORITHM_H

// Encryption of stored data; 0 is none, the value every record starts with.
enum Encryption_Algorithm {
  ENCRYPTION_NONE = 0,
  ENCRYPTION_AES_128 = 1,
  ENCRYPTION_AES_256 = 2,
  ENCRYPTION_SM4 = 3
};

#endif
