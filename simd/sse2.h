#pragma once
// The block type of SSE2: 64 bytes of input in four 16-byte registers,
// also taken as sixteen int32 values (the list text). What later sets do
// in one instruction (absolute values, unsigned compares, shuffles of
// 32-bit values) takes two or three here. Compiled inside the target region
// of sse2.cpp.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex::simd::sse2 {
namespace {

struct block {
  // Whether the unit counts the set bits of a word in one instruction.
  static constexpr bool counts_bits = false;

  __m128i r[4];

  // The block whose register i is f(i).
  template <class F>
  [[gnu::always_inline]] static block each(F f) {
    block out;
    for (int i = 0; i < 4; ++i) out.r[i] = f(i);
    return out;
  }
  [[gnu::always_inline]] static block load(const void* p) {
    const auto* q = static_cast<const __m128i*>(p);
    return each([&](int i) { return _mm_loadu_si128(q + i); });
  }
  [[gnu::always_inline]] static block splat(std::uint8_t b) {
    return each([&](int) { return _mm_set1_epi8(static_cast<char>(b)); });
  }
  [[gnu::always_inline]] static block splat16(std::uint16_t v) {
    return each([&](int) { return _mm_set1_epi16(static_cast<short>(v)); });
  }
  [[gnu::always_inline]] static block splat32(std::uint32_t v) {
    return each([&](int) { return _mm_set1_epi32(static_cast<int>(v)); });
  }
  [[gnu::always_inline]] static block splat64(std::uint64_t v) {
    return each([&](int) { return _mm_set1_epi64x(static_cast<long long>(v)); });
  }

  // Sixteen values, those from n on 0.
  [[gnu::always_inline]] static block load_values(const std::int32_t* v, int n) {
    if (n == 16) return load(v);
    std::int32_t tail[16] = {};
    std::memcpy(tail, v, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    return load(tail);
  }

  // Eight doubles.
  struct doubles {
    __m128d d[4];
    [[gnu::always_inline]] static doubles splat(double v) {
      const __m128d s = _mm_set1_pd(v);
      return {{s, s, s, s}};
    }
  };
  // The eight bytes that end at text[last[j]], in 64-bit lane j.
  [[gnu::always_inline]] static block gather_windows(const char* text, const std::uint32_t* last) {
    const auto word = [&](int j) {
      long long w;
      std::memcpy(&w, text + last[j] - 7, 8);
      return w;
    };
    return each([&](int i) { return _mm_set_epi64x(word(2 * i + 1), word(2 * i)); });
  }
  [[gnu::always_inline]] void store(void* p) const {
    auto* q = static_cast<__m128i*>(p);
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(q + i, r[i]);
  }
};

using doubles = block::doubles;

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_or_si128(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator^(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_xor_si128(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator&(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_and_si128(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator~(const block& a) {
  return block::each([&](int i) { return _mm_xor_si128(a.r[i], _mm_set1_epi8(-1)); });
}
// ~a & b
[[gnu::always_inline]] inline block andnot(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_andnot_si128(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator+(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_add_epi8(a.r[i], b.r[i]); });
}

// Byte compares: 0xFF where true.
[[gnu::always_inline]] inline block eq(const block& c, char x) {
  return block::each([&](int i) { return _mm_cmpeq_epi8(c.r[i], _mm_set1_epi8(x)); });
}
[[gnu::always_inline]] inline block in_range(const block& c, char lo, char hi) {
  // c - lo <= hi - lo, unsigned: the saturated difference is zero.
  const __m128i low = _mm_set1_epi8(lo);
  const __m128i span = _mm_set1_epi8(static_cast<char>(hi - lo));
  return block::each([&](int i) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(c.r[i], low), span), _mm_setzero_si128());
  });
}
[[gnu::always_inline]] inline block ascii_lower(const block& c) { return c | block::splat(0x20); }

// One bit per byte of a compare's result, the first byte the lowest.
[[gnu::always_inline]] inline std::uint64_t bits(const block& m) {
  std::uint64_t b = 0;
  for (int i = 0; i < 4; ++i)
    b |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m.r[i]))) << (16 * i);
  return b;
}

// Shifts within each 16- or 64-bit lane.
template <int n>
[[gnu::always_inline]] inline block shr16(const block& a) {
  return block::each([&](int i) { return _mm_srli_epi16(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl16(const block& a) {
  return block::each([&](int i) { return _mm_slli_epi16(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr32(const block& a) {
  return block::each([&](int i) { return _mm_srli_epi32(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl32(const block& a) {
  return block::each([&](int i) { return _mm_slli_epi32(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr64(const block& a) {
  return block::each([&](int i) { return _mm_srli_epi64(a.r[i], n); });
}

// The digit values (nibbles) of each 64-bit lane joined into one number,
// the first byte's the highest, in the lane's low 32 bits: two digits per
// 16 bits, four per 32, then the last eight.
[[gnu::always_inline]] inline block join_nibbles(const block& n) {
  return block::each([&](int i) {
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(n.r[i], _mm_set1_epi16(0x00FF)), 4),
                                       _mm_srli_epi16(n.r[i], 8));
    const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010100));
    return _mm_or_si128(_mm_slli_epi64(quads, 16), _mm_srli_epi64(quads, 32));
  });
}

// The low 32 bits of each 64-bit lane, lane j to out[j].
[[gnu::always_inline]] inline void store_low_words(const block& a, std::int32_t* out) {
  for (int i = 0; i < 4; ++i)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::ptrdiff_t{2} * i),
                     _mm_shuffle_epi32(a.r[i], _MM_SHUFFLE(2, 0, 2, 0)));
}

// ---- The block as sixteen int32 values.

[[gnu::always_inline]] inline void store32(const block& a, std::int32_t* out) { a.store(out); }
[[gnu::always_inline]] inline block add32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_add_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_sub_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub16(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_sub_epi16(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block mul16(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_mullo_epi16(a.r[i], b.r[i]); });
}
// Each 32-bit lane below 2^15 times c.
[[gnu::always_inline]] inline block mul_small(const block& a, std::int16_t c) {
  return block::each([&](int i) { return _mm_madd_epi16(a.r[i], _mm_set1_epi32(c)); });
}
// Each lane below 2^32 over 10000: (x * 0xD1B71759) >> 45.
[[gnu::always_inline]] inline block div10000(const block& a) {
  const __m128i magic = _mm_set1_epi32(static_cast<int>(0xD1B71759u));
  return block::each([&](int i) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a.r[i], magic), 45);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a.r[i], 32), magic), 45);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  });
}
[[gnu::always_inline]] inline block eq32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_cmpeq_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block gt32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_cmpgt_epi32(a.r[i], b.r[i]); });
}
// All ones where negative.
[[gnu::always_inline]] inline block sign32(const block& a) {
  return block::each([&](int i) { return _mm_srai_epi32(a.r[i], 31); });
}
// |a|, as unsigned (2^31 for INT32_MIN).
[[gnu::always_inline]] inline block abs32(const block& a) {
  return block::each([&](int i) {
    const __m128i s = _mm_srai_epi32(a.r[i], 31);
    return _mm_sub_epi32(_mm_xor_si128(a.r[i], s), s);
  });
}
[[gnu::always_inline]] inline block shl32(const block& a, int n) {
  return block::each([&](int i) { return _mm_sll_epi32(a.r[i], _mm_cvtsi32_si128(n)); });
}
// A bit per value above limit, as unsigned: both sides with the sign bit
// flipped compare as signed.
[[gnu::always_inline]] inline std::uint32_t bits_above_u32(const block& a, std::uint32_t limit) {
  const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i floor = _mm_set1_epi32(static_cast<int>(limit ^ 0x80000000u));
  std::uint32_t b = 0;
  for (int i = 0; i < 4; ++i)
    b |= static_cast<std::uint32_t>(
             _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_xor_si128(a.r[i], flip), floor))))
         << (4 * i);
  return b;
}

