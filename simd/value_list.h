#pragma once
// The value list, over the block type of a vector unit. Compiled inside
// the unit's target region.
//
// The list is classified a block of 64 bytes at a time into masks of
// hexadecimal digits and of white space, cut at the first byte that is
// neither. Before it, every run of digits that white space follows is a
// value as the stepwise scan reads it: its last digit's position comes
// from the masks, its value from the eight bytes that end there (the bytes
// up to the last non-digit cleared, the nibbles joined into one number:
// the run's last eight digits, the low 32 bits the number keeps). At the
// byte that stopped the blocks (a sign, a 0x prefix, a value that a comma
// ends) the stepwise scan takes one step, and the blocks go on after it.
//
//            0  1  2  3  4  5  6  7  8  9  10
//   list     1  F  sp 2  A  0  sp -  3  sp 5
//   digit    1  1  .  1  1  1  .  .  .  .  .    cut at the '-'
//   white    .  .  1  .  .  .  1  .  .  .  .
//   ends     .  1  .  .  .  1  .  .  .  .  .    digit & (white >> 1): 1F and 2A0
//
// The '-' stopped the blocks: one step takes -3 and the blank after it,
// and the blocks go on at the 5.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_classes.h"
#include "base/hex_number.h"
#include "simd/kernels.h"

