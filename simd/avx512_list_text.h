#pragma once
// The pieces of the list text at AVX-512, in place of lay_out_pieces: the
// digit pairs of all sixteen values are packed into one register and two
// byte permutes look up their tens and ones digits; one more permute lays
// out four pieces at once in the same form for every value, ", -ddddd.ddd",
// and the byte compress drops what a value does not show (its "-", its
// leading zeros). Each store writes its text alone, where the previous
// one ends. Compiled inside the target region of avx512.cpp.
#include <bit>
#include <cstdint>

#include "simd/avx512.h"
#include "simd/kernels.h"

namespace lorvex::simd {
namespace {

// The layout of four pieces, 16 bytes each: ", -" then the eight digits of
// k around the point, then four spare bytes. Digit bytes come from the
// permute, the others from the template.
constexpr std::uint64_t piece_digit_bytes = 0x0EF80EF80EF80EF8u;  // bytes 3 to 7 and 9 to 11
constexpr char piece_template[16] = {',', ' ', '-', 0, 0, 0, 0, 0, '.', 0, 0, 0, 0, 0, 0, 0};

// For each of the four pieces of a group's g-th store (values 4g to
// 4g + 3), where each digit byte comes from. The digit pairs of the
// sixteen values lie in one register, value 4L + m's pair t (of 4) at byte
// 16L + 4t + m; the first table holds each pair's tens digit, the second
// (bytes 64 on) its ones digit.
constexpr struct piece_permute_table {
  alignas(64) unsigned char index[4][64];
  constexpr piece_permute_table() : index() {
    for (int g = 0; g < 4; ++g) {
      for (int m = 0; m < 4; ++m) {
        for (int i = 0; i < 16; ++i) {
          const int digit = i >= 3 && i <= 7 ? i - 3 : i >= 9 && i <= 11 ? i - 4 : -1;
          index[g][16 * m + i] =
              digit < 0 ? 0 : static_cast<unsigned char>((digit % 2) * 64 + 16 * g + 4 * (digit / 2) + m);
        }
      }
    }
  }
} piece_permutes;

// The two digit characters of 0 to 99, by a byte permute of 128 entries.
constexpr struct digit_pair_table {
  alignas(64) char tens[128];
  alignas(64) char ones[128];
  constexpr digit_pair_table() : tens(), ones() {
    for (int p = 0; p < 128; ++p) {
      tens[p] = static_cast<char>('0' + p / 10 % 10);
      ones[p] = static_cast<char>('0' + p % 10);
    }
  }
} digit_pairs;

// v, its value hidden from the compiler, which then keeps it in a register
// instead of making it again from an immediate in every pass of the loop.
[[gnu::always_inline]] inline __m512i kept_in_register(__m512i v) {
  asm("" : "+v"(v));
  return v;
}

struct avx512_pieces {
  explicit avx512_pieces(const list_scale& s)
      : d_sign(_mm512_set1_epi32(s.negative ? -1 : 0)),
        layout(_mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(piece_template)))),
        tens_low(_mm512_load_si512(digit_pairs.tens)),
        tens_high(_mm512_load_si512(digit_pairs.tens + 64)),
        ones_low(_mm512_load_si512(digit_pairs.ones)),
        ones_high(_mm512_load_si512(digit_pairs.ones + 64)),
        keep_always(kept_in_register(_mm512_set1_epi32(0x0F83))),
        keep_bit{kept_in_register(_mm512_set1_epi32(1 << 2)), kept_in_register(_mm512_set1_epi32(1 << 3)),
                 kept_in_register(_mm512_set1_epi32(1 << 4)), kept_in_register(_mm512_set1_epi32(1 << 5)),
                 kept_in_register(_mm512_set1_epi32(1 << 6))},
        powers{kept_in_register(_mm512_set1_epi32(10000000)), kept_in_register(_mm512_set1_epi32(1000000)),
               kept_in_register(_mm512_set1_epi32(100000)), kept_in_register(_mm512_set1_epi32(10000))},
        magic(kept_in_register(_mm512_set1_epi32(static_cast<int>(0xD1B71759u)))),
        hundred_magic(kept_in_register(_mm512_set1_epi32(10486))),
        hundred(kept_in_register(_mm512_set1_epi32(100))),
        permutes{_mm512_load_si512(piece_permutes.index[0]), _mm512_load_si512(piece_permutes.index[1]),
                 _mm512_load_si512(piece_permutes.index[2]), _mm512_load_si512(piece_permutes.index[3])} {}

