#ifndef HADOOP_HIVE_CLIENT_HIVE_CLIENT_FACTORY_H
#define HADOOP_HIVE_CLIENT_HIVE_CLIENT_FACTORY_H

// An opened Hive client of the kind a request names: "beeline" (verbose,
// 600 seconds of retries) or "webhcat" (with the Kerberos options). The
// names are exact and case-sensitive.

#include <memory>
#include <string>

#include "hadoop/hive_client/hive_client.h"
#include "host/krb5/krb5_gss_initiator.h"

namespace hive {

struct Hive_Info;

class Hive_Client_Factory {
public:
  // Empty, after one log line, for an unknown type or a client that does
  // not open.
  static std::unique_ptr<Hive_Client> create(const std::string& client_type, const Hive_Info& info,
                                             const KRB5_GSS_Initiator::KRB5_Options& krb5_options);
};

}  // namespace hive

#endif
