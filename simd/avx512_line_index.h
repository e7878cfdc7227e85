#pragma once
// Stage one at AVX-512, in place of index_block: each chunk's bytes are
// classified by one byte permute that gives their class and their value
// as a digit at once (as in avx512_value_runs.h), the last digits of the
// runs that white space ends are taken by a byte compress, and their
// values gathered from the chunk and the one before it by another byte
// permute while the chunk is in its register: no position goes through
// memory. Compiled inside the target region of avx512.cpp.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_classes.h"
#include "simd/avx512_value_runs.h"
#include "simd/block_index.h"
#include "simd/line_index.h"

namespace lorvex::simd {
namespace {

void avx512_index_block(const unsigned char* text, std::size_t n, block_index& x) {
  const std::size_t chunks = (n + 63) / 64;
  index_counts counts;
  const __m512i iota = _mm512_load_si512(window_indexes.iota);
  const __m512i back = _mm512_load_si512(window_indexes.back);
  const __m512i class_low = _mm512_load_si512(byte_class_values.value);
  const __m512i class_high = _mm512_load_si512(byte_class_values.value + 64);
  __m512i previous = _mm512_set1_epi8(-1);  // the classes before the first chunk: other bytes
  for (std::size_t c = 0; c < chunks; ++c) {
    const unsigned char* const p = text + 64 * c;
    const __m512i bytes = _mm512_loadu_si512(p);
    // Bytes from 0x80 on keep their own value, above every class but other.
    const __m512i classes =
        _mm512_mask2_permutex2var_epi8(class_low, bytes, ~_mm512_movepi8_mask(bytes), class_high);
    const chunk_masks m =
        cut_at({_mm512_cmplt_epu8_mask(classes, _mm512_set1_epi8(16)),
                _mm512_cmpeq_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(white_class))),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')) |
                    _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+')),
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'))},
               c, n);
    // The next chunk's first byte; none past the text.
    chunk_masks next{};
    if (64 * c + 64 < n) {
      next.digit = hex_digit(p[64]) ? 1 : 0;
      next.white = white_space(p[64]) ? 1 : 0;
    }
    const chunk_ends e = index_chunk<avx512::block>(x, c, m, next, counts);
    note_negated<avx512::block>(x, e, counts);
    const std::uint64_t end = e.ends;
    const int count = std::popcount(end);
    // Sixteen values whatever the count is (a chunk mostly holds 8 to 16),
    // more only for a chunk of short values; the count keeps those that are.
    const __m512i positions = _mm512_maskz_compress_epi8(end, iota);
    for (int g = 0; g < 2 || 8 * g < count; ++g) {
      const __m512i index = _mm512_add_epi8(
          _mm512_permutexvar_epi8(_mm512_load_si512(window_indexes.spread[g]), positions), back);
      const __m512i windows = _mm512_permutex2var_epi8(previous, index, classes);
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(x.value + counts.ends + std::size_t{8} * static_cast<unsigned>(g)),
          window_values_avx512(windows));
    }
    counts.ends += static_cast<std::uint32_t>(count);
    previous = classes;
  }
  finish_index(x, n, chunks, counts);
}

}  // namespace
}  // namespace lorvex::simd
