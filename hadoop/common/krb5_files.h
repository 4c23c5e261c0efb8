#ifndef HADOOP_COMMON_KRB5_FILES_H
#define HADOOP_COMMON_KRB5_FILES_H

// A cluster's local Kerberos files, under the component's working directory
// "/var/opt/kelvora/vantrel3/$COMPONENT":
//
//   hadoop/<cluster uuid>/<NameNode uuid>/krb5.keytab  keytab from the backup server
//   hadoop/<cluster uuid>/<cache name>                 credential caches ("http.ccache",
//                                                      "hdfs.ccache", ...)
//
// Uuids must be plain ids and file names plain file names
// (krb5_name_checks.h); anything else is refused with a log line before a
// directory is made or a file is fetched. Keytab contents never reach a log.

#include <string>

// Local path of the keytab `keytab_name` (its name as uploaded to the backup
// server) for the cluster and NameNode (or other service) uuid; an empty
// service uuid leaves that directory out. Inside the backup server's own
// process ("backupd" component) the upload's own file; elsewhere the file is
// downloaded again on every call. Empty text on failure.
std::string krb5_keytab(const std::string& cluster_uuid, const std::string& namenode_uuid,
                        const std::string& keytab_name);

// Path of the credential cache `cache_name` of the cluster; creates the
// cluster directory (mode 0750), never the cache. Empty text when refused.
std::string krb5_ccache(const std::string& cluster_uuid, const std::string& cache_name);

// Removes the cluster's "http.ccache" and then its "hdfs.ccache"; a missing
// cache is fine. False, with a log line, when one exists and cannot be
// removed (the second is then not tried) or the uuid is refused.
bool remove_krb5_ccache(const std::string& cluster_uuid);

#endif
