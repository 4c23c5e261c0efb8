/*
 * Takes the HDFS snapshots for one backup and maps live paths into them. init binds a WebHDFS
 * client and a JMX client to the active NameNode and must run first. get_snapshottable_dirs asks
 * JMX which directories to snapshot, remove_leftovers clears what an earlier run with the same
 * prefix left, and create_snapshot fills the record list that covering and convert read.
 * delete_snapshot empties that list, rebinding once to a newly active NameNode through the saved
 * cluster record, and the destructor calls it again for whatever is left.
 */
#include "hadoop/servant/hdfs/hdfs_snapshot_manager.h"

#include <ace/Log_Msg.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "hadoop/common/auth_type.h"
#include "hadoop/common/krb5_conf_edits.h"
#include "hadoop/common/krb5_options.h"
#include "lumo/path_append_sep.h"
#include "lumo/string_sprintf.h"
#include "lumo/time_format.h"

namespace {

// `path` without trailing separators; the root "/" becomes "", so that
// "origin + remainder" needs no special case for it.
std::string strip_trailing_sep(const std::string& path)
{
  // Counts back over every trailing '/': "/a/b//" gives "/a/b", while "/" and "" both give "". A
  // path with no trailing separator is returned whole.
  std::string::size_type n = path.size();
  while (n > 0 && path[n - 1] == '/')
    --n;
  return path.substr(0, n);
}

// The NameNode records a rebind may choose from: the cluster's own, as the
// request carried them, with the cluster's credentials where a record leaves
// them out. A record without its uuid is left out: the uuid names the
// NameNode's Kerberos files and the active-NameNode cache, so one made up
// from host and port would be refused or poison the cache.
json_spirit::Array rebind_records(const Cluster_Info& cluster)
{
  json_spirit::Array nodes;
  for (const Cluster_Host_Info& h : cluster.namenodes) {
    // Only the uuid's presence is checked; every other field is taken from the record as the
    // request carried it.
    const std::string* uuid = json_spirit::object_get_str(h.record, "uuid");
    if (uuid == nullptr || uuid->empty()) {
      ACE_DEBUG((LM_WARNING, ACE_TEXT("NameNode %C:%d has no uuid in the cluster record: no rebind to it.\n"),
                 h.hdfs_host.c_str(), static_cast<int>(h.hdfs_rest_api_port)));
      continue;
    }
    // The record is copied, so filling in defaults leaves cluster.namenodes unchanged. A key the
    // record already has keeps the record's value.
    json_spirit::Object node = h.record;
    if (json_spirit::object_get_value(node, "auth") == nullptr)
      node["auth"] = cluster.auth;
    if (json_spirit::object_get_value(node, "hdfs_user") == nullptr)
      node["hdfs_user"] = cluster.hdfs_user;
    if (json_spirit::object_get_value(node, "extended_attrs") == nullptr)
      node["extended_attrs"] = cluster.extended_attrs;
    nodes.emplace_back(std::move(node));
  }
  return nodes;
}

}  // namespace

HDFS_Snapshot_Manager::HDFS_Snapshot_Manager() {}

HDFS_Snapshot_Manager::~HDFS_Snapshot_Manager()
{
  // With an empty record list this deletes nothing; otherwise each remaining record gets another
  // removal try, with a possible rebind.
  delete_snapshot();
}

bool HDFS_Snapshot_Manager::init(const Cluster_Info& cluster)
{
  // Default options stay in effect unless auth is Kerberos; they are passed to both connects
  // either way.
  KRB5_GSS_Initiator::KRB5_Options options;
  Hadoop_Auth_Type const auth = auth_type_name_to_value(cluster.auth.c_str());
  if (auth == AUTH_TYPE_KERBEROS) {
    // Kerberos setup uses the cluster's uuid, the active NameNode's uuid and host, and adds the
    // realm to the krb5 configuration. Either step failing aborts before any connection is tried.
    if (!set_kerberos_options(cluster.uuid, cluster.namenode_uuid, cluster.act_hdfs_host, cluster.extended_attrs,
                              HDFS_KRB_SRV_HTTP, options) ||
        !add_realm_to_krb5_conf(cluster.extended_attrs, cluster.uuid.c_str())) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set kerberos options.\n")));
      return false;
    }
  }
  // Binds WebHDFS to the active NameNode named in the request; a later rebind uses cluster_record_
  // instead.
  if (!hdfs_mgr_.connect(cluster.act_hdfs_host.c_str(), cluster.act_hdfs_rest_api_port, cluster.act_hdfs_rest_api_ssl,
                         cluster.hdfs_user.c_str(), auth, options, cluster.uuid.c_str())) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init HDFS Manager.\n")));
    return false;
  }
  // Built after WebHDFS connects and before JMX does, so a JMX failure still leaves it set. It
  // holds only the cluster uuid and the NameNodes that have a uuid.
  cluster_record_ = json_spirit::Object{{"uuid", cluster.uuid}, {"namenodes", rebind_records(cluster)}};
  if (!jmx_cli_.connect(cluster.act_hdfs_host.c_str(), cluster.act_hdfs_rest_api_port, cluster.act_hdfs_rest_api_ssl,
                        auth, options, cluster.uuid.c_str())) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init NameNode Info.\n")));
    return false;
  }
  return true;
}

