#pragma once
// The line's kind and head, over the block type of a vector unit: masks of
// the line's first 64 bytes (decimal digits, hexadecimal digits, white
// space, the zero byte) give each field's end as the first bit past a run
// of ones. A sign or a 0x prefix before a header field, and a head longer
// than those bytes, are left to the stepwise scan. Compiled inside the
// unit's target region.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_classes.h"
#include "base/byte_order.h"
#include "base/hex_number.h"
#include "simd/kernels.h"

namespace lorvex::simd {
namespace {

// The line's first byte that is not white space: most often the first
// byte, else from one mask.
template <class Block>
char line_kind(const char* line) {
  if (!white_space(static_cast<unsigned char>(line[0]))) return line[0];
  const std::uint64_t text = ~bits(white_space(Block::load(line)));
  if (text != 0) return line[std::countr_zero(text)];
  return *skip_white(line + 64);
}

constexpr std::size_t head_size = 64;

// One bit per byte of the head, each mask in a word of its own.
struct head_masks {
  std::uint64_t decimal;
  std::uint64_t hex;
  std::uint64_t white;
  std::uint64_t zero;
};

// The bits of mask from bit at on; none past the head.
[[gnu::always_inline]] inline std::uint64_t bits_from(std::uint64_t mask, std::size_t at) {
  return at < 64 ? mask >> at : 0;
}

// The low 32 bits of the hexadecimal digits line[start, end).
[[gnu::always_inline]] inline std::uint32_t run_value(const char* line, std::size_t start, std::size_t end) {
  if (end < 8) {
    std::uint32_t v = 0;
    for (std::size_t i = start; i < end; ++i)
      v = v * 16u + static_cast<std::uint32_t>(hex_value(static_cast<unsigned char>(line[i])));
    return v;
  }
  return hex_run_value(line + end, end - start);
}

// The line grammar over the masks: kind, id and the three header fields
// with their separators, white space anywhere between them, ending where
// the line text does. Returns false, s unchanged, for what it leaves to
// the stepwise scan.
[[gnu::always_inline]] inline bool head_from_masks(const char* line, const head_masks& m, scanned_line& s) {
  const auto past_white = [&m](std::size_t at) {
    return at + static_cast<std::size_t>(std::countr_one(bits_from(m.white, at)));
  };
  const auto at_zero = [&m](std::size_t at) { return (bits_from(m.zero, at) & 1) != 0; };
  std::size_t at = past_white(0);
  if (at >= head_size) return false;
  if (at_zero(at)) {
    s.fields_converted = -1;
    s.has_value_list = false;
    return true;
  }
  const char kind = line[at++];
  int fields = 1;
  std::uint64_t id_low = 0;
  std::uint64_t id_high = 0;
  std::uint32_t header[3] = {};
  bool has_list = false;
  std::size_t values_at = 0;
  at = past_white(at);
  if (at >= head_size) return false;
  const auto id_run = static_cast<std::size_t>(std::countr_one(bits_from(m.decimal, at)));
  if (at + id_run >= head_size && id_run < 12) return false;  // more digits may follow
  if (id_run > 0) {
    // The id and zero bytes after it, as two words.
    const std::size_t id_bits = 8 * (id_run < 12 ? id_run : 12);
    id_low = load_le64(line + at) & (id_bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << id_bits) - 1);
    id_high = load_le64(line + at + 8) & (id_bits <= 64 ? 0 : (std::uint64_t{1} << (id_bits - 64)) - 1);
    at += id_bits / 8;
    fields = 2;
    for (std::uint32_t& field : header) {
      at = past_white(at);
      if (at >= head_size) return false;
      if (at_zero(at)) break;  // no separator
      at = past_white(at + 1);
      if (at + 1 >= head_size) return false;
      const char c = line[at];
      if (c == '+' || c == '-' || (c == '0' && (line[at + 1] | 0x20) == 'x')) return false;
      const auto run = static_cast<std::size_t>(std::countr_one(bits_from(m.hex, at)));
      if (run == 0) break;  // no number
      if (at + run >= head_size) return false;
      field = run_value(line, at, at + run);
      at += run;
      ++fields;
    }
    if (fields == 5) {
      at = past_white(at);
      if (at >= head_size) return false;
      if (!at_zero(at)) {  // the fourth separator
        values_at = static_cast<std::size_t>(skip_white(line + at + 1) - line);
        has_list = true;
      }
    }
  }
  s.kind = kind;
  s.fields_converted = fields;
  s.has_value_list = has_list;
  if (fields >= 2) {
    store_le64(s.id_digits, id_low);
    store_le64(s.id_digits + 8, id_high);
  }
  if (fields >= 3) s.clock_khz = static_cast<std::int32_t>(header[0]);
  if (fields >= 4) s.count = static_cast<std::int32_t>(header[1]);
  if (fields >= 5) s.ticks = static_cast<std::int32_t>(header[2]);
  if (has_list) s.values_offset = static_cast<std::int32_t>(values_at);
  return true;
}

template <class Block>
bool scan_head(const char* line, scanned_line& s) {
  const Block c = Block::load(line);
  const head_masks m{bits(decimal_digit(c)), bits(hex_digit(c)), bits(white_space(c)), bits(zero_byte(c))};
  return head_from_masks(line, m, s);
}

}  // namespace
}  // namespace lorvex::simd
