#include "convert/number_text_simd.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

// The text of a record line's values, several at once: eight per group
// with AVX2, sixteen with AVX-512.
//
// Each value's thousandths k come from doubles. Its magnitude times the
// form's reduced factor, a, is exact (below 2^45); divided by the reduced
// divisor D it is rounded once, to t, which stays on the same side of every
// half-integer as a / D: a / D lies at least 1 / (2D) from each that it
// does not equal, and the division moves it by at most a / (D 2^53) <
// 2^-8 / D. So k = floor(t + 1/2) is the integer path's thousandths; below
// 10^8, t + 1/2 is exact and is an integer only for that path's ties. (The
// AVX-512 path shifts where the factor is a power of two and D is 1, and
// multiplies by 1 / D where D is at most 2^20; see there.) A group that
// holds a tie or a k of 10^8 or more is written by format_quotient.
//
// AVX2: the eight digits of each k come from multiplications within 16-
// and 32-bit lanes, as in eight_digits, and each piece (", ", sign,
// integer digits without leading zeros, "." and three decimals) is laid
// out in 16 bytes by one byte shuffle chosen by the sign and the number of
// leading zeros. AVX-512: the digit pairs of all sixteen values are packed
// into one register and two byte permutes look up their tens and ones
// digits; one more permute lays out four pieces at once in the same form
// for every value, ", -ddddd.ddd", and the byte compress drops what a
// value does not show (its "-", its leading zeros). Each store is written
// where the previous one ends, over its spare bytes.
//
// SSE2 has no byte shuffle: laid out one piece at a time, its text was no
// faster than the scalar code's, which that level uses.
//
// x86 is little-endian: the first byte of text is the lowest of a word.

namespace lorvex {

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

#define LORVEX_TARGET_AVX2 [[gnu::target("avx2,bmi,bmi2")]]

// Thousandths from here on go through format_quotient.
constexpr std::uint64_t thousandths_limit_int = 100000000;
constexpr double thousandths_limit = thousandths_limit_int;

// floor(n / 10000) = (n * magic) >> 45 for n < 2^32.
constexpr int div10000_magic = static_cast<int>(0xD1B71759u);

// A group that holds a tie or a large quotient: one value at a time.
char* scalar_pieces(const std::int32_t* v, int n, const quotient_form& q, char* p) {
  for (int i = 0; i < n; ++i) {
    p[0] = ',';
    p[1] = ' ';
    p = format_quotient(v[i], q, p + 2);
  }
  return p;
}

// The value group's n values, in a buffer of a whole group when the list
// ends before the group does.
template <std::size_t Group>
const std::int32_t* group_values(const std::int32_t* values, int n, std::int32_t (&tail)[Group]) {
  if (static_cast<std::size_t>(n) == Group) return values;
  std::memset(tail, 0, sizeof tail);
  std::memcpy(tail, values, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  return tail;
}

// ---- AVX2: eight values per group.

// The byte shuffle that lays out a piece from 16 source bytes: the eight
// digit characters, then ',', ' ', '-', '.'. One per sign and number of
// leading zeros (0 to 4), at 5 * negative + zeros.
constexpr struct piece_shuffle_table {
  alignas(16) unsigned char shuffle[10][16];
  constexpr piece_shuffle_table() : shuffle() {
    for (int negative = 0; negative < 2; ++negative) {
      for (int zeros = 0; zeros < 5; ++zeros) {
        unsigned char* m = shuffle[5 * negative + zeros];
        int j = 0;
        m[j++] = 8;  // ','
        m[j++] = 9;  // ' '
        if (negative != 0) m[j++] = 10;
        for (int d = zeros; d < 5; ++d) m[j++] = static_cast<unsigned char>(d);
        m[j++] = 11;  // '.'
        for (int d = 5; d < 8; ++d) m[j++] = static_cast<unsigned char>(d);
        while (j < 16) m[j++] = 0x80;  // a zero byte
      }
    }
  }
} piece_shuffles;

LORVEX_TARGET_AVX2 inline __m256i digits_of_quarters_avx2(__m256i x) {
  const __m256i hundreds = _mm256_srli_epi32(_mm256_madd_epi16(x, _mm256_set1_epi32(10486)), 20);
  const __m256i pairs = _mm256_or_si256(
      hundreds,
      _mm256_slli_epi32(_mm256_sub_epi32(x, _mm256_madd_epi16(hundreds, _mm256_set1_epi32(100))), 16));
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(pairs, _mm256_set1_epi16(103)), 10);
  return _mm256_or_si256(
      tens, _mm256_slli_epi16(_mm256_sub_epi16(pairs, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8));
}

// The pieces of two values: source bytes of one in each half, laid out by
// the shuffles at byte offsets low and high of the table.
LORVEX_TARGET_AVX2 inline __m256i lay_out_two(__m256i source, int low, int high) {
  const auto* table = reinterpret_cast<const unsigned char*>(piece_shuffles.shuffle);
  const __m256i shuffle = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + low))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(table + high)), 1);
  return _mm256_shuffle_epi8(source, shuffle);
}

