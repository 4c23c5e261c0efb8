#include "hadoop/servant/mtf_restore_event_handler.h"

#include "hadoop/common/utils.h"

MTF_Restore_Event_Handler::MTF_Restore_Event_Handler(Job_Activity* act)
    : MTF::Event_Handler(PRM_FILE_SIZE), act_(act)
{
}

MTF_Restore_Event_Handler::~MTF_Restore_Event_Handler() = default;

int MTF_Restore_Event_Handler::handle_progress(int progress, std::uint64_t, std::uint64_t, std::uint64_t)
{
  if (act_->progress.load() != progress)
    act_->progress.store(progress);
  return 0;
}

// By the same rule as the HDFS clients' cancel: whenever they cut calls
// short, the run knows it is being stopped.
bool MTF_Restore_Event_Handler::canceling() { return is_job_canceled(act_); }
