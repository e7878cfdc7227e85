#pragma once
// Decimal text of an integer, as "%d" writes it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex {

// "00" to "99".
inline constexpr struct digit_pairs {
  char text[200];
  constexpr digit_pairs() : text() {
    for (std::size_t i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} digit_pairs_table;

// Writes the decimal text of n ("-" before a negative) and returns one past
// its last character. At most 11 characters. The digits are written from
// the last, two at a time, straight to their places: the trace writes
// numbers for every line.
inline char* format_int(std::int32_t n, char* out) {
  std::uint32_t u = static_cast<std::uint32_t>(n);
  if (n < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  int digits = 1;
  for (std::uint32_t limit = 10; digits < 10 && u >= limit; limit *= 10) ++digits;
  char* p = out + digits;
  while (u >= 100) {
    p -= 2;
    std::memcpy(p, digit_pairs_table.text + std::size_t{2} * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10)
    std::memcpy(p - 2, digit_pairs_table.text + std::size_t{2} * u, 2);
  else
    p[-1] = static_cast<char>('0' + u);
  return out + digits;
}

}  // namespace lorvex
