#ifndef HOST_MTF_RESTORE_RUN_H
#define HOST_MTF_RESTORE_RUN_H

// One restore of the backup-set reader. Before anything is restored, every
// channel's catalog is read through and checked, and the run's summary (what
// the selection covers) is fixed. Then `concurrent` reader threads, each
// with its own callback, take the set's channels one at a time through the
// passes of Restore_Channel, all threads finishing a pass before the next.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/json/value.h"
#include "host/mtf/event_handler.h"
#include "host/mtf/fs/path_converter.h"
#include "host/mtf/log_callback.h"
#include "host/mtf/restore_callback.h"
#include "host/mtf/restore_summary.h"

namespace MTF {

struct Restore_Request {
  std::string pool_uuid;
  std::string uri_prefix;
  std::string base;  // base of the set's file names
  std::string location;
  std::uint32_t seq = 0;
  std::size_t channel_num = 0;
  std::size_t concurrent = 1;
  const json_spirit::Array* select = nullptr;
  const MTF_FS::IPath_Converter* converter = nullptr;
  IRestore_Callback_Factory* factory = nullptr;
  Event_Handler_var handler;
  Log_Callback_var log_callback;
};

class Restore_Run : public IRestore {
public:
  const Cat_Summary& summary() const override { return summary_; }

  bool run(const Restore_Request& req);

private:
  Cat_Summary summary_;
};

}  // namespace MTF

#endif
