#ifndef HADOOP_JOB_HADOOP_RESTORE_JOB_SOURCE_PARSER_H
#define HADOOP_JOB_HADOOP_RESTORE_JOB_SOURCE_PARSER_H

// Streams a restore definition's "source" document into a
// Hadoop_Restore_Job_Source. Every object at depth 3 (inside an array at
// depth 2) is read as an entry; entries with nothing in them are dropped.
// No key is required.

#include "hadoop/job/hadoop_restore_job_source.h"
#include "hadoop/job/job_definition_parser.h"
#include "host/job/job_source.h"

class Hadoop_Restore_Job_Source_Parser : public Job_Definition_Parser_T<Job_Source> {
public:
  enum Key_Bit : unsigned int {
    ID_BIT = 1,
    NAME_BIT = 2,
    CATALOG_ID_BIT = 4,
    ENTRIES_BIT = 8,
    ENTRIES_FILE_BIT = 16,
    ENTRIES_DIR_BIT = 32,
    ENTRIES_TABLE_BIT = 64,
    ENTRIES_DATABASE_BIT = 128,
    ENTRIES_NAMESPACE_BIT = 256,
    BACKUP_MINOR_RESOURCE_ID_BIT = 512,
    POOL_UUID_BIT = 1024,
    SEQ_BIT = 2048,
    BACKUP_HOST_ID_BIT = 4096,
    COMMON_BITS = 0
  };

  static const Key_Row key_table_1[];
  static const Key_Row entries_key_table[];

  Hadoop_Restore_Job_Source_Parser();
  ~Hadoop_Restore_Job_Source_Parser() override {}

  bool handle_string_i(const char* text, std::size_t len) override;
  bool handle_number_i(const char* text, std::size_t len) override;
  bool handle_start_map_i() override { return push(true); }
  bool handle_map_key_i(const char* text, std::size_t len) override;
  bool handle_end_map_i() override;
  bool handle_start_array_i() override { return push(false); }
  bool handle_end_array_i() override;

private:
  Hadoop_Restore_Job_Source* record();
  bool store_top_level_string(const char* text, std::size_t len);
  void store_entry_string(const char* text, std::size_t len);
  void take_entry();

  Hadoop_Restore_Job_Source::Entry entry_;
};

#endif
