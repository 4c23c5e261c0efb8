/*
 * Fills Crypto_Library's function pointers from libcrypto.so.3. lazy_library runs the binding
 * once, when crypto_library() is first called.
 */
#include "host/crypto/crypto_library.h"

#include "host/util/lazy_library.h"

namespace {

bool bind_crypto_library(Crypto_Library& c)
{
  Library_Binder lib("libcrypto.so.3");
  // The && chain stops at the first symbol that fails to bind, and then the whole binding fails.
  // EVP_PKEY_CTX_ctrl_str is bound only when building against OpenSSL 3.2 headers or newer,
  // matching the struct field under the same condition.
  return lib.bind(c.BIO_new_mem_buf, "BIO_new_mem_buf") && lib.bind(c.BIO_free, "BIO_free") &&
         lib.bind(c.ERR_clear_error, "ERR_clear_error") && lib.bind(c.ERR_error_string_n, "ERR_error_string_n") &&
         lib.bind(c.ERR_get_error, "ERR_get_error") && lib.bind(c.EVP_PKEY_CTX_free, "EVP_PKEY_CTX_free") &&
         lib.bind(c.EVP_PKEY_CTX_new, "EVP_PKEY_CTX_new") &&
         lib.bind(c.EVP_PKEY_CTX_set_rsa_padding, "EVP_PKEY_CTX_set_rsa_padding") &&
#if OPENSSL_VERSION_NUMBER >= 0x30200000L
         lib.bind(c.EVP_PKEY_CTX_ctrl_str, "EVP_PKEY_CTX_ctrl_str") &&
#endif
         lib.bind(c.EVP_PKEY_decrypt, "EVP_PKEY_decrypt") &&
         lib.bind(c.EVP_PKEY_decrypt_init, "EVP_PKEY_decrypt_init") && lib.bind(c.EVP_PKEY_free, "EVP_PKEY_free") &&
         lib.bind(c.EVP_PKEY_is_a, "EVP_PKEY_is_a") &&
         lib.bind(c.PEM_read_bio_PrivateKey, "PEM_read_bio_PrivateKey");
}

}  // namespace

const Crypto_Library* crypto_library() { return lazy_library<Crypto_Library>(bind_crypto_library); }
