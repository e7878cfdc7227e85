#pragma once
// What the line scan takes from one line (scan/line_scan.h); the vector
// head (simd/line_head.h) fills it too.
#include <cstdint>

namespace lorvex {

struct scanned_line {
  char kind = 0;  // first non-white character; 0 for a blank line
  char id_digits[100] = {};
  std::int32_t clock_khz = 0;
  std::int32_t count = 0;
  std::int32_t ticks = 0;
  std::int32_t values_offset = 0;
  // -1 for a blank line, else how many of kind, id_digits, clock_khz,
  // count and ticks this scan assigned (in that order).
  std::int32_t fields_converted = -1;
  // This scan found the fourth separator and set values_offset.
  bool has_value_list = false;
};

}  // namespace lorvex
