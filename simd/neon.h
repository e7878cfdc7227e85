#pragma once
// The block type of NEON: 64 bytes of input in four 16-byte registers, also
// taken as sixteen int32 values (the list text). The 64-bit mask of a
// compare is made from its four registers by the usual weights and
// pairwise adds. Compiled in neon.cpp, whose instructions every aarch64
// processor has.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex::simd::neon {
namespace {

struct block {
  // Whether the unit counts the set bits of a word in one instruction.
  static constexpr bool counts_bits = true;

  uint8x16_t r[4];

  // The block whose register i is f(i).
  template <class F>
  [[gnu::always_inline]] static block each(F f) {
    block out;
    for (int i = 0; i < 4; ++i) out.r[i] = f(i);
    return out;
  }
  [[gnu::always_inline]] static block load(const void* p) {
    const auto* q = static_cast<const std::uint8_t*>(p);
    return each([&](int i) { return vld1q_u8(q + std::ptrdiff_t{16} * i); });
  }
  [[gnu::always_inline]] void store(void* p) const {
    auto* q = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < 4; ++i) vst1q_u8(q + std::ptrdiff_t{16} * i, r[i]);
  }
  [[gnu::always_inline]] static block splat(std::uint8_t b) {
    return each([&](int) { return vdupq_n_u8(b); });
  }
  [[gnu::always_inline]] static block splat16(std::uint16_t v) {
    return each([&](int) { return vreinterpretq_u8_u16(vdupq_n_u16(v)); });
  }
  [[gnu::always_inline]] static block splat32(std::uint32_t v) {
    return each([&](int) { return vreinterpretq_u8_u32(vdupq_n_u32(v)); });
  }
  [[gnu::always_inline]] static block splat64(std::uint64_t v) {
    return each([&](int) { return vreinterpretq_u8_u64(vdupq_n_u64(v)); });
  }

  // The eight bytes that end at text[last[j]], in 64-bit lane j.
  [[gnu::always_inline]] static block gather_windows(const char* text, const std::uint32_t* last) {
    const auto word = [&](int j) {
      return vld1_u8(reinterpret_cast<const std::uint8_t*>(text + last[j] - 7));
    };
    return each([&](int i) { return vcombine_u8(word(2 * i), word(2 * i + 1)); });
  }

  // Sixteen values, those from n on 0.
  [[gnu::always_inline]] static block load_values(const std::int32_t* v, int n) {
    if (n == 16) return load(v);
    std::int32_t tail[16] = {};
    std::memcpy(tail, v, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    return load(tail);
  }

  // Lays out 16 source bytes by a byte shuffle (an index of 0x80 gives a
  // zero byte) and stores them at p.
  [[gnu::always_inline]] static void lay_out_piece(const unsigned char* source, const unsigned char* shuffle,
                                                   char* p) {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(p), vqtbl1q_u8(vld1q_u8(source), vld1q_u8(shuffle)));
  }

  // Eight doubles.
  struct doubles {
    float64x2_t d[4];
    [[gnu::always_inline]] static doubles splat(double v) {
      const float64x2_t s = vdupq_n_f64(v);
      return {{s, s, s, s}};
    }
  };
};

