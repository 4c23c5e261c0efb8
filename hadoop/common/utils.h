#ifndef HADOOP_COMMON_UTILS_H
#define HADOOP_COMMON_UTILS_H

// Small services of the cluster environment shared by the Kerberos, servant
// environment and HDFS code: downloading a file that the operator uploaded
// to the backup server, and telling whether a job is being cancelled.

#include <ace/Intrusive_Auto_Ptr.h>

#include <string>

#include "host/http/http_session.h"
#include "host/job/job_activity.h"

// Downloads the uploaded file `name` (a keytab, a Hadoop configuration
// file) from the backup server into `local_path`, retrying with back-off.
// `retries` extra attempts after the first and a wait budget of `timeout`
// seconds; -1 (any negative) means unlimited for either. `name` must be a
// plain file name (no slash or backslash, no control characters, not "."
// or ".."); any other name is refused before a request is sent, and a plain
// one travels percent-encoded as one path segment. Missing directories of
// `local_path` are created with mode 0750.
bool hadoop_session_get_file(ACE_Intrusive_Auto_Ptr<HTTP_Session> session, const std::string& name,
                             const std::string& local_path, int retries, int timeout);

// True when the job's state is CANCELING, CANCELED or ABORTING.
bool is_job_canceled(const Job_Activity* act);

#endif
