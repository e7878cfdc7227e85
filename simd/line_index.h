#pragma once
// Stage one of a run over an input block (block_index.h), over the block
// type of a vector unit: each chunk of 64 bytes is loaded once and
// classified into its line ends, white space, hexadecimal digits and
// other bytes. The eight bytes that end each run of digits that white
// space ends are copied out in order as the chunk is indexed, and the
// runs' values are then taken from them eight at a time, a block of
// windows in one load. Compiled inside the unit's target region.
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_classes.h"
#include "simd/block.h"
#include "simd/block_index.h"
#include "simd/value_list.h"

namespace lorvex::simd {
namespace {

// The set bits of x: the processor's own count where the unit's
// instructions have one (Block::counts_bits), else by shifts and one
// multiplication, which beats the C runtime's call.
template <class Block>
[[gnu::always_inline]] inline std::uint32_t bit_count(std::uint64_t x) {
  if constexpr (Block::counts_bits) {
    return static_cast<std::uint32_t>(std::popcount(x));
  } else {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::uint32_t>((x * 0x0101010101010101u) >> 56);
  }
}

// Copies the eight bytes that end at each set bit of ends (the last digit
// of a run, in chunk) to out, in order, and returns how many there are.
// The first sure ones are copied whatever their number (past it, the
// eight bytes that end the chunk), so that the usual count costs no
// branch; out needs room for sure more.
template <class Block, int sure>
[[gnu::always_inline]] inline std::size_t copy_windows(std::uint64_t ends, const unsigned char* chunk,
                                                       std::uint64_t* out) {
  const auto count = static_cast<int>(bit_count<Block>(ends));
  const auto window = [&](int i) {
    std::memcpy(&out[i], chunk + std::countr_zero(ends) - 7, 8);
    ends &= ends - 1;
  };
  for (int i = 0; i < sure; ++i) window(i);
  for (int i = sure; i < count; ++i) window(i);
  return static_cast<std::size_t>(count);
}

// The masks of one chunk, as index_block keeps them.
struct chunk_masks {
  std::uint64_t digit;
  std::uint64_t white;
  std::uint64_t lf;
  std::uint64_t sign;   // '+' and '-'
  std::uint64_t minus;  // '-'
};

// The classes by two lookups of 16 entries, where the block type has them
// (a byte shuffle): one by each nibble of a byte, the bits they share its
// classes. A class is a rectangle of high and low nibbles, or two.
//
//   bit 0  decimal digit   high 3      low 0-9
//   bit 1  letter digit    high 4, 6   low 1-6
//   bit 2  white space     high 0      low 9-13 (tab, LF, vertical tab, form feed, CR)
//   bit 3  blank           high 2      low 0
//   bit 4  '+'             high 2      low 11
//   bit 5  '-'             high 2      low 13
//   bit 6  LF              high 0      low 10
//
// Bytes from 0x80 on have a high nibble of 8 or more, with no class.
enum : unsigned char {
  decimal_class = 1,
  letter_class = 2,
  control_white_class = 4,
  blank_class = 8,
  plus_class = 16,
  minus_class = 32,
  lf_class = 64,
};

constexpr struct nibble_class_table {
  alignas(16) unsigned char high[16];
  alignas(16) unsigned char low[16];
  constexpr nibble_class_table() : high(), low() {
    high[0] = control_white_class | lf_class;
    high[2] = blank_class | plus_class | minus_class;
    high[3] = decimal_class;
    high[4] = high[6] = letter_class;
    for (int l = 0; l < 10; ++l) low[l] |= decimal_class;
    for (int l = 1; l <= 6; ++l) low[l] |= letter_class;
    for (int l = 9; l <= 13; ++l) low[l] |= control_white_class;
    low[0] |= blank_class;
    low[11] |= plus_class;
    low[13] |= minus_class;
    low[10] |= lf_class;
  }
} nibble_classes;

// The table gives each byte the roles and marks that byte_classes.h gives it.
constexpr bool nibble_classes_agree() {
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned k = nibble_classes.high[b >> 4] & nibble_classes.low[b & 15];
    const list_role role = list_role_of(b);
    if (((k & (decimal_class | letter_class)) != 0) != (role == list_role::digit) ||
        ((k & (control_white_class | blank_class)) != 0) != (role == list_role::separator) ||
        ((k & lf_class) != 0) != (line_end(b) != 0) || ((k & plus_class) != 0) != (b == '+') ||
        ((k & minus_class) != 0) != (b == '-'))
      return false;
  }
  return true;
}
static_assert(nibble_classes_agree(), "the nibble table must give every byte its classes");

template <class Block>
[[gnu::always_inline]] inline chunk_masks chunk_masks_of(const unsigned char* p) {
  const Block b = Block::load(p);
  if constexpr (byte_lookup_block<Block>) {
    const Block nibble = Block::splat(0x0F);
    const Block c = lookup(Block::table16(nibble_classes.high), shr16<4>(b) & nibble) &
                    lookup(Block::table16(nibble_classes.low), b & nibble);
    return {bits_any(c, Block::splat(decimal_class | letter_class)),
            bits_any(c, Block::splat(control_white_class | blank_class)), bits_any(c, Block::splat(lf_class)),
            bits_any(c, Block::splat(plus_class | minus_class)), bits_any(c, Block::splat(minus_class))};
  } else {
    const list_masks m = list_masks_of(b);
    const std::uint64_t minus = bits(eq(b, '-'));
    return {m.digit, m.white, bits(line_end(b)), minus | bits(eq(b, '+')), minus};
  }
}

// The masks of chunk c, the bytes from n on taken as other bytes.
[[gnu::always_inline]] inline chunk_masks cut_at(chunk_masks m, std::size_t c, std::size_t n) {
  if (64 * c + 64 > n) {
    const std::uint64_t text = (std::uint64_t{1} << (n % 64)) - 1;
    m.digit &= text;
    m.white &= text;
    m.lf &= text;
    m.sign &= text;
    m.minus &= text;
  }
  return m;
}

// The running counts of the index, and what a chunk hands on to the next.
struct index_counts {
  std::size_t lines = 0;
  std::uint32_t others = 0;  // before the chunk at hand
  std::uint32_t ends = 0;    // ... and value ends
  std::size_t negated = 0;
  std::uint64_t white_last = 0;   // the last byte of the chunk before is white space (bit 0)
  std::uint64_t minus_carry = 0;  // it is a '-' that begins a value
  bool run_carry = false;         // it is in a run that a '-' begins
};

// The value ends of a chunk, and those of them whose runs a '-' begins.
struct chunk_ends {
  std::uint64_t ends;
  std::uint64_t negated;
};

// Chunk c into the index, with the first byte of the next chunk's masks
// in next. A '+' or '-' after white space and before a digit begins a
// value in a list, and is neither white space nor an other byte here: a
// record's list may hold it. Writes the chunk's white space and other
// bytes, and its line ends with the counts before each (a value end
// before a LF in the chunk has its white space after it in the chunk too);
// returns its value ends.
template <class Block>
[[gnu::always_inline]] inline chunk_ends index_chunk(block_index& x, std::size_t c, const chunk_masks& m,
                                                     const chunk_masks& next, index_counts& counts) {
  const std::uint64_t white_before = (m.white << 1) | counts.white_last;
  const std::uint64_t digit_after = (m.digit >> 1) | (next.digit << 63);
  const std::uint64_t lead = m.sign & white_before & digit_after;
  const std::uint64_t other = ~(m.digit | m.white | lead);
  x.white[c] = m.white;
  x.other[c] = other;
  const std::uint64_t ends = m.digit & ((m.white >> 1) | (next.white << 63));
  for (std::uint64_t lf = m.lf; lf != 0; lf &= lf - 1) {
    const auto at = static_cast<unsigned>(std::countr_zero(lf));
    const std::uint64_t before = (std::uint64_t{1} << at) - 1;
    const std::size_t i = ++counts.lines;
    x.line_end[i] = static_cast<std::uint32_t>(64 * c) + at;
    x.others_to[i] = counts.others + bit_count<Block>(other & before);
    x.values_to[i] = counts.ends + bit_count<Block>(ends & before);
  }
  counts.others += bit_count<Block>(other);
  // The runs that a '-' begins: adding their first bits carries over each
  // of them (and out of the chunk into the next one's part of a run).
  const std::uint64_t minus = m.minus & lead;
  const std::uint64_t starts = (minus << 1) | counts.minus_carry;
  std::uint64_t negated = 0;
  if ((starts | static_cast<std::uint64_t>(counts.run_carry)) != 0) {
    std::uint64_t sum = 0;
    const bool over = __builtin_add_overflow(m.digit, starts, &sum);
    const bool carry = __builtin_add_overflow(sum, static_cast<std::uint64_t>(counts.run_carry), &sum);
    counts.run_carry = over || carry;
    negated = ends & m.digit & ~sum;
  }
  counts.minus_carry = minus >> 63;
  counts.white_last = m.white >> 63;
  return {ends, negated};
}

// Notes the values of the negated ends among a chunk's ends (a rare
// case), to be negated once they are known.
template <class Block>
[[gnu::always_inline]] inline void note_negated(block_index& x, const chunk_ends& e, index_counts& counts) {
  for (std::uint64_t b = e.negated; b != 0; b &= b - 1) {
    const std::uint64_t before = (b & (0 - b)) - 1;
    x.negated[counts.negated++] = counts.ends + bit_count<Block>(e.ends & before);
  }
}

// The entry before the first line end, the chunk after the last, the
// negated values, and the counts.
inline void finish_index(block_index& x, std::size_t n, std::size_t chunks, const index_counts& counts) {
  x.line_end[0] = ~std::uint32_t{0};
  x.others_to[0] = x.values_to[0] = 0;
  x.white[chunks] = x.other[chunks] = 0;
  for (std::size_t i = 0; i < counts.negated; ++i)
    x.value[x.negated[i]] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(x.value[x.negated[i]]));
  x.bytes = n;
  x.lines = counts.lines;
  x.values = counts.ends;
}

