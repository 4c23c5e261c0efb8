#ifndef HADOOP_JOB_HADOOP_MINOR_RESOURCE_H
#define HADOOP_JOB_HADOOP_MINOR_RESOURCE_H

// The entries a minor resource protects, as the backup server keeps them.

#include <string>
#include <vector>

namespace hadoop {

// GET "/v5/r/resources/minor?minor_resource_id=ID" with this host's access
// key; `entries` becomes the string elements of the first row's
// extended_attrs "entries" (other elements skipped). False (logged) when
// the request fails or the reply is not of that shape; `entries` is then
// untouched.
bool get_minor_resource(const std::string& minor_resource_id, std::vector<std::string>& entries);

}  // namespace hadoop

#endif
