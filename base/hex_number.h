#pragma once
// The hexadecimal number of the header fields and of the list values: white
// space before it skipped, an optional sign, an optional 0x prefix, then at
// least one digit. The low 32 bits of the digits are kept, and a "-"
// applies after them, modulo 2^32.
//
// Internal linkage, as the byte classes: the vector units take the list
// step for the rare forms.
#include <cstddef>
#include <cstdint>

#include "base/byte_classes.h"
#include "base/byte_order.h"

namespace lorvex {
namespace {

// The value of each byte as a hexadecimal digit, or -1: one load per
// digit where the two ranges would take several compares.
constexpr struct hex_digit_table {
  signed char value[256];
  constexpr hex_digit_table() : value() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      value[c] = static_cast<signed char>(hex_digit(b) ? hex_value(b) : -1);
    }
  }
} hex_digits;

inline int digit_value(char c) { return hex_digits.value[static_cast<unsigned char>(c)]; }

inline const char* skip_white(const char* p) {
  while (white_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The number at p into *value; returns the byte after it, or nullptr
// when there is none.
inline const char* hex_number(const char* p, std::int32_t* value) {
  p = skip_white(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  int d = digit_value(*p);
  if (d < 0) return nullptr;
  std::uint32_t v = 0;
  do {
    v = v * 16u + static_cast<std::uint32_t>(d);
    d = digit_value(*++p);
  } while (d >= 0);
  if (negative) v = 0u - v;
  *value = static_cast<std::int32_t>(v);
  return p;
}

// One step of the value-list scan at p: a number into *value, and the
// white space after it. Returns where the next step begins, or nullptr
// when there is no number.
inline const char* list_step(const char* p, std::int32_t* value) {
  p = hex_number(p, value);
  return p != nullptr ? skip_white(p) : nullptr;
}

// The low 32 bits of a run of length hexadecimal digits that ends just
// before end: its last eight digits, from the word that ends with them
// (the 8 bytes before end must be readable), the nibbles joined without a
// loop.
[[gnu::always_inline]] inline std::uint32_t hex_run_value(const char* end, std::size_t length) {
  std::uint64_t x = load_le64(end - 8);  // the last digit in the top byte
  if (length < 8) x &= ~std::uint64_t{0} << (8 * (8 - length));
  x = (x & 0x0F0F0F0F0F0F0F0Fu) + ((x >> 6) & 0x0101010101010101u) * 9;
  x = __builtin_bswap64(x);  // the last digit in the lowest byte
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFu;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(x | (x >> 16));
}

}  // namespace
}  // namespace lorvex
