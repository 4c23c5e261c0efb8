#ifndef HADOOP_SERVANT_MTF_RESTORE_EVENT_HANDLER_H
#define HADOOP_SERVANT_MTF_RESTORE_EVENT_HANDLER_H

// Carries the reader's progress into the job's activity record (shared
// with the agent) and answers its cancellation question from it.

#include <cstdint>

#include "host/job/job_activity.h"
#include "host/mtf/event_handler.h"

class MTF_Restore_Event_Handler : public MTF::Event_Handler {
public:
  explicit MTF_Restore_Event_Handler(Job_Activity* act);
  ~MTF_Restore_Event_Handler() override;

  int handle_progress(int progress, std::uint64_t total, std::uint64_t processed,
                      std::uint64_t speed) override;
  // True once the agent set the record to canceling.
  bool canceling() override;

private:
  Job_Activity* act_;
};

#endif
