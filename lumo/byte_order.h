#ifndef LUMO_BYTE_ORDER_H
#define LUMO_BYTE_ORDER_H

// Little-endian integers inside byte-layout records (packed on-disk and
// shared-memory records). Every access goes byte by byte: such fields sit at
// any offset, the record itself at any address, and the machine's own byte
// order and alignment rules never matter. On MIPS a plain 64-bit load from an
// address that is not a multiple of 8 traps, so never cast a record's bytes
// to a wider integer pointer; read and write its fields through these.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lumo {

// The integer of sizeof(T) bytes stored little-endian at `p`.
template <typename T>
T load_le(const void* p)
{
  static_assert(std::is_integral<T>::value, "little-endian integers only");
  using U = typename std::make_unsigned<T>::type;
  const unsigned char* b = static_cast<const unsigned char*>(p);
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v = static_cast<U>(v | static_cast<U>(static_cast<U>(b[i]) << (8 * i)));
  return static_cast<T>(v);
}

// Stores `value` little-endian in the sizeof(T) bytes at `p`.
template <typename T>
void store_le(void* p, T value)
{
  static_assert(std::is_integral<T>::value, "little-endian integers only");
  using U = typename std::make_unsigned<T>::type;
  unsigned char* b = static_cast<unsigned char*>(p);
  U v = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One field of a byte-layout record: a little-endian T at byte `Offset` from
// the record's start. A record type names its fields once, e.g.
//   using Total_Size = lumo::Le_Field<std::uint64_t, 6>;
//   std::uint64_t n = Total_Size::get(record_bytes);
template <typename T, std::size_t Offset>
struct Le_Field {
  using type = T;
  static constexpr std::size_t offset = Offset;
  static constexpr std::size_t end = Offset + sizeof(T);

  static T get(const void* record)
  {
    return load_le<T>(static_cast<const unsigned char*>(record) + Offset);
  }
  static void set(void* record, T value)
  {
    store_le<T>(static_cast<unsigned char*>(record) + Offset, value);
  }
};

}  // namespace lumo

#endif
