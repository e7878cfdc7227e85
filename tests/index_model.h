#pragma once
// What stage one must find in a block, byte by byte: the model that the
// unit tests and the fuzz targets hold every level's index_block to.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_classes.h"
#include "simd/block_index.h"

namespace lorvex::test {

struct index_model {
  // Entry 0 stands for a line end just before the block.
  std::vector<std::uint32_t> line_end{~std::uint32_t{0}};
  std::vector<std::uint32_t> others_to{0};
  std::vector<std::uint32_t> values_to{0};
  std::vector<std::int32_t> values;
  std::vector<bool> white;
  std::vector<bool> other;
};

inline index_model model_of(const unsigned char* text, std::size_t n) {
  index_model m;
  const auto white_at = [&](std::size_t p) { return p < n && white_space(text[p]) != 0; };
  const auto digit_at = [&](std::size_t p) { return p < n && hex_digit(text[p]) != 0; };
  // A sign between white space and a digit begins a value.
  const auto lead_at = [&](std::size_t p) {
    return (text[p] == '-' || text[p] == '+') && p > 0 && white_at(p - 1) && digit_at(p + 1);
  };
  std::uint32_t value = 0;
  std::uint32_t others = 0;
  bool negative = false;
  for (std::size_t p = 0; p < n; ++p) {
    const bool digit = digit_at(p);
    const bool white = white_at(p);
    if (text[p] == '\n') {
      m.line_end.push_back(static_cast<std::uint32_t>(p));
      m.others_to.push_back(others);
      m.values_to.push_back(static_cast<std::uint32_t>(m.values.size()));
    }
    const bool other = !digit && !white && !lead_at(p);
    m.white.push_back(white);
    m.other.push_back(other);
    if (other) ++others;
    if (digit && (p == 0 || !digit_at(p - 1))) negative = p > 0 && text[p - 1] == '-' && lead_at(p - 1);
    value = digit ? value * 16u + static_cast<std::uint32_t>(hex_value(text[p])) : 0;
    if (digit && white_at(p + 1))
      m.values.push_back(static_cast<std::int32_t>(negative ? 0u - value : value));
  }
  return m;
}

// Whether the index of the same n bytes holds what the model says.
inline bool index_matches(const simd::block_index& x, const index_model& m, std::size_t n) {
  const auto bit = [](const std::uint64_t* b, std::size_t p) { return ((b[p / 64] >> (p % 64)) & 1) != 0; };
  if (x.bytes != n || x.lines + 1 != m.line_end.size() || x.values != m.values.size()) return false;
  for (std::size_t i = 0; i < m.line_end.size(); ++i)
    if (x.line_end[i] != m.line_end[i] || x.others_to[i] != m.others_to[i] ||
        x.values_to[i] != m.values_to[i])
      return false;
  for (std::size_t i = 0; i < m.values.size(); ++i)
    if (x.value[i] != m.values[i]) return false;
  for (std::size_t p = 0; p < n; ++p)
    if (bit(x.white, p) != m.white[p] || bit(x.other, p) != m.other[p]) return false;
  return true;
}

}  // namespace lorvex::test