LORVEX_TARGET_AVX2 inline char* put16(char* p, __m128i piece, int length) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), piece);
  return p + length;
}

LORVEX_TARGET_AVX2 char* quotient_list_avx2(const std::int32_t* values, int count, const quotient_form& q,
                                            char* p) {
  const __m256d factor = _mm256_set1_pd(static_cast<double>(q.factor));
  const __m256d divisor = _mm256_set1_pd(static_cast<double>(q.divisor));
  const bool divides = q.divisor != 1;
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d limit = _mm256_set1_pd(thousandths_limit);
  const __m256d sign_bit = _mm256_set1_pd(-0.0);
  const __m256i d_sign = _mm256_set1_epi32(q.d < 0 ? -1 : 0);
  const __m256i magic = _mm256_set1_epi32(div10000_magic);
  // The source bytes after each value's digits: ',', ' ', '-', '.'.
  const __m256i marks = _mm256_set1_epi64x(0x2E2D202C);
  for (int i = 0; i < count; i += 8) {
    const int n = count - i < 8 ? count - i : 8;
    std::int32_t tail[8];
    const std::int32_t* const v = group_values(values + i, n, tail);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));

    // t + 1/2 for values 0 to 3, and 4 to 7.
    __m256d u0 =
        _mm256_mul_pd(_mm256_andnot_pd(sign_bit, _mm256_cvtepi32_pd(_mm256_castsi256_si128(x))), factor);
    __m256d u4 =
        _mm256_mul_pd(_mm256_andnot_pd(sign_bit, _mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1))), factor);
    if (divides) {
      u0 = _mm256_div_pd(u0, divisor);
      u4 = _mm256_div_pd(u4, divisor);
    }
    u0 = _mm256_add_pd(u0, half);
    u4 = _mm256_add_pd(u4, half);
    const __m128i k0 = _mm256_cvttpd_epi32(u0);
    const __m128i k4 = _mm256_cvttpd_epi32(u4);
    __m256d scalar0 = _mm256_cmp_pd(u0, limit, _CMP_GE_OQ);
    __m256d scalar4 = _mm256_cmp_pd(u4, limit, _CMP_GE_OQ);
    if (divides) {
      scalar0 = _mm256_or_pd(scalar0, _mm256_cmp_pd(_mm256_cvtepi32_pd(k0), u0, _CMP_EQ_OQ));
      scalar4 = _mm256_or_pd(scalar4, _mm256_cmp_pd(_mm256_cvtepi32_pd(k4), u4, _CMP_EQ_OQ));
    }
    if (((_mm256_movemask_pd(scalar0) | _mm256_movemask_pd(scalar4) << 4) & ((1 << n) - 1)) != 0) {
      p = scalar_pieces(v, n, q, p);
      continue;
    }
    const __m256i k = _mm256_inserti128_si256(_mm256_castsi128_si256(k0), k4, 1);

    // The sign of each quotient (v and d of opposite signs, v not 0), the
    // leading zeros of its integer part (counted as -1 each), and from them
    // the offset of its shuffle in the table and its length.
    const __m256i negative = _mm256_andnot_si256(_mm256_cmpeq_epi32(x, _mm256_setzero_si256()),
                                                 _mm256_srai_epi32(_mm256_xor_si256(x, d_sign), 31));
    const __m256i minus_zeros =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(_mm256_set1_epi32(10000000), k),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(1000000), k)),
                         _mm256_add_epi32(_mm256_cmpgt_epi32(_mm256_set1_epi32(100000), k),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(10000), k)));
    const __m256i minus_index =
        _mm256_add_epi32(minus_zeros, _mm256_add_epi32(negative, _mm256_slli_epi32(negative, 2)));
    alignas(32) int offset[8];
    alignas(32) int length[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_slli_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), minus_index), 4));
    _mm256_store_si256(reinterpret_cast<__m256i*>(length),
                       _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(11), minus_zeros), negative));

    // k / 10000 and k % 10000 side by side, then their digit characters:
    // values 0, 1, 4, 5 and 2, 3, 6, 7, one per 64-bit lane.
    const __m256i high_even = _mm256_srli_epi64(_mm256_mul_epu32(k, magic), 45);
    const __m256i high_odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(k, 32), magic), 45);
    const __m256i high = _mm256_or_si256(high_even, _mm256_slli_epi64(high_odd, 32));
    const __m256i low = _mm256_sub_epi32(k, _mm256_madd_epi16(high, _mm256_set1_epi32(10000)));
    const __m256i zero_char = _mm256_set1_epi8('0');
    const __m256i digits0145 =
        _mm256_or_si256(digits_of_quarters_avx2(_mm256_unpacklo_epi32(high, low)), zero_char);
    const __m256i digits2367 =
        _mm256_or_si256(digits_of_quarters_avx2(_mm256_unpackhi_epi32(high, low)), zero_char);

    // Each value's digits with the marks after them, laid out.
    const __m256i piece04 = lay_out_two(_mm256_unpacklo_epi64(digits0145, marks), offset[0], offset[4]);
    const __m256i piece15 = lay_out_two(_mm256_unpackhi_epi64(digits0145, marks), offset[1], offset[5]);
    const __m256i piece26 = lay_out_two(_mm256_unpacklo_epi64(digits2367, marks), offset[2], offset[6]);
    const __m256i piece37 = lay_out_two(_mm256_unpackhi_epi64(digits2367, marks), offset[3], offset[7]);
    if (n == 8) {
      p = put16(p, _mm256_castsi256_si128(piece04), length[0]);
      p = put16(p, _mm256_castsi256_si128(piece15), length[1]);
      p = put16(p, _mm256_castsi256_si128(piece26), length[2]);
      p = put16(p, _mm256_castsi256_si128(piece37), length[3]);
      p = put16(p, _mm256_extracti128_si256(piece04, 1), length[4]);
      p = put16(p, _mm256_extracti128_si256(piece15, 1), length[5]);
      p = put16(p, _mm256_extracti128_si256(piece26, 1), length[6]);
      p = put16(p, _mm256_extracti128_si256(piece37, 1), length[7]);
    } else {
      alignas(32) __m128i pieces[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(&pieces[0]),
                         _mm256_permute2x128_si256(piece04, piece15, 0x20));
      _mm256_store_si256(reinterpret_cast<__m256i*>(&pieces[2]),
                         _mm256_permute2x128_si256(piece26, piece37, 0x20));
      _mm256_store_si256(reinterpret_cast<__m256i*>(&pieces[4]),
                         _mm256_permute2x128_si256(piece04, piece15, 0x31));
      _mm256_store_si256(reinterpret_cast<__m256i*>(&pieces[6]),
                         _mm256_permute2x128_si256(piece26, piece37, 0x31));
      for (int j = 0; j < n; ++j) p = put16(p, pieces[j], length[j]);
    }
  }
  return p;
}

