#ifndef HADOOP_JOB_HIVE_DUMP_FILE_READER_H
#define HADOOP_JOB_HIVE_DUMP_FILE_READER_H

// Reads the data-file lists of one Hive dump directory out of a backup set,
// in this process: the directory is restored through Dump_File_Read_Callback
// and every line of its "_files" lists becomes one {"file": path} entry, the
// restore selection of an HDFS restore. collect_params takes the backup
// set's keys of a "hadoop.restore" request; the strings are referenced in
// place, so the params object must outlive read. A second read appends.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client_io/client_io_base.h"
#include "host/json/value.h"
#include "host/mtf/event_handler.h"
#include "host/mtf/log_callback.h"

namespace hive {

class Dump_File_Reader {
public:
  Dump_File_Reader(const std::string& dump_dir_path, const MTF::Event_Handler_var& event_handler,
                   const MTF::Log_Callback_var& log_msg_callback);

  // False, logged, when a required key is missing or of another type; the
  // keys read before it keep their values.
  bool collect_params(const json_spirit::Object& params);
  // The restore's outcome; false without a restore when collect_params has
  // not filled the set's identity.
  bool read();
  json_spirit::Array& mtf_restore_entries() { return mtf_restore_entries_; }

private:
  bool valid_params() const;

  const std::string& dump_dir_path_;
  MTF::Event_Handler_var event_handler_;
  MTF::Log_Callback_var log_msg_callback_;
  const std::string* pool_uuid_ = nullptr;
  const std::string* target_location_ = nullptr;
  const std::string* definition_uuid_ = nullptr;
  const std::string* backup_host_uuid_ = nullptr;
  const std::string* backup_minor_resource_id_ = nullptr;
  std::int64_t backup_seq_ = 0;
  std::uint32_t incarnation_ = 0;
  std::size_t channels_ = 0;
  std::size_t max_seconds_retry_ = 600;
  std::size_t resumption_buffer_size_ = 10485760;
  Client_IO_Base::Options io_opts_;
  json_spirit::Array mtf_restore_entries_;
};

}  // namespace hive

#endif
