#pragma once
// The block type of SSE2: 64 bytes of input in four 16-byte registers.
// Compiled inside the target region of sse2.cpp.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lorvex::simd::sse2 {
namespace {

struct block {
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

[[gnu::always_inline]] inline block operator|(const block& a, const block& b) {
  return block::each([&](int i) { return _mm_or_si128(a.r[i], b.r[i]); });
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

}  // namespace
}  // namespace lorvex::simd::sse2
