#ifndef HOST_MTF_LOG_CALLBACK_H
#define HOST_MTF_LOG_CALLBACK_H

#include <ace/Log_Msg_Callback.h>
#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

namespace MTF {

// Where the log lines of a writer's or reader's channel threads go besides
// the process log; empty for the process log alone.
typedef ACE_Refcounted_Auto_Ptr<ACE_Log_Msg_Callback, ACE_Thread_Mutex> Log_Callback_var;

// Routes the calling thread's log lines to the callback as well (nothing
// for an empty one).
void route_thread_log(const Log_Callback_var& callback);

}  // namespace MTF

#endif
