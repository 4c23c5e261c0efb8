/*
 * Builds a storage pool, a source tree and a restore target as three subdirectories of one
 * temporary directory, and installs a pool lookup that resolves the fixed pool id to a file URL of
 * the pool. The constructor installs that lookup and the destructor sets it back to null. backup
 * configures an MTF_Backup from the fixed pool, resource and URI-prefix constants plus
 * Backup_Options, runs it, and copies its sizes and metadata into a Backup_Result. restore does
 * the same for MTF_Restore with Restore_Options. Both accept a callback factory and an event
 * handler, or default to local-filesystem callbacks and a Recording_Handler.
 */
#ifndef TESTS_HOST_MTF_SET_TEST_ENV_H
#define TESTS_HOST_MTF_SET_TEST_ENV_H

// A storage pool, a source tree and a restore target in one temporary
// directory, with helpers that run the writer and the reader over them.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "host/mtf/event_handler.h"
#include "host/mtf/fs/path_converter.h"
#include "host/mtf/metadata.h"
#include "host/mtf/pool_lookup.h"
#include "mtf_backup/mtf_backup.h"
#include "mtf_backup/mtf_restore.h"
#include "testing/localfs/local_backup_callback.h"
#include "testing/localfs/local_restore_callback.h"
#include "tests/support/temp_dir.h"

namespace set_test {

// Backup and restore both use these three values, so a restore finds the set that a backup wrote.
// The lookup answers only for POOL_UUID.
const char* const POOL_UUID = "pool-1";
const char* const BASE = "res-1";
const char* const URI_PREFIX = "host-1/res-1/act-1";

// Records what the writer or reader reports; cancels on demand.
class Recording_Handler : public MTF::Event_Handler {
public:
  // Counts handle_progress calls.
  std::atomic<int> reports{0};
  // Starts at -1, so a test can tell that no progress was ever reported.
  std::atomic<int> last_percent{-1};
  // Counts every notify_event call, whatever its type.
  std::atomic<int> skipped{0};
  // canceling turns true once this many bytes were reported processed.
  std::atomic<std::uint64_t> cancel_after{UINT64_MAX};
  // ... or once this is raised (localfs::Stop_During).
  std::shared_ptr<std::atomic<bool> > stop;

  int handle_progress(int percent, std::uint64_t, std::uint64_t processed, std::uint64_t) override
  {
    ++reports;
    last_percent = percent;
    processed_ = processed;
    return 0;
  }
  bool canceling() override
  {
    // With cancel_after left at UINT64_MAX the first test cannot hold, so only a raised stop
    // cancels. With cancel_after 4096, the first report whose processed count is 4096 or more
    // cancels.
    return processed_.load() >= cancel_after.load() || (stop != nullptr && stop->load());
  }
  int notify_event(Event_Type, const char*) override
  {
    ++skipped;
    return 0;
  }

private:
  // The processed count from the latest progress report, zero before any report.
  std::atomic<std::uint64_t> processed_{0};
};

struct Backup_Result {
  // The return value of MTF_Backup::backup. The sizes and metadata are filled in even when it is
  // false.
  bool ok = false;
  std::uint64_t size = 0;
  std::uint64_t set_size = 0;
  std::uint64_t storage_size = 0;
  json_spirit::Value metadata;
};

struct Backup_Options {
  std::size_t channels = 1;
  std::uint16_t compression = MTF_COMPRESSION_NONE;
  std::uint32_t buffer_size = 4096;
  std::uint32_t last_seq = 0;
  // Passed through unchanged; null by default.
  MTF::IFilter* filter = nullptr;
};

struct Restore_Options {
  std::uint32_t seq = 1;
  std::size_t channels = 1;
  std::size_t concurrent = 1;
  // Handed to restore_select as given, null by default.
  const json_spirit::Array* select = nullptr;
  MTF_FS::IPath_Converter_var converter;
};

class Set_Test_Env {
public:
  // The members are initialised in declaration order, so tmp (declared first) exists before the
  // three paths are built from it.
  Set_Test_Env() : pool(tmp / "pool"), src(tmp / "src"), dst(tmp / "dst")
  {
    ::mkdir(pool.c_str(), 0755);
    ::mkdir(src.c_str(), 0755);
    ::mkdir(dst.c_str(), 0755);
    // Captured by value, because the lambda is called long after the constructor returns.
    std::string url = "file://" + pool;
    MTF::set_pool_lookup([url](const std::string& uuid, const std::string&, Pool_Info& info) {
      // Any other pool id gets false and an untouched Pool_Info.
      if (uuid != POOL_UUID)
        return false;
      info.uuid = uuid;
      info.url = url;
      return true;
    });
  }
  ~Set_Test_Env() { MTF::set_pool_lookup(nullptr); }

