#pragma once
// The text of a record line's values, sixteen at a time, over the block
// type of a vector unit (its lanes taken as sixteen int32 values). Compiled
// inside the unit's target region.
//
// Each value's thousandths k come from doubles. Its magnitude times the
// reduced factor, a, is exact (below 2^45); over the reduced divisor D it
// is rounded once, to t, which stays on the same side of every
// half-integer as a / D: a / D lies at least 1 / (2D) from each that it
// does not equal, and the division moves it by at most a / (D 2^53) <
// 2^-8 / D. So k = floor(t + 1/2) is the integer path's thousandths. A D
// up to 2^20 is multiplied by its reciprocal instead: below 10^8 the two
// roundings move t by less than 2.3e-8, while a / D lies at least 1 / (2D)
// >= 4.7e-7 from each half-integer it does not equal. So only exact halves
// come within 2^-24 of one, and every t that does is left to
// format_quotient, as is a k of 10^8 or more. Where D is 1 and the factor
// a power of two (the clock rates 500, 1000 and 2000 kHz), k is the
// magnitude shifted.
//
// The digits and the layout of the pieces are Pieces' (lay_out_pieces or
// place_pieces below, or avx512_list_text.h).
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"
#include "simd/kernels.h"

namespace lorvex::simd {
namespace {

// Thousandths from here on are left to format_quotient.
constexpr std::uint32_t thousandths_limit = 100000000;

// How the thousandths of one form are found, and the constants for it.
template <class Block>
struct thousandths_form {
  using doubles = typename Block::doubles;

  explicit thousandths_form(const list_scale& s)
      : divides(s.divisor != 1),
        multiplies(s.divisor <= (std::uint64_t{1} << 20)),
        shifts(!divides && std::has_single_bit(s.factor)),
        shift(std::countr_zero(s.factor)),
        shift_limit((thousandths_limit - 1) >> shift),
        factor(doubles::splat(static_cast<double>(s.factor))),
        divisor(doubles::splat(static_cast<double>(s.divisor))),
        inverse(doubles::splat(s.inverse)) {}