  [[gnu::always_inline]] char* write(const avx512::block& values, const avx512::block& thousandths, int n,
                                     char* p) const {
    const __m512i x = values.r;
    const __m512i k = thousandths.r;
    const auto valid = static_cast<__mmask16>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n)));
    // The bytes each piece keeps: ", ", "-" when negative, the digits from
    // the first that is not a leading zero (whose k reaches its power of
    // ten), the point and three decimals.
    const __mmask16 negative = _mm512_mask_cmplt_epi32_mask(
        _mm512_test_epi32_mask(x, x), _mm512_xor_si512(x, d_sign), _mm512_setzero_si512());
    __m512i keep = _mm512_maskz_mov_epi32(valid, keep_always);  // ", ", the point, the decimals
    keep = _mm512_mask_or_epi32(keep, negative, keep, keep_bit[0]);
    for (int i = 0; i < 4; ++i)
      keep = _mm512_mask_or_epi32(keep, _mm512_cmpge_epi32_mask(k, powers[i]), keep, keep_bit[i + 1]);
    alignas(32) std::uint64_t keep_bytes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(keep_bytes), _mm512_cvtepi32_epi16(keep));

    // k / 10000 and k % 10000, their four pairs of digits packed into
    // bytes (each 128-bit lane: the first pairs of its four values, then
    // the second, third and fourth), and the pairs' tens and ones digits.
    const __m512i high_even = _mm512_srli_epi64(_mm512_mul_epu32(k, magic), 45);
    const __m512i high_odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(k, 32), magic), 45);
    const __m512i high = _mm512_or_si512(high_even, _mm512_slli_epi64(high_odd, 32));
    const __m512i low = _mm512_sub_epi32(k, _mm512_madd_epi16(high, powers[3]));
    // x / 100 = (x * 10486) >> 20 for x < 10^4
    const __m512i pair1 = _mm512_srli_epi32(_mm512_madd_epi16(high, hundred_magic), 20);
    const __m512i pair3 = _mm512_srli_epi32(_mm512_madd_epi16(low, hundred_magic), 20);
    const __m512i pair2 = _mm512_sub_epi32(high, _mm512_madd_epi16(pair1, hundred));
    const __m512i pair4 = _mm512_sub_epi32(low, _mm512_madd_epi16(pair3, hundred));
    const __m512i pairs =
        _mm512_packus_epi16(_mm512_packs_epi32(pair1, pair2), _mm512_packs_epi32(pair3, pair4));
    const __m512i tens = _mm512_permutex2var_epi8(tens_low, pairs, tens_high);
    const __m512i ones = _mm512_permutex2var_epi8(ones_low, pairs, ones_high);

    // Four stores whatever n is: those past the list keep no byte.
    for (int g = 0; g < 4; ++g) {
      const __m512i pieces =
          _mm512_or_si512(_mm512_maskz_permutex2var_epi8(piece_digit_bytes, tens, permutes[g], ones), layout);
      const std::uint64_t kept = keep_bytes[g];
      const auto length = static_cast<unsigned>(std::popcount(kept));
      _mm512_mask_storeu_epi8(p, _bzhi_u64(~std::uint64_t{0}, length),
                              _mm512_maskz_compress_epi8(kept, pieces));
      p += length;
    }
    return p;
  }

  __m512i d_sign;
  __m512i layout;
  __m512i tens_low;
  __m512i tens_high;
  __m512i ones_low;
  __m512i ones_high;
  __m512i keep_always;
  __m512i keep_bit[5];  // the "-", then the first four integer digits
  __m512i powers[4];    // 10^7, 10^6, 10^5 and 10^4
  __m512i magic;        // k / 10000 = (k * magic) >> 45
  __m512i hundred_magic;
  __m512i hundred;
  __m512i permutes[4];
};

}  // namespace
}  // namespace lorvex::simd
