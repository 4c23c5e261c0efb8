#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include "host/crypto/rsa_decoder.h"
#include "host/http/base64.h"
#include "tests/support/log_capture.h"

namespace {

struct Pkey_Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Pkey_Free>;

// A key made in memory for this run.
Pkey make_key(unsigned bits = 2048)
{
  return Pkey(EVP_RSA_gen(bits));
}

std::string pem_of(EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr, const char* passphrase = nullptr)
{
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, cipher, nullptr, 0, nullptr, const_cast<char*>(passphrase));
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

// What the backup server does: encrypt with the host's public key.
std::string encrypt(EVP_PKEY* key, const std::string& plain, int padding)
{
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_encrypt_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, padding);
  std::size_t n = 0;
  EVP_PKEY_encrypt(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  std::vector<unsigned char> out(n);
  EVP_PKEY_encrypt(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  EVP_PKEY_CTX_free(ctx);
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

std::string text_of(const RSA_Decoder& d)
{
  return std::string(reinterpret_cast<const char*>(d.get()), d.length());
}

class RSADecoder : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    key_ = make_key().release();
    other_ = make_key().release();
  }
  static void TearDownTestSuite()
  {
    EVP_PKEY_free(key_);
    EVP_PKEY_free(other_);
  }
  static EVP_PKEY* key_;
  static EVP_PKEY* other_;
};

EVP_PKEY* RSADecoder::key_ = nullptr;
EVP_PKEY* RSADecoder::other_ = nullptr;

}  // namespace

TEST_F(RSADecoder, OpensWhatWasEncryptedForThisKey)
{
  std::string const pem = pem_of(key_);
  struct Case {
    int padding;
    bool base64;
  };
  for (Case c : {Case{1, true}, Case{1, false}, Case{4, true}}) {
    std::string cipher = encrypt(key_, "hive-password-1", c.padding);
    if (c.base64)
      cipher = base64_encode(cipher);
    RSA_Decoder d(cipher.data(), cipher.size(), pem.data(), pem.size(), c.base64, c.padding);
    ASSERT_TRUE(static_cast<bool>(d)) << c.padding;
    EXPECT_EQ(text_of(d), "hive-password-1");
  }
  // Line breaks in base64 text (as openssl writes it) are fine.
  std::string wrapped = base64_encode(encrypt(key_, "pw", 1));
  wrapped.insert(64, "\n");
  RSA_Decoder d(wrapped.data(), wrapped.size(), pem.data(), pem.size(), true, 1);
  ASSERT_TRUE(static_cast<bool>(d));
  EXPECT_EQ(text_of(d), "pw");
}

TEST_F(RSADecoder, RefusalsAreLoggedWithoutKeyOrData)
{
  std::string const pem = pem_of(key_);
  std::string const for_other = base64_encode(encrypt(other_, "not-for-us", 1));
  std::string const good = base64_encode(encrypt(key_, "secret-x", 1));
  std::string const encrypted_pem = pem_of(key_, EVP_aes_128_cbc(), "passphrase");
  struct Case {
    const char* what;
    std::string data;
    std::string key;
    int padding;
  };
  const Case cases[] = {
    {"another host's ciphertext", for_other, pem, 1},
    {"not base64", "!!not base64!!", pem, 1},
    {"no key", good, "", 1},
    {"not a key", good, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", 1},
    {"passphrase-protected key", good, encrypted_pem, 1},
    {"no padding", good, pem, 3},
    {"no data", "", pem, 1},
  };
  for (const Case& c : cases) {
    test_support::Log_Capture log;
    RSA_Decoder d(c.data.data(), c.data.size(), c.key.data(), c.key.size(), true, c.padding);
    EXPECT_FALSE(static_cast<bool>(d)) << c.what;
    EXPECT_EQ(d.get(), nullptr) << c.what;
    EXPECT_EQ(d.length(), 0u) << c.what;
    EXPECT_TRUE(log.contains(LM_ERROR, "RSA decryption failed")) << c.what << ": " << log.text();
    EXPECT_FALSE(log.contains("secret-x")) << c.what;
    EXPECT_FALSE(log.contains("PRIVATE KEY")) << c.what;
  }
}
