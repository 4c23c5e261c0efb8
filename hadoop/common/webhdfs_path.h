#ifndef HADOOP_COMMON_WEBHDFS_PATH_H
#define HADOOP_COMMON_WEBHDFS_PATH_H

// HDFS paths on their way into WebHDFS URLs. A path is data, never part of
// the request's syntax: every byte outside the unreserved set (and '/') is
// percent-encoded, so '?', '#', '%', '&', ';' or a space in a name stay in
// that name. Paths that cannot name an HDFS file are refused before any
// request is built: a NUL, CR or LF byte, or a "." or ".." component (HTTP
// stacks fold such components, which would move a request out of
// "/webhdfs/v1" and onto another servlet).

#include <string>

// The path is one HDFS can hold: not empty, no NUL, CR or LF, no "." or
// ".." component. Callers that hold a path as std::string check it here
// before handing its c_str() on, so an embedded NUL cannot cut it short.
bool is_acceptable_hdfs_path(const std::string& path);

// A snapshot name, sent as a query value: not empty, no NUL, CR or LF.
bool is_acceptable_snapshot_name(const std::string& name);

// "/webhdfs/v1" joined with the encoded path ("/user/a b" gives
// "/webhdfs/v1/user/a%20b"; a path without its leading '/' gets one).
// False, `uri` untouched, for a path is_acceptable_hdfs_path refuses.
bool webhdfs_uri(const std::string& path, std::string& uri);

#endif
