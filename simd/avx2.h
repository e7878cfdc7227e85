#pragma once
// The block type of AVX2: 64 bytes of input in two 32-byte registers, also
// taken as sixteen int32 values (the list text). Compiled inside the
// target region of avx2.cpp.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex::simd::avx2 {
namespace {

struct block {
  // Whether the unit counts the set bits of a word in one instruction.
  static constexpr bool counts_bits = true;

  __m256i r[2];

  // The block whose register i is f(i).
  template <class F>
  [[gnu::always_inline]] static block each(F f) {
    return {{f(0), f(1)}};
  }
  [[gnu::always_inline]] static block load(const void* p) {
    const auto* q = static_cast<const __m256i*>(p);
    return each([&](int i) { return _mm256_loadu_si256(q + i); });
  }
  [[gnu::always_inline]] void store(void* p) const {
    auto* q = static_cast<__m256i*>(p);
    for (int i = 0; i < 2; ++i) _mm256_storeu_si256(q + i, r[i]);
  }
  [[gnu::always_inline]] static block splat(std::uint8_t b) {
    return each([&](int) { return _mm256_set1_epi8(static_cast<char>(b)); });
  }
  [[gnu::always_inline]] static block splat16(std::uint16_t v) {
    return each([&](int) { return _mm256_set1_epi16(static_cast<short>(v)); });
  }
  [[gnu::always_inline]] static block splat32(std::uint32_t v) {
    return each([&](int) { return _mm256_set1_epi32(static_cast<int>(v)); });
  }
  [[gnu::always_inline]] static block splat64(std::uint64_t v) {
    return each([&](int) { return _mm256_set1_epi64x(static_cast<long long>(v)); });
  }
  // A table of 16 bytes for lookup, in every 16-byte lane.
  [[gnu::always_inline]] static block table16(const unsigned char* t) {
    const __m256i r = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    return {{r, r}};
  }

  // The eight bytes that end at text[last[j]], in 64-bit lane j.
  [[gnu::always_inline]] static block gather_windows(const char* text, const std::uint32_t* last) {
    const auto word = [&](int j) {
      long long w;
      std::memcpy(&w, text + last[j] - 7, 8);
      return w;
    };
    return each([&](int i) {
      return _mm256_setr_epi64x(word(4 * i), word(4 * i + 1), word(4 * i + 2), word(4 * i + 3));
    });
  }

  // Sixteen values, those from n on 0.
  [[gnu::always_inline]] static block load_values(const std::int32_t* v, int n) {
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return each([&](int i) {
      const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - 8 * i), iota);
      return _mm256_maskload_epi32(reinterpret_cast<const int*>(v + std::ptrdiff_t{8} * i), valid);
    });
  }

  // Lays out 16 source bytes by a byte shuffle (an index of 0x80 gives a
  // zero byte) and stores them at p.
  [[gnu::always_inline]] static void lay_out_piece(const unsigned char* source, const unsigned char* shuffle,
                                                   char* p) {
    const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(s, m));
  }

  // Eight doubles.
  struct doubles {
    __m256d d[2];
    [[gnu::always_inline]] static doubles splat(double v) { return {{_mm256_set1_pd(v), _mm256_set1_pd(v)}}; }
  };
};

