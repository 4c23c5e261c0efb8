#ifndef HADOOP_COMMON_STORAGE_OPTIONS_H
#define HADOOP_COMMON_STORAGE_OPTIONS_H

// The storage client's options as the requests that back up or restore a
// set carry them: the servant's backup and restore handlers and the job
// side's Hive dump-file reader read them the same way, so a request one of
// them takes the others take too.

#include <initializer_list>

#include "client_io/client_io_base.h"
#include "host/json/value.h"

// An optional key and the kind its reader takes.
struct Optional_Key {
  const char* key;
  json_spirit::Value_type type;
};

// Each optional key that is present holds its kind (an integer, for
// int_type): a non-throwing read would otherwise take a value of another
// kind for the key's absence and go on with the default. Throws
// std::invalid_argument naming the key.
void check_optional_types(const json_spirit::Object& params, std::initializer_list<Optional_Key> keys);

// Each optional (absent: `opts` keeps its value): the rate-limit schedules,
// "v5t_access_mode" (an integer naming an access mode, 0..2),
// "lanfree_extra_options" (an object of strings) and "access_key" (a
// string). A key of another kind or an access mode out of range throws
// before `opts` takes it: std::invalid_argument naming the key, or the JSON
// reader's error for an extra option that is not a string.
void extract_storage_options(const json_spirit::Object& params, Client_IO_Base::Options& opts);

#endif
