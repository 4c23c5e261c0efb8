#ifndef HADOOP_COMMON_HIVE_HIVE_NAME_H
#define HADOOP_COMMON_HIVE_HIVE_NAME_H

// Hive database and table names are case-insensitive: the metastore keeps
// them in lower case, and REPL DUMP writes its directories and Hive its
// table directories under those lower-case names. A name that comes from
// outside (a job's entry, a request) is compared and made into a path in
// that form only.

#include <cctype>
#include <string>

namespace hive {

inline std::string hive_name(std::string name)
{
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace hive

#endif