using doubles = block::doubles;

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_or_si256(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator&(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_and_si256(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator^(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_xor_si256(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator~(const block& a) {
  return block::each([&](int i) { return _mm256_xor_si256(a.r[i], _mm256_set1_epi8(-1)); });
}
// ~a & b
[[gnu::always_inline]] inline block andnot(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_andnot_si256(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block operator+(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_add_epi8(a.r[i], b.r[i]); });
}

// Byte compares: 0xFF where true.
[[gnu::always_inline]] inline block eq(const block& c, char x) {
  return block::each([&](int i) { return _mm256_cmpeq_epi8(c.r[i], _mm256_set1_epi8(x)); });
}
[[gnu::always_inline]] inline block in_range(const block& c, char lo, char hi) {
  // c - lo <= hi - lo, unsigned: the smaller of the two is the difference.
  const __m256i low = _mm256_set1_epi8(lo);
  const __m256i span = _mm256_set1_epi8(static_cast<char>(hi - lo));
  return block::each([&](int i) {
    const __m256i d = _mm256_sub_epi8(c.r[i], low);
    return _mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d);
  });
}
[[gnu::always_inline]] inline block ascii_lower(const block& c) { return c | block::splat(0x20); }

// The bytes of table (a table16) at each byte of index, whose values are
// below 16.
[[gnu::always_inline]] inline block lookup(const block& table, const block& index) {
  return block::each([&](int i) { return _mm256_shuffle_epi8(table.r[i], index.r[i]); });
}
// One bit per byte that has a bit of mask set.
[[gnu::always_inline]] inline std::uint64_t bits_any(const block& b, const block& mask) {
  const __m256i up = _mm256_set1_epi8(0x7F);  // a byte that is not 0 reaches the top bit
  std::uint64_t m = 0;
  for (int i = 0; i < 2; ++i)
    m |= static_cast<std::uint64_t>(static_cast<unsigned>(
             _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_and_si256(b.r[i], mask.r[i]), up))))
         << (32 * i);
  return m;
}

// One bit per byte of a compare's result, the first byte the lowest.
[[gnu::always_inline]] inline std::uint64_t bits(const block& m) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(m.r[0]))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(m.r[1]))) << 32;
}

