#pragma once
// The line grammar of the timing file.
//
// A line is taken apart as "%1s %12[0-9] %*c %x %*c %x %*c %x %*c %n":
// the kind character, 1 to 12 decimal id digits, then three hexadecimal
// header fields each after a one-character separator, a fourth separator,
// and the offset of the value list. Only the line text counts: the buffer
// up to its first zero byte.
//
// The scans run on the vector kernels of the run (simd/kernels.h): the
// line grammar takes the stepwise code here where a kernel leaves a head,
// and the value list takes the list step of base/hex_number.h where a
// kernel leaves a value (the scalar table's list scan is that step alone).
// Every level gives the same fields and values. The buffer that holds a
// line must have line_padding readable bytes after its zero byte.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"
#include "base/scanned_line.h"
#include "simd/kernels.h"

namespace lorvex {

using simd::line_padding;
using simd::max_list_values;

// What a data record line is converted from: only what its own scan
// assigned. An id it did not assign is empty, a header field is 0, and
// without the fourth separator the value list is empty (values_offset -1).
struct record_fields {
  // The id's digits (at most 12) as two words packed from text
  // (byte_order.h), zero bytes after them, and how many there are.
  std::uint64_t id_low;
  std::uint64_t id_high;
  std::size_t id_length;
  std::int32_t clock_khz;
  std::int32_t count;
  std::int32_t ticks;
  std::int32_t values_offset;
};

// The length of an id as scanned_line holds it: at most 12 digits and a
// zero byte after them, in at least 16 readable bytes. Found from two
// words, without a loop.
inline std::size_t id_length(const char* id_digits) {
  const std::uint64_t low = zero_byte_bits(load_le64(id_digits));
  if (low != 0) return static_cast<std::size_t>(std::countr_zero(low) >> 3);
  return 8 + static_cast<std::size_t>(std::countr_zero(zero_byte_bits(load_le64(id_digits + 8))) >> 3);
}

// The id's words of the length digits at digits: the bytes past them
// cleared (16 bytes readable from digits).
inline void load_id(const char* digits, std::size_t length, record_fields& r) {
  r.id_length = length;
  r.id_low = load_le64(digits);
  r.id_high = load_le64(digits + 8);
  if (length < 8) {
    r.id_low &= (std::uint64_t{1} << (8 * length)) - 1;
    r.id_high = 0;
  } else {  // the id ends by its twelfth digit
    r.id_high &= (std::uint64_t{1} << (8 * (length - 8))) - 1;
  }
}

inline record_fields record_fields_of(const scanned_line& s) {
  const std::int32_t f = s.fields_converted;
  // Member by member: a 32-bit compiler clears a whole struct with a call.
  record_fields r;
  r.id_length = 0;
  r.id_low = r.id_high = 0;
  if (f >= 2) load_id(s.id_digits, id_length(s.id_digits), r);
  r.clock_khz = f >= 3 ? s.clock_khz : 0;
  r.count = f >= 4 ? s.count : 0;
  r.ticks = f >= 5 ? s.ticks : 0;
  r.values_offset = f >= 5 && s.has_value_list ? s.values_offset : -1;
  return r;
}

// Scans line into s. Assigns only the fields the grammar reaches; the
// others keep what an earlier scan left. The caller clears kind first.
void scan_line(const char* line, scanned_line& s);

// The kind scan_line would find: the line's first non-white character, 0
// for a blank line. Enough for a line that is not a data record when no
// trace shows its fields.
char line_kind(const char* line);

// The value-list scan from offset: step by step, a hexadecimal number and
// the white space after it, until a step finds no number. Stores up to
// max_values values and returns how many it stored. A line of at most
// 1199 characters holds at most max_list_values.
//
// Hexadecimal numbers, here and in the header fields: white space, an
// optional sign, an optional 0x prefix, then at least one digit; the low 32
// bits are kept and a "-" applies after the digits.
int scan_value_list(const char* line, std::int32_t offset, std::int32_t* values, int max_values);

}  // namespace lorvex
