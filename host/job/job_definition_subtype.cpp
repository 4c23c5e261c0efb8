/*
 * Maps job definition subtypes to names and back through one table, using a linear search. Each
 * lookup returns its caller's `unknown` value when nothing matches.
 */
#include "host/job/job_definition_subtype.h"

#include <cstring>

namespace {

struct Subtype_Name {
  int value;
  const char* name;
};

const Subtype_Name SUBTYPE_NAMES[] = {
  {JOB_DEFINITION_SUBTYPE_FULL, "full"},
  {JOB_DEFINITION_SUBTYPE_INCREMENTAL, "incremental"},
  {JOB_DEFINITION_SUBTYPE_DIFFERENTIAL, "differential"},
  {JOB_DEFINITION_SUBTYPE_MERGE, "merge"},
  {JOB_DEFINITION_SUBTYPE_DR_TEST, "dr_test"},
};

}  // namespace

// The match is exact and case-sensitive: "Full" gives `unknown`, and so does a null name.
int job_def_subtype_from_string(const char* name, int unknown)
{
  if (name == nullptr)
    return unknown;
  for (const Subtype_Name& s : SUBTYPE_NAMES)
    if (std::strcmp(s.name, name) == 0)
      return s.value;
  return unknown;
}

const char* job_def_subtype_to_string(int subtype, const char* unknown)
{
  for (const Subtype_Name& s : SUBTYPE_NAMES)
    if (s.value == subtype)
      return s.name;
  return unknown;
}