bool HDFS_Snapshot_Manager::get_snapshottable_dirs(const std::vector<std::string>& entries,
                                                   std::set<std::string>& dirs)
{
  NameNode_Snapshot_Info info;
  // The NameNode is asked over JMX on every call; nothing is cached between calls.
  if (!jmx_cli_.get_snapshot_info(info)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get HDFS snapshot info.\n")));
    return false;
  }
  for (const std::string& entry : entries) {
    if (entry.empty())
      continue;
    std::string e = entry;
    // Both sides get a trailing '/' so the prefix test matches whole components. Entry "/data/a"
    // becomes "/data/a/", which matches dir "/data" and dir "/data/a/b" but not dir "/data/ab".
    path_append_sep(e, '/');
    for (const auto& dir : info.snapshottable_dirs) {
      if (dir.path.empty())
        continue;
      std::string d = dir.path;
      path_append_sep(d, '/');
      // The first test means the entry is or lies in the directory, the second that the directory
      // lies inside the entry. The set keeps the NameNode's spelling and holds a directory once
      // even when several entries hit it.
      if (e.compare(0, d.size(), d) == 0 || d.compare(0, e.size(), e) == 0)
        dirs.insert(dir.path);
    }
  }
  return true;
}

namespace {

// Whether `name` is `prefix` followed by "_YYYYmmdd_HHMMSS", as
// create_snapshot names them; another definition's prefix cannot match.
bool taken_with_prefix(const std::string& name, const std::string& prefix)
{
  // Template of the suffix: each 'd' must be a digit and every other character must equal itself.
  // For example "nightly_12345678_123456" matches prefix "nightly".
  const char* const stamp = "_dddddddd_dddddd";
  std::size_t const n = std::strlen(stamp);
  // An empty prefix never matches. The exact length check keeps a name built from a longer prefix
  // such as "a_b" from passing as prefix "a".
  if (prefix.empty() || name.size() != prefix.size() + n || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = 0; i < n; ++i) {
    char const c = name[prefix.size() + i];
    if (stamp[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stamp[i])
      return false;
  }
  return true;
}

}  // namespace

bool HDFS_Snapshot_Manager::remove_leftovers(const std::string& snap_name_prefix, const std::set<std::string>& dirs)
{
  NameNode_Snapshot_Info info;
  if (!jmx_cli_.get_snapshot_info(info)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get HDFS snapshot info.\n")));
    return false;
  }
  const std::string marker = "/.snapshot/";
  bool all_removed = true;
  for (const NameNode_Snapshot_Info::Snapshot& snap : info.snapshots) {
    // rfind takes the last "/.snapshot/", so the split falls just before the snapshot name.
    std::size_t const at = snap.dir.rfind(marker);
    if (at == std::string::npos)
      continue;
    // A snapshot of the root reads "/.snapshot/name", so at == 0 maps to "/". Otherwise
    // "/a/.snapshot/n" gives dir "/a" and name "n".
    std::string const dir = at == 0 ? "/" : snap.dir.substr(0, at);
    std::string const name = snap.dir.substr(at + marker.size());
    if (dirs.count(dir) == 0 || !taken_with_prefix(name, snap_name_prefix))
      continue;
    ACE_ERROR((LM_WARNING, ACE_TEXT("Removing snapshot '%C' of '%C' left by an earlier run of this definition.\n"),
               name.c_str(), dir.c_str()));
    // A failure does not stop the loop; the remaining matches are still tried.
    if (!hdfs_mgr_.delete_snapshot(dir.c_str(), name.c_str())) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to delete snapshot '%C', whose dir path is '%C'.\n"), name.c_str(),
                 dir.c_str()));
      all_removed = false;
    }
  }
  return all_removed;
}

