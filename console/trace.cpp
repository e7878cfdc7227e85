#include "console/trace.h"

#include <bit>
#include <cstring>

#include "base/byte_order.h"
#include "base/int_text.h"

namespace lorvex {
namespace {

// Each print is written straight into the console's buffer, with its line
// ends as CR LF already, and counted once it is complete.
void written(text_output& console, const char* start, const char* end) {
  console.len += static_cast<std::size_t>(end - start);
  end_piece(console);
}

}  // namespace

void trace_line_header(text_output& console, std::int32_t line_number) {
  char* const start = reserve(console, 32);
  char* const p = format_int(line_number, copy_text(start, "\r\nLINE # "));
  written(console, start, copy_text(p, "\r\n"));
}

void trace_scan(text_output& console, const scanned_line& s) {
  char* const start = reserve(console, 32);
  char* p = start;
  *p++ = '[';
  p = format_int(s.fields_converted, p);
  *p++ = ']';
  *p++ = ' ';
  *p++ = s.kind;
  *p++ = ' ';
  written(console, start, p);

  // The id holds at most 12 digits and a zero byte after them, so the
  // column is never cut; its length comes from two words. Twelve bytes
  // are copied whatever its length, the id and what follows it: a copy of
  // variable length costs more for so few bytes.
  constexpr std::size_t width = 14;
  char* const column = reserve(console, width + 12);
  const std::uint64_t low = zero_byte_bits(load_le64(s.id_digits));
  const std::size_t len =
      low != 0
          ? static_cast<std::size_t>(std::countr_zero(low) >> 3)
          : 8 + static_cast<std::size_t>(std::countr_zero(zero_byte_bits(load_le64(s.id_digits + 8))) >> 3);
  std::memset(column, ' ', width);
  std::memcpy(column + width - len, s.id_digits, 12);
  written(console, column, column + width);
}

void trace_header_fields(text_output& console, const record_fields& r) {
  char* const start = reserve(console, 64);
  char* p = start;
  *p++ = ' ';
  p = format_int(r.clock_khz, p);
  p = format_int(r.count, copy_text(p, "KHz  #"));
  *p++ = ' ';
  p = format_int(r.ticks, p);
  written(console, start, copy_text(p, "\r\n"));
}

}  // namespace lorvex
