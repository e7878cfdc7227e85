#pragma once
// What stage one finds in an input block, in one vector pass over its
// 64-byte chunks (the index_block kernel), for stage two to take the
// block's lines apart where they lie (scan/indexed_line.h): every line end
// with the counts of two kinds of bytes before it, and per chunk the bits
// that a record's head is read from. Positions are offsets from the
// block's first byte; the bytes from the block's length on count as other
// bytes.
//
// A line is a record of the common form when its first byte that is not
// white space is '*' and, from there, its bytes that are neither white
// space nor a hexadecimal digit ("other") are exactly that '*' and four
// separators, with digits and no white space between them. (A '+' or '-'
// between white space and a digit is not an other byte: it begins a value,
// and a '-' negates it.) Its values are
// then the runs of digits that white space ends after the fourth
// separator, all of them in the line. The last digit of each such run is a
// value end, and value holds the runs' values in order: the line's values
// are the entries from the count of value ends before its start to the
// count before its end.
//
//            0  1  2  3  4  5  6  7  8  9  10 11 12 13 14
//   text     *  4  2  ,  A  ,  5  ,  6  ,  1  F  sp 7  LF
//   white    .  .  .  .  .  .  .  .  .  .  .  .  1  .  1
//   other    1  .  .  1  .  1  .  1  .  1  .  .  .  .  .
//   value end.  .  .  .  .  .  .  .  .  .  .  1  .  1  .   a digit that white space follows
#include <cstddef>
#include <cstdint>

namespace lorvex::simd {

// The most bytes an indexed block holds: a read of 128 KiB and a CR held
// over from the read before.
inline constexpr std::size_t index_block_max = std::size_t{128} * 1024 + 1;
inline constexpr std::size_t index_chunks = index_block_max / 64 + 1;

// Room past the counts that the kernels may write in whole groups.
inline constexpr std::size_t index_slack = 64;

struct block_index {
  std::size_t bytes = 0;   // the block's length
  std::size_t lines = 0;   // its line ends (LF bytes)
  std::size_t values = 0;  // its value ends
  // Entry i + 1 for the i-th line end: its position, and how many other
  // bytes and value ends lie before it. Entry 0 stands for a line end just
  // before the block: position -1 (as unsigned), counts 0.
  std::uint32_t line_end[index_block_max + 1 + index_slack];
  std::uint32_t others_to[index_block_max + 1 + index_slack];
  std::uint32_t values_to[index_block_max + 1 + index_slack];
  // Per chunk of 64 bytes, one bit per byte, the first byte the lowest.
  std::uint64_t white[index_chunks + 1];  // white space, LF and CR included
  std::uint64_t other[index_chunks + 1];  // neither white space nor a hexadecimal digit
  // The value of each run of digits that white space ends, in order: the
  // low 32 bits of its last eight digits. (Every run needs a byte of white
  // space after it: at most half the bytes.) The kernels may take them
  // from the eight bytes that end each run, gathered in window first.
  std::int32_t value[index_block_max / 2 + 1 + index_slack];
  std::uint64_t window[index_block_max / 2 + 1 + index_slack];
  // The entries of value that a '-' negates (each takes three bytes).
  std::uint32_t negated[index_block_max / 3 + 1];
};

// The bits of chunk bitmap m from byte at on: bit 0 is byte at. Reads the
// chunk after at's, which the index always has.
inline std::uint64_t bits_from(const std::uint64_t* m, std::size_t at) {
  const std::size_t word = at / 64;
  const unsigned shift = at % 64;
  // The second word shifted by 64 - shift, in two steps: by 64 at shift 0.
  return (m[word] >> shift) | ((m[word + 1] << 1) << (63 - shift));
}

}  // namespace lorvex::simd
