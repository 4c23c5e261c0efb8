#ifndef HOST_SERVANT_LOG_MSG_CALLBACK_H
#define HOST_SERVANT_LOG_MSG_CALLBACK_H

// A shared log sink: a job's log, or a capture in a test. Servant calls hand
// the servant's log lines to it; calls running in parallel may share one, so
// its log() must be safe to call from several threads at once.

#include <ace/Log_Msg_Callback.h>

#include <memory>

typedef std::shared_ptr<ACE_Log_Msg_Callback> ACE_Log_Msg_Callback_var;

#endif
