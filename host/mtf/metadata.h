#ifndef HOST_MTF_METADATA_H
#define HOST_MTF_METADATA_H

// The metadata document of a backup set: one JSON object, which the caller
// fills before the run and the writer completes ("seq", "channels",
// "hash_algorithm" and the sizes). The writer holds it by reference.

#include <cstdint>
#include <string>

#include "host/json/value.h"

namespace MTF {

class Metadata {
public:
  // Keys of the well-known fields.
  static const char* const SOURCE_SIZE;
  static const char* const BACKUP_SET_SIZE;
  static const char* const BACKUP_SET_STORAGE_SIZE;
  static const char* const END_TIME;
  static const char* const SEQ;
  static const char* const CHANNELS;
  static const char* const HASH_ALGORITHM;

  Metadata();
  virtual ~Metadata();

  void set_source_size(std::uint64_t n);
  void set_backup_set_size(std::uint64_t n);
  void set_backup_set_storage_size(std::uint64_t n);
  void set_end_time(const std::string& text);

  // Sets one member (replacing it); a document that is not an object becomes
  // an empty object first.
  void set(const std::string& key, const json_spirit::Value& value);

  const json_spirit::Value& val() const { return val_; }

protected:
  json_spirit::Value val_;
};

}  // namespace MTF

#endif