// Shifts within each 16-, 32- or 64-bit lane.
template <int n>
[[gnu::always_inline]] inline block shr16(const block& a) {
  return block::each([&](int i) { return _mm256_srli_epi16(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl16(const block& a) {
  return block::each([&](int i) { return _mm256_slli_epi16(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr32(const block& a) {
  return block::each([&](int i) { return _mm256_srli_epi32(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shl32(const block& a) {
  return block::each([&](int i) { return _mm256_slli_epi32(a.r[i], n); });
}
template <int n>
[[gnu::always_inline]] inline block shr64(const block& a) {
  return block::each([&](int i) { return _mm256_srli_epi64(a.r[i], n); });
}

// The digit values (nibbles) of each 64-bit lane joined into one number,
// the first byte's the highest, in the lane's low 32 bits: two digits per
// 16 bits, four per 32, then the last eight.
[[gnu::always_inline]] inline block join_nibbles(const block& n) {
  return block::each([&](int i) {
    const __m256i pairs = _mm256_maddubs_epi16(n.r[i], _mm256_set1_epi16(0x0110));
    const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010100));
    return _mm256_or_si256(_mm256_slli_epi64(quads, 16), _mm256_srli_epi64(quads, 32));
  });
}

// The low 32 bits of each 64-bit lane, lane j to out[j].
[[gnu::always_inline]] inline void store_low_words(const block& a, std::int32_t* out) {
  const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  for (int i = 0; i < 2; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::ptrdiff_t{4} * i),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a.r[i], even)));
}

// ---- The block as sixteen int32 values.

[[gnu::always_inline]] inline void store32(const block& a, std::int32_t* out) { a.store(out); }
[[gnu::always_inline]] inline block add32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_add_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_sub_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block sub16(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_sub_epi16(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block mul16(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_mullo_epi16(a.r[i], b.r[i]); });
}
// Each 32-bit lane below 2^15 times c.
[[gnu::always_inline]] inline block mul_small(const block& a, std::int16_t c) {
  return block::each([&](int i) { return _mm256_madd_epi16(a.r[i], _mm256_set1_epi32(c)); });
}
// Each lane below 2^32 over 10000: (x * 0xD1B71759) >> 45.
[[gnu::always_inline]] inline block div10000(const block& a) {
  const __m256i magic = _mm256_set1_epi32(static_cast<int>(0xD1B71759u));
  return block::each([&](int i) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(a.r[i], magic), 45);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a.r[i], 32), magic), 45);
    return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
  });
}
[[gnu::always_inline]] inline block eq32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_cmpeq_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block gt32(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_cmpgt_epi32(a.r[i], b.r[i]); });
}
// All ones where negative.
[[gnu::always_inline]] inline block sign32(const block& a) {
  return block::each([&](int i) { return _mm256_srai_epi32(a.r[i], 31); });
}
[[gnu::always_inline]] inline block abs32(const block& a) {
  return block::each([&](int i) { return _mm256_abs_epi32(a.r[i]); });
}
[[gnu::always_inline]] inline block shl32(const block& a, int n) {
  return block::each([&](int i) { return _mm256_sll_epi32(a.r[i], _mm_cvtsi32_si128(n)); });
}
// A bit per value above limit, as unsigned.
[[gnu::always_inline]] inline std::uint32_t bits_above_u32(const block& a, std::uint32_t limit) {
  const __m256i floor = _mm256_set1_epi32(static_cast<int>(limit + 1));
  std::uint32_t b = 0;
  for (int i = 0; i < 2; ++i)
    b |= static_cast<std::uint32_t>(_mm256_movemask_ps(
             _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_max_epu32(a.r[i], floor), a.r[i]))))
         << (8 * i);
  return b;
}
// Per 16-byte lane: the low or high two 32-bit values of a and b,
// interleaved, and the low or high 64-bit values.
[[gnu::always_inline]] inline block zip32_low(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_unpacklo_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block zip32_high(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_unpackhi_epi32(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block zip64_low(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_unpacklo_epi64(a.r[i], b.r[i]); });
}
[[gnu::always_inline]] inline block zip64_high(const block& a, const block& b) {
  return block::each([&](int i) { return _mm256_unpackhi_epi64(a.r[i], b.r[i]); });
}

// ---- Doubles.

// Values 8 * half to 8 * half + 7 of a.
[[gnu::always_inline]] inline doubles to_doubles(const block& a, int half) {
  return {{_mm256_cvtepi32_pd(_mm256_castsi256_si128(a.r[half])),
           _mm256_cvtepi32_pd(_mm256_extracti128_si256(a.r[half], 1))}};
}
[[gnu::always_inline]] inline doubles abs(const doubles& a) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  return {{_mm256_andnot_pd(sign, a.d[0]), _mm256_andnot_pd(sign, a.d[1])}};
}
[[gnu::always_inline]] inline doubles operator+(const doubles& a, const doubles& b) {
  return {{_mm256_add_pd(a.d[0], b.d[0]), _mm256_add_pd(a.d[1], b.d[1])}};
}
[[gnu::always_inline]] inline doubles operator-(const doubles& a, const doubles& b) {
  return {{_mm256_sub_pd(a.d[0], b.d[0]), _mm256_sub_pd(a.d[1], b.d[1])}};
}
[[gnu::always_inline]] inline doubles operator*(const doubles& a, const doubles& b) {
  return {{_mm256_mul_pd(a.d[0], b.d[0]), _mm256_mul_pd(a.d[1], b.d[1])}};
}
[[gnu::always_inline]] inline doubles operator/(const doubles& a, const doubles& b) {
  return {{_mm256_div_pd(a.d[0], b.d[0]), _mm256_div_pd(a.d[1], b.d[1])}};
}
// Values 0 to 7 from a, 8 to 15 from b, each truncated to an int32.
[[gnu::always_inline]] inline block truncate(const doubles& a, const doubles& b) {
  const auto half = [&](const doubles& d) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(d.d[0])),
                                   _mm256_cvttpd_epi32(d.d[1]), 1);
  };
  return {{half(a), half(b)}};
}
template <int predicate>
[[gnu::always_inline]] inline std::uint32_t compare_bits(const doubles& a, const doubles& b) {
  return static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a.d[0], b.d[0], predicate))) |
         static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a.d[1], b.d[1], predicate))) << 4;
}
[[gnu::always_inline]] inline std::uint32_t bits_at_least(const doubles& a, const doubles& b) {
  return compare_bits<_CMP_GE_OQ>(a, b);
}
[[gnu::always_inline]] inline std::uint32_t bits_below(const doubles& a, const doubles& b) {
  return compare_bits<_CMP_LT_OQ>(a, b);
}
[[gnu::always_inline]] inline std::uint32_t bits_above(const doubles& a, const doubles& b) {
  return compare_bits<_CMP_GT_OQ>(a, b);
}

}  // namespace
}  // namespace lorvex::simd::avx2
