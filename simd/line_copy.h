#pragma once
// The line copy, over the block type of a vector unit: each block of 64
// bytes is stored where the line goes and its LF found in the same pass.
// Compiled inside the unit's target region.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_classes.h"

namespace lorvex::simd {
namespace {

template <class Block>
std::size_t copy_to_line_end(const unsigned char* src, std::size_t reach, char* dst) {
  for (std::size_t i = 0;; i += 64) {
    const Block c = Block::load(src + i);
    c.store(dst + i);
    const std::uint64_t lf = bits(line_end(c));
    if (lf != 0) return std::min(i + static_cast<std::size_t>(std::countr_zero(lf)), reach);
    if (i + 64 >= reach) return reach;
  }
}

}  // namespace
}  // namespace lorvex::simd
