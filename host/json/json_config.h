#ifndef HOST_JSON_JSON_CONFIG_H
#define HOST_JSON_JSON_CONFIG_H

// Configuration files made of records, read as a stream. A file holds one
// record or an array of records; a record is an object of the form
//
//   {"name": "hdfs", "dll": "/opt/hadoop/lib/native/libhdfs.so", ...}
//
// where the record key (given at construction; "name" here) names the
// record and "dll" names a library to load. Every string member is also
// kept in params_; members of other kinds and nested containers are
// ignored.

#include <cstddef>
#include <map>
#include <string>

#include "host/json/yajl_handler.h"

class JSON_Base_Conf : public YAJL_Handler {
public:
  JSON_Base_Conf(const char* record_key, std::size_t record_key_len);

  // Called once per complete record, with name_, dll_ and params_ holding
  // it. A record whose handling fails does not stop the ones after it.
  virtual bool handle_record() = 0;

  bool handle_string_i(const char* text, std::size_t len) override;
  bool handle_start_map_i() override;
  bool handle_map_key_i(const char* text, std::size_t len) override;
  bool handle_end_map_i() override;
  bool handle_start_array_i() override;
  bool handle_end_array_i() override;

  // Of the last load: records handed to handle_record, and the records that
  // failed or could not be handled (no record key).
  std::size_t records() const { return records_; }
  std::size_t failed_records() const { return failed_; }

protected:
  std::string name_;
  std::string dll_;
  std::map<std::string, std::string> params_;

private:
  friend bool load_json_config(const std::string& path, JSON_Base_Conf& conf);

  void start();
  bool in_record_member() const;

  std::string record_key_;
  std::string key_;
  // Open containers: the outermost one first; true for a map.
  std::string open_;
  std::size_t record_depth_ = 0;  // depth of the open record's map, 0 when none
  bool has_name_ = false;
  std::size_t records_ = 0;
  std::size_t failed_ = 0;
};

// Reads the file (a product-root path mapped like load_json's) and calls the reader's handle_record once per record.
// True when the file was read and parsed and every record was handled.
bool load_json_config(const std::string& path, JSON_Base_Conf& conf);

#endif
