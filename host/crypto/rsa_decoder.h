#ifndef HOST_CRYPTO_RSA_DECODER_H
#define HOST_CRYPTO_RSA_DECODER_H

// Decrypts what the backup server encrypted for this host (a service
// password, say) with this host's RSA private key:
//
//   RSA_Decoder dec(enc.data(), enc.size(), key, key_len, true, 1);
//   if (dec) use(dec.get(), dec.length());
//
// The input is the ciphertext, as base64 text when `base64` is true (the
// form it takes inside a JSON record) or raw bytes otherwise. The key is a
// PEM private key (PKCS#1 or PKCS#8, not passphrase-protected). `padding`
// is the RSA padding the server used: 1 PKCS#1 v1.5, 4 OAEP (SHA-1); others
// are refused. The output buffer is wiped when the decoder goes; failures
// are logged without any key or data material.

#include <cstddef>

#include "client_io/codec_impl_t.h"

class RSA_Decoder : public Codec_Impl_T<unsigned char> {
public:
  enum { PADDING_PKCS1 = 1, PADDING_PKCS1_OAEP = 4 };

  RSA_Decoder(const char* data, std::size_t len, const char* key, std::size_t key_len, bool base64,
              int padding);
};

#endif
