#pragma once
// Decimal text of an integer, as "%d" writes it.
#include <cstdint>

namespace lorvex {

// Writes the decimal text of n ("-" before a negative) and returns one past
// its last character. At most 11 characters.
inline char* format_int(std::int32_t n, char* out) {
  std::uint32_t u = static_cast<std::uint32_t>(n);
  if (n < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  char tmp[10];
  int len = 0;
  do {
    tmp[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (len > 0) *out++ = tmp[--len];
  return out;
}

}  // namespace lorvex
