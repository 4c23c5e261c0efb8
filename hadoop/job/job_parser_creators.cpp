// The exported factories of the four job definition parsers. Each gives the
// host a creator of one parser; the stored deleter finishes the creator
// (fini) and deletes it.

#include <cerrno>
#include <new>

#include "hadoop/job/hadoop_backup_job_options_parser.h"
#include "hadoop/job/hadoop_backup_job_source_parser.h"
#include "hadoop/job/hadoop_restore_job_options_parser.h"
#include "hadoop/job/hadoop_restore_job_source_parser.h"
#include "hadoop/job/job_parser_creators.h"
#include "host/json/yajl_handler.h"
#include "lumo/object_creator_impl_t.h"
#include "lumo/object_creator_t.h"

// Every factory below hands out creators typed on YAJL_Handler, so the host handles all four
// parsers through this one creator type.
typedef Object_Creator_T<YAJL_Handler> YAJL_Handler_Creator;

// For each parser type NAME this defines a C-linkage pair. _make_NAME_Creator first stores
// _gobble_NAME_Creator in *gobbler when gobbler is given. It then builds an Object_Creator_Impl_T
// for NAME with nothrow new. If allocation fails it returns null and sets errno to ENOMEM,
// although the deleter has already been stored. _gobble_NAME_Creator ignores null; otherwise it
// calls fini and then delete, so each creator is meant to be released through the deleter of the
// same NAME.
#define HADOOP_JOB_PARSER_CREATOR(NAME)                                                    \
  extern "C" void _gobble_##NAME##_Creator(void* object)                                   \
  {                                                                                        \
    auto* creator = static_cast<YAJL_Handler_Creator*>(object);                            \
    if (creator == nullptr)                                                                \
      return;                                                                              \
    creator->fini();                                                                       \
    delete creator;                                                                        \
  }                                                                                        \
  extern "C" YAJL_Handler_Creator* _make_##NAME##_Creator(Object_Creator_Deleter* gobbler) \
  {                                                                                        \
    if (gobbler != nullptr)                                                                \
      *gobbler = &_gobble_##NAME##_Creator;                                                \
    YAJL_Handler_Creator* made = new (std::nothrow) Object_Creator_Impl_T<YAJL_Handler_Creator, NAME>(); \
    if (made == nullptr)                                                                   \
      errno = ENOMEM;                                                                      \
    return made;                                                                           \
  }

// There is one expansion per parser. The resulting symbol names follow NAME exactly and must match
// the declarations in job_parser_creators.h.
HADOOP_JOB_PARSER_CREATOR(Hadoop_Backup_Job_Options_Parser)
HADOOP_JOB_PARSER_CREATOR(Hadoop_Backup_Job_Source_Parser)
HADOOP_JOB_PARSER_CREATOR(Hadoop_Restore_Job_Options_Parser)
HADOOP_JOB_PARSER_CREATOR(Hadoop_Restore_Job_Source_Parser)
