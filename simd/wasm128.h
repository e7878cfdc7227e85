#pragma once
// The block type of WebAssembly's 128-bit SIMD: 64 bytes of input in four
// 16-byte registers, also taken as sixteen int32 values (the list text).
// Compiled in wasm128.cpp, in the module built with these instructions
// (-msimd128), which needs no target region: a module holds one set of
// instructions, and a browser without them does not load it.
//
// The engine translates each instruction into the processor's own. Where
// WebAssembly offers several ways, the comments say why the one taken is
// the cheapest as V8 compiles it for x86-64, where it was measured: a byte
// mask is one movemask there, an unsigned compare of bytes a min and a
// compare, and a byte shuffle a pshufb after one saturating add (which
// makes the indexes from 16 on give 0, as WebAssembly says they do).
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex::simd::wasm128 {
namespace {

struct block {
  // Whether the unit counts the set bits of a word in one instruction:
  // i64.popcnt is one of WebAssembly's own.
  static constexpr bool counts_bits = true;

  v128_t r[4];

  // The block whose register i is f(i).
  template <class F>
  [[gnu::always_inline]] static block each(F f) {
    block out;
    for (int i = 0; i < 4; ++i) out.r[i] = f(i);
    return out;
  }
  [[gnu::always_inline]] static block load(const void* p) {
    const auto* q = static_cast<const unsigned char*>(p);
    return each([&](int i) { return wasm_v128_load(q + std::ptrdiff_t{16} * i); });
  }
  [[gnu::always_inline]] void store(void* p) const {
    auto* q = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) wasm_v128_store(q + std::ptrdiff_t{16} * i, r[i]);
  }
  [[gnu::always_inline]] static block splat(std::uint8_t b) {
    return each([&](int) { return wasm_u8x16_splat(b); });
  }
  [[gnu::always_inline]] static block splat16(std::uint16_t v) {
    return each([&](int) { return wasm_u16x8_splat(v); });
  }
  [[gnu::always_inline]] static block splat32(std::uint32_t v) {
    return each([&](int) { return wasm_u32x4_splat(v); });
  }
  [[gnu::always_inline]] static block splat64(std::uint64_t v) {
    return each([&](int) { return wasm_u64x2_splat(v); });
  }
  // A table of 16 bytes for lookup, in every register.
  [[gnu::always_inline]] static block table16(const unsigned char* t) {
    const v128_t r = wasm_v128_load(t);
    return {{r, r, r, r}};
  }

  // The eight bytes that end at text[last[j]], in 64-bit lane j.
  [[gnu::always_inline]] static block gather_windows(const char* text, const std::uint32_t* last) {
    return each([&](int i) {
      const v128_t low = wasm_v128_load64_zero(text + last[2 * i] - 7);
      return wasm_v128_load64_lane(text + last[2 * i + 1] - 7, low, 1);
    });
  }

  // Sixteen values, those from n on 0.
  [[gnu::always_inline]] static block load_values(const std::int32_t* v, int n) {
    if (n == 16) return load(v);
    std::int32_t tail[16] = {};
    std::memcpy(tail, v, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    return load(tail);
  }

  // Lays out 16 source bytes by a byte shuffle (an index of 0x80 gives a
  // zero byte, as every index from 16 on does) and stores them at p.
  [[gnu::always_inline]] static void lay_out_piece(const unsigned char* source, const unsigned char* shuffle,
                                                   char* p) {
    wasm_v128_store(p, wasm_i8x16_swizzle(wasm_v128_load(source), wasm_v128_load(shuffle)));
  }

  // Eight doubles.
  struct doubles {
    v128_t d[4];
    [[gnu::always_inline]] static doubles splat(double v) {
      const v128_t s = wasm_f64x2_splat(v);
      return {{s, s, s, s}};
    }
  };
};

using doubles = block::doubles;

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_v128_or(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator&(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_v128_and(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator^(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_v128_xor(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator~(const block& a) {
  return block::each([&](int i) { return wasm_v128_not(a.r[i]); });
}
// ~a & b (WebAssembly's andnot is the other way round: b & ~a).
[[gnu::always_inline]] inline block andnot(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_v128_andnot(b.r[i], a.r[i]); });
}
[[gnu::always_inline]] inline block operator+(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i8x16_add(a.r[i], b.r[i]); });
}

// Byte compares: 0xFF where true.
[[gnu::always_inline]] inline block eq(const block& c, char x) {
  return block::each([&](int i) { return wasm_i8x16_eq(c.r[i], wasm_i8x16_splat(x)); });
}
[[gnu::always_inline]] inline block in_range(const block& c, char lo, char hi) {
  // c - lo <= hi - lo, unsigned.
  const v128_t low = wasm_i8x16_splat(lo);
  const v128_t span = wasm_i8x16_splat(static_cast<char>(hi - lo));
  return block::each([&](int i) { return wasm_u8x16_le(wasm_i8x16_sub(c.r[i], low), span); });
}
[[gnu::always_inline]] inline block ascii_lower(const block& c) { return c | block::splat(0x20); }

// One bit per byte of a compare's result, the first byte the lowest: a
// bitmask of 16 per register.
[[gnu::always_inline]] inline std::uint64_t bits(const block& m) {
  const auto mask = [&](int i) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(wasm_i8x16_bitmask(m.r[i])));
  };
  return mask(0) | mask(1) << 16 | mask(2) << 32 | mask(3) << 48;
}

// The bytes of table (a table16) at each byte of index, whose values are
// below 16.
[[gnu::always_inline]] inline block lookup(const block& table, const block& index) {
  return block::each([&](int i) { return wasm_i8x16_swizzle(table.r[i], index.r[i]); });
}
// One bit per byte that has a bit of mask set: a byte that is not 0 reaches
// the top bit by a saturating add, a cheaper way than a compare with zero,
// which has no "not equal" of its own on x86-64.
[[gnu::always_inline]] inline std::uint64_t bits_any(const block& b, const block& mask) {
  const v128_t up = wasm_u8x16_splat(0x7F);
  return bits(block::each([&](int i) { return wasm_u8x16_add_sat(wasm_v128_and(b.r[i], mask.r[i]), up); }));
}

// Shifts within each 16-, 32- or 64-bit lane.
template <int n>
[[gnu::always_inline]] inline block shr16(const block& a) {
  return block::each([&](int i) { return wasm_u16x8_shr(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl16(const block& a) {
  return block::each([&](int i) { return wasm_i16x8_shl(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr32(const block& a) {
  return block::each([&](int i) { return wasm_u32x4_shr(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl32(const block& a) {
  return block::each([&](int i) { return wasm_i32x4_shl(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr64(const block& a) {
  return block::each([&](int i) { return wasm_u64x2_shr(a.r[i], n); });
}

// The digit values (nibbles) of each 64-bit lane joined into one number,
// the first byte's the highest, in the lane's low 32 bits. Two digits a, b
// per 16 bits (a + 256 b) by one multiplication, 0x1001 (a + 256 b + 4096
// a, below 2^16) shifted right by 8 leaving 16 a + b; four per 32 bits by
// one dot product of 16-bit halves; the last eight by one byte shuffle.
[[gnu::always_inline]] inline block join_nibbles(const block& n) {
  return block::each([&](int i) {
    const v128_t pairs = wasm_u16x8_shr(wasm_i16x8_mul(n.r[i], wasm_u16x8_splat(0x1001)), 8);
    const v128_t quads = wasm_i32x4_dot_i16x8(pairs, wasm_u32x4_splat(0x00010100));
    return wasm_i8x16_shuffle(quads, quads, 4, 5, 0, 1, 4, 5, 0, 1, 12, 13, 8, 9, 12, 13, 8, 9);
  });
}

// The low 32 bits of each 64-bit lane, lane j to out[j].
[[gnu::always_inline]] inline void store_low_words(const block& a, std::int32_t* out) {
  for (int i = 0; i < 4; i += 2)
    wasm_v128_store(out + std::ptrdiff_t{2} * i, wasm_i32x4_shuffle(a.r[i], a.r[i + 1], 0, 2, 4, 6));
}

// ---- The block as sixteen int32 values.

[[gnu::always_inline]] inline void store32(const block& a, std::int32_t* out) { a.store(out); }
[[gnu::always_inline]] inline block add32(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_add(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub32(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_sub(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub16(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i16x8_sub(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block mul16(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i16x8_mul(a.r[i], b.r[i]); });
}
// Each 32-bit lane below 2^15 times c: a dot product of 16-bit halves
// (pmaddwd), cheaper than a multiplication of 32 bits.
[[gnu::always_inline]] inline block mul_small(const block& a, std::int16_t c) {
  const v128_t factor = wasm_u32x4_splat(static_cast<std::uint16_t>(c));
  return block::each([&](int i) { return wasm_i32x4_dot_i16x8(a.r[i], factor); });
}
// Each lane below 2^32 over 10000: (x * 0xD1B71759) >> 45, the products of
// 64 bits from the low and the high two lanes, then their low halves.
[[gnu::always_inline]] inline block div10000(const block& a) {
  const v128_t magic = wasm_u32x4_splat(0xD1B71759u);
  return block::each([&](int i) {
    const v128_t low = wasm_u64x2_shr(wasm_u64x2_extmul_low_u32x4(a.r[i], magic), 45);
    const v128_t high = wasm_u64x2_shr(wasm_u64x2_extmul_high_u32x4(a.r[i], magic), 45);
    return wasm_i32x4_shuffle(low, high, 0, 2, 4, 6);
  });
}
[[gnu::always_inline]] inline block eq32(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_eq(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block gt32(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_gt(a.r[i], b.r[i]); });
}
// All ones where negative.
[[gnu::always_inline]] inline block sign32(const block& a) {
  return block::each([&](int i) { return wasm_i32x4_shr(a.r[i], 31); });
}
// |a|, as unsigned (2^31 for INT32_MIN).
[[gnu::always_inline]] inline block abs32(const block& a) {
  return block::each([&](int i) { return wasm_i32x4_abs(a.r[i]); });
}
[[gnu::always_inline]] inline block shl32(const block& a, int n) {
  return block::each([&](int i) { return wasm_i32x4_shl(a.r[i], static_cast<std::uint32_t>(n)); });
}
// A bit per value above limit, as unsigned: at least limit + 1 (a min and
// a compare; "above" takes two more steps). The limits of the list text are
// below 2^32 - 1.
[[gnu::always_inline]] inline std::uint32_t bits_above_u32(const block& a, std::uint32_t limit) {
  const v128_t floor = wasm_u32x4_splat(limit + 1);
  std::uint32_t b = 0;
  for (int i = 0; i < 4; ++i)
    b |= static_cast<std::uint32_t>(wasm_i32x4_bitmask(wasm_u32x4_ge(a.r[i], floor))) << (4 * i);
  return b;
}
// Per register: the low or high two 32-bit values of a and b, interleaved,
// and the low or high 64-bit values.
[[gnu::always_inline]] inline block zip32_low(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_shuffle(a.r[i], b.r[i], 0, 4, 1, 5); });
}
[[gnu::always_inline]] inline block zip32_high(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i32x4_shuffle(a.r[i], b.r[i], 2, 6, 3, 7); });
}
[[gnu::always_inline]] inline block zip64_low(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i64x2_shuffle(a.r[i], b.r[i], 0, 2); });
}
[[gnu::always_inline]] inline block zip64_high(const block& a, const block& b) {
  return block::each([&](int i) { return wasm_i64x2_shuffle(a.r[i], b.r[i], 1, 3); });
}

// ---- Doubles.

// Values 8 * half to 8 * half + 7 of a.
[[gnu::always_inline]] inline doubles to_doubles(const block& a, int half) {
  const v128_t low = a.r[2 * half];
  const v128_t high = a.r[2 * half + 1];
  return {{wasm_f64x2_convert_low_i32x4(low),
           wasm_f64x2_convert_low_i32x4(wasm_i64x2_shuffle(low, low, 1, 0)),
           wasm_f64x2_convert_low_i32x4(high),
           wasm_f64x2_convert_low_i32x4(wasm_i64x2_shuffle(high, high, 1, 0))}};
}
template <class F>
[[gnu::always_inline]] inline doubles each_double(F f) {
  return {{f(0), f(1), f(2), f(3)}};
}
[[gnu::always_inline]] inline doubles abs(const doubles& a) {
  return each_double([&](int i) { return wasm_f64x2_abs(a.d[i]); });
}
[[gnu::always_inline]] inline doubles operator+(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return wasm_f64x2_add(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator-(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return wasm_f64x2_sub(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator*(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return wasm_f64x2_mul(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator/(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return wasm_f64x2_div(a.d[i], b.d[i]); });
}
// Values 0 to 7 from a, 8 to 15 from b, each truncated to an int32, for
// values from 0 to below 2^31 (the list text's thousandths plus a half):
// floored, then 2^52 added, which leaves the integer in the low bits of the
// double; larger ones, which the list text leaves to format_quotient, give
// other numbers. i32x4.trunc_sat_f64x2_s_zero takes four instructions and a
// constant on x86-64 (NaN to 0, a bound, the conversion), these two.
[[gnu::always_inline]] inline block truncate(const doubles& a, const doubles& b) {
  const v128_t unit = wasm_f64x2_splat(0x1p52);
  const auto whole = [&](const v128_t& x) { return wasm_f64x2_add(wasm_f64x2_floor(x), unit); };
  const auto four = [&](const v128_t& x, const v128_t& y) {
    return wasm_i32x4_shuffle(whole(x), whole(y), 0, 2, 4, 6);
  };
  return {{four(a.d[0], a.d[1]), four(a.d[2], a.d[3]), four(b.d[0], b.d[1]), four(b.d[2], b.d[3])}};
}
template <class Compare>
[[gnu::always_inline]] inline std::uint32_t compare_bits(const doubles& a, const doubles& b,
                                                         Compare compare) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(wasm_i64x2_bitmask(compare(a.d[i], b.d[i]))) << (2 * i);
  return bits;
}
[[gnu::always_inline]] inline std::uint32_t bits_at_least(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](v128_t x, v128_t y) { return wasm_f64x2_ge(x, y); });
}
[[gnu::always_inline]] inline std::uint32_t bits_below(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](v128_t x, v128_t y) { return wasm_f64x2_lt(x, y); });
}
[[gnu::always_inline]] inline std::uint32_t bits_above(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](v128_t x, v128_t y) { return wasm_f64x2_gt(x, y); });
}

}  // namespace
}  // namespace lorvex::simd::wasm128
