#include "scan/line_scan.h"

#include "scan/line_scan_simd.h"

namespace lorvex {
namespace {

// White space is the six ASCII bytes only, whatever the locale.
inline bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of each byte as a hexadecimal digit, or -1.
constexpr struct hex_table {
  signed char value[256];
  constexpr hex_table() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<signed char>(c - 'A' + 10);
  }
} hex_digits;

inline int hex_digit(char c) { return hex_digits.value[static_cast<unsigned char>(c)]; }

inline const char* skip_white(const char* p) {
  while (is_white(*p)) ++p;
  return p;
}

inline const char* hex_number(const char* p, std::int32_t* value) {
  p = skip_white(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  int d = hex_digit(*p);
  if (d < 0) return nullptr;
  std::uint32_t v = 0;
  do {
    v = v * 16u + static_cast<std::uint32_t>(d);
    d = hex_digit(*++p);
  } while (d >= 0);
  if (negative) v = 0u - v;
  *value = static_cast<std::int32_t>(v);
  return p;
}

}  // namespace

record_fields record_fields_of(const scanned_line& s) {
  const std::int32_t f = s.fields_converted;
  static const char no_id[16] = {};
  return {f >= 2 ? s.id_digits : no_id, f >= 3 ? s.clock_khz : 0, f >= 4 ? s.count : 0, f >= 5 ? s.ticks : 0,
          f >= 5 && s.has_value_list ? s.values_offset : -1};
}

void scan_line(const char* line, scanned_line& s, vector_level level) {
  if (level != vector_level::scalar && scan_head_vector(level, line, s)) return;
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
  for (; n < 12 && is_digit(p[n]); ++n) s.id_digits[n] = p[n];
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

char line_kind(const char* line) { return *skip_white(line + first_text(line)); }

const char* scan_list_step(const char* p, std::int32_t* value) {
  p = hex_number(p, value);
  return p != nullptr ? skip_white(p) : nullptr;
}

int scan_value_list(const char* line, std::int32_t offset, std::int32_t* values, int max_values,
                    vector_level level) {
  if (level != vector_level::scalar) return scan_value_list_vector(level, line, offset, values, max_values);
  // Step by step: a number and the white space after it, until a step
  // finds no number.
  const char* p = line + offset;
  int count = 0;
  while (count < max_values && (p = scan_list_step(p, &values[count])) != nullptr) ++count;
  return count;
}

}  // namespace lorvex
