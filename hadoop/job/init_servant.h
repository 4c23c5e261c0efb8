#ifndef HADOOP_JOB_INIT_SERVANT_H
#define HADOOP_JOB_INIT_SERVANT_H

// Readies a host Servant of a worker pool for calls to the "hadoop"
// servant: program "starter" with the servant configuration
// "/etc/opt/kelvora/vantrel3/$COMPONENT/servant/hadoop/svc.conf", the given
// name, flags 0 and the job's log callback. Always true.

#include <memory>

#include <ace/Log_Msg_Callback.h>

class Servant;

bool init_servant(Servant& servant, const char* name, std::shared_ptr<ACE_Log_Msg_Callback> log_callback);

#endif
