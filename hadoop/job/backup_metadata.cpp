// The "metadata" a backup run sends with its servant request; the servant
// gives it back with the run's figures, and the backup set is committed
// from it.
#include <ace/Log_Msg.h>

#include "hadoop/job/backup_executor.h"
#include "host/agent/host_manager.h"
#include "host/job/job_definition_subtype.h"
#include "host/util/posix_time_to_iso8601.h"
#include "lumo/check.h"
#include "lumo/string_sprintf.h"

namespace hadoop {

void Backup_Executor::get_metadata(json_spirit::Object& md)
{
  LUMO_CHECK_NOT_NULL(src_);
  const char* type = job_def_subtype_to_string(subtype_, nullptr);
  const char* host = Host_Manager::instance()->name();
  md["pool_uuid"] = tgt_.id();
  md["host_uuid"] = def_.host_id();
  md["definition_uuid"] = def_.id();
  md["uuid"] = evt_handler_.job_act_id();
  md["uri"] = uri_prefix_;
  md["agent"] = def_.agent();
  md["host"] = host != nullptr ? host : "";
  md["name"] = def_.name();
  md["type"] = type != nullptr ? type : "";
  md["start_time"] = POSIX_Time_To_ISO8601(static_cast<std::time_t>(act_.start_time.load()), "%Y-%m-%d %H:%M:%S").c_str();
  md["resource_uuid"] = src_->id();
  md["minor_resource_id"] = src_->minor_resource_id_;
  md["minor_resource_name"] = src_->minor_resource_name_;
  md["uid"] = def_.uid();
  md["pool_type"] = pool_type_;
  md["multidevice"] = multidevice_;
  md["encryption"] = encryption_;
  backup_uri_ = string_sprintf("%s/%s", def_.host_id().c_str(), src_->minor_resource_id_.c_str());
}

}  // namespace hadoop
