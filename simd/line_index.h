#pragma once
// Stage one of a run over an input block (block_index.h), over the block
// type of a vector unit: each chunk of 64 bytes is loaded once and
// classified into its line ends, white space, hexadecimal digits and
// other bytes. The eight bytes that end each run of digits that white
// space ends are copied out in order as the chunk is indexed, and the
// runs' values are then taken from them eight at a time, a block of
// windows in one load. Compiled inside the unit's target region.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_classes.h"
#include "simd/block_index.h"
#include "simd/value_list.h"

namespace lorvex::simd {
namespace {

// Copies the eight bytes that end at each set bit of ends (the last digit
// of a run, in chunk) to out, in order, and returns how many there are.
// The first sure ones are copied whatever their number (past it, the
// eight bytes that end the chunk), so that the usual count costs no
// branch; out needs room for sure more.
template <int sure>
[[gnu::always_inline]] inline std::size_t copy_windows(std::uint64_t ends, const unsigned char* chunk,
                                                       std::uint64_t* out) {
  const int count = std::popcount(ends);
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
};

template <class Block>
[[gnu::always_inline]] inline chunk_masks chunk_masks_of(const unsigned char* p) {
  const Block b = Block::load(p);
  const list_masks m = list_masks_of(b);
  return {m.digit, m.white, bits(line_end(b))};
}

// The running counts of the index.
struct index_counts {
  std::size_t lines = 0;
  std::uint32_t others = 0;  // before the chunk at hand
  std::uint32_t ends = 0;    // ... and value ends
};

// One chunk into the index, the bytes from n on taken as other bytes: its
// white space and other bytes, and its line ends with the counts before
// each (a value end before a LF in the chunk has its white space after it
// in the chunk too). Returns the masks so cut.
[[gnu::always_inline]] inline chunk_masks index_chunk(block_index& x, std::size_t c, std::size_t n, chunk_masks m,
                                                      index_counts& counts) {
  if (64 * c + 64 > n) {
    const std::uint64_t text = (std::uint64_t{1} << (n % 64)) - 1;
    m.digit &= text;
    m.white &= text;
    m.lf &= text;
  }
  const std::uint64_t other = ~(m.digit | m.white);
  x.white[c] = m.white;
  x.other[c] = other;
  const std::uint64_t ends = m.digit & (m.white >> 1);
  for (std::uint64_t lf = m.lf; lf != 0; lf &= lf - 1) {
    const auto at = static_cast<unsigned>(std::countr_zero(lf));
    const std::uint64_t before = (std::uint64_t{1} << at) - 1;
    const std::size_t i = ++counts.lines;
    x.line_end[i] = static_cast<std::uint32_t>(64 * c) + at;
    x.others_to[i] = counts.others + static_cast<std::uint32_t>(std::popcount(other & before));
    x.values_to[i] = counts.ends + static_cast<std::uint32_t>(std::popcount(ends & before));
  }
  counts.others += static_cast<std::uint32_t>(std::popcount(other));
  return m;
}

// The entry before the first line end, the chunk after the last, and the
// counts.
inline void finish_index(block_index& x, std::size_t n, std::size_t chunks, const index_counts& counts) {
  x.line_end[0] = ~std::uint32_t{0};
  x.others_to[0] = x.values_to[0] = 0;
  x.white[chunks] = x.other[chunks] = 0;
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
  chunk_masks previous{};
  for (std::size_t c = 0; c <= chunks; ++c) {
    const chunk_masks m = c < chunks ? chunk_masks_of<Block>(text + 64 * c) : chunk_masks{};
    if (c > 0) {
      // The chunk before: a run ends where white space follows, also the
      // first byte of this chunk.
      const std::uint64_t end = previous.digit & ((previous.white >> 1) | (m.white << 63));
      counts.ends += static_cast<std::uint32_t>(copy_windows<16>(end, text + 64 * (c - 1), x.window + counts.ends));
    }
    // Past the last chunk: no white space, no run ends at the text's end.
    previous = c < chunks ? index_chunk(x, c, n, m, counts) : chunk_masks{};
  }
  finish_index(x, n, chunks, counts);
  // The values, in whole groups of eight windows.
  for (std::size_t i = 0; i < counts.ends; i += 8) window_values(Block::load(x.window + i), x.value + i);
}

}  // namespace
}  // namespace lorvex::simd
