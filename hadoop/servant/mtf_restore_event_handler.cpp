#include "hadoop/servant/mtf_restore_event_handler.h"

#include "host/job/job_state.h"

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

bool MTF_Restore_Event_Handler::canceling() { return act_->state.load() == JOB_STATE_CANCELING; }