namespace lorvex::simd {
namespace {

// More blocks than a line of 1199 characters takes.
constexpr std::size_t list_blocks = 20;

// What the blocks from a point of the list gave.
struct value_runs {
  int count = 0;           // values stored
  std::size_t resume = 0;  // one past the last digit of the last of them
  bool stopped = false;    // a byte that is neither a digit nor white space ended the blocks
  std::size_t stop = 0;    // ... there
};

// Clears the bits from the first byte that is neither on; returns the
// mask of the bytes that are neither, 0 when the block holds none.
[[gnu::always_inline]] inline std::uint64_t cut_at_other(std::uint64_t& digit, std::uint64_t& white) {
  const std::uint64_t other = ~(digit | white);
  const std::uint64_t before_other = (other & (0 - other)) - 1;  // all bits when other == 0
  digit &= before_other;
  white &= before_other;
  return other;
}

// The masks of a block's hexadecimal digits and white space. A block type
// may have its own way.
struct list_masks {
  std::uint64_t digit;
  std::uint64_t white;
};

template <class Block>
[[gnu::always_inline]] inline list_masks list_masks_of(const Block& c) {
  return {bits(hex_digit(c)), bits(white_space(c))};
}

// The digit value of each byte that is a hexadecimal digit, and the bytes
// that are not (0xFF). A block type may have its own way.
template <class Block>
struct digit_bytes {
  Block nibbles;
  Block other;
};

template <class Block>
[[gnu::always_inline]] inline digit_bytes<Block> digits_of(const Block& w) {
  // '0'-'9' keep their low nibble; 'A'-'F' and 'a'-'f' (bit 6 set) add 9.
  const Block letter = shr16<6>(w) & Block::splat(1);
  return {(w & Block::splat(0x0F)) + (letter + shl16<3>(letter)), ~hex_digit(w)};
}

// The values of eight runs, each ending in the top byte of a 64-bit lane
// of windows, to out[0] to out[7].
template <class Block>
[[gnu::always_inline]] inline void window_values(const Block& windows, std::int32_t* out) {
  const auto digits = digits_of(windows);
  // Every byte up to the last one in its lane that is not a digit is cut.
  Block cut = digits.other;
  cut = cut | shr64<8>(cut);
  cut = cut | shr64<16>(cut);
  cut = cut | shr64<32>(cut);
  store_low_words(join_nibbles(andnot(cut, digits.nibbles)), out);
}

// The values of the blocks from p on, up to room of them: the masks of
// every block up to the one that stops, then the positions of the runs'
// last digits, then their values eight at a time from the eight bytes
// before each. The eight bytes before a run may lie before p: the line
// holds them (see scan_value_list).
template <class Block>
[[gnu::always_inline]] inline value_runs value_runs_by_windows(const char* p, std::int32_t* out, int room) {
  value_runs r;
  std::uint64_t digit[list_blocks];
  std::uint64_t white[list_blocks + 1];
  std::size_t used = 0;
  while (used < list_blocks && !r.stopped) {
    const auto m = list_masks_of(Block::load(p + 64 * used));
    std::uint64_t d = m.digit;
    std::uint64_t w = m.white;
    const std::uint64_t other = cut_at_other(d, w);
    if (other != 0) {
      r.stopped = true;
      r.stop = 64 * used + static_cast<std::size_t>(std::countr_zero(other));
    }
    digit[used] = d;
    white[used++] = w;
  }
  if (!r.stopped) return {};  // longer than a line: the caller steps through it
  white[used] = 0;
  // The last digits of the runs that white space follows.
  std::uint32_t last[max_list_values + 8];
  int n = 0;
  for (std::size_t b = 0; b < used; ++b) {
    std::uint64_t ends = digit[b] & ((white[b] >> 1) | (white[b + 1] << 63));
    while (ends != 0) {
      last[n++] = static_cast<std::uint32_t>(64 * b) + static_cast<std::uint32_t>(std::countr_zero(ends));
      ends &= ends - 1;
    }
  }
  if (n > room) n = room;
  if (n == 0) return r;
  for (int i = n; i < n + 7; ++i) last[i] = last[n - 1];
  // Whole groups of eight: into out while it has room for them.
  std::int32_t spare[8];
  for (int i = 0; i < n; i += 8) {
    if (i + 8 <= room) {
      window_values(Block::gather_windows(p, last + i), out + i);
    } else {
      window_values(Block::gather_windows(p, last + i), spare);
      std::memcpy(out + i, spare, static_cast<std::size_t>(n - i) * sizeof(std::int32_t));
    }
  }
  r.count = n;
  r.resume = last[n - 1] + 1;
  return r;
}

// One step of the stepwise scan, for the rare forms: kept out of the
// loops, whose registers it would take.
[[gnu::noinline]] inline const char* rare_step(const char* p, std::int32_t* value) {
  return list_step(p, value);
}

// Scans the list at line + offset as the stepwise scan does (see
// scan_value_list), with Runs taking the values of the blocks.
template <value_runs (*Runs)(const char*, std::int32_t*, int)>
int scan_value_list(const char* line, std::int32_t offset, std::int32_t* values, int max_values) {
  const char* p = line + offset;
  int count = 0;
  // The eight bytes before a run must lie in the line: the list starts at
  // its eighth character at the earliest, and a first value right after a
  // separator that is itself a digit is read stepwise.
  if (offset < 8) {
    while (count < max_values && (p = rare_step(p, &values[count])) != nullptr) ++count;
    return count;
  }
  if (max_values > 0 && hex_digit(static_cast<unsigned char>(p[-1]))) {
    if ((p = rare_step(p, &values[count])) == nullptr) return count;
    ++count;
  }
  while (count < max_values) {
    const value_runs r = Runs(p, values + count, max_values - count);
    count += r.count;
    const char* const stop = p + r.stop;
    p += r.resume;
    if (count == max_values || !r.stopped) break;
    // Every run before the stop that white space follows is a value
    // already: when the stop is the line's zero byte and no digit stands
    // right before it, the list has ended.
    if (*stop == '\0' && (stop == p || !hex_digit(static_cast<unsigned char>(stop[-1])))) return count;
    // The byte that stopped the blocks: one step of the stepwise scan.
    if ((p = rare_step(p, &values[count])) == nullptr) return count;
    ++count;
  }
  while (count < max_values && (p = rare_step(p, &values[count])) != nullptr) ++count;
  return count;
}

}  // namespace
}  // namespace lorvex::simd
