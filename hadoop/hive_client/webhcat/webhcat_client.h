#ifndef HADOOP_HIVE_CLIENT_WEBHCAT_WEBHCAT_CLIENT_H
#define HADOOP_HIVE_CLIENT_WEBHCAT_WEBHCAT_CLIENT_H

// The Hive client over WebHCat ("templeton/v1"): version, databases,
// tables, describe and drop; the replication and repair operations are not
// available there and fail at once. Every request but "version" names the
// Hive user as "user.name". A database name must pass Hive's identifier
// rule before any request is sent, and each path segment is
// percent-encoded. A drop takes the database's tables with it (option
// cascade). An answer that is not 2xx fails the operation, DELETE
// included; no operation retries.

#include <map>
#include <string>
#include <vector>

#include "hadoop/hive_client/hive_client.h"
#include "host/http/json_restful_client.h"
#include "host/krb5/krb5_gss_initiator.h"

namespace hive {

struct Hive_Info;

namespace webhcat {

class Client : public Hive_Client {
public:
  Client() = default;
  ~Client() override = default;

  // Makes the REST client for the record's host, WebHCat port, TLS flag and
  // authentication; false, logged, without a client or a user.
  bool open(const Hive_Info& hive_info, const KRB5_GSS_Initiator::KRB5_Options& krb5_options);
  explicit operator bool() const { return !base_url_.empty(); }
  const std::string& base_url() const { return base_url_; }

  // Clears the base URL only; the REST client stays.
  bool close() override;
  std::string version() override;
  bool show_databases(std::vector<std::string>& names) override;
  bool show_tables(const std::string& db, std::vector<std::string>& names) override;
  bool database_exists(const std::string& db) override;
  bool repl_dump(const std::string& db, const std::string* from_evid, const std::string* to_evid,
                 const std::map<std::string, std::string>* kv, std::string& dir, std::string& last_repl_id) override;
  bool repl_load(const std::string& dir, const std::string& target_db) override;
  bool describe_database(const std::string& db, std::string& location) override;
  bool drop_database(const std::string& name) override;
  bool is_database_enable_repl(const std::string& name) override;
  bool set_database_repl(const std::string& name, const std::string& policy) override;
  bool msck_repair(const std::string& db) override;

private:
  // The request for the resource path (segments joined by '/', each
  // encoded); with_user adds "user.name".
  HTTP_Request request(int method, const std::vector<std::string>& segments, bool with_user) const;
  // GET of the resource into `reply`; false after `request_failed`.
  bool get(const std::vector<std::string>& segments, bool with_user, json_spirit::Value& reply,
           const char* request_failed);

  JSON_RESTful_Client_var cli_;
  std::string base_url_;
  std::string hive_user_;
};

}  // namespace webhcat
}  // namespace hive

#endif