  Backup_Result backup(const std::vector<std::string>& sources,
                       localfs::Local_Backup_Callback_Factory* factory,
                       const MTF::Event_Handler_var& handler, const Backup_Options& o = {})
  {
    MTF::Metadata meta;
    MTF_Backup b(handler, meta, MTF::Log_Callback_var());
    for (const std::string& s : sources)
      b.add_source(s);
    b.pool_uuid(POOL_UUID);
    b.minor_resource_id(BASE);
    b.uuid("set-uuid-1");
    // The set's sequence number comes from last_seq, 0 unless the caller sets it.
    b.seq(o.last_seq);
    b.uri_prefix(URI_PREFIX);
    b.channel_num(o.channels);
    b.compression(o.compression);
    b.buffer_size(o.buffer_size);
    b.filter(o.filter);
    // The caller's raw factory is wrapped here. The default overload passes a freshly allocated
    // one.
    b.callback_factory(MTF::IBackup_Callback_Factory_var(factory));
    Backup_Result r;
    r.ok = b.backup("");
    // Read after the run whether or not it succeeded.
    r.size = b.size();
    r.set_size = b.set_size();
    r.storage_size = b.set_storage_size();
    r.metadata = meta.val();
    return r;
  }

  Backup_Result backup(const std::vector<std::string>& sources, const Backup_Options& o = {})
  {
    return backup(sources, new localfs::Local_Backup_Callback_Factory,
                  MTF::Event_Handler_var(new Recording_Handler), o);
  }

  bool restore(const std::string& target, localfs::Local_Restore_Callback_Factory* factory,
               const MTF::Event_Handler_var& handler, const Restore_Options& o,
               std::uint64_t* size = nullptr)
  {
    MTF_Restore r(handler, MTF::Log_Callback_var());
    r.pool_uuid(POOL_UUID, false);
    r.backup_uri_prefix(URI_PREFIX);
    r.backup_minor_resource_id(BASE);
    r.target_location(target);
    r.seq(o.seq);
    r.channel_num(o.channels);
    r.concurrent(o.concurrent);
    r.restore_select(o.select);
    // The path converter is set only when one was given; otherwise the restore keeps whatever it
    // does by default.
    if (o.converter.get() != nullptr)
      r.path_converter(o.converter);
    r.callback_factory(MTF::IRestore_Callback_Factory_var(factory));
    bool ok = r.restore("");
    // The size is written only when the caller asked for it, and whether or not the restore
    // succeeded.
    if (size != nullptr)
      *size = r.size();
    return ok;
  }

  bool restore(const std::string& target, const Restore_Options& o = Restore_Options())
  {
    return restore(target, new localfs::Local_Restore_Callback_Factory,
                   MTF::Event_Handler_var(new Recording_Handler), o);
  }

  // The set's directory inside the pool.
  std::string set_dir() const { return pool + "/" + URI_PREFIX; }

  // Must stay declared before pool, src and dst, which the constructor derives from it.
  test_support::Temp_Dir tmp;
  std::string pool;
  std::string src;
  std::string dst;
};

}  // namespace set_test

#endif
