#pragma once
// The value list's masks and digits at NEON, in place of the generic ones
// of value_list.h: each byte's class by table lookup (vqtbl). Compiled in
// neon.cpp.
#include <arm_neon.h>

#include <cstdint>

#include "base/byte_classes.h"
#include "simd/neon.h"
#include "simd/value_list.h"

namespace lorvex::simd::neon {
namespace {

// The class of each of the 128 ASCII bytes by its role in a list: 0x10
// and its value for a digit, 0x40 for a separator, 0 for a byte that ends
// the list (and for the bytes from 0x80 on, which no lookup reaches).
constexpr struct byte_class_table {
  std::uint8_t value[128];
  constexpr byte_class_table() : value() {
    for (int i = 0; i < 128; ++i) {
      const auto c = static_cast<unsigned char>(i);
      const list_role role = list_role_of(c);
      value[i] = static_cast<std::uint8_t>(role == list_role::digit       ? 0x10 | hex_value(c)
                                           : role == list_role::separator ? 0x40
                                                                          : 0);
    }
  }
} byte_classes;

// The masks of a block's digits and separators, from the class of each
// byte looked up in the table (two lookups of 64).
[[gnu::always_inline]] inline list_masks list_masks_of(const block& c) {
  const uint8x16x4_t low = vld1q_u8_x4(byte_classes.value);
  const uint8x16x4_t high = vld1q_u8_x4(byte_classes.value + 64);
  block digit;
  block white;
  for (int i = 0; i < 4; ++i) {
    const uint8x16_t v = vqtbx4q_u8(vqtbl4q_u8(low, c.r[i]), high, vsubq_u8(c.r[i], vdupq_n_u8(64)));
    digit.r[i] = vtstq_u8(v, vdupq_n_u8(0x10));
    white.r[i] = vtstq_u8(v, vdupq_n_u8(0x40));
  }
  return {bits(digit), bits(white)};
}

// The digit value of each byte that is a hexadecimal digit, and the bytes
// that are not (0xFF), by one lookup of the 64 classes from '0' on, among
// which there is no white space: 0x10 and the value for a digit, 0 for any
// other byte and past them.
[[gnu::always_inline]] inline digit_bytes<block> digits_of(const block& w) {
  const uint8x16x4_t table = vld1q_u8_x4(byte_classes.value + '0');
  digit_bytes<block> d;
  for (int i = 0; i < 4; ++i) {
    const uint8x16_t v = vqtbl4q_u8(table, vsubq_u8(w.r[i], vdupq_n_u8('0')));
    d.nibbles.r[i] = vandq_u8(v, vdupq_n_u8(0x0F));
    d.other.r[i] = vceqzq_u8(v);
  }
  return d;
}

}  // namespace
}  // namespace lorvex::simd::neon
