#ifndef HOST_MTF_FORMAT_FILE_IO_H
#define HOST_MTF_FORMAT_FILE_IO_H

// Sequential buffered access to a set file through a descriptor it owns. The
// buffers are fixed at construction; nothing grows with the file.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace MTF {
namespace format {

class Out_File {
public:
  explicit Out_File(std::size_t buffer_size = 256 * 1024);
  ~Out_File();

  Out_File(const Out_File&) = delete;
  Out_File& operator=(const Out_File&) = delete;

  // Takes the descriptor (positioned at 0).
  void attach(int fd);
  // From here on, each `every` bytes that reach the file start their way
  // to the disk at once (0: never, the default). A long file then goes out
  // while the rest is still being written, and sync() waits only for what
  // the disk has not caught up with instead of for the whole file: nothing
  // becomes durable any sooner than sync() says. Meant for files that are
  // kept, not for scratch files deleted soon after.
  void write_behind(std::size_t every) { write_behind_ = every; }
  // The file offset from which no writeback has been started yet (for
  // checks).
  std::uint64_t writeback_started() const { return writeback_from_; }

  // False with errno on a write failure. A write of at least the buffer's
  // size goes to the file at once, with what was buffered before it.
  bool write(const void* data, std::size_t size);
  bool flush();
  // Flushes and makes the data durable.
  bool sync();
  // Bytes written so far, buffered ones included.
  std::uint64_t offset() const { return offset_; }
  // Drops everything after `offset` (flushing first).
  bool truncate_to(std::uint64_t offset);
  // Overwrites bytes already written (flushing first); the end stays.
  bool write_at(std::uint64_t offset, const void* data, std::size_t size);
  void close();

private:
  bool write_all(const char* p, std::size_t n);
  // `head` then `p`, in as few system calls as the file takes.
  bool write_all(const char* head, std::size_t head_size, const char* p, std::size_t n);
  // Starts writeback of what reached the file since the last start, once
  // that is at least write_behind_ bytes.
  void start_writeback();

  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t size_;
  std::size_t used_;
  std::uint64_t offset_;
  std::size_t write_behind_;
  std::uint64_t writeback_from_;  // where the file's unstarted bytes begin
};

class In_File {
public:
  explicit In_File(std::size_t buffer_size = 256 * 1024);
  ~In_File();

  In_File(const In_File&) = delete;
  In_File& operator=(const In_File&) = delete;

  void attach(int fd);
  bool is_open() const { return fd_ >= 0; }

  // Exactly `size` bytes; false at a short end (errno 0) or on an error.
  bool read(void* data, std::size_t size);
  // The same, for a caller that reads the next `ahead` bytes in small
  // pieces (a chunk's data, then the next chunk's header): a read of at
  // least the buffer's size then fetches just those into the buffer with
  // the same system call, where the next small read would fill the whole
  // buffer and the next large one copy most of it out again.
  bool read(void* data, std::size_t size, std::size_t ahead);
  bool seek(std::uint64_t offset);
  std::uint64_t offset() const { return offset_; }
  void close();

private:
  bool fill();

  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t size_;
  std::size_t pos_;
  std::size_t end_;
  std::uint64_t offset_;
};

}  // namespace format
}  // namespace MTF

#endif
