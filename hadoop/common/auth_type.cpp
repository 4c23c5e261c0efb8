/*
 * Converts between Hadoop_Auth_Type values and their names by searching one table whose terminator
 * carries AUTH_TYPE_UNKNOWN.
 */
#include "hadoop/common/auth_type.h"

#include <cstring>

const Key2_Value_T<Hadoop_Auth_Type> hadoop_auth_type_table[] = {
  LUMO_KEY2_VALUE("simple", AUTH_TYPE_SIMPLE),
  LUMO_KEY2_VALUE("kerberos", AUTH_TYPE_KERBEROS),
  LUMO_KEY2_VALUE_END(AUTH_TYPE_UNKNOWN),
};

Hadoop_Auth_Type auth_type_name_to_value(const char* name, std::size_t len)
{
  if (name == nullptr)
    return AUTH_TYPE_UNKNOWN;
  // A zero length means the whole text, so "kerberos" with len 0 is looked up as 8 bytes.
  if (len == 0)
    len = std::strlen(name);
  return get_key_value_entry(hadoop_auth_type_table, name, len)->value;
}

const char* auth_type_value_to_name(Hadoop_Auth_Type auth_type)
{
  return get_key_value_entry(hadoop_auth_type_table, auth_type)->key;
}
