/*
 * Drives one restore. Every channel's catalog is opened, its header is checked against the
 * request, and its records are read through to their count and hash, while the selected entries
 * are marked and counted; all of this happens before anything is written. The counts and the set's
 * file sizes fix the summary. A Restore_Channel per channel is then handed to reader threads
 * through a shared counter, and each thread runs the three passes over the channels it took, with
 * Pass_Barrier holding every thread between passes. Run_Control carries a failure from any thread
 * to all the others.
 */
#include "host/mtf/restore_run.h"

#include <ace/Log_Msg.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/mtf/channel_threads.h"
#include "host/mtf/format/catalog_record.h"
#include "host/mtf/format/file_io.h"
#include "host/mtf/format/record_stream.h"
#include "host/mtf/format/set_format.h"
#include "host/mtf/format/summary.h"
#include "host/mtf/mtf_name.h"
#include "host/mtf/pool_lookup.h"
#include "host/mtf/restore_channel.h"
#include "host/mtf/set_dir.h"
#include "host/mtf/target_path.h"
#include "host/mtf/unfinished_name.h"

namespace MTF {

namespace {

// Holds each reader thread until all have finished a pass, or the run
// failed (a thread that never started cannot hold the others).
class Pass_Barrier {
public:
  // Single use: arrived_ is never reset, so each pass boundary needs its own barrier, and count
  // must equal the number of threads that call arrive_and_wait.
  explicit Pass_Barrier(unsigned count) : count_(count), arrived_(0) {}

  void arrive_and_wait(const Run_Control& ctl)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (++arrived_ == count_) {
      cond_.notify_all();
      return;
    }
    // The 100 ms timeout makes waiters poll ctl.failed(), since a failure sends no notification
    // here; without it, a waiting thread would sleep until every other one arrived.
    while (arrived_ < count_ && !ctl.failed())
      cond_.wait_for(lock, std::chrono::milliseconds(100));
  }

private:
  unsigned count_;
  unsigned arrived_;
  std::mutex mutex_;
  std::condition_variable cond_;
};

struct Channel_Files {
  std::string cat;
  std::string data;
  format::Catalog_Info info;
};

// Reads a channel's catalog through: header, every record, their checksum;
// adds what the selection takes of it to `counts`.
bool check_catalog(Set_Dir& dir, const Restore_Request& req, Restore_Selection& sel,
                   std::uint32_t index, Channel_Files& files, format::Summary_Counts& counts)
{
  mtf_name(req.base, req.seq, index, files.data);
  cat_name(req.base, req.seq, index, files.cat);
  format::In_File cat;
  cat.attach(dir.open_file(files.cat));
  unsigned char header[format::Catalog_Header::SIZE];
  if (!cat.is_open() || !cat.read(header, sizeof header)) {
    ACE_ERROR((LM_ERROR, "Failed to read backup set file '%s/%s', errno=%d, %m\n",
               dir.path().c_str(), files.cat.c_str(), errno));
    return false;
  }
  format::Catalog_Info& info = files.info;
  // A channel_num of 0 or 1 both mean one channel. The header must carry this same count and the
  // index first + i that this channel was asked for.
  std::uint32_t channels = static_cast<std::uint32_t>(req.channel_num < 2 ? 1 : req.channel_num);
  bool ok = format::parse_catalog_header(header, info) && info.seq == req.seq &&
            info.channel == index && info.channel_count == channels &&
            info.chunk_size > 0 && info.chunk_size <= format::MAX_CHUNK_SIZE;
  format::Record_Reader records(cat, info.records_length);
  std::string body;
  format::Catalog_Entry e;
  int r = 0;
  // A decode failure sets ok to false, and the loop condition on ok then ends the loop.
  while (ok && (r = records.next(body)) > 0) {
    ok = format::decode_entry(body.data(), body.size(), e);
    if (!ok || !sel.selects(e.path))
      continue;
    sel.mark(e.path);
    if (e.type == format::ENTRY_DIR)
      ++counts.dirs;
    else
      counts.add_file(e.type == format::ENTRY_FILE ? e.data.length : 0, true);
  }
  // The reader must have ended cleanly (r == 0) after exactly the header's record count, and the
  // running hash of the records must match the header, so a truncated or altered catalog fails
  // here.
  ok = ok && r == 0 && records.count() == info.record_count &&
       records.hash() == info.records_hash;
  if (!ok)
    ACE_ERROR((LM_ERROR, "Backup set catalog '%s/%s' is damaged.\n", dir.path().c_str(),
               files.cat.c_str()));
  return ok;
}

}  // namespace

