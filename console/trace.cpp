#include "console/trace.h"

#include <cstring>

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

void count_up(line_number& n) {
  if (n.value < 0 || n.value >= 999999999) {  // a sign, or a tenth digit
    n.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n.value) + 1u);
    n.length = static_cast<std::size_t>(format_int(n.value, n.digits) - n.digits);
    return;
  }
  ++n.value;
  std::size_t i = n.length;
  while (i > 0 && n.digits[i - 1] == '9') n.digits[--i] = '0';
  if (i > 0) {
    ++n.digits[i - 1];
  } else {  // 9, 99, ... become 10, 100, ...
    n.digits[0] = '1';
    n.digits[n.length++] = '0';
  }
}

void trace_line_header(text_output& console, line_number& n) {
  count_up(n);
  char* const start = reserve(console, 32);
  char* const p = copy_text(copy_text(start, crlf), "LINE # ");
  std::memcpy(p, n.digits, sizeof n.digits);  // one copy of fixed length
  written(console, start, copy_text(p + n.length, crlf));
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

  // The id holds at most 12 digits, so the column is never cut. Twelve
  // bytes are copied whatever its length, the id and what follows it: a
  // copy of variable length costs more for so few bytes.
  constexpr std::size_t width = 14;
  char* const column = reserve(console, width + 12);
  const std::size_t len = id_length(s.id_digits);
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
  written(console, start, copy_text(p, crlf));
}

}  // namespace lorvex
