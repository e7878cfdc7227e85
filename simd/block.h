#pragma once
// The contract of a block type: what each family of jobs needs of the type
// that an instruction set gives them (sse2.h, avx2.h, avx512.h, neon.h,
// wasm128.h),
// one concept per family. Each unit checks its type against the families
// it compiles, so that a missing operation is one line in the build.
//
// A new instruction set is then:
//   1. its block type, 64 bytes of input, in NAME.h: byte_block first;
//   2. its unit, NAME.cpp: simd/unit_prelude.h, its target region
//      (target.h), the jobs' headers, a static_assert for each family it
//      compiles, and its table of kernels;
//   3. the table in all_kernels() (kernels.cpp), and its features in the
//      detection there;
//   4. what it does better its own way: an overload of a job's step for
//      its type (list_masks_of, digits_of), or a kernel of its own in a
//      file named after the set and the job (avx512_line_index.h).
// The tests then run every job at the new level against the scalar code.
#include <concepts>
#include <cstdint>

#include "base/byte_classes.h"

namespace lorvex::simd {

// Bytes: load and store 64 at a time, compare them with a byte or a range
// (byte_classes.h defines the classes with these), and give one bit per
// byte of a compare. Every job reads its input so: the line copy, the line
// kind and head, and stage one's index.
template <class Block>
concept byte_block = requires(const Block& b, const unsigned char* in, char* out) {
  { Block::load(in) } -> std::same_as<Block>;
  b.store(out);
  { Block::splat(std::uint8_t{0}) } -> std::same_as<Block>;
  { bits(eq(b, 'x') | in_range(b, 'a', 'f')) } -> std::same_as<std::uint64_t>;
  { bits(white_space(b)) } -> std::same_as<std::uint64_t>;
  { bits(hex_digit(b)) } -> std::same_as<std::uint64_t>;
  { bits(line_end(b)) } -> std::same_as<std::uint64_t>;
};

// Values from windows of digits (the value list, stage one's values):
// eight bytes per 64-bit lane, their digits' nibbles joined into a value.
template <class Block>
concept value_block = byte_block<Block> &&
    requires(const Block& b, const char* text, const std::uint32_t* last, std::int32_t* out) {
  { Block::gather_windows(text, last) } -> std::same_as<Block>;
  { (b & b) + b } -> std::same_as<Block>;
  { andnot(b, ~b) | b } -> std::same_as<Block>;
  { shr16<6>(b) } -> std::same_as<Block>;
  { shl16<3>(b) } -> std::same_as<Block>;
  { shr64<8>(b) } -> std::same_as<Block>;
  { join_nibbles(b) } -> std::same_as<Block>;
  store_low_words(b, out);
};

// Sixteen int32 values and eight doubles at a time: the list text's
// thousandths (list_text.h).
template <class Block>
concept number_block = requires(const Block& b, const std::int32_t* values, typename Block::doubles d) {
  { Block::load_values(values, 16) } -> std::same_as<Block>;
  { Block::doubles::splat(0.5) } -> std::same_as<typename Block::doubles>;
  { abs32(b) } -> std::same_as<Block>;
  { shl32(b, 1) } -> std::same_as<Block>;
  { bits_above_u32(b, 1u) } -> std::same_as<std::uint32_t>;
  { to_doubles(b, 0) } -> std::same_as<typename Block::doubles>;
  { abs(d) * d / d + d - d } -> std::same_as<typename Block::doubles>;
  { truncate(d, d) } -> std::same_as<Block>;
  { bits_at_least(d, d) | bits_below(d, d) | bits_above(d, d) } -> std::same_as<std::uint32_t>;
};

// The digits and marks of the list text's pieces, from multiplications
// within lanes (lay_out_pieces and place_pieces).
template <class Block>
concept digit_block = number_block<Block> && requires(const Block& b, std::int32_t* out) {
  { Block::splat16(std::uint16_t{0}) } -> std::same_as<Block>;
  { Block::splat32(0u) } -> std::same_as<Block>;
  { Block::splat64(std::uint64_t{0}) } -> std::same_as<Block>;
  store32(b, out);
  { add32(sub32(b, b), b) } -> std::same_as<Block>;
  { eq32(b, b) } -> std::same_as<Block>;
  { gt32(b, b) } -> std::same_as<Block>;
  { sign32(b) ^ b } -> std::same_as<Block>;
  { sub16(mul16(b, b), b) } -> std::same_as<Block>;
  { mul_small(b, std::int16_t{100}) } -> std::same_as<Block>;
  { div10000(b) } -> std::same_as<Block>;
  { shr32<20>(shl32<16>(b)) } -> std::same_as<Block>;
  { shr16<10>(shl16<8>(b)) } -> std::same_as<Block>;
};

// The list text's pieces laid out by a byte shuffle (lay_out_pieces).
template <class Block>
concept shuffle_block = digit_block<Block> &&
    requires(const Block& b, const unsigned char* table, char* out) {
  Block::lay_out_piece(table, table, out);
  { zip32_low(b, b) } -> std::same_as<Block>;
  { zip32_high(b, b) } -> std::same_as<Block>;
  { zip64_low(b, b) } -> std::same_as<Block>;
  { zip64_high(b, b) } -> std::same_as<Block>;
};

// A lookup of 16 bytes per byte (a byte shuffle), for stage one's classes
// by nibbles; without it, stage one classifies by compares.
template <class Block>
concept byte_lookup_block = byte_block<Block> && requires(const Block& b, const unsigned char* table) {
  { Block::table16(table) } -> std::same_as<Block>;
  { lookup(b, b) } -> std::same_as<Block>;
  { bits_any(b, b) } -> std::same_as<std::uint64_t>;
  { shr16<4>(b) & b } -> std::same_as<Block>;
};

}  // namespace lorvex::simd
