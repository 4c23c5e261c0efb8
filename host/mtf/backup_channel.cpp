/*
 * Runs one channel of a backup set. Part 0 walks every source through the callback and spreads
 * catalog entries over one spool file per channel, counting the bytes and files planned for each.
 * It then hands those counts to its peers through Walk_Handoff, while the other parts wait for
 * that handoff. Each channel reads its own spool back, stores each regular file as chunks in its
 * data file, and rewrites the entries, with their data positions, into its catalog file. The
 * catalog header is written last, at offset zero. Any failure marks the whole run failed through
 * Run_Control.
 */
#include "host/mtf/backup_channel.h"

#include <sys/stat.h>

#include <ace/Log_Msg.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/mtf/format/chunk_stream.h"
#include "host/mtf/format/file_io.h"
#include "host/mtf/format/headers.h"
#include "host/mtf/format/record_stream.h"
#include "host/mtf/format/xxh3.h"
#include "host/mtf/format/xxh3_stream.h"
#include "host/mtf/mtf_name.h"
#include "lumo/scoped_deleter.h"

namespace MTF {

namespace {

bool is_link_mode(std::uint64_t mode)
{
  // Only the file-type bits are compared, so permission bits never affect the test.
  return (mode & S_IFMT) == S_IFLNK;
}

// The walker holds one spool per channel: smaller buffers than the set's.
const std::size_t SPOOL_BUFFER_SIZE = 64 * 1024;
// How much of a data file may wait in the page cache before its writeback
// starts: the disk writes while the channel reads on, and the sync at the
// end waits only for what the disk has not caught up with.
const std::size_t DATA_WRITE_BEHIND = 8u << 20;

// A spool is named after the catalog name of channel first_channel_index + part, so any channel
// can find any part's spool from the plan alone.
std::string spool_name_of(const Backup_Plan& plan, std::uint32_t part)
{
  std::string name;
  MTF::cat_name(plan.base, plan.seq, first_channel_index(plan.channel_count) + part, name);
  return name + ".spool";
}

}  // namespace

// The spool of every channel, by part, while the walk writes them.
struct Backup_Channel::Spools {
  // All three vectors are indexed by part and have the same length. writers[k] writes into
  // files[k], and planned[k] counts the regular files and bytes routed to part k.
  std::vector<std::unique_ptr<format::Out_File> > files;
  std::vector<std::unique_ptr<format::Record_Writer> > writers;
  std::vector<Planned_Work> planned;
};

Backup_Channel::Backup_Channel(const Backup_Plan& plan, std::uint32_t part, Set_Dir& dir,
                               Run_Control& ctl, IBackup_Callback_Factory& factory,
                               Walk_Handoff& handoff)
  : plan_(plan), part_(part), index_(first_channel_index(plan.channel_count) + part), dir_(dir),
    ctl_(ctl), factory_(factory), handoff_(handoff), sep_('/'), summary_(), storage_size_(0),
    ok_(false)
{
  MTF::mtf_name(plan.base, plan.seq, index_, data_name_);
  MTF::cat_name(plan.base, plan.seq, index_, cat_name_);
  // The ".part" names are what store writes. The spool is the walk's output that store reads.
  data_part_ = data_name_ + ".part";
  cat_part_ = cat_name_ + ".part";
  spool_name_ = spool_name_of(plan, part);
}

void Backup_Channel::run()
{
  route_thread_log(plan_.log_callback);
  // The callback is made on the channel's own thread, as the factory requires.
  cb_ = factory_.make();
  if (cb_.get() == nullptr) {
    // No log is written when the run is already stopping, but the failure is recorded either way.
    if (!ctl_.stopping())
      ACE_ERROR((LM_ERROR, "Failed to make the backup callback of channel %u.\n", index_));
    ctl_.fail();
  } else {
    sep_ = cb_->directory_separator();
  }
  bool walked = false;
  if (part_ == 0) {
    std::vector<Planned_Work> planned;
    walked = cb_.get() != nullptr && walk(planned);
    // Peers that stopped waiting before the end store nothing.
    walked = walked && !ctl_.should_stop();
    // finish is reached on every path of part 0, so waiting peers are released even when the walk
    // failed.
    handoff_.finish(walked, planned);
    if (walked)
      planned_ = planned[0];
    else
      remove_peer_spools();
  } else {
    // Peers receive their own share of the plan, or false when part 0 did not complete the walk.
    walked = handoff_.wait(part_, ctl_, planned_);
  }
  // Each channel adds only its own share, so the run's totals are the sum over the channels.
  ctl_.add_total(planned_.bytes, planned_.files);
  ok_ = walked && cb_.get() != nullptr && store();
  if (!ok_)
    ctl_.fail();
  // The channel's spool is removed whether or not the store succeeded.
  dir_.remove(spool_name_);
  // The callback (and its connection) goes on the thread that made it.
  cb_ = IBackup_Callback_var();
}

void Backup_Channel::remove_peer_spools()
{
  for (std::uint32_t k = 0; k < plan_.channel_count; ++k)
    if (k != part_)
      dir_.remove(spool_name_of(plan_, k));
}

// Picks the channel for one entry from the counts so far, with one channel always getting
// everything.
std::uint32_t Backup_Channel::part_of(const std::string& path, bool is_file,
                                      const std::vector<Planned_Work>& planned) const
{
  if (plan_.channel_count <= 1)
    return 0;
  if (!is_file)
    return static_cast<std::uint32_t>(XXH3_64bits(path.data(), path.size()) % plan_.channel_count);
  // The channel with the fewest bytes so far (then the fewest files): a
  // few large files spread over the channels as evenly as many small ones.
  std::uint32_t best = 0;
  // For example, with bytes {100, 40, 40} and files {2, 3, 1}: k=1 wins on bytes (40 < 100), then
  // k=2 ties on bytes and wins on files (1 < 3), so part 2.
  for (std::uint32_t k = 1; k < plan_.channel_count; ++k)
    if (planned[k].bytes < planned[best].bytes ||
        (planned[k].bytes == planned[best].bytes && planned[k].files < planned[best].files))
      best = k;
  return best;
}

// Every part's spool is created before any entry is written. planned is only filled when every
// spool has been written and flushed.
bool Backup_Channel::walk(std::vector<Planned_Work>& planned)
{
  Spools spools;
  for (std::uint32_t k = 0; k < plan_.channel_count; ++k) {
    std::string const name = spool_name_of(plan_, k);
    int fd = dir_.create_file(name);
    if (fd < 0) {
      ACE_ERROR((LM_ERROR, "Failed to create '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
                 name.c_str(), errno));
      return false;
    }
    spools.files.emplace_back(new format::Out_File(SPOOL_BUFFER_SIZE));
    spools.files.back()->attach(fd);
    spools.writers.emplace_back(new format::Record_Writer(*spools.files.back()));
  }
  spools.planned.assign(plan_.channel_count, Planned_Work());
  for (const std::string& src : plan_.sources) {
    if (ctl_.should_stop())
      return false;
    Callback_Stat st;
    // A NUL would cut the path the callback sees (and no catalog holds one).
    if (src.empty() || src.find('\0') != std::string::npos || !cb_->lstat(src.c_str(), st)) {
      if (!ctl_.stopping())
        ACE_ERROR((LM_ERROR, "Failed to stat backup source '%s'.\n", src.c_str()));
      return false;
    }
    bool is_dir = is_dir_mode(st.mode);
    // A rejected source is skipped together with its whole tree.
    if (plan_.filter != nullptr && !plan_.filter->accept(src.c_str(), is_dir))
      continue;
    if (!spool_entry(src, st, spools))
      return false;
    if (is_dir && !walk_tree(src, spools))
      return false;
  }
  for (std::uint32_t k = 0; k < plan_.channel_count; ++k) {
    // Spools are flushed only at the end, because the writers buffer SPOOL_BUFFER_SIZE bytes each.
    if (!spools.files[k]->flush()) {
      ACE_ERROR((LM_ERROR, "Failed to write '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
                 spool_name_of(plan_, k).c_str(), errno));
      return false;
    }
  }
  planned = spools.planned;
  return true;
}

bool Backup_Channel::list_dir(const std::string& dir, std::vector<Listed_Entry>& listed)
{
  listed.clear();
  bool ok = false;
  // When the listing carries the status, one call is enough. Otherwise only the mode is kept from
  // the listing, and walk_tree fetches the full status with lstat afterwards.
  if (cb_->lists_with_status()) {
    ok = cb_->read_dir_stats(dir.c_str(), listed);
  } else {
    Directory_Entry_List entries;
    ok = cb_->read_dirs(dir.c_str(), entries);
    for (Directory_Entry_T<char>& entry : entries) {
      listed.emplace_back();
      listed.back().name = std::move(entry.name);
      listed.back().st.mode = entry.stat.st_mode;
    }
  }
  if (!ok) {
    if (!ctl_.stopping())
      ACE_ERROR((LM_ERROR, "Failed to list directory '%s'.\n", dir.c_str()));
    return false;
  }
  // Sorted by byte order of the names, so every listing is walked in the same order whichever
  // callback produced it.
  std::sort(listed.begin(), listed.end(),
            [](const Listed_Entry& a, const Listed_Entry& b) { return a.name < b.name; });
  return true;
}

// Walks depth-first with an explicit stack of directories still to be listed, spooling each entry
// before its contents.
bool Backup_Channel::walk_tree(const std::string& root, Spools& spools)
{
  std::vector<std::string> pending(1, root);
  std::vector<Listed_Entry> listed;
  bool const with_status = cb_->lists_with_status();
  while (!pending.empty()) {
    if (ctl_.should_stop())
      return false;
    std::string dir = std::move(pending.back());
    pending.pop_back();
    if (!list_dir(dir, listed))
      return false;
    // Marks where this directory's subdirectories begin on the stack, for the reverse below.
    std::size_t first_subdir = pending.size();
    for (Listed_Entry& entry : listed) {
      const std::string& name = entry.name;
      std::string child = dir;
      // A separator is added only when missing. For example, "/" + "etc" gives "/etc", and "/a" +
      // "etc" gives "/a/etc".
      if (child.empty() || child.back() != sep_)
        child.push_back(sep_);
      child += name;
      if (name.empty() || name == "." || name == ".." || name.find(sep_) != std::string::npos ||
          name.find('\0') != std::string::npos) {
        ACE_DEBUG((LM_WARNING, "Skip '%s': not a usable name.\n", child.c_str()));
        ctl_.notify(Event_Handler::EVENT_ENTRY_SKIPPED, child.c_str());
        continue;
      }
      std::uint64_t mode = entry.st.mode;
      bool is_dir = is_dir_mode(mode);
      // Only directories, regular files and symbolic links are backed up. Other types are reported
      // as skipped.
      if (!is_dir && (mode & S_IFMT) != S_IFREG && !is_link_mode(mode)) {
        ACE_DEBUG((LM_WARNING, "Skip '%s': not a file, directory or symbolic link.\n",
                   child.c_str()));
        ctl_.notify(Event_Handler::EVENT_ENTRY_SKIPPED, child.c_str());
        continue;
      }
      // The filter runs before lstat, so rejected entries cost no status call.
      if (plan_.filter != nullptr && !plan_.filter->accept(child.c_str(), is_dir))
        continue;
      // The listing's mode chose the entry's type. lstat then replaces st with the full status.
      if (!with_status && !cb_->lstat(child.c_str(), entry.st)) {
        // A failed lstat while stopping ends the walk without a log. Otherwise only this entry is
        // skipped.
        if (ctl_.stopping())
          return false;
        ACE_DEBUG((LM_WARNING, "Skip '%s': its status cannot be read.\n", child.c_str()));
        ctl_.notify(Event_Handler::EVENT_FILE_SKIPPED, child.c_str());
        continue;
      }
      if (!spool_entry(child, entry.st, spools))
        return false;
      // The directory is pushed after its own entry is spooled, so its entry precedes its contents
      // in the spool.
      if (is_dir)
        pending.push_back(std::move(child));
    }
    // Listed in name order, walked in name order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_subdir), pending.end());
  }
  return true;
}

bool Backup_Channel::spool_entry(const std::string& path, const Callback_Stat& st, Spools& spools)
{
  // Anything that is not a directory or a link is a regular file here, because walk_tree has
  // already dropped other types.
  bool const is_file = !is_dir_mode(st.mode) && !is_link_mode(st.mode);
  std::uint32_t const part = part_of(path, is_file, spools.planned);
  format::Catalog_Entry e;
  e.path = path;
  e.st = st;
  if (is_dir_mode(st.mode)) {
    e.type = format::ENTRY_DIR;
  } else if (is_link_mode(st.mode)) {
    e.type = format::ENTRY_LINK;
    char target[4096];
    ssize_t n = cb_->readlink(path.c_str(), target, sizeof target);
    // An error, an empty target, or a target of 4096 bytes or more skips the link. The walk goes
    // on because true is returned.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
      ACE_DEBUG((LM_WARNING, "Skip symbolic link '%s': its target cannot be read.\n",
                 path.c_str()));
      ctl_.notify(Event_Handler::EVENT_FILE_SKIPPED, path.c_str());
      return true;
    }
    e.link.assign(target, static_cast<std::size_t>(n));
  } else {
    e.type = format::ENTRY_FILE;
    // Only regular files add to planned. Their sizes drive part_of for the next file.
    spools.planned[part].bytes += st.size;
    ++spools.planned[part].files;
  }
  std::string body;
  format::encode_entry(e, body);
  if (!spools.writers[part]->write(body)) {
    ACE_ERROR((LM_ERROR, "Failed to write '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
               spool_name_of(plan_, part).c_str(), errno));
    return false;
  }
  return true;
}