bool Restore_Run::run(const Restore_Request& req)
{
  Restore_Plan plan;
  plan.converter = req.converter;
  plan.log_callback = req.log_callback;
  plan.run_tag = make_run_tag();
  if (!normalize_location(req.location, plan.location)) {
    ACE_ERROR((LM_ERROR, "Refused target location '%s': it has a '.' or '..' component or a NUL byte.\n",
               req.location.c_str()));
    return false;
  }
  if (!plan.selection.load(req.select))
    return false;
  // channel_num is bounded before it sizes the file and reader vectors below.
  if (req.channel_num > format::MAX_CHANNELS) {
    ACE_ERROR((LM_ERROR, "Backup set channel count %B is out of range (1 to %u).\n",
               static_cast<ACE_UINT64>(req.channel_num), format::MAX_CHANNELS));
    return false;
  }
  Pool_Info pool;
  std::string pool_dir;
  if (!lookup_pool(req.pool_uuid, std::string(), pool))
    return false;
  if (!pool_url_to_dir(pool.url, pool_dir)) {
    ACE_ERROR((LM_ERROR, "Unsupported storage pool url '%s'.\n", pool.url.c_str()));
    return false;
  }
  Set_Dir dir;
  if (!dir.open(pool_dir, req.uri_prefix, false))
    return false;

  std::uint32_t channels = static_cast<std::uint32_t>(req.channel_num < 2 ? 1 : req.channel_num);
  std::uint32_t first = first_channel_index(channels);
  std::vector<Channel_Files> files(channels);
  format::Summary_Counts counts;
  std::uint64_t storage = 0;
  // Every catalog is checked first, so a damaged channel stops the run before any channel writes.
  for (std::uint32_t i = 0; i < channels; ++i) {
    if (!check_catalog(dir, req, plan.selection, first + i, files[i], counts))
      return false;
    std::int64_t cat_size = dir.file_size(files[i].cat);
    std::int64_t data_size = dir.file_size(files[i].data);
    // Only the data file's absence is tested here; check_catalog has just opened the catalog.
    if (data_size < 0) {
      ACE_ERROR((LM_ERROR, "Backup set file '%s/%s' is missing.\n", dir.path().c_str(),
                 files[i].data.c_str()));
      return false;
    }
    storage += static_cast<std::uint64_t>(cat_size + data_size);
  }
  for (const std::string& element : plan.selection.unmatched())
    ACE_DEBUG((LM_WARNING, "Restore selection %s matches no entry of backup set %u.\n", element.c_str(),
               req.seq));
  // An empty result means either the set has no entries or the selection matched none of them;
  // all() picks which message is shown.
  if (counts.files == 0 && counts.dirs == 0) {
    ACE_ERROR((LM_ERROR, "Nothing to restore: %s backup set %u of '%s'.\n",
               plan.selection.all() ? "there is no entry in" : "the selection matches no entry of", req.seq,
               req.base.c_str()));
    return false;
  }
  counts.storage_size = storage;
  format::fill_summary(summary_.record(), counts);
  summary_.storage_size(storage);

  Run_Control ctl(req.handler, 1);
  ctl.add_total(counts.total_size, counts.files);
  std::vector<std::unique_ptr<Restore_Channel> > readers;
  for (std::uint32_t i = 0; i < channels; ++i)
    readers.emplace_back(
        new Restore_Channel(plan, dir, ctl, files[i].cat, files[i].data, files[i].info));

  // A concurrent of 0 means 1, and there are never more threads than channels: concurrent 4 with 2
  // channels gives 2 threads, so both barriers wait for 2.
  unsigned workers = static_cast<unsigned>(req.concurrent == 0 ? 1 : req.concurrent);
  if (workers > channels)
    workers = channels;
  Pass_Barrier after_data(workers);
  Pass_Barrier after_links(workers);
  std::atomic<unsigned> next(0);
  // Each thread makes its own callback. A thread that fails to make one marks the run failed but
  // still arrives at both barriers, so they can reach their count.
  auto work = [&](unsigned w) {
    route_thread_log(req.log_callback);
    IRestore_Callback_var cb = req.factory->make();
    if (cb.get() == nullptr) {
      if (!ctl.stopping())
        ACE_ERROR((LM_ERROR, "Failed to make the restore callback of reader thread %u.\n", w));
      ctl.fail();
    }
    std::vector<unsigned> mine;
    while (cb.get() != nullptr && !ctl.failed()) {
      // Channels are handed out one at a time through the atomic counter; a thread takes another
      // channel as soon as its previous one finishes pass 1.
      unsigned i = next++;
      if (i >= channels)
        break;
      mine.push_back(i);
      if (!readers[i]->run(Restore_Channel::PASS_DATA, *cb))
        ctl.fail();
    }
    after_data.arrive_and_wait(ctl);
    // Passes 2 and 3 run on the channels this thread took in pass 1, with the same callback; a
    // failure seen anywhere skips the remaining runs.
    for (unsigned i : mine)
      if (!ctl.failed() && !readers[i]->run(Restore_Channel::PASS_LINKS, *cb))
        ctl.fail();
    after_links.arrive_and_wait(ctl);
    for (unsigned i : mine)
      if (!ctl.failed() && !readers[i]->run(Restore_Channel::PASS_DIR_TIMES, *cb))
        ctl.fail();
    // The callback (and its connection) goes on the thread that made it.
    cb = IRestore_Callback_var();
  };
  // The fallback marks the run failed, which also ends any wait at a barrier.
  bool ok = run_channel_threads(workers, work, [&ctl] { ctl.fail(); });
  ok = ok && !ctl.failed();
  ctl.finish(ok);
  if (!ok)
    ACE_ERROR((LM_ERROR, "Failed to restore backup set %u of '%s' from '%s'%s.\n", req.seq,
               req.base.c_str(), dir.path().c_str(),
               ctl.stopping() ? ": the run was canceled" : ""));
  return ok;
}

}  // namespace MTF
