/*
 * Picks and opens a Hive client by its exact type name. Each branch builds its client, opens it
 * with the Hive connection data, and hands it back as the base interface only when open succeeds;
 * only webhcat also gets the Kerberos options. Any other name, or a failed open, logs one line and
 * returns null.
 */
#include "hadoop/hive_client/hive_client_factory.h"

#include <ace/Log_Msg.h>

#include "hadoop/common/hive/hive_info.h"
#include "hadoop/hive_client/beeline/beeline_client.h"
#include "hadoop/hive_client/webhcat/webhcat_client.h"

namespace hive {

std::unique_ptr<Hive_Client> Hive_Client_Factory::create(const std::string& client_type, const Hive_Info& info,
                                                         const KRB5_GSS_Initiator::KRB5_Options& krb5_options)
{
  if (client_type == "beeline") {
    auto client = std::make_unique<beeline::Beeline_Client>(Text_Process_Handler::TPHF_LOG_CMD, 600);
    // The beeline open takes only the Hive info; the Kerberos options are not used on this path.
    if (!client->open(info)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init Beeline_Client\n")));
      return nullptr;
    }
    return client;
  }
  if (client_type == "webhcat") {
    auto client = std::make_unique<webhcat::Client>();
    if (!client->open(info, krb5_options)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init Webhcat_Client\n")));
      return nullptr;
    }
    return client;
  }
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create Hive_Client, unknown client_type=%s\n"), client_type.c_str()));
  return nullptr;
}

}  // namespace hive
