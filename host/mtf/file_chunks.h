#ifndef HOST_MTF_FILE_CHUNKS_H
#define HOST_MTF_FILE_CHUNKS_H

// The data of one stored file as the reader takes it back: its chunks in
// order, each checked against its chunk checksum and decoded, and the
// running XXH3-64 of the raw bytes that the catalog's checksum is compared
// with at the end.
//
// Chunk_Prefetch reads them on a thread of its own, one chunk ahead of the
// caller: reading the set file, checking and hashing cost about as much as
// writing the data to its target, and the two then overlap. A file of one
// chunk gains nothing from the hand-off; callers keep those inline.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/mtf/format/xxh3_stream.h"
#include "host/mtf/log_callback.h"

namespace MTF {

namespace format {
class Chunk_Reader;
}

class File_Chunks {
public:
  enum Next { CHUNK, END, DAMAGED };

  // `chunks` positioned at the file's first chunk; `stored` the bytes its
  // chunks take in the set file (from the catalog).
  File_Chunks(format::Chunk_Reader& chunks, std::uint64_t stored);

  // The next chunk's raw bytes into `out` (room for the set's chunk size).
  // DAMAGED for a chunk that fails its check, cannot be read or runs past
  // the file's stored length.
  Next next(char* out, std::uint32_t& raw_len);

  std::uint64_t length() const { return length_; }
  std::uint64_t digest() const { return hash_.digest(); }

private:
  format::Chunk_Reader& chunks_;
  std::uint64_t stored_left_;
  std::uint64_t length_;
  format::Xxh3_Stream hash_;
};

class Chunk_Prefetch {
public:
  // Two buffers of the set's chunk size: one the caller holds, one the
  // thread fills. The thread's log lines (a codec library that fails to
  // load) go to `log` as the channel's do.
  Chunk_Prefetch(File_Chunks& source, char* first, char* second, const Log_Callback_var& log);
  // Stops the thread (where it is) and waits for it.
  ~Chunk_Prefetch();

  Chunk_Prefetch(const Chunk_Prefetch&) = delete;
  Chunk_Prefetch& operator=(const Chunk_Prefetch&) = delete;

  // False when no thread could be started: the caller reads inline.
  bool start();
  // The next chunk; its bytes stay valid until the next call. After END or
  // DAMAGED the source is no longer touched.
  File_Chunks::Next next(const char*& data, std::uint32_t& raw_len);

private:
  struct Slot {
    char* data;
    std::uint32_t raw_len;
  };

  void fill();

  File_Chunks& source_;
  Log_Callback_var log_;
  Slot slots_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  // Chunks the thread filled, the caller took, and the caller gave back.
  std::uint64_t filled_;
  std::uint64_t taken_;
  std::uint64_t returned_;
  bool finished_;
  File_Chunks::Next end_;
  bool stop_;
  std::thread thread_;
};

}  // namespace MTF

#endif
