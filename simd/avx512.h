#pragma once
// The block type of AVX-512 (with BW, VL, DQ, VBMI and VBMI2): 64 bytes of
// input in one register, also taken as sixteen int32 values (the list
// text). Its compares give mask registers, which are the 64-bit masks
// themselves. Its byte permutes and byte compress serve the kernels that
// only this set has (avx512_value_runs.h, avx512_list_text.h). Compiled
// inside the target region of avx512.cpp.
#include <immintrin.h>

#include <cstdint>

namespace lorvex::simd::avx512 {
namespace {

// A compare's result: one bit per byte (or per 32-bit value), the first
// the lowest.
struct mask {
  std::uint64_t m;
};

[[gnu::always_inline]] inline mask operator|(mask a, mask b) { return {a.m | b.m}; }
[[gnu::always_inline]] inline mask operator&(mask a, mask b) { return {a.m & b.m}; }
[[gnu::always_inline]] inline mask operator~(mask a) { return {~a.m}; }
[[gnu::always_inline]] inline std::uint64_t bits(mask a) { return a.m; }

struct block {
  // Whether the unit counts the set bits of a word in one instruction.
  static constexpr bool counts_bits = true;

  __m512i r;

  [[gnu::always_inline]] static block load(const void* p) { return {_mm512_loadu_si512(p)}; }
  [[gnu::always_inline]] void store(void* p) const { _mm512_storeu_si512(p, r); }
  [[gnu::always_inline]] static block splat(std::uint8_t b) {
    return {_mm512_set1_epi8(static_cast<char>(b))};
  }

  // Sixteen values, those from n on 0.
  [[gnu::always_inline]] static block load_values(const std::int32_t* v, int n) {
    return {
        _mm512_maskz_loadu_epi32(static_cast<__mmask16>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n))), v)};
  }

  // Eight doubles.
  struct doubles {
    __m512d d;
    [[gnu::always_inline]] static doubles splat(double v) { return {_mm512_set1_pd(v)}; }
  };
};

using doubles = block::doubles;

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return {_mm512_or_si512(a.r, b.r)};
}

[[gnu::always_inline]] inline mask eq(const block& c, char x) {
  return {_mm512_cmpeq_epi8_mask(c.r, _mm512_set1_epi8(x))};
}
[[gnu::always_inline]] inline mask in_range(const block& c, char lo, char hi) {
  return {_mm512_cmple_epu8_mask(_mm512_sub_epi8(c.r, _mm512_set1_epi8(lo)),
                                 _mm512_set1_epi8(static_cast<char>(hi - lo)))};
}
[[gnu::always_inline]] inline block ascii_lower(const block& c) { return c | block::splat(0x20); }

// ---- The block as sixteen int32 values.

[[gnu::always_inline]] inline block abs32(const block& a) { return {_mm512_abs_epi32(a.r)}; }
[[gnu::always_inline]] inline block shl32(const block& a, int n) {
  return {_mm512_sll_epi32(a.r, _mm_cvtsi32_si128(n))};
}
// A bit per value above limit, as unsigned.
[[gnu::always_inline]] inline std::uint32_t bits_above_u32(const block& a, std::uint32_t limit) {
  return _mm512_cmpgt_epu32_mask(a.r, _mm512_set1_epi32(static_cast<int>(limit)));
}

// ---- Doubles.

// Values 8 * half to 8 * half + 7 of a.
[[gnu::always_inline]] inline doubles to_doubles(const block& a, int half) {
  return {_mm512_cvtepi32_pd(half == 0 ? _mm512_castsi512_si256(a.r) : _mm512_extracti64x4_epi64(a.r, 1))};
}
[[gnu::always_inline]] inline doubles abs(const doubles& a) { return {_mm512_abs_pd(a.d)}; }
[[gnu::always_inline]] inline doubles operator+(const doubles& a, const doubles& b) {
  return {_mm512_add_pd(a.d, b.d)};
}
[[gnu::always_inline]] inline doubles operator-(const doubles& a, const doubles& b) {
  return {_mm512_sub_pd(a.d, b.d)};
}
[[gnu::always_inline]] inline doubles operator*(const doubles& a, const doubles& b) {
  return {_mm512_mul_pd(a.d, b.d)};
}
[[gnu::always_inline]] inline doubles operator/(const doubles& a, const doubles& b) {
  return {_mm512_div_pd(a.d, b.d)};
}
// Values 0 to 7 from a, 8 to 15 from b, each truncated to an int32.
[[gnu::always_inline]] inline block truncate(const doubles& a, const doubles& b) {
  return {_mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(a.d)), _mm512_cvttpd_epi32(b.d), 1)};
}
[[gnu::always_inline]] inline std::uint32_t bits_at_least(const doubles& a, const doubles& b) {
  return _mm512_cmp_pd_mask(a.d, b.d, _CMP_GE_OQ);
}
[[gnu::always_inline]] inline std::uint32_t bits_below(const doubles& a, const doubles& b) {
  return _mm512_cmp_pd_mask(a.d, b.d, _CMP_LT_OQ);
}
[[gnu::always_inline]] inline std::uint32_t bits_above(const doubles& a, const doubles& b) {
  return _mm512_cmp_pd_mask(a.d, b.d, _CMP_GT_OQ);
}

}  // namespace
}  // namespace lorvex::simd::avx512
