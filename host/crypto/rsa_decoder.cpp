#include "host/crypto/rsa_decoder.h"

#include <ace/Log_Msg.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "host/crypto/crypto_library.h"
#include "host/http/base64.h"

namespace {

// The library every object below came from: only called once it is loaded.
const Crypto_Library& loaded_crypto() { return *crypto_library(); }

struct Pkey_Free {
  void operator()(EVP_PKEY* p) const { loaded_crypto().EVP_PKEY_free(p); }
};
struct Pkey_Ctx_Free {
  void operator()(EVP_PKEY_CTX* p) const { loaded_crypto().EVP_PKEY_CTX_free(p); }
};
struct Bio_Free {
  void operator()(BIO* p) const { loaded_crypto().BIO_free(p); }
};

// Never prompts for a passphrase on a terminal: an encrypted key is refused.
int no_passphrase(char*, int, int, void*)
{
  return -1;
}

// The oldest queued OpenSSL error as text (it names the failing step, never
// the data), and an empty queue afterwards.
std::string openssl_error()
{
  const Crypto_Library& c = loaded_crypto();
  unsigned long const e = c.ERR_get_error();
  c.ERR_clear_error();
  if (e == 0)
    return "unknown error";
  char buf[256];
  c.ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

bool fail(const char* what, bool with_openssl_error)
{
  if (with_openssl_error)
    ACE_ERROR((LM_ERROR, "%N:%l RSA decryption failed: %s (%s).\n", what, openssl_error().c_str()));
  else
    ACE_ERROR((LM_ERROR, "%N:%l RSA decryption failed: %s.\n", what));
  return false;
}

std::unique_ptr<EVP_PKEY, Pkey_Free> load_private_key(const char* key, std::size_t key_len)
{
  const Crypto_Library& c = loaded_crypto();
  std::unique_ptr<BIO, Bio_Free> bio(c.BIO_new_mem_buf(key, static_cast<int>(key_len)));
  if (!bio)
    return nullptr;
  return std::unique_ptr<EVP_PKEY, Pkey_Free>(c.PEM_read_bio_PrivateKey(bio.get(), nullptr, no_passphrase, nullptr));
}

}  // namespace

RSA_Decoder::RSA_Decoder(const char* data, std::size_t len, const char* key, std::size_t key_len, bool base64,
                         int padding)
{
  const Crypto_Library* c = crypto_library();
  if (c == nullptr) {
    fail("no cryptography library", false);
    return;
  }
  c->ERR_clear_error();
  if (data == nullptr || len == 0) {
    fail("no ciphertext", false);
    return;
  }
  if (key == nullptr || key_len == 0 || key_len > static_cast<std::size_t>(INT32_MAX)) {
    fail("this host has no RSA private key", false);
    return;
  }
  if (padding != PADDING_PKCS1 && padding != PADDING_PKCS1_OAEP) {
    ACE_ERROR((LM_ERROR, "%N:%l RSA decryption failed: unsupported padding %d.\n", padding));
    return;
  }

  std::string cipher;
  if (base64) {
    std::string text;
    text.reserve(len);
    for (std::size_t i = 0; i < len; ++i)
      if (!std::isspace(static_cast<unsigned char>(data[i])))
        text.push_back(data[i]);
    if (!base64_decode(text, cipher)) {
      fail("the ciphertext is not base64", false);
      return;
    }
  } else {
    cipher.assign(data, len);
  }

  std::unique_ptr<EVP_PKEY, Pkey_Free> pkey = load_private_key(key, key_len);
  if (!pkey) {
    fail("cannot read the private key", true);
    return;
  }
  if (c->EVP_PKEY_is_a(pkey.get(), "RSA") != 1) {
    fail("the private key is not an RSA key", false);
    return;
  }
  std::unique_ptr<EVP_PKEY_CTX, Pkey_Ctx_Free> ctx(c->EVP_PKEY_CTX_new(pkey.get(), nullptr));
  if (!ctx || c->EVP_PKEY_decrypt_init(ctx.get()) <= 0 || c->EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) <= 0) {
    fail("cannot set up the decryption", true);
    return;
  }
#if OPENSSL_VERSION_NUMBER >= 0x30200000L
  // Newer OpenSSL answers a PKCS#1 v1.5 ciphertext that does not open with
  // random bytes instead of an error. Here nobody can probe the decryption
  // (the ciphertext comes from the backup server, the result is not
  // echoed), and a password that does not open must be reported as such.
  if (padding == PADDING_PKCS1 && c->EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pkcs1_implicit_rejection", "0") <= 0) {
    fail("cannot set up the decryption", true);
    return;
  }
#endif
  const unsigned char* in = reinterpret_cast<const unsigned char*>(cipher.data());
  std::size_t capacity = 0;
  if (c->EVP_PKEY_decrypt(ctx.get(), nullptr, &capacity, in, cipher.size()) <= 0 || capacity == 0) {
    fail("cannot size the output", true);
    return;
  }
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[capacity]);
  if (!out) {
    fail("out of memory", false);
    return;
  }
  std::size_t out_len = capacity;
  bool const ok = c->EVP_PKEY_decrypt(ctx.get(), out.get(), &out_len, in, cipher.size()) > 0;
  // Handed over even on failure, so that whatever was written is wiped.
  assign(std::move(out), ok ? out_len : 0, capacity);
  if (!ok) {
    assign(nullptr, 0, 0);
    fail("the ciphertext does not decrypt with this host's key", true);
  }
}
