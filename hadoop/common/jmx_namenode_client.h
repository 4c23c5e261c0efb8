#ifndef HADOOP_COMMON_JMX_NAMENODE_CLIENT_H
#define HADOOP_COMMON_JMX_NAMENODE_CLIENT_H

// Reads the management beans a NameNode publishes on its HTTP port: the JMX
// JSON servlet ("/jmx?qry=...") and the start-up progress page
// ("/startupProgress"), plain or over TLS, with simple authentication or
// SPNEGO. One client talks to one NameNode and is used by one thread at a
// time; every query is one GET, without retries.

#include "hadoop/common/auth_type.h"
#include "hadoop/common/namenode_snapshot_info.h"
#include "host/http/json_restful_client.h"
#include "host/json/value.h"
#include "host/krb5/krb5_gss_initiator.h"

struct Cluster_Info;

// Attributes the NameNode sends as JSON text inside a string, which the
// client replaces by the parsed JSON. NULL-terminated.
extern const char* const NAMENODE_INFO_LIST[];         // bean "NameNodeInfo"
extern const char* const FS_NAME_SYSTEM_STATE_LIST[];  // bean "FSNamesystemState"

class JMX_NameNode_Client {
public:
  JMX_NameNode_Client();
  // Connects at once; a failure shows later as failing queries.
  JMX_NameNode_Client(const char* host, unsigned int port, bool ssl, Hadoop_Auth_Type auth,
                      const KRB5_GSS_Initiator::KRB5_Options& options, const char* cluster_uuid);
  ~JMX_NameNode_Client();

  JMX_NameNode_Client(const JMX_NameNode_Client&) = delete;
  JMX_NameNode_Client& operator=(const JMX_NameNode_Client&) = delete;

  // Connects to the cluster's active NameNode (act_hdfs_host and its REST
  // port), preparing Kerberos first for a "kerberos" cluster.
  bool init(const Cluster_Info& cluster);
  // Makes the REST client (replacing any earlier one); true when there is one.
  bool connect(const char* host, unsigned int port, bool ssl, Hadoop_Auth_Type auth,
               const KRB5_GSS_Initiator::KRB5_Options& options, const char* cluster_uuid);

  // The beans, each into `out`. A bean the NameNode does not publish gives
  // true with `out` untouched.
  bool get_namenode_info(json_spirit::Object& out);         // NAMENODE_INFO_LIST parsed
  bool get_namenode_status(json_spirit::Object& out);
  bool get_fs_name_system(json_spirit::Object& out);
  bool get_fs_name_system_state(json_spirit::Object& out);  // FS_NAME_SYSTEM_STATE_LIST parsed
  bool get_snapshot_info(json_spirit::Object& out);
  bool get_snapshot_info(NameNode_Snapshot_Info& out);
  // The JVM memory bean; a reply without it is a failure.
  bool get_memory_info(json_spirit::Object& out);
  // The whole "/startupProgress" reply.
  bool get_startup_progress(json_spirit::Object& out);

  // Whether "tag.HAState" of the FSNamesystem bean is "active"; with NULL
  // the bean is fetched.
  bool is_active(const json_spirit::Object* fs_name_system);

  // The bean "Hadoop:service=NameNode,name=<bean>" (a constant name, sent
  // as it is).
  bool execute_nn_web(const char* bean, json_spirit::Object& out);

private:
  // A GET of `uri` whose answer must be a JSON object.
  bool get_object(const char* uri, json_spirit::Value& reply);
  // The bean with the listed attributes parsed from their JSON text.
  bool get_bean_with_json_text(const char* bean, const char* const* list, const char* error_format,
                               json_spirit::Object& out);

  JSON_RESTful_Client_var cli_;
};

#endif
