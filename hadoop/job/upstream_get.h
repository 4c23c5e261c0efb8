#ifndef HADOOP_JOB_UPSTREAM_GET_H
#define HADOOP_JOB_UPSTREAM_GET_H

// The query of the job side's REST reads from the backup server.

#include "host/http/http_request.h"

namespace hadoop {

// Appends name=value (both percent-encoded) to the request's query, with a
// '&' when it already holds a pair. A null value writes the bare name.
void append_query(HTTP_Request& request, const char* name, const char* value);

}  // namespace hadoop

#endif
