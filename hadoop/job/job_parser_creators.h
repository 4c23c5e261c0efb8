#ifndef HADOOP_JOB_JOB_PARSER_CREATORS_H
#define HADOOP_JOB_JOB_PARSER_CREATORS_H

// The exported factories of the job definition parsers (the host reaches
// them through the library's symbols; declared here for the module's own
// tests). Each stores its deleter when `gobbler` is not null and returns a
// new creator, or null with errno ENOMEM.

#include "host/json/object_creator.h"
#include "host/json/yajl_handler.h"

extern "C" {
Object_Creator_T<YAJL_Handler>* _make_Hadoop_Backup_Job_Options_Parser_Creator(Object_Creator_Deleter* gobbler);
Object_Creator_T<YAJL_Handler>* _make_Hadoop_Backup_Job_Source_Parser_Creator(Object_Creator_Deleter* gobbler);
Object_Creator_T<YAJL_Handler>* _make_Hadoop_Restore_Job_Options_Parser_Creator(Object_Creator_Deleter* gobbler);
Object_Creator_T<YAJL_Handler>* _make_Hadoop_Restore_Job_Source_Parser_Creator(Object_Creator_Deleter* gobbler);
void _gobble_Hadoop_Backup_Job_Options_Parser_Creator(void* creator);
void _gobble_Hadoop_Backup_Job_Source_Parser_Creator(void* creator);
void _gobble_Hadoop_Restore_Job_Options_Parser_Creator(void* creator);
void _gobble_Hadoop_Restore_Job_Source_Parser_Creator(void* creator);
}

#endif