bool Backup_Channel::store()
{
  format::Out_File data;
  format::Out_File cat;
  format::In_File spool_file;
  int data_fd = dir_.create_file(data_part_);
  // Each file is made only if the one before succeeded. Testing spool_fd covers every failure, and
  // the Out_File objects are attached even with -1.
  int cat_fd = data_fd < 0 ? -1 : dir_.create_file(cat_part_);
  int spool_fd = cat_fd < 0 ? -1 : dir_.open_file(spool_name_);
  data.attach(data_fd);
  data.write_behind(DATA_WRITE_BEHIND);
  cat.attach(cat_fd);
  spool_file.attach(spool_fd);
  if (spool_fd < 0) {
    ACE_ERROR((LM_ERROR, "Failed to create the files of channel %u in '%s', errno=%d, %m\n",
               index_, dir_.path().c_str(), errno));
    return false;
  }

  format::Data_Info info;
  info.seq = plan_.seq;
  info.channel = index_;
  info.compression = plan_.compression;
  info.chunk_size = plan_.chunk_size;
  unsigned char data_header[format::Data_Header::SIZE];
  format::build_data_header(info, data_header);
  // A zeroed placeholder reserves the catalog header's room. write_catalog_header overwrites it at
  // offset 0 once the counts are known.
  unsigned char cat_header[format::Catalog_Header::SIZE] = {};
  format::Chunk_Encoder encoder(plan_.compression, plan_.compression_level, plan_.chunk_size);
  Buffer buf(plan_.chunk_size);
  if (!encoder.ok() || buf.size() != plan_.chunk_size) {
    ACE_ERROR((LM_ERROR, "Failed to set up compression for channel %u.\n", index_));
    return false;
  }
  if (!data.write(data_header, sizeof data_header) || !cat.write(cat_header, sizeof cat_header)) {
    ACE_ERROR((LM_ERROR, "Failed to write in '%s', errno=%d, %m\n", dir_.path().c_str(), errno));
    return false;
  }
  format::Chunk_Writer chunks(data, encoder);
  format::Record_Writer records(cat);
  format::Record_Reader spool(spool_file);
  std::string body;
  for (;;) {
    // next gives 0 at the spool's end and a negative value on a read error.
    int r = spool.next(body);
    if (r == 0)
      break;
    format::Catalog_Entry e;
    if (r < 0 || !format::decode_entry(body.data(), body.size(), e)) {
      ACE_ERROR((LM_ERROR, "Failed to read '%s/%s'.\n", dir_.path().c_str(), spool_name_.c_str()));
      return false;
    }
    if (ctl_.should_stop())
      return false;
    if (e.type == format::ENTRY_FILE) {
      Store_Result res = store_file(e, data, chunks, buf);
      if (res == FAILED)
        return false;
      // A skipped file leaves no catalog record.
      if (res == SKIPPED)
        continue;
      counts_.add_file(e.data.length, true);
    } else if (e.type == format::ENTRY_DIR) {
      ++counts_.dirs;
    } else {
      counts_.add_file(0, true);
    }
    // The entry is encoded again because store_file filled in its data position, length and hash.
    body.clear();
    format::encode_entry(e, body);
    if (!records.write(body)) {
      ACE_ERROR((LM_ERROR, "Failed to write '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
                 cat_part_.c_str(), errno));
      return false;
    }
  }
  // The data file is synced before the catalog header is written, so the header is only written
  // once the data has been synced.
  if (!data.sync()) {
    ACE_ERROR((LM_ERROR, "Failed to write '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
               data_part_.c_str(), errno));
    return false;
  }
  // data.offset() is now the data file's full size, header included.
  return write_catalog_header(cat, records, data.offset());
}

