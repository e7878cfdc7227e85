#pragma once
// The values of the list's blocks at AVX-512, in place of
// value_runs_by_windows: each block's bytes are classified by one byte
// permute that gives their class and their value as a digit at once, the
// positions of the runs' last digits are taken by a byte compress, and
// each run's eight bytes are gathered from the block and the one before
// it by another byte permute, eight runs per register; no block is read
// twice and no position goes through memory. Compiled inside the target
// region of avx512.cpp.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_classes.h"
#include "simd/avx512.h"
#include "simd/value_list.h"

namespace lorvex::simd {
namespace {

// For the g-th eight values of a block's positions: each 64-bit lane l
// gathers the eight bytes that end at position 8g + l of the block, from
// the block (table bytes 64 to 127) and the one before it (0 to 63).
constexpr struct window_index_table {
  alignas(64) unsigned char spread[8][64];  // position byte of each lane, in all its bytes
  alignas(64) unsigned char back[64];       // 64 - 7 + the byte's place in its lane
  alignas(64) unsigned char gather[64];     // byte 4l + j of the values: byte 6 - 2j of lane l
  alignas(64) unsigned char iota[64];       // 0 to 63
  constexpr window_index_table() : spread(), back(), gather(), iota() {
    for (int g = 0; g < 8; ++g)
      for (int i = 0; i < 64; ++i) spread[g][i] = static_cast<unsigned char>(8 * g + i / 8);
    for (int i = 0; i < 64; ++i) back[i] = static_cast<unsigned char>(64 - 7 + i % 8);
    for (int i = 0; i < 32; ++i) gather[i] = static_cast<unsigned char>(8 * (i / 4) + 6 - 2 * (i % 4));
    for (int i = 0; i < 64; ++i) iota[i] = static_cast<unsigned char>(i);
  }
} window_indexes;

// The class of each ASCII byte by its role in a list: a digit's value,
// 0x40 for a separator, 0xFF for a byte that ends the list. A byte permute
// looks up 64 bytes at once in its two halves, by the low seven bits of
// each byte; bytes from 0x80 on end the list whatever they find there.
constexpr unsigned char white_class = 0x40;
constexpr struct byte_class_table {
  alignas(64) unsigned char value[128];
  constexpr byte_class_table() : value() {
    for (int c = 0; c < 128; ++c) {
      const auto b = static_cast<unsigned char>(c);
      switch (list_role_of(b)) {
        case list_role::digit:
          value[c] = static_cast<unsigned char>(hex_value(b));
          break;
        case list_role::separator:
          value[c] = white_class;
          break;
        case list_role::end:
          value[c] = 0xFF;
          break;
      }
    }
  }
} byte_class_values;

// The values of eight runs whose bytes (as classes) end in the top byte of
// each 64-bit lane of classes.
[[gnu::always_inline]] inline __m256i window_values_avx512(__m512i classes) {
  // The bytes up to the last one that is not a digit are cut: the top bit
  // of every class from 16 on (every byte that is not a digit) after an
  // unsigned saturating add that leaves the digits' values below 0x80; the
  // lane's leading zeros then count the bits of its last digits, and two
  // shifts clear the rest.
  const __m512i other = _mm512_and_si512(_mm512_adds_epu8(classes, _mm512_set1_epi8(0x70)),
                                         _mm512_set1_epi8(static_cast<char>(0x80)));
  const __m512i cut = _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_lzcnt_epi64(other));
  const __m512i nibbles = _mm512_sllv_epi64(_mm512_srlv_epi64(classes, cut), cut);
  // Two digits per 16 bits, each pair a byte of the value, the first pair
  // the highest: one byte permute gathers the four bytes of each lane,
  // lowest first, into the eight 32-bit values.
  const __m512i pairs = _mm512_maddubs_epi16(nibbles, _mm512_set1_epi16(0x0110));
  return _mm512_castsi512_si256(_mm512_permutexvar_epi8(_mm512_load_si512(window_indexes.gather), pairs));
}

value_runs avx512_value_runs(const char* p, std::int32_t* values, int room) {
  value_runs r;
  int count = 0;
  const __m512i iota = _mm512_load_si512(window_indexes.iota);
  const __m512i back = _mm512_load_si512(window_indexes.back);
  const __m512i class_low = _mm512_load_si512(byte_class_values.value);
  const __m512i class_high = _mm512_load_si512(byte_class_values.value + 64);
  __m512i previous = _mm512_set1_epi8(-1);  // the classes before the first block: other bytes
  for (std::size_t b = 0; b < list_blocks && !r.stopped; ++b) {
    const char* const block = p + 64 * b;
    const __m512i c = _mm512_loadu_si512(block);
    // Bytes from 0x80 on keep their own value, above every class but other.
    const __m512i classes = _mm512_mask2_permutex2var_epi8(class_low, c, ~_mm512_movepi8_mask(c), class_high);
    std::uint64_t digit = _mm512_cmplt_epu8_mask(classes, _mm512_set1_epi8(16));
    std::uint64_t white = _mm512_cmpeq_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(white_class)));
    const std::uint64_t other = cut_at_other(digit, white);
    r.stopped = other != 0;
    // The next block's first byte, read only when this block has no other byte.
    const std::uint64_t next_white =
        !r.stopped && white_space(static_cast<unsigned char>(block[64])) ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t ends = digit & ((white >> 1) | next_white);
    int n = std::popcount(ends);
    if (n > room - count) n = room - count;
    if (n > 0) {
      // Sixteen values whatever n is (a block mostly holds 8 to 16; the
      // stores keep n of them), more only for a block of short values.
      const __m512i positions = _mm512_maskz_compress_epi8(ends, iota);
      const auto kept = static_cast<std::uint32_t>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n)));
      for (int g = 0; g < 2 || 8 * g < n; ++g) {
        const __m512i index = _mm512_add_epi8(
            _mm512_permutexvar_epi8(_mm512_load_si512(window_indexes.spread[g]), positions), back);
        const __m512i windows = _mm512_permutex2var_epi8(previous, index, classes);
        const auto group_kept = static_cast<__mmask8>(
            g < 2 ? kept >> (8 * g) : _bzhi_u32(0xFFu, static_cast<unsigned>(n - 8 * g)));
        _mm256_mask_storeu_epi32(values + count + std::ptrdiff_t{8} * g, group_kept,
                                 window_values_avx512(windows));
      }
      count += n;
      const auto last =
          static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << (n - 1), ends)));
      r.resume = 64 * b + last + 1;
      if (count == room) break;
    }
    if (r.stopped) r.stop = 64 * b + static_cast<std::size_t>(std::countr_zero(other));
    previous = classes;
  }
  r.count = count;
  return r;
}

}  // namespace
}  // namespace lorvex::simd
