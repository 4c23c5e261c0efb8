#ifndef HADOOP_JOB_HIVE_DUMP_FILE_READ_CALLBACK_H
#define HADOOP_JOB_HIVE_DUMP_FILE_READ_CALLBACK_H

// Restore callbacks that write nothing to disk: every restored file goes to
// a Dump_File_Writer over one shared entries array, and directories, stats
// and times are accepted and dropped. The array must outlive the restore;
// the reader uses one thread, so the writers never append at once.

#include "host/json/value.h"
#include "host/mtf/restore_callback.h"

namespace hive {

class Dump_File_Read_Callback : public MTF::Restore_Callback_Base {
public:
  explicit Dump_File_Read_Callback(json_spirit::Array& entries) : mtf_restore_entries_(entries) {}

  char directory_separator() const override { return '/'; }
  bool unlink(const char*) override { return true; }
  bool mkdir_p(const char*) override { return true; }
  MTF::Error_Code set_stat(const char*, const MTF::Callback_Stat&) override { return MTF::E_OK; }
  MTF::Error_Code set_dir_time(const char*, std::uint64_t, std::uint64_t, std::uint64_t) override
  {
    return MTF::E_OK;
  }
  // Empty, errno ENOMEM, when out of memory.
  MTF::IFile_Writer_var make_file_writer() override;
  // Nothing was written, so nothing moves.
  MTF::Error_Code move(const char*, const char*) override { return MTF::E_OK; }

private:
  json_spirit::Array& mtf_restore_entries_;
};

class Dump_File_Read_Callback_Factory : public MTF::IRestore_Callback_Factory {
public:
  explicit Dump_File_Read_Callback_Factory(json_spirit::Array& entries) : entries_(entries) {}

  // Empty, errno ENOMEM, when out of memory.
  MTF::IRestore_Callback_var make() override;

private:
  json_spirit::Array& entries_;
};

}  // namespace hive

#endif
