#ifndef MTF_BACKUP_MTF_BUFFER_H
#define MTF_BACKUP_MTF_BUFFER_H

// The data buffer the backup-set writer hands to a file reader: a fixed
// capacity, aligned start, and the count of valid bytes the reader leaves in
// it (0 marks the end of the file).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace MTF {

class Buffer {
public:
  // `align` is a power of two; an allocation failure leaves size() 0.
  explicit Buffer(std::uint32_t size, std::uint8_t align = 8)
    : align_(align == 0 ? 1 : align), addr_(nullptr), addr_off_(0), size_(0), used_size_(0)
  {
    buf_guard_.reset(new (std::nothrow) char[static_cast<std::size_t>(size) + align_]);
    if (buf_guard_) {
      addr_ = buf_guard_.get();
      std::uintptr_t p = reinterpret_cast<std::uintptr_t>(addr_);
      addr_off_ = static_cast<std::size_t>((align_ - p % align_) % align_);
      size_ = size;
    }
  }

  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  char* addr() const { return addr_ + addr_off_; }
  std::uint32_t size() const { return size_; }
  void used_size(std::uint32_t n) { used_size_ = n; }
  std::uint32_t used_size() const { return used_size_; }

private:
  std::uint8_t align_;
  std::unique_ptr<char[]> buf_guard_;
  char* addr_;
  std::size_t addr_off_;
  std::uint32_t size_;
  std::uint32_t used_size_;
};

}  // namespace MTF

#endif