bool HDFS_Snapshot_Manager::create_snapshot(const std::string& snap_name_prefix,
                                            const std::set<std::string>& snapshottable_dirs)
{
  // The stamp is taken once, so every directory's snapshot from this run carries the same name,
  // such as "pfx_12345678_123456".
  POSIX_Time_Format<16, true> const stamp(std::time(nullptr), "%Y%m%d_%H%M%S");
  std::string const name = string_sprintf("%s_%s", snap_name_prefix.c_str(), stamp.c_str());
  for (const std::string& dir : snapshottable_dirs) {
    // snapshot_dir_path starts empty and is filled in by the WebHDFS create call.
    Snapshot_Record rec{dir, name, std::string()};
    if (!hdfs_mgr_.create_snapshot(dir.c_str(), name.c_str(), rec.snapshot_dir_path)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create snapshot '%C', snapshot name: %C.\n"), dir.c_str(),
                 name.c_str()));
      // Records pushed before the failure stay in snap_records_, so delete_snapshot or the
      // destructor removes them.
      return false;
    }
    snap_records_.push_back(std::move(rec));
  }
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("There are %d snapshots ready for backup.\n"), static_cast<int>(snap_records_.size())));
  // An empty directory set creates nothing and so returns false.
  return !snap_records_.empty();
}

bool HDFS_Snapshot_Manager::rebind_to_active()
{
  const json_spirit::Value* nodes = json_spirit::object_get_value(cluster_record_, "namenodes");
  // With fewer than two recorded NameNodes there is no other node to move to, so no rebind is
  // tried.
  if (nodes == nullptr || nodes->get_array().size() < 2)
    return false;
  return hdfs_mgr_.init(cluster_record_);
}

bool HDFS_Snapshot_Manager::delete_snapshot()
{
  // At most one rebind per call; failures after the rebind are only logged.
  bool rebound = false;
  for (auto it = snap_records_.begin(); it != snap_records_.end();) {
    bool deleted = hdfs_mgr_.delete_snapshot(it->origin_dir_path.c_str(), it->name.c_str());
    if (!deleted && !rebound) {
      rebound = true;
      // The failed snapshot is retried once on the rebound client. If the rebind fails, deleted
      // stays false.
      deleted = rebind_to_active() && hdfs_mgr_.delete_snapshot(it->origin_dir_path.c_str(), it->name.c_str());
    }
    if (deleted) {
      ACE_DEBUG((LM_DEBUG, ACE_TEXT("Deleted snapshot '%C'.\n"), it->name.c_str()));
      // Removed records leave the list, so a later call retries only what failed.
      it = snap_records_.erase(it);
    } else {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to delete snapshot '%C', whose dir path is '%C'.\n"), it->name.c_str(),
                 it->origin_dir_path.c_str()));
      ++it;
    }
  }
  return snap_records_.empty();
}

const HDFS_Snapshot_Manager::Snapshot_Record* HDFS_Snapshot_Manager::covering(const std::string& path) const
{
  // The first match in list order wins. create_snapshot walks a std::set, so records come in
  // sorted origin order, and with nested origins the shorter one matches first.
  for (const Snapshot_Record& rec : snap_records_) {
    // Origins are compared without trailing separators, so that a snapshot
    // of "/" (origin "") covers every absolute path.
    std::string const origin = strip_trailing_sep(rec.origin_dir_path);
    std::string::size_type const n = origin.size();
    // The character after the origin must be '/' or the end. Origin "/data" covers "/data" and
    // "/data/x" but not "/database".
    if (path.compare(0, n, origin) == 0 && (path.size() == n || path[n] == '/'))
      return &rec;
  }
  return nullptr;
}

void HDFS_Snapshot_Manager::convert(const std::string& path, std::string& snap_path) const
{
  // Cleared first, so an uncovered path yields an empty result rather than a stale value.
  snap_path.clear();
  const Snapshot_Record* rec = covering(path);
  if (rec == nullptr)
    return;
  // rest keeps its leading '/': origin "/data" and path "/data/x" give "/x". A path equal to the
  // origin, or the origin plus one '/', gives an empty rest.
  std::string rest = path.substr(strip_trailing_sep(rec->origin_dir_path).size());
  if (rest == "/")
    rest.clear();
  // Snapshot root "/data/.snapshot/s1" with rest "/x" gives "/data/.snapshot/s1/x". For origin "/"
  // the rest is the whole path.
  snap_path = strip_trailing_sep(rec->snapshot_dir_path) + rest;
  if (snap_path.empty())
    snap_path = "/";
}
