#pragma once
// Words packed from text: the first byte of the text is the lowest byte of
// the word on every machine, so that code which works on eight characters
// at once reads the same on both byte orders. On a big-endian machine the
// load and the stores swap the bytes.
#include <bit>
#include <cstdint>
#include <cstring>

namespace lorvex {

inline std::uint64_t load_le64(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// The top bit of each zero byte of a word packed from text: the lowest
// such bit is exact, those above it may be set by a borrow.
inline std::uint64_t zero_byte_bits(std::uint64_t x) {
  return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
}

inline void store_le64(char* p, std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  std::memcpy(p, &x, 8);
}

inline void store_le32(char* p, std::uint32_t x) {
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
  std::memcpy(p, &x, 4);
}

}  // namespace lorvex
