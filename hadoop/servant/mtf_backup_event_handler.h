#ifndef HADOOP_SERVANT_MTF_BACKUP_EVENT_HANDLER_H
#define HADOOP_SERVANT_MTF_BACKUP_EVENT_HANDLER_H

// Mirrors the writer's progress into the job's shared activity record and
// tells the writer when the job side asks to cancel. Called from the
// writer's threads; each call touches one atomic field.

#include "host/job/job_activity.h"
#include "host/mtf/event_handler.h"

class MTF_Backup_Event_Handler : public MTF::Event_Handler {
public:
  explicit MTF_Backup_Event_Handler(Job_Activity* act);

  int handle_progress(int progress, std::uint64_t total, std::uint64_t processed, std::uint64_t speed) override;
  bool canceling() override;

private:
  Job_Activity* act_;
};

#endif