// ---- Doubles.

// Values 8 * half to 8 * half + 7 of a.
[[gnu::always_inline]] inline doubles to_doubles(const block& a, int half) {
  const std::size_t first = 2 * static_cast<std::size_t>(half);
  const __m128i low = a.r[first];
  const __m128i high = a.r[first + 1];
  return {{_mm_cvtepi32_pd(low), _mm_cvtepi32_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2))),
           _mm_cvtepi32_pd(high), _mm_cvtepi32_pd(_mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)))}};
}
template <class F>
[[gnu::always_inline]] inline doubles each_double(F f) {
  return {{f(0), f(1), f(2), f(3)}};
}
[[gnu::always_inline]] inline doubles abs(const doubles& a) {
  const __m128d sign = _mm_set1_pd(-0.0);
  return each_double([&](int i) { return _mm_andnot_pd(sign, a.d[i]); });
}
[[gnu::always_inline]] inline doubles operator+(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return _mm_add_pd(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator-(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return _mm_sub_pd(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator*(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return _mm_mul_pd(a.d[i], b.d[i]); });
}
[[gnu::always_inline]] inline doubles operator/(const doubles& a, const doubles& b) {
  return each_double([&](int i) { return _mm_div_pd(a.d[i], b.d[i]); });
}
// Values 0 to 7 from a, 8 to 15 from b, each truncated to an int32.
[[gnu::always_inline]] inline block truncate(const doubles& a, const doubles& b) {
  const auto four = [](const __m128d& x, const __m128d& y) {
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(x), _mm_cvttpd_epi32(y));
  };
  return {{four(a.d[0], a.d[1]), four(a.d[2], a.d[3]), four(b.d[0], b.d[1]), four(b.d[2], b.d[3])}};
}
template <class Compare>
[[gnu::always_inline]] inline std::uint32_t compare_bits(const doubles& a, const doubles& b,
                                                         Compare compare) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(_mm_movemask_pd(compare(a.d[i], b.d[i]))) << (2 * i);
  return bits;
}
[[gnu::always_inline]] inline std::uint32_t bits_at_least(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](__m128d x, __m128d y) { return _mm_cmpge_pd(x, y); });
}
[[gnu::always_inline]] inline std::uint32_t bits_below(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](__m128d x, __m128d y) { return _mm_cmplt_pd(x, y); });
}
[[gnu::always_inline]] inline std::uint32_t bits_above(const doubles& a, const doubles& b) {
  return compare_bits(a, b, [](__m128d x, __m128d y) { return _mm_cmpgt_pd(x, y); });
}

}  // namespace
}  // namespace lorvex::simd::sse2
