#include "console/trace.h"

#include <cstring>

#include "base/int_text.h"

namespace lorvex {

// The texts below are written with their line ends as CR LF already: put_raw
// need not look for LF in them.

void trace_line_header(text_output& console, std::int32_t line_number) {
  char text[32] = "\r\nLINE # ";
  char* p = format_int(line_number, text + 9);
  *p++ = '\r';
  *p++ = '\n';
  put_raw(console, text, static_cast<std::size_t>(p - text));
  end_piece(console);
}

void trace_scan(text_output& console, const scanned_line& s) {
  char text[32] = "[";
  char* p = format_int(s.fields_converted, text + 1);
  *p++ = ']';
  *p++ = ' ';
  *p++ = s.kind;
  *p++ = ' ';
  put_raw(console, text, static_cast<std::size_t>(p - text));
  end_piece(console);

  // The id holds at most 12 digits, so the column is never cut. Twelve
  // bytes are copied whatever its length, the id and what follows it: a
  // copy of variable length costs more for so few bytes.
  constexpr std::size_t width = 14;
  char column[width + 12];
  const std::size_t len = strnlen(s.id_digits, 12);
  std::memset(column, ' ', width);
  std::memcpy(column + width - len, s.id_digits, 12);
  put_raw(console, column, width);
  end_piece(console);
}

void trace_header_fields(text_output& console, const record_fields& r) {
  char text[64] = " ";
  char* p = format_int(r.clock_khz, text + 1);
  std::memcpy(p, "KHz  #", 6);
  p = format_int(r.count, p + 6);
  *p++ = ' ';
  p = format_int(r.ticks, p);
  *p++ = '\r';
  *p++ = '\n';
  put_raw(console, text, static_cast<std::size_t>(p - text));
  end_piece(console);
}

}  // namespace lorvex
