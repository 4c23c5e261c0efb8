#ifndef HADOOP_COMMON_AUTH_TYPE_H
#define HADOOP_COMMON_AUTH_TYPE_H

// How a NameNode or a Hive service authenticates its clients: the "auth"
// text of the records the backup server keeps.

#include <cstddef>
#include <cstdint>

#include "lumo/key_value.h"

enum Hadoop_Auth_Type : std::int32_t {
  AUTH_TYPE_UNKNOWN = -1,
  AUTH_TYPE_SIMPLE = 0,
  AUTH_TYPE_KERBEROS = 1,
};

// "simple", "kerberos", then the terminator carrying AUTH_TYPE_UNKNOWN.
extern const Key2_Value_T<Hadoop_Auth_Type> hadoop_auth_type_table[];

// The type named by the first `len` bytes of `name` (0: the whole text);
// only a whole name matches, case-sensitively. NULL or an unknown name gives
// AUTH_TYPE_UNKNOWN.
Hadoop_Auth_Type auth_type_name_to_value(const char* name, std::size_t len = 0);

// The name of the type, or NULL for AUTH_TYPE_UNKNOWN and any other value.
const char* auth_type_value_to_name(Hadoop_Auth_Type auth_type);

#endif
