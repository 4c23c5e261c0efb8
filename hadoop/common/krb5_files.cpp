/*
 * Gives the local paths of a cluster's keytab and credential caches and removes the caches. Every
 * entry point first checks the uuids and the file name, and only then lets Path_Conf or a download
 * touch the disk. When the working directory is the backup server's, the keytab is the uploaded
 * file itself. Otherwise it is fetched through a new HTTP session to the host named by the
 * WebSocket options, into the cluster's NameNode directory.
 */
#include "hadoop/common/krb5_files.h"

#include <ace/Log_Msg.h>
#include <ace/OS_NS_unistd.h>

#include <cerrno>
#include <cstring>

#include "hadoop/common/krb5_name_checks.h"
#include "hadoop/common/utils.h"
#include "host/agent/websocket_options.h"
#include "host/conf/path_conf.h"
#include "host/http/http_file_uri_map.h"
#include "host/http/http_session.h"
#include "lumo/path.h"

namespace {

const char WORKING_DIR[] = "/var/opt/kelvora/vantrel3/$COMPONENT";
const char HADOOP_DIR[] = "/var/opt/kelvora/vantrel3/$COMPONENT/hadoop";
const char UPLOAD_URI[] = "/v5/hadoop/upload_file";

// The module runs inside the backup server when its working directory is
// the backup server's ("backupd..." as the last component).
bool is_backupd_dir(const std::string& dir)
{
  // Trailing slashes are skipped to find the last component. For "/x/backupd2/", end lands on '2',
  // start on 'b', and the 7 characters "backupd" match, so any name beginning "backupd" matches.
  // An empty or all-slash dir has no component.
  std::size_t end = dir.find_last_not_of('/');
  if (end == std::string::npos)
    return false;
  std::size_t const slash = dir.rfind('/', end);
  std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
  return dir.compare(start, 7, "backupd") == 0;
}

bool check_cluster_files(const std::string& cluster_uuid, const std::string& service_uuid,
                         const std::string& file_name)
{
  // Cache paths pass an empty service uuid, which is accepted.
  if (!is_plain_id(cluster_uuid) || (!service_uuid.empty() && !is_plain_id(service_uuid))) {
    ACE_ERROR((LM_ERROR, "Refusing a cluster or service uuid that is not a plain id for Kerberos files.\n"));
    return false;
  }
  if (!is_plain_file_name(file_name)) {
    ACE_ERROR((LM_ERROR, "Refusing a Kerberos file name that is not a plain file name.\n"));
    return false;
  }
  return true;
}

// Removes the file when it is there; false only when it is there and stays.
bool remove_if_present(const std::string& path)
{
  // ENOENT counts as removed. Because of the short-circuit, errno is read only after unlink
  // failed.
  if (ACE_OS::unlink(path.c_str()) == 0 || errno == ENOENT)
    return true;
  ACE_ERROR((LM_ERROR, "Failed to remove krb5 ccache, path = %s, errno=%d, %m.\n", path.c_str(), errno));
  return false;
}

}  // namespace

std::string krb5_keytab(const std::string& cluster_uuid, const std::string& namenode_uuid,
                        const std::string& keytab_name)
{
  if (!check_cluster_files(cluster_uuid, namenode_uuid, keytab_name))
    return std::string();

  Path_Conf const working(WORKING_DIR, true, nullptr, 0750);
  // Inside the backup server nothing is downloaded, and the cluster and NameNode directories are
  // not used.
  if (is_backupd_dir(working.str())) {
    const HTTP_File_URI_Entry* entry = HTTP_File_URI_Map::instance()->find(UPLOAD_URI);
    if (entry == nullptr) {
      ACE_ERROR((LM_ERROR, "Failed to find entry for '%s'.\n", UPLOAD_URI));
      return std::string();
    }
    return lumo::Path(entry->dir_, keytab_name).str();
  }

  // Every call fetches the keytab anew into this path.
  std::string local = lumo::Path(working.str(), "hadoop", cluster_uuid, namenode_uuid, "krb5.keytab").str();
  WebSocket_Options* ws = WebSocket_Options::instance();
  HTTP_Session_var session =
    HTTP_Session_Factory::create(ws->host(), ws->port(), ws->ssl(), nullptr, 3, nullptr, false, 120, 120, 120, 0);
  if (session.get() == nullptr)
    return std::string();
  // The failure is logged by name only, and the empty result tells the caller there is no keytab.
  if (!hadoop_session_get_file(session, keytab_name, local, -1, 60)) {
    ACE_ERROR((LM_ERROR, "Failed to get hadoop krb file '%s'.\n", keytab_name.c_str()));
    return std::string();
  }
  return local;
}

std::string krb5_ccache(const std::string& cluster_uuid, const std::string& cache_name)
{
  if (!check_cluster_files(cluster_uuid, std::string(), cache_name))
    return std::string();
  return Path_Conf(HADOOP_DIR, cluster_uuid, true, cache_name, 0750).str();
}

bool remove_krb5_ccache(const std::string& cluster_uuid)
{
  for (const char* name : {"http.ccache", "hdfs.ccache"}) {
    std::string const path = krb5_ccache(cluster_uuid, name);
    // An empty path means the uuid was refused, which ends the loop with false before any unlink.
    if (path.empty() || !remove_if_present(path))
      return false;
  }
  return true;
}
