#ifndef MTF_BACKUP_MTF_RESTORE_H
#define MTF_BACKUP_MTF_RESTORE_H

// The backup-set reader: restores the selected entries of a backup set
// through the callbacks the factory makes (one per reader thread) under the
// target location, each target path passing the path converter first. The
// setters only store their argument (the converter setter refuses an empty
// one); `restore` runs the whole job.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "client_io/client_io_base.h"
#include "host/json/value.h"
#include "host/mtf/event_handler.h"
#include "host/mtf/fs/path_converter.h"
#include "host/mtf/log_callback.h"
#include "host/mtf/restore_callback.h"
#include "host/mtf/restore_summary.h"
#include "lumo/check.h"

class MTF_Restore {
public:
  MTF_Restore(const MTF::Event_Handler_var& handler, const MTF::Log_Callback_var& log_callback);
  ~MTF_Restore();

  MTF_Restore(const MTF_Restore&) = delete;
  MTF_Restore& operator=(const MTF_Restore&) = delete;

  void pool_uuid(const std::string& v, bool with_setting)
  {
    pool_uuid_ = v;
    with_setting_ = with_setting;
  }
  void target_location(const std::string& v) { target_location_ = v; }
  void definition_uuid(const std::string& v) { definition_uuid_ = v; }
  void backup_host_uuid(const std::string& v) { backup_host_uuid_ = v; }
  void backup_minor_resource_id(const std::string& v) { backup_minor_resource_id_ = v; }
  // The sequence number of the set to restore.
  void seq(std::uint32_t v) { seq_ = v; }
  void incarnation(std::uint32_t v) { incarnation_ = v; }
  // Not owned: the array must outlive the restore.
  void restore_select(const json_spirit::Array* v) { restore_select_ = v; }
  // Channels of the set (as it was written).
  void channel_num(std::size_t v) { channel_num_ = v; }
  // Reader threads.
  void concurrent(std::size_t v) { concurrent_ = v; }
  void standalone(bool v) { standalone_ = v; }
  void callback_factory(MTF::IRestore_Callback_Factory_var v) { callback_factory_ = v; }
  void extra_client_io_opts(const Client_IO_Base::Options& v) { extra_opts_ = v; }
  void path_converter(MTF_FS::IPath_Converter_var val)
  {
    if (val.get() == nullptr) {
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY, "Unexpected error in %N:%l, val is NULL:\n%?\n");
      return;
    }
    path_converter_ = val;
  }
  void backup_uri_prefix(std::string v) { uri_prefix_ = std::move(v); }

  // True when every selected entry was restored. The run's summary stays
  // available afterwards.
  bool restore(const std::string& name);

  // Of the run's catalog summary; all bits set before a run started.
  std::uint64_t size() const
  {
    LUMO_CHECK_NOT_NULL(restore_, static_cast<std::uint64_t>(-1));
    return restore_->summary().total_size();
  }
  std::uint64_t set_size() const
  {
    LUMO_CHECK_NOT_NULL(restore_, static_cast<std::uint64_t>(-1));
    return restore_->summary().inc_size();
  }

private:
  MTF::Event_Handler_var handler_;
  MTF::Log_Callback_var log_callback_;

  std::string pool_uuid_;
  bool with_setting_;
  std::string target_location_;
  std::string definition_uuid_;
  std::string backup_host_uuid_;
  std::string backup_minor_resource_id_;
  std::uint32_t seq_;
  std::uint32_t incarnation_;
  const json_spirit::Array* restore_select_;
  std::size_t channel_num_;
  std::size_t concurrent_;
  bool standalone_;
  MTF::IRestore_Callback_Factory_var callback_factory_;
  Client_IO_Base::Options extra_opts_;
  MTF_FS::IPath_Converter_var path_converter_;
  std::unique_ptr<MTF::IRestore> restore_;
  std::string uri_prefix_;
};

#endif