Backup_Channel::Store_Result Backup_Channel::store_file(format::Catalog_Entry& e,
                                                       format::Out_File& data,
                                                       format::Chunk_Writer& chunks, Buffer& buf)
{
  const char* path = e.path.c_str();
  IFile_Reader_var reader = cb_->make_file_reader();
  if (reader.get() == nullptr) {
    ACE_ERROR((LM_ERROR, "Failed to make a file reader for '%s'.\n", path));
    return FAILED;
  }
  Error_Code rc = reader->open(path);
  // A file skipped at open still counts as one file done, with zero bytes.
  if (rc == E_SKIP) {
    ctl_.notify(Event_Handler::EVENT_FILE_SKIPPED, path);
    ctl_.add_done(0, 1);
    return SKIPPED;
  }
  if (rc != E_OK) {
    if (!ctl_.stopping())
      ACE_ERROR((LM_ERROR, "Failed to open '%s' for backup.\n", path));
    return FAILED;
  }
  // Every successful open is closed, whatever follows.
  Error_Code close_rc = E_OK;
  auto closer = make_deleter([&] { close_rc = reader->close(); });

  std::uint64_t start = data.offset();
  std::uint64_t length = 0;
  format::Xxh3_Stream hash;
  for (;;) {
    if (ctl_.should_stop())
      return FAILED;
    buf.used_size(0);
    rc = reader->read(buf);
    // E_SKIP while stopping is not a skip: it falls through to the failure below.
    if (rc == E_SKIP && !ctl_.stopping()) {
      // The reader is closed first, then the chunks already written for this file are cut off. The
      // data file ends where it did before the file began.
      closer.reset();
      if (!data.truncate_to(start)) {
        ACE_ERROR((LM_ERROR, "Failed to truncate '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
                   data_part_.c_str(), errno));
        return FAILED;
      }
      ACE_DEBUG((LM_WARNING, "Skip '%s': it could not be read to its end.\n", path));
      ctl_.notify(Event_Handler::EVENT_FILE_SKIPPED, path);
      ctl_.add_done(0, 1);
      return SKIPPED;
    }
    if (rc != E_OK) {
      if (!ctl_.stopping())
        ACE_ERROR((LM_ERROR, "Failed to read '%s' for backup.\n", path));
      return FAILED;
    }
    std::uint32_t n = buf.used_size();
    if (n == 0)
      break;
    // The reader reporting more bytes than the buffer holds fails the file rather than reading
    // past the buffer.
    if (n > buf.size()) {
      ACE_ERROR((LM_ERROR, "Failed to read '%s': the reader filled %u bytes of %u.\n", path, n,
                 buf.size()));
      return FAILED;
    }
    hash.update(buf.addr(), n);
    // Before its second chunk the file's running hash is that of its first
    // chunk alone: a file of one chunk (most small files) is hashed once.
    std::uint64_t first_chunk_hash = 0;
    if (length == 0)
      first_chunk_hash = hash.digest();
    if (!chunks.write(buf.addr(), n, length == 0 ? &first_chunk_hash : nullptr)) {
      ACE_ERROR((LM_ERROR, "Failed to store '%s' in '%s/%s', errno=%d, %m\n", path,
                 dir_.path().c_str(), data_part_.c_str(), errno));
      return FAILED;
    }
    length += n;
    ctl_.add_done(n, 0);
  }
  // Closes now to get the close result. The file only counts as stored when close succeeds.
  closer.reset();
  if (close_rc != E_OK) {
    if (!ctl_.stopping())
      ACE_ERROR((LM_ERROR, "Failed to close '%s' after backup.\n", path));
    return FAILED;
  }
  e.data.offset = start;
  // stored is the encoded span in the data file, while length is the file's raw byte count.
  e.data.stored = data.offset() - start;
  e.data.length = length;
  e.data.hash = hash.digest();
  ctl_.add_done(0, 1);
  return STORED;
}