using doubles = block::doubles;

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return block::each([&](int i) { return vorrq_u8(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator&(const block& a, const block& b) {
  return block::each([&](int i) { return vandq_u8(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator^(const block& a, const block& b) {
  return block::each([&](int i) { return veorq_u8(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator~(const block& a) {
  return block::each([&](int i) { return vmvnq_u8(a.r[i]); });
}
// ~a & b
[[gnu::always_inline]] inline block andnot(const block& a, const block& b) {
  return block::each([&](int i) { return vbicq_u8(b.r[i], a.r[i]); });
}
[[gnu::always_inline]] inline block operator+(const block& a, const block& b) {
  return block::each([&](int i) { return vaddq_u8(a.r[i], b.r[i]); });
}

// Byte compares: 0xFF where true.
[[gnu::always_inline]] inline block eq(const block& c, char x) {
  return block::each([&](int i) { return vceqq_u8(c.r[i], vdupq_n_u8(static_cast<std::uint8_t>(x))); });
}
[[gnu::always_inline]] inline block in_range(const block& c, char lo, char hi) {
  const uint8x16_t low = vdupq_n_u8(static_cast<std::uint8_t>(lo));
  const uint8x16_t span = vdupq_n_u8(static_cast<std::uint8_t>(hi - lo));
  return block::each([&](int i) { return vcleq_u8(vsubq_u8(c.r[i], low), span); });
}
[[gnu::always_inline]] inline block ascii_lower(const block& c) { return c | block::splat(0x20); }

// One bit per byte of a compare's result, the first byte the lowest: each
// byte keeps the bit of its place in its half register, and three rounds of
// pairwise adds sum each eight bytes into one.
[[gnu::always_inline]] inline std::uint64_t bits(const block& m) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t low = vpaddq_u8(vandq_u8(m.r[0], weights), vandq_u8(m.r[1], weights));
  const uint8x16_t high = vpaddq_u8(vandq_u8(m.r[2], weights), vandq_u8(m.r[3], weights));
  const uint8x16_t sums = vpaddq_u8(low, high);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
}

// Shifts within each 16-, 32- or 64-bit lane.
template <int n>
[[gnu::always_inline]] inline block shr16(const block& a) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u16(vshrq_n_u16(vreinterpretq_u16_u8(a.r[i]), n)); });
}
template <int n>
[[gnu::always_inline]] inline block shl16(const block& a) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u16(vshlq_n_u16(vreinterpretq_u16_u8(a.r[i]), n)); });
}
template <int n>
[[gnu::always_inline]] inline block shr32(const block& a) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u32(vshrq_n_u32(vreinterpretq_u32_u8(a.r[i]), n)); });
}
template <int n>
[[gnu::always_inline]] inline block shl32(const block& a) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u32(vshlq_n_u32(vreinterpretq_u32_u8(a.r[i]), n)); });
}
template <int n>
[[gnu::always_inline]] inline block shr64(const block& a) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u64(vshrq_n_u64(vreinterpretq_u64_u8(a.r[i]), n)); });
}

// The digit values (nibbles) of each 64-bit lane joined into one number,
// the first byte's the highest, in the lane's low 32 bits: two digits per
// 16 bits, four per 32, then the last eight. Each step shifts the first
// part up and adds the second shifted down; what the addition leaves above
// the step's width is cleared, but for the last step's, above 32 bits.
[[gnu::always_inline]] inline block join_nibbles(const block& n) {
  return block::each([&](int i) {
    const uint16x8_t n16 = vreinterpretq_u16_u8(n.r[i]);
    const uint16x8_t pairs = vandq_u16(vsraq_n_u16(vshlq_n_u16(n16, 4), n16, 8), vdupq_n_u16(0x00FF));
    const uint32x4_t p32 = vreinterpretq_u32_u16(pairs);
    const uint32x4_t quads = vandq_u32(vsraq_n_u32(vshlq_n_u32(p32, 8), p32, 16), vdupq_n_u32(0xFFFF));
    const uint64x2_t q64 = vreinterpretq_u64_u32(quads);
    return vreinterpretq_u8_u64(vsraq_n_u64(vshlq_n_u64(q64, 16), q64, 32));
  });
}

// The low 32 bits of each 64-bit lane, lane j to out[j].
[[gnu::always_inline]] inline void store_low_words(const block& a, std::int32_t* out) {
  for (int i = 0; i < 4; i += 2)
    vst1q_s32(
        out + std::ptrdiff_t{2} * i,
        vreinterpretq_s32_u32(vuzp1q_u32(vreinterpretq_u32_u8(a.r[i]), vreinterpretq_u32_u8(a.r[i + 1]))));
}

// ---- The block as sixteen int32 values.

[[gnu::always_inline]] inline int32x4_t s32(const uint8x16_t& r) { return vreinterpretq_s32_u8(r); }
[[gnu::always_inline]] inline uint32x4_t u32(const uint8x16_t& r) { return vreinterpretq_u32_u8(r); }