// Indexes text[0, n), n at most index_block_max. Reads up to 63 bytes
// past n, and up to 7 before text.
template <class Block>
void index_block(const unsigned char* text, std::size_t n, block_index& x) {
  const std::size_t chunks = (n + 63) / 64;
  index_counts counts;
  chunk_masks m = chunks > 0 ? cut_at(chunk_masks_of<Block>(text), 0, n) : chunk_masks{};
  for (std::size_t c = 0; c < chunks; ++c) {
    // Past the last chunk: no white space, no run ends at the text's end.
    const chunk_masks next =
        c + 1 < chunks ? cut_at(chunk_masks_of<Block>(text + 64 * (c + 1)), c + 1, n) : chunk_masks{};
    const chunk_ends e = index_chunk<Block>(x, c, m, next, counts);
    note_negated<Block>(x, e, counts);
    counts.ends +=
        static_cast<std::uint32_t>(copy_windows<Block, 16>(e.ends, text + 64 * c, x.window + counts.ends));
    m = next;
  }
  // The values, in whole groups of eight windows.
  for (std::size_t i = 0; i < counts.ends; i += 8) window_values(Block::load(x.window + i), x.value + i);
  finish_index(x, n, chunks, counts);
}

}  // namespace
}  // namespace lorvex::simd
