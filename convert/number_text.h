#pragma once
// Decimal text of the program's numbers: integers, and doubles with exactly
// three decimals.
//
// A double is written from the exact decimal expansion of the value held:
// its magnitude is rounded to 17 significant digits (half up), that decimal
// is rounded to three decimals (half up), digits past the 17th significant
// one are written as 0, and there is never an exponent. A negative value
// that rounds to zero keeps its "-"; both zeros are "0.000". Positive
// infinity is "1.#IO"; negative infinity and NaN are "-1.#IO". The decimal
// mark is always ".", whatever the locale.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_order.h"
#include "base/uint128.h"
#include "simd/kernels.h"

namespace lorvex {

// Room for the longest text: "-", 309 integer digits, ".", 3 decimals.
inline constexpr std::size_t number_text_max = 320;

// Writes the three-decimal text of v at out (no terminating zero) and
// returns one past its last character. out needs number_text_max bytes of
// room: the fast path stores whole words and may overwrite a few bytes
// past the end it returns.
char* format_number(double v, char* out);

// The general exact path alone, correct for every double; format_number
// uses it where its fast path does not apply. Exposed for tests.
char* format_number_exact(double v, char* out);

// The double v * scale / d for many int32 v and one scale (1 to 16) and
// divisor d: v * scale is exact, the division rounded once, as for a list
// value times 16 over a clock rate. format_quotient writes the same text as
// format_number of that double, but from integers wherever they decide the
// thousandths: the thousandths are |v| * factor / divisor rounded to the
// nearest integer, the fraction 1000 * scale / |d| reduced. Exact
// half-thousandths, results of 100000 or more and d == 0 go through the
// double. It stores up to 10 bytes at out.
struct quotient_form {
  std::int32_t scale;
  std::int32_t d;
  std::int64_t sign;         // -1 when d < 0, else 0
  std::uint64_t factor;      // 0 when d == 0
  std::uint64_t divisor;     // 1 when the thousandths are exact (and when d == 0)
  std::uint64_t reciprocal;  // floor(x / (2 * divisor)) = (x * reciprocal) >> (64 + shift)
  int shift;
  std::uint64_t limit;    // thousandths from here on go through the double
  simd::list_scale list;  // the same for the vector list text
};
quotient_form make_quotient_form(std::int32_t scale, std::int32_t d);
inline char* format_quotient(std::int32_t v, const quotient_form& q, char* out);

// Room for one piece of a quotient list: ", " and a quotient's text, and
// the bytes that whole-word stores may write past it.
inline constexpr std::size_t quotient_piece_room = 24;

// Writes, for each of the count values, ", " and the text format_quotient
// gives it, and returns one past the last character; out needs count *
// quotient_piece_room bytes of room. The vector kernels of the run write
// several values at once where they have a list text; every level writes
// the same bytes.
inline char* format_quotient_list(const std::int32_t* values, int count, const quotient_form& q, char* out);

namespace number_text_detail {

// Eight decimal digits of n < 10^8, one per byte (values 0 to 9), the
// first digit in the lowest byte: split into lanes of four, two and one
// digit by multiplications that stay within each lane.
inline std::uint64_t eight_digits(std::uint64_t n) {
  // n < 10^8 fits 32 bits, which a 32-bit processor divides by a constant
  // with one multiplication, where a 64-bit division would go through the C
  // runtime. There m / 10000 = (m * 0xD1B71759) >> 45 is written out (exact
  // for every 32-bit m: the reciprocal's error, 0.12 * 2^-45 per unit, stays
  // below 10^-4), so that no compiler makes even that a call on a processor
  // without a divide instruction (32-bit ARM).
  const auto m = static_cast<std::uint32_t>(n);
  std::uint32_t high = m / 10000;
  if constexpr (sizeof(void*) < 8) high = static_cast<std::uint32_t>((std::uint64_t{m} * 0xD1B71759u) >> 45);
  std::uint64_t x = high | (std::uint64_t{m - high * 10000} << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | ((x - tens * 10) << 8);
}

[[gnu::noinline]] char* format_quotient_by_double(std::int32_t v, const quotient_form& q, char* out);

}  // namespace number_text_detail

// Defined here so that the per-value loop of a record line inlines it.
inline char* format_quotient(std::int32_t v, const quotient_form& q, char* out) {
  // The sign of the quotient, and a = |v| * factor < 2^45, without a branch.
  const std::int64_t signed_v = (v ^ q.sign) - q.sign;
  const std::int64_t negative = signed_v >> 63;
  std::uint64_t k = static_cast<std::uint64_t>((signed_v ^ negative) - negative) * q.factor;
  if (q.divisor != 1) {
    // k = floor((2a + divisor) / (2 divisor)): a / divisor rounded half up,
    // unless that division is exact, which makes it a tie.
    const std::uint64_t x = 2 * k + q.divisor;
    k = uint128::product(x, q.reciprocal).high() >> q.shift;
    if (x == k * 2 * q.divisor) return number_text_detail::format_quotient_by_double(v, q, out);
  }
  if (k >= q.limit) return number_text_detail::format_quotient_by_double(v, q, out);

  // The eight digits of k: five of the integer part, without its leading
  // zeros but the last, then the point and three decimals.
  const std::uint64_t digits = number_text_detail::eight_digits(k);
  const int zeros = std::countr_zero(digits | (std::uint64_t{1} << 32)) >> 3;
  const std::uint64_t text = digits | 0x3030303030303030u;
  out[0] = '-';
  out -= negative;
  const std::uint64_t integer_text = (text & 0xFFFFFFFFFFu) >> (8 * zeros);
  store_le64(out, integer_text);
  out += 5 - zeros;
  const auto decimals_text = static_cast<std::uint32_t>((text >> 32) & 0xFFFFFF00u) | '.';
  store_le32(out, decimals_text);
  return out + 4;
}

namespace number_text_detail {

inline char* quotient_pieces(const std::int32_t* values, int count, const quotient_form& q, char* out) {
  for (int i = 0; i < count; ++i) {
    *out++ = ',';
    *out++ = ' ';
    out = format_quotient(values[i], q, out);
  }
  return out;
}

}  // namespace number_text_detail

// Defined here so that the record line inlines it, and with it the loop of
// the scalar text.
inline char* format_quotient_list(const std::int32_t* values, int count, const quotient_form& q, char* out) {
  const auto vector_list = simd::active_kernels().quotient_list;
  // Every form but that of d == 0 has a factor.
  if (vector_list == nullptr || q.factor == 0)
    return number_text_detail::quotient_pieces(values, count, q, out);
  // Groups that hold a tie or a large quotient are written here.
  for (int at = 0; at < count;) {
    int done = 0;
    out = vector_list(values + at, count - at, q.list, out, &done);
    at += done;
    if (at == count) break;
    const int n = count - at < simd::list_group ? count - at : simd::list_group;
    out = number_text_detail::quotient_pieces(values + at, n, q, out);
    at += n;
  }
  return out;
}

}  // namespace lorvex