[[gnu::always_inline]] inline void store32(const block& a, std::int32_t* out) { a.store(out); }
[[gnu::always_inline]] inline block add32(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vaddq_u32(u32(a.r[i]), u32(b.r[i]))); });
}
[[gnu::always_inline]] inline block sub32(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vsubq_u32(u32(a.r[i]), u32(b.r[i]))); });
}
[[gnu::always_inline]] inline block sub16(const block& a, const block& b) {
  return block::each([&](int i) {
    return vreinterpretq_u8_u16(vsubq_u16(vreinterpretq_u16_u8(a.r[i]), vreinterpretq_u16_u8(b.r[i])));
  });
}
[[gnu::always_inline]] inline block mul16(const block& a, const block& b) {
  return block::each([&](int i) {
    return vreinterpretq_u8_u16(vmulq_u16(vreinterpretq_u16_u8(a.r[i]), vreinterpretq_u16_u8(b.r[i])));
  });
}
// Each 32-bit lane below 2^15 times c.
[[gnu::always_inline]] inline block mul_small(const block& a, std::int16_t c) {
  return block::each(
      [&](int i) { return vreinterpretq_u8_u32(vmulq_n_u32(u32(a.r[i]), static_cast<std::uint32_t>(c))); });
}
// Each lane below 2^32 over 10000: (x * 0xD1B71759) >> 45.
[[gnu::always_inline]] inline block div10000(const block& a) {
  return block::each([&](int i) {
    const uint32x4_t x = u32(a.r[i]);
    const uint64x2_t low = vshrq_n_u64(vmull_n_u32(vget_low_u32(x), 0xD1B71759u), 45);
    const uint64x2_t high = vshrq_n_u64(vmull_high_n_u32(x, 0xD1B71759u), 45);
    return vreinterpretq_u8_u32(vcombine_u32(vmovn_u64(low), vmovn_u64(high)));
  });
}
[[gnu::always_inline]] inline block eq32(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vceqq_u32(u32(a.r[i]), u32(b.r[i]))); });
}
[[gnu::always_inline]] inline block gt32(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vcgtq_s32(s32(a.r[i]), s32(b.r[i]))); });
}
// All ones where negative.
[[gnu::always_inline]] inline block sign32(const block& a) {
  return block::each([&](int i) { return vreinterpretq_u8_s32(vshrq_n_s32(s32(a.r[i]), 31)); });
}
[[gnu::always_inline]] inline block abs32(const block& a) {
  return block::each([&](int i) { return vreinterpretq_u8_s32(vabsq_s32(s32(a.r[i]))); });
}
[[gnu::always_inline]] inline block shl32(const block& a, int n) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vshlq_u32(u32(a.r[i]), vdupq_n_s32(n))); });
}
// A bit per value above limit, as unsigned: the compares narrowed to a
// byte each, then weighted and summed per half.
[[gnu::always_inline]] inline std::uint32_t bits_above_u32(const block& a, std::uint32_t limit) {
  const uint32x4_t l = vdupq_n_u32(limit);
  uint16x4_t m[4];
  for (int i = 0; i < 4; ++i) m[i] = vmovn_u32(vcgtq_u32(u32(a.r[i]), l));
  const uint8x8_t weights = {1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x8_t low = vand_u8(vmovn_u16(vcombine_u16(m[0], m[1])), weights);
  const uint8x8_t high = vand_u8(vmovn_u16(vcombine_u16(m[2], m[3])), weights);
  return static_cast<std::uint32_t>(vaddv_u8(low)) | static_cast<std::uint32_t>(vaddv_u8(high)) << 8;
}
// Per 16-byte lane: the low or high two 32-bit values of a and b,
// interleaved, and the low or high 64-bit values.
[[gnu::always_inline]] inline block zip32_low(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vzip1q_u32(u32(a.r[i]), u32(b.r[i]))); });
}
[[gnu::always_inline]] inline block zip32_high(const block& a, const block& b) {
  return block::each([&](int i) { return vreinterpretq_u8_u32(vzip2q_u32(u32(a.r[i]), u32(b.r[i]))); });
}
[[gnu::always_inline]] inline block zip64_low(const block& a, const block& b) {
  return block::each([&](int i) {
    return vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u8(a.r[i]), vreinterpretq_u64_u8(b.r[i])));
  });
}
[[gnu::always_inline]] inline block zip64_high(const block& a, const block& b) {
  return block::each([&](int i) {
    return vreinterpretq_u8_u64(vzip2q_u64(vreinterpretq_u64_u8(a.r[i]), vreinterpretq_u64_u8(b.r[i])));
  });
}

