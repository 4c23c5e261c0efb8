#ifndef MTF_BACKUP_MTF_BACKUP_H
#define MTF_BACKUP_MTF_BACKUP_H

// The backup-set writer: walks the sources through the callbacks the
// factory makes (one per channel, each on its own thread) and stores every
// file's data and attributes as a backup set in the storage pool. The
// setters only store their argument; `backup` runs the whole job.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client_io/client_io_base.h"
#include "host/mtf/backup_callback.h"
#include "host/mtf/event_handler.h"
#include "host/mtf/filter.h"
#include "host/mtf/log_callback.h"
#include "host/mtf/metadata.h"
#include "mtf_backup/mtf_backup_record.h"
#include "mtf_backup/mtf_compression_type.h"

class MTF_Backup {
public:
  // Size of the buffers file data is read into and stored from.
  static const std::uint32_t DEFAULT_BUFFER_SIZE = 1u << 20;

  // `metadata` is held by reference and completed by `backup`.
  MTF_Backup(const MTF::Event_Handler_var& handler, MTF::Metadata& metadata,
             const MTF::Log_Callback_var& log_callback);
  ~MTF_Backup();

  MTF_Backup(const MTF_Backup&) = delete;
  MTF_Backup& operator=(const MTF_Backup&) = delete;

  // One entry to back up (a file or a directory with everything below it).
  void add_source(const std::string& path);

  void pool_uuid(const std::string& v) { pool_uuid_ = v; }
  void device_uuid(const std::string& v) { device_uuid_ = v; }
  void host_uuid(const std::string& v) { host_uuid_ = v; }
  void minor_resource_id(const std::string& v) { minor_resource_id_ = v; }
  void uuid(const std::string& v) { uuid_ = v; }
  // The sequence number of the previous set; the new set gets the next one.
  void seq(std::uint32_t v) { seq_ = v; }
  // Not owned: the filter must outlive the run.
  void filter(MTF::IFilter* v) { filter_ = v; }
  void compression(std::uint16_t v) { compression_ = static_cast<MTF_COMPRESSION_TYPE>(v); }
  void incremental(bool v) { incremental_ = v; }
  void channel_num(std::size_t v) { channel_num_ = v; }
  void callback_factory(MTF::IBackup_Callback_Factory_var v) { callback_factory_ = v; }
  void extra_client_io_opts(const Client_IO_Base::Options& v) { extra_opts_ = v; }
  void uri_prefix(std::string v) { uri_prefix_ = std::move(v); }
  // 0 takes the codec's default level.
  void compression_level(int v) { compression_level_ = v; }
  void buffer_size(std::uint32_t v) { buffer_size_ = v; }

  // Writes the set; true when it is complete in the pool. A failed or
  // canceled run leaves nothing of the set behind.
  bool backup(const std::string& name);

  std::uint64_t size() const { return backup_.summary().total_size(); }
  std::uint64_t set_size() const { return backup_.summary().inc_size(); }
  std::uint64_t set_storage_size() const { return backup_.summary().storage_size(); }

private:
  MTF::Event_Handler_var handler_;
  MTF::Metadata& metadata_;
  MTF::Log_Callback_var log_callback_;
  std::vector<std::string> sources_;

  std::string pool_uuid_;
  std::string device_uuid_;
  std::string host_uuid_;
  std::string minor_resource_id_;
  std::string uuid_;
  std::uint32_t seq_;
  MTF::IFilter* filter_;
  MTF_COMPRESSION_TYPE compression_;
  bool incremental_;
  std::size_t channel_num_;
  MTF::IBackup_Callback_Factory_var callback_factory_;
  Client_IO_Base::Options extra_opts_;
  MTF::Backup backup_;
  std::string uri_prefix_;
  int compression_level_;
  std::uint32_t buffer_size_;
};

#endif
