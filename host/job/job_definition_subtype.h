#ifndef HOST_JOB_JOB_DEFINITION_SUBTYPE_H
#define HOST_JOB_JOB_DEFINITION_SUBTYPE_H

// Job definition subtypes and their names as the job side sends them.

enum Job_Definition_Subtype {
  JOB_DEFINITION_SUBTYPE_FULL = 1,
  JOB_DEFINITION_SUBTYPE_INCREMENTAL = 2,
  JOB_DEFINITION_SUBTYPE_DIFFERENTIAL = 3,
  JOB_DEFINITION_SUBTYPE_MERGE = 6,
  JOB_DEFINITION_SUBTYPE_DR_TEST = 17
};

// The subtype named `name`, or `unknown` for a null or unknown name.
int job_def_subtype_from_string(const char* name, int unknown);
// The name of `subtype`, or `unknown` when it has none.
const char* job_def_subtype_to_string(int subtype, const char* unknown);

#endif
