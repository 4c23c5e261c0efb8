/*
 * Declares the options record of the storage client that backup sets go through. Copying is done
 * field by field by the assignment operator, and the copy constructor reuses it after default
 * construction. The destructor wipes the fixed-size key and IV arrays and the secret key's
 * characters, so copies made for the writer or reader clean up after themselves.
 */
#ifndef CLIENT_IO_CLIENT_IO_BASE_H
#define CLIENT_IO_CLIENT_IO_BASE_H

// Options of the storage client through which backup sets are written and
// read. The servant handlers fill a few fields and hand the whole record to
// the backup-set writer or reader, which copies it.

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client_io/compression_method.h"
#include "client_io/encryption_algorithm.h"
#include "host/util/secure_memset.h"
#include "lumo/rate_limits.h"

class Client_IO_Base {
public:
  enum V5T_Access_Mode {
    V5T_Access_Auto = 0,
    V5T_Access_LAN_Base = 1,
    V5T_Access_RPC = 2
  };

  struct Options {
    enum { KEY_SIZE = 64, IV_SIZE = 16 };

    Options()
      : overwrite(false),
        socket_timeout_seconds(60),
        max_seconds_retry(600),
        resumption_buffer_size(10485760),
        forward(false),
        compression_method(COMPR_NONE),
        compression_level(0),
        encryption_algorithm(ENCRYPTION_NONE),
        key(),
        key_len(0),
        iv(),
        iv_len(0),
        dedup_chunk_size(0),
        dedup_max_memory_usage(0),
        server_side_dedup(false),
        flush_after_write(false),
        v5t_access_mode(V5T_Access_Auto)
    {
    }

    // Default construction runs first, so any field that operator= does not copy keeps its
    // constructor value in the copy.
    Options(const Options& o) : Options() { *this = o; }

    // Every field, in declaration order.
    Options& operator=(const Options& o)
    {
      // Passing the same buffer as source and destination to memcpy is undefined, so
      // self-assignment returns before any copying.
      if (this == &o)
        return *this;
      overwrite = o.overwrite;
      socket_timeout_seconds = o.socket_timeout_seconds;
      max_seconds_retry = o.max_seconds_retry;
      resumption_buffer_size = o.resumption_buffer_size;
      forward = o.forward;
      rate_limits = o.rate_limits;
      compression_method = o.compression_method;
      compression_level = o.compression_level;
      encryption_algorithm = o.encryption_algorithm;
      // The whole KEY_SIZE array is copied whatever key_len says, so bytes past key_len travel
      // too; the IV is copied the same way.
      std::memcpy(key, o.key, sizeof key);
      key_len = o.key_len;
      std::memcpy(iv, o.iv, sizeof iv);
      iv_len = o.iv_len;
      dedup_chunk_size = o.dedup_chunk_size;
      dedup_max_memory_usage = o.dedup_max_memory_usage;
      server_side_dedup = o.server_side_dedup;
      flush_after_write = o.flush_after_write;
      access_key = o.access_key;
      secret_key = o.secret_key;
      preferred_source_address = o.preferred_source_address;
      v5t_access_mode = o.v5t_access_mode;
      node_addresses = o.node_addresses;
      extra_options = o.extra_options;
      scan_initiators = o.scan_initiators;
      return *this;
    }

    // The key material is wiped before the memory goes.
    ~Options()
    {
      secure_memset(key, 0, sizeof key);
      secure_memset(iv, 0, sizeof iv);
      // Only the string's size is wiped, not any spare capacity beyond it; an empty secret needs
      // no wipe.
      if (!secret_key.empty())
        secure_memset(&secret_key[0], 0, secret_key.size());
    }

    // Adds or replaces one extra option (an HTTP header or storage option).
    void set_extra_option(const std::string& name, const std::string& value)
    {
      // operator[] inserts or overwrites, so a second call with the same name replaces the first
      // value.
      extra_options[name] = value;
    }

    bool overwrite;
    int socket_timeout_seconds;
    std::size_t max_seconds_retry;
    // The default of 10485760 bytes is 10 × 1024 × 1024, that is 10 MiB.
    std::size_t resumption_buffer_size;
    bool forward;
    Rate_Limits rate_limits;
    Compression_Method compression_method;
    int compression_level;
    Encryption_Algorithm encryption_algorithm;
    // The constructor value-initializes this array to zeros, with key_len 0; key_len then gives
    // how many of the 64 bytes are in use.
    unsigned char key[KEY_SIZE];
    std::size_t key_len;
    unsigned char iv[IV_SIZE];
    std::size_t iv_len;
    std::size_t dedup_chunk_size;
    std::size_t dedup_max_memory_usage;
    bool server_side_dedup;
    bool flush_after_write;
    std::string access_key;
    std::string secret_key;
    std::string preferred_source_address;
    V5T_Access_Mode v5t_access_mode;
    std::map<unsigned int, std::string> node_addresses;
    std::map<std::string, std::string> extra_options;
    std::vector<std::string> scan_initiators;
  };
};

#endif