  bool divides;
  bool multiplies;
  bool shifts;
  int shift;
  std::uint32_t shift_limit;
  doubles factor;
  doubles divisor;
  doubles inverse;
};

template <class Block>
struct thousandths {
  Block k;
  std::uint32_t scalar;  // the values left to format_quotient, a bit each
};

template <bool shifts, class Block>
[[gnu::always_inline]] inline thousandths<Block> thousandths_of(const Block& x,
                                                                const thousandths_form<Block>& f) {
  using doubles = typename Block::doubles;
  if constexpr (shifts) {
    // The magnitudes (|INT32_MIN| is 2^31, unsigned) times a power of two,
    // below 10^8 up to shift_limit.
    const Block magnitude = abs32(x);
    return {shl32(magnitude, f.shift), bits_above_u32(magnitude, f.shift_limit)};
  }
  // t + 1/2 for values 0 to 7, and 8 to 15.
  doubles u0 = abs(to_doubles(x, 0)) * f.factor;
  doubles u8 = abs(to_doubles(x, 1)) * f.factor;
  if (f.divides && f.multiplies) {
    u0 = u0 * f.inverse;
    u8 = u8 * f.inverse;
  } else if (f.divides) {
    u0 = u0 / f.divisor;
    u8 = u8 / f.divisor;
  }
  const doubles half = doubles::splat(0.5);
  u0 = u0 + half;
  u8 = u8 + half;
  const Block k = truncate(u0, u8);
  const doubles limit = doubles::splat(thousandths_limit);
  std::uint32_t scalar = bits_at_least(u0, limit) | bits_at_least(u8, limit) << 8;
  if (f.divides) {
    // t + 1/2 within 2^-24 of an integer: t at or next to a half.
    const doubles near_low = doubles::splat(0x1p-24);
    const doubles near_high = doubles::splat(1.0 - 0x1p-24);
    const doubles fraction0 = u0 - to_doubles(k, 0);
    const doubles fraction8 = u8 - to_doubles(k, 1);
    scalar |= (bits_below(fraction0, near_low) | bits_above(fraction0, near_high)) |
              (bits_below(fraction8, near_low) | bits_above(fraction8, near_high)) << 8;
  }
  return {k, scalar};
}

// Writes the pieces of the values, as format_quotient does, until a group
// of sixteen holds a value left to it. The loop is made for the shifts and
// for the doubles apart, so that neither takes the other's registers.
template <bool shifts, class Block, class Pieces>
[[gnu::always_inline]] inline char* quotient_groups(const std::int32_t* values, int count,
                                                    const thousandths_form<Block>& form, const Pieces& pieces,
                                                    char* p, int* done) {
  for (int i = 0; i < count; i += list_group) {
    const int n = count - i < list_group ? count - i : list_group;
    const Block x = Block::load_values(values + i, n);
    const thousandths<Block> t = thousandths_of<shifts>(x, form);
    if ((t.scalar & ((1u << n) - 1)) != 0) {
      *done = i;
      return p;
    }
    p = pieces.write(x, t.k, n, p);
  }
  *done = count;
  return p;
}

template <class Block, class Pieces>
char* quotient_list(const std::int32_t* values, int count, const list_scale& s, char* p, int* done) {
  const thousandths_form<Block> form(s);
  const Pieces pieces(s);
  return form.shifts ? quotient_groups<true>(values, count, form, pieces, p, done)
                     : quotient_groups<false>(values, count, form, pieces, p, done);
}

// The layout by byte shuffles: the eight digits of each k from
// multiplications within 16- and 32-bit lanes (k / 10000 and k % 10000,
// each split into two pairs of digits), and each piece (", ", sign,
// integer digits without leading zeros, "." and three decimals) laid out
// in 16 bytes by one shuffle, chosen by the sign and the number of
// leading zeros. Each store is written where the previous one ends, over
// its spare bytes.

// The shuffle that lays out a piece from 16 source bytes: the eight digit
// characters, then ',', ' ', '-', '.'. One per sign and number of leading
// zeros (0 to 4), at 5 * negative + zeros.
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

// The four digit characters of each 32-bit lane x < 10^4, the first in
// the lowest byte.
template <class Block>
[[gnu::always_inline]] inline Block four_digits(const Block& x) {
  // x / 100 = (x * 10486) >> 20, then each pair p / 10 = (p * 103) >> 10.
  const Block hundreds = shr32<20>(mul_small(x, 10486));
  const Block pairs = hundreds | shl32<16>(sub32(x, mul_small(hundreds, 100)));
  const Block tens = shr16<10>(mul16(pairs, Block::splat16(103)));
  return (tens | shl16<8>(sub16(pairs, mul16(tens, Block::splat16(10))))) | Block::splat('0');
}

// What each piece shows of value v with thousandths k, d_sign the sign of
// the divisor in every lane: -1 where the quotient is negative (v and d of
// opposite signs, v not 0), and the leading zeros of its five integer
// digits, counted as -1 each.
template <class Block>
struct piece_marks {
  Block negative;
  Block minus_zeros;
};

template <class Block>
[[gnu::always_inline]] inline piece_marks<Block> marks_of(const Block& v, const Block& k,
                                                          const Block& d_sign) {
  return {andnot(eq32(v, Block::splat32(0)), sign32(v ^ d_sign)),
          add32(add32(gt32(Block::splat32(10000000), k), gt32(Block::splat32(1000000), k)),
                add32(gt32(Block::splat32(100000), k), gt32(Block::splat32(10000), k)))};
}

// The eight digit characters of each k below 10^8: the first four and the
// last four in a 32-bit lane each, the first in the lowest byte.
template <class Block>
struct piece_digits {
  Block high;
  Block low;
};

template <class Block>
[[gnu::always_inline]] inline piece_digits<Block> digits_of_thousandths(const Block& k) {
  const Block high = div10000(k);
  return {four_digits(high), four_digits(sub32(k, mul_small(high, 10000)))};
}

template <class Block>
struct lay_out_pieces {
  explicit lay_out_pieces(const list_scale& s) : d_sign(Block::splat32(s.negative ? 0xFFFFFFFFu : 0)) {}