// ---- Doubles.

// Values 8 * half to 8 * half + 7 of a.
[[gnu::always_inline]] inline doubles to_doubles(const block& a, int half) {
  doubles d;
  for (int i = 0; i < 2; ++i) {
    const int32x4_t x = s32(a.r[2 * half + i]);
    d.d[2 * i] = vcvtq_f64_s64(vmovl_s32(vget_low_s32(x)));
    d.d[2 * i + 1] = vcvtq_f64_s64(vmovl_high_s32(x));
  }
  return d;
}
template <class F>
[[gnu::always_inline]] inline doubles each_double(F f) {
  doubles d;
  for (int i = 0; i < 4; ++i) d.d[i] = f(i);
  return d;
}
[[gnu::always_inline]] inline doubles abs(const doubles& a) {
  return each_double([&](int i) { return vabsq_f64(a.d[i]); });
}
[[gnu::always_inline]] inline doubles operator+(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return vaddq_f64(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator-(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return vsubq_f64(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator*(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return vmulq_f64(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator/(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return vdivq_f64(a.d[i], b.d[i]); });
}
// Values 0 to 7 from a, 8 to 15 from b, each truncated to an int32.
[[gnu::always_inline]] inline block truncate(const doubles& a, const doubles& b) {
  const auto pair = [&](const doubles& d, int i) {
    return vreinterpretq_u8_s32(
        vcombine_s32(vmovn_s64(vcvtq_s64_f64(d.d[2 * i])), vmovn_s64(vcvtq_s64_f64(d.d[2 * i + 1]))));
  };
  return {{pair(a, 0), pair(a, 1), pair(b, 0), pair(b, 1)}};
}
// A bit per value of a compare of eight doubles.
[[gnu::always_inline]] inline std::uint32_t double_bits(const uint64x2_t (&m)[4]) {
  const uint32x4_t low = vcombine_u32(vmovn_u64(m[0]), vmovn_u64(m[1]));
  const uint32x4_t high = vcombine_u32(vmovn_u64(m[2]), vmovn_u64(m[3]));
  const uint8x8_t bytes = vmovn_u16(vcombine_u16(vmovn_u32(low), vmovn_u32(high)));
  const uint8x8_t weights = {1, 2, 4, 8, 16, 32, 64, 128};
  return vaddv_u8(vand_u8(bytes, weights));
}
[[gnu::always_inline]] inline std::uint32_t bits_at_least(const doubles& a, const doubles& b) {
  const uint64x2_t m[4] = {vcgeq_f64(a.d[0], b.d[0]), vcgeq_f64(a.d[1], b.d[1]), vcgeq_f64(a.d[2], b.d[2]),
                           vcgeq_f64(a.d[3], b.d[3])};
  return double_bits(m);
}
[[gnu::always_inline]] inline std::uint32_t bits_below(const doubles& a, const doubles& b) {
  const uint64x2_t m[4] = {vcltq_f64(a.d[0], b.d[0]), vcltq_f64(a.d[1], b.d[1]), vcltq_f64(a.d[2], b.d[2]),
                           vcltq_f64(a.d[3], b.d[3])};
  return double_bits(m);
}
[[gnu::always_inline]] inline std::uint32_t bits_above(const doubles& a, const doubles& b) {
  const uint64x2_t m[4] = {vcgtq_f64(a.d[0], b.d[0]), vcgtq_f64(a.d[1], b.d[1]), vcgtq_f64(a.d[2], b.d[2]),
                           vcgtq_f64(a.d[3], b.d[3])};
  return double_bits(m);
}

}  // namespace
}  // namespace lorvex::simd::neon
