#ifndef HOST_CRYPTO_CRYPTO_LIBRARY_H
#define HOST_CRYPTO_CRYPTO_LIBRARY_H

// OpenSSL's libcrypto, loaded when something is first decrypted rather than
// when a program starts: binding its few thousand symbols costs every start
// of the agent and of each servant more than the rest of the start does,
// and few of them decrypt anything.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

struct Crypto_Library {
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
  decltype(&::BIO_free) BIO_free;
  decltype(&::ERR_clear_error) ERR_clear_error;
  decltype(&::ERR_error_string_n) ERR_error_string_n;
  decltype(&::ERR_get_error) ERR_get_error;
  decltype(&::EVP_PKEY_CTX_free) EVP_PKEY_CTX_free;
  decltype(&::EVP_PKEY_CTX_new) EVP_PKEY_CTX_new;
  decltype(&::EVP_PKEY_CTX_set_rsa_padding) EVP_PKEY_CTX_set_rsa_padding;
#if OPENSSL_VERSION_NUMBER >= 0x30200000L
  decltype(&::EVP_PKEY_CTX_ctrl_str) EVP_PKEY_CTX_ctrl_str;
#endif
  decltype(&::EVP_PKEY_decrypt) EVP_PKEY_decrypt;
  decltype(&::EVP_PKEY_decrypt_init) EVP_PKEY_decrypt_init;
  decltype(&::EVP_PKEY_free) EVP_PKEY_free;
  decltype(&::EVP_PKEY_is_a) EVP_PKEY_is_a;
  decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey;
};

// The library, loaded and bound once per process; nullptr (logged once)
// when it cannot be loaded.
const Crypto_Library* crypto_library();

#endif