bool Backup_Channel::write_catalog_header(format::Out_File& cat,
                                          const format::Record_Writer& records,
                                          std::uint64_t data_size)
{
  format::Catalog_Info info;
  info.seq = plan_.seq;
  info.channel = index_;
  info.channel_count = plan_.channel_count;
  info.compression = plan_.compression;
  info.chunk_size = plan_.chunk_size;
  info.uuid = plan_.set_uuid;
  info.record_count = records.count();
  info.records_hash = records.hash();
  info.records_length = records.length();
  // For example, 1000 bytes of data and 200 bytes of records give 1000 + Catalog_Header::SIZE +
  // 200.
  storage_size_ = data_size + format::Catalog_Header::SIZE + records.length();
  counts_.storage_size = storage_size_;
  format::fill_summary(summary_, counts_);
  info.summary = summary_;
  unsigned char header[format::Catalog_Header::SIZE];
  format::build_catalog_header(info, header);
  // write_at(0) replaces the placeholder, and the sync makes the finished header durable before
  // success is reported.
  if (!cat.write_at(0, header, sizeof header) || !cat.sync()) {
    ACE_ERROR((LM_ERROR, "Failed to write '%s/%s', errno=%d, %m\n", dir_.path().c_str(),
               cat_part_.c_str(), errno));
    return false;
  }
  return true;
}

}  // namespace MTF
