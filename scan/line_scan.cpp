#include "scan/line_scan.h"

#include "base/byte_classes.h"
#include "base/hex_number.h"

namespace lorvex {
namespace {

// The grammar step by step: the reference, and the path of the lines that
// the vector head leaves (a sign or a 0x prefix in the head, a long head).
void scan_line_stepwise(const char* line, scanned_line& s) {
  s.has_value_list = false;
  const char* p = skip_white(line);
  if (*p == '\0') {
    s.fields_converted = -1;
    return;
  }
  s.kind = *p++;
  s.fields_converted = 1;

  p = skip_white(p);
  int n = 0;
  for (; n < 12 && decimal_digit(static_cast<unsigned char>(p[n])); ++n) s.id_digits[n] = p[n];
  if (n == 0) return;
  s.id_digits[n] = '\0';
  p += n;
  s.fields_converted = 2;

  std::int32_t* const fields[3] = {&s.clock_khz, &s.count, &s.ticks};
  for (std::int32_t* field : fields) {
    p = skip_white(p);
    if (*p == '\0') return;
    p = hex_number(p + 1, field);  // past the separator
    if (p == nullptr) return;
    ++s.fields_converted;
  }

  p = skip_white(p);
  if (*p == '\0') return;
  p = skip_white(p + 1);
  s.values_offset = static_cast<std::int32_t>(p - line);
  s.has_value_list = true;
}

}  // namespace

void scan_line(const char* line, scanned_line& s) {
  if (!simd::active_kernels().scan_head(line, s)) scan_line_stepwise(line, s);
}

char line_kind(const char* line) { return simd::active_kernels().line_kind(line); }

int scan_value_list(const char* line, std::int32_t offset, std::int32_t* values, int max_values) {
  return simd::active_kernels().scan_value_list(line, offset, values, max_values);
}

}  // namespace lorvex