  [[gnu::always_inline]] char* write(const Block& x, const Block& k, int n, char* p) const {
    // From each value's marks, where its shuffle lies in the table, and
    // its length.
    const auto [negative, minus_zeros] = marks_of(x, k, d_sign);
    alignas(64) std::int32_t shuffle_at[list_group];
    alignas(64) std::int32_t length[list_group];
    store32(sub32(Block::splat32(0), shl32<4>(add32(minus_zeros, add32(negative, shl32<2>(negative))))),
            shuffle_at);
    store32(sub32(add32(Block::splat32(11), minus_zeros), negative), length);
    // Each value's eight digits and the marks after them, in 16 bytes:
    // source j holds value 4L + j in its 16-byte lane L.
    const auto [high_digits, low_digits] = digits_of_thousandths(k);
    const Block marks = Block::splat64(0x2E2D202Cu);  // ',', ' ', '-', '.'
    const Block first = zip32_low(high_digits, low_digits);
    const Block second = zip32_high(high_digits, low_digits);
    alignas(64) unsigned char source[4][64];
    zip64_low(first, marks).store(source[0]);
    zip64_high(first, marks).store(source[1]);
    zip64_low(second, marks).store(source[2]);
    zip64_high(second, marks).store(source[3]);
    const unsigned char* const shuffles = &piece_shuffles.shuffle[0][0];
    for (int lane = 0, v = 0; lane < 4; ++lane) {
      for (int j = 0; j < 4; ++j, ++v) {
        if (v == n) return p;
        Block::lay_out_piece(source[j] + std::ptrdiff_t{16} * lane, shuffles + shuffle_at[v], p);
        p += length[v];
      }
    }
    return p;
  }

  Block d_sign;
};

// The layout by stores, for a set without a byte shuffle: the digits and
// the marks of sixteen values as lay_out_pieces finds them, each piece then
// written as format_quotient writes it, ", " and a "-" in one word, the
// integer digits shifted past their leading zeros in another, the point
// and three decimals in a third, each store where the previous one ends.
template <class Block>
struct place_pieces {
  explicit place_pieces(const list_scale& s) : d_sign(Block::splat32(s.negative ? 0xFFFFFFFFu : 0)) {}

  [[gnu::always_inline]] char* write(const Block& x, const Block& k, int n, char* p) const {
    const auto [negative, minus_zeros] = marks_of(x, k, d_sign);
    alignas(64) std::int32_t minus[list_group];
    alignas(64) std::int32_t zeros[list_group];
    alignas(64) std::uint32_t high_text[list_group];
    alignas(64) std::uint32_t low_text[list_group];
    store32(negative, minus);
    store32(sub32(Block::splat32(0), minus_zeros), zeros);
    const auto [high_digits, low_digits] = digits_of_thousandths(k);
    store32(high_digits, reinterpret_cast<std::int32_t*>(high_text));
    store32(low_digits, reinterpret_cast<std::int32_t*>(low_text));
    for (int v = 0; v < n; ++v) {
      store_le32(p, 0x002D202Cu);  // ", -"
      p += 2 - minus[v];
      // The digits, the first in the lowest byte: five of the integer part
      // past their leading zeros (the last always stays), three decimals.
      const std::uint64_t text = high_text[v] | std::uint64_t{low_text[v]} << 32;
      const auto z = static_cast<unsigned>(zeros[v]);
      store_le64(p, (text & 0xFFFFFFFFFFu) >> (8 * z));
      p += 5 - z;
      store_le32(p, static_cast<std::uint32_t>((text >> 32) & 0xFFFFFF00u) | '.');
      p += 4;
    }
    return p;
  }

  Block d_sign;
};

}  // namespace
}  // namespace lorvex::simd
