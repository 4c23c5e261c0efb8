#ifndef HOST_MTF_EVENT_HANDLER_H
#define HOST_MTF_EVENT_HANDLER_H

// How the backup-set writer and reader report progress and learn that the
// run is to stop. The channel threads call it; reports are serialised by the
// run, canceling and pausing are asked from any channel thread.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>

namespace MTF {

class Event_Handler {
public:
  // Whether the percentage counts bytes or files.
  enum Progress_Report_Mode { PRM_FILE_SIZE = 0, PRM_FILE_COUNT = 1 };
  enum Event_Type {
    EVENT_FILE_SKIPPED = 1,   // a file was left out (gone, unreadable, refused)
    EVENT_ENTRY_SKIPPED = 2   // an entry of a kind the run does not carry
  };

  explicit Event_Handler(Progress_Report_Mode mode = PRM_FILE_SIZE) : mode_(mode) {}
  virtual ~Event_Handler() {}

  // One noteworthy event about a path; the result is not used.
  virtual int notify_event(Event_Type type, const char* path);
  // percentage 0..100; total and processed in bytes or files (by mode);
  // speed in bytes per second.
  virtual int handle_progress(int percentage, std::uint64_t total, std::uint64_t processed,
                              std::uint64_t speed);
  // True stops the run, which then fails.
  virtual bool canceling();
  // True holds the run until it turns false (or canceling turns true).
  virtual bool pausing();

  Progress_Report_Mode report_mode() const { return mode_; }

private:
  Progress_Report_Mode mode_;
};

typedef ACE_Refcounted_Auto_Ptr<Event_Handler, ACE_Thread_Mutex> Event_Handler_var;

}  // namespace MTF

#endif