// ---- AVX-512: sixteen values per group, four pieces per store.

#define LORVEX_TARGET_AVX512 \
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")]]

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
// instead of making it again from an immediate in every pass of a loop.
LORVEX_TARGET_AVX512 inline __m512i kept_in_register(__m512i v) {
  asm("" : "+v"(v));
  return v;
}

// Adds bit to the keep mask of the values whose k is power or more: the
// digit at that bit is no leading zero.
LORVEX_TARGET_AVX512 inline __m512i keep_digit(__m512i keep, __m512i k, __m512i power, __m512i bit) {
  return _mm512_mask_or_epi32(keep, _mm512_cmpge_epi32_mask(k, power), keep, bit);
}

// Writes the pieces of values until a group needs format_quotient, and
// returns where it stopped writing; *done is the number of values written.
// It calls nothing: across a call the compiler would lose its constants,
// which it then makes again in every pass.
LORVEX_TARGET_AVX512 char* quotient_list_avx512(const std::int32_t* values, int count, const quotient_form& q,
                                                char* p, int* done) {
  const __m512d factor = _mm512_set1_pd(static_cast<double>(q.factor));
  const __m512d divisor = _mm512_set1_pd(static_cast<double>(q.divisor));
  const bool divides = q.divisor != 1;
  // A reduced divisor D up to 2^20 is multiplied by its reciprocal instead:
  // below 10^8 the two roundings move t by less than 2.3e-8, while a / D
  // lies at least 1 / (2D) >= 4.7e-7 from each half-integer it does not
  // equal. So only the exact halves come within 2^-24 of one, and every t
  // that does goes through format_quotient.
  const bool multiplies = q.divisor <= (std::uint64_t{1} << 20);
  const __m512d inverse = _mm512_set1_pd(1.0 / static_cast<double>(q.divisor));
  const __m512d near_low = _mm512_set1_pd(0x1p-24);
  const __m512d near_high = _mm512_set1_pd(1.0 - 0x1p-24);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d limit = _mm512_set1_pd(thousandths_limit);
  const __m512i d_sign = _mm512_set1_epi32(q.d < 0 ? -1 : 0);
  const __m512i magic = _mm512_set1_epi32(div10000_magic);
  // A reduced divisor of 1 and a factor that is a power of two (the clock
  // rates 500, 1000 and 2000 kHz): the thousandths come from a shift.
  const bool shifts = !divides && std::has_single_bit(q.factor);
  const int shift_count = std::countr_zero(q.factor);
  const __m128i shift = _mm_cvtsi32_si128(shift_count);
  const __m512i shift_limit = _mm512_set1_epi32(static_cast<int>((thousandths_limit_int - 1) >> shift_count));
  const __m512i layout =
      _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(piece_template)));
  const __m512i tens_low = _mm512_load_si512(digit_pairs.tens);
  const __m512i tens_high = _mm512_load_si512(digit_pairs.tens + 64);
  const __m512i ones_low = _mm512_load_si512(digit_pairs.ones);
  const __m512i ones_high = _mm512_load_si512(digit_pairs.ones + 64);
  // The loop's constants.
  const __m512i keep_always = kept_in_register(_mm512_set1_epi32(0x0F83));  // ", ", the point, the decimals
  const __m512i keep_bit[7] = {_mm512_set1_epi32(1 << 0),
                               _mm512_set1_epi32(1 << 1),
                               kept_in_register(_mm512_set1_epi32(1 << 2)),
                               kept_in_register(_mm512_set1_epi32(1 << 3)),
                               kept_in_register(_mm512_set1_epi32(1 << 4)),
                               kept_in_register(_mm512_set1_epi32(1 << 5)),
                               kept_in_register(_mm512_set1_epi32(1 << 6))};
  const __m512i powers[4] = {
      kept_in_register(_mm512_set1_epi32(10000)), kept_in_register(_mm512_set1_epi32(100000)),
      kept_in_register(_mm512_set1_epi32(1000000)), kept_in_register(_mm512_set1_epi32(10000000))};
  const __m512i hundred_magic =
      kept_in_register(_mm512_set1_epi32(10486));  // x / 100 = (x * 10486) >> 20, x < 10^4
  const __m512i hundred = kept_in_register(_mm512_set1_epi32(100));
  const __m512i permutes[4] = {
      _mm512_load_si512(piece_permutes.index[0]), _mm512_load_si512(piece_permutes.index[1]),
      _mm512_load_si512(piece_permutes.index[2]), _mm512_load_si512(piece_permutes.index[3])};
  for (int i = 0; i < count; i += 16) {
    const int n = count - i < 16 ? count - i : 16;
    const auto valid = static_cast<__mmask16>((1u << n) - 1);
    const std::int32_t* const v = values + i;
    const __m512i x = _mm512_maskz_loadu_epi32(valid, v);

    __m512i k;
    unsigned scalar;
    if (shifts) {
      // The thousandths are |v| times a power of two, below 10^8 for |v|
      // up to shift_limit (|INT32_MIN| is 2^31 here, unsigned).
      const __m512i magnitude = _mm512_abs_epi32(x);
      scalar = _mm512_cmpgt_epu32_mask(magnitude, shift_limit);
      k = _mm512_sll_epi32(magnitude, shift);
    } else {
      // t + 1/2 for values 0 to 7, and 8 to 15.
      __m512d u0 = _mm512_mul_pd(_mm512_abs_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(x))), factor);
      __m512d u8 = _mm512_mul_pd(_mm512_abs_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(x, 1))), factor);
      if (divides && multiplies) {
        u0 = _mm512_mul_pd(u0, inverse);
        u8 = _mm512_mul_pd(u8, inverse);
      } else if (divides) {
        u0 = _mm512_div_pd(u0, divisor);
        u8 = _mm512_div_pd(u8, divisor);
      }
      u0 = _mm512_add_pd(u0, half);
      u8 = _mm512_add_pd(u8, half);
      const __m256i k0 = _mm512_cvttpd_epi32(u0);
      const __m256i k8 = _mm512_cvttpd_epi32(u8);
      scalar = static_cast<unsigned>(_mm512_cmp_pd_mask(u0, limit, _CMP_GE_OQ)) |
               static_cast<unsigned>(_mm512_cmp_pd_mask(u8, limit, _CMP_GE_OQ)) << 8;
      if (divides) {
        // t + 1/2 within 2^-24 of an integer: t at or next to a half.
        const __m512d fraction0 = _mm512_sub_pd(u0, _mm512_cvtepi32_pd(k0));
        const __m512d fraction8 = _mm512_sub_pd(u8, _mm512_cvtepi32_pd(k8));
        scalar |= static_cast<unsigned>(_mm512_cmp_pd_mask(fraction0, near_low, _CMP_LT_OQ) |
                                        _mm512_cmp_pd_mask(fraction0, near_high, _CMP_GT_OQ)) |
                  static_cast<unsigned>(_mm512_cmp_pd_mask(fraction8, near_low, _CMP_LT_OQ) |
                                        _mm512_cmp_pd_mask(fraction8, near_high, _CMP_GT_OQ))
                      << 8;
      }
      k = _mm512_inserti64x4(_mm512_castsi256_si512(k0), k8, 1);
    }
    if ((scalar & valid) != 0) {
      *done = i;
      return p;
    }

    // The bytes each piece keeps: ", ", "-" when negative, the digits from
    // the first that is not a leading zero, the point and three decimals.
    const __mmask16 negative = _mm512_mask_cmplt_epi32_mask(
        _mm512_test_epi32_mask(x, x), _mm512_xor_si512(x, d_sign), _mm512_setzero_si512());
    __m512i keep = _mm512_maskz_mov_epi32(valid, keep_always);
    keep = _mm512_mask_or_epi32(keep, negative, keep, keep_bit[2]);
    keep = keep_digit(keep, k, powers[3], keep_bit[3]);
    keep = keep_digit(keep, k, powers[2], keep_bit[4]);
    keep = keep_digit(keep, k, powers[1], keep_bit[5]);
    keep = keep_digit(keep, k, powers[0], keep_bit[6]);
    alignas(32) std::uint64_t keep_bytes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(keep_bytes), _mm512_cvtepi32_epi16(keep));

    // k / 10000 and k % 10000, their four pairs of digits packed into
    // bytes (each 128-bit lane: the first pairs of its four values, then
    // the second, third and fourth), and the pairs' tens and ones digits.
    const __m512i high_even = _mm512_srli_epi64(_mm512_mul_epu32(k, magic), 45);
    const __m512i high_odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(k, 32), magic), 45);
    const __m512i high = _mm512_or_si512(high_even, _mm512_slli_epi64(high_odd, 32));
    const __m512i low = _mm512_sub_epi32(k, _mm512_madd_epi16(high, powers[0]));
    const __m512i pair1 = _mm512_srli_epi32(_mm512_madd_epi16(high, hundred_magic), 20);
    const __m512i pair3 = _mm512_srli_epi32(_mm512_madd_epi16(low, hundred_magic), 20);
    const __m512i pair2 = _mm512_sub_epi32(high, _mm512_madd_epi16(pair1, hundred));
    const __m512i pair4 = _mm512_sub_epi32(low, _mm512_madd_epi16(pair3, hundred));
    const __m512i pairs =
        _mm512_packus_epi16(_mm512_packs_epi32(pair1, pair2), _mm512_packs_epi32(pair3, pair4));
    const __m512i tens = _mm512_permutex2var_epi8(tens_low, pairs, tens_high);
    const __m512i ones = _mm512_permutex2var_epi8(ones_low, pairs, ones_high);

    // Four stores whatever n is: those past the list keep no byte. Each
    // writes its text alone, so that the room need not hold more.
    for (int g = 0; g < 4; ++g) {
      const __m512i pieces =
          _mm512_or_si512(_mm512_maskz_permutex2var_epi8(piece_digit_bytes, tens, permutes[g], ones), layout);
      const std::uint64_t kept = keep_bytes[g];
      const auto length = static_cast<unsigned>(std::popcount(kept));
      _mm512_mask_storeu_epi8(p, _bzhi_u64(~std::uint64_t{0}, length),
                              _mm512_maskz_compress_epi8(kept, pieces));
      p += length;
    }
  }
  *done = count;
  return p;
}

}  // namespace

char* format_quotient_list_vector(vector_level level, const std::int32_t* values, int count,
                                  const quotient_form& q, char* out) {
  if (level == vector_level::avx512) {
    // Each group that needs the scalar path is written by it.
    for (int at = 0; at < count;) {
      int done = 0;
      out = quotient_list_avx512(values + at, count - at, q, out, &done);
      at += done;
      if (at == count) break;
      const int n = count - at < 16 ? count - at : 16;
      out = scalar_pieces(values + at, n, q, out);
      at += n;
    }
    return out;
  }
  return quotient_list_avx2(values, count, q, out);
}

#else

char* format_quotient_list_vector(vector_level, const std::int32_t* values, int count, const quotient_form& q,
                                  char* out) {
  return format_quotient_list(values, count, q, out, vector_level::scalar);
}

#endif

}  // namespace lorvex
