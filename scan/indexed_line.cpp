#include "scan/indexed_line.h"

#include <bit>
#include <cstring>

#include "base/byte_classes.h"
#include "base/byte_order.h"
#include "base/hex_number.h"

namespace lorvex {
namespace {

using simd::bits_from;
using simd::block_index;

// The record at text + k, from its '*' to the i-th line end at lf, in a
// line that starts after the line end before: when its head is of the
// common form. The '*' and four separators are its only bytes that are
// neither white space nor hexadecimal digits, no white space comes before
// the fourth separator, and the id has 1 to 12 decimal digits. The grammar
// then takes exactly these fields, and the list after the fourth separator
// is runs of digits that white space ends: the line's value ends.
bool take_record(const unsigned char* text, const block_index& x, std::size_t i, std::size_t k,
                 std::size_t lf, bool traced, indexed_line& l) {
  const std::uint64_t other = bits_from(x.other, k);  // the '*' in bit 0
  std::uint64_t rest = other & (other - 1);
  const auto s1 = static_cast<unsigned>(std::countr_zero(rest));
  rest &= rest - 1;
  const auto s2 = static_cast<unsigned>(std::countr_zero(rest));
  rest &= rest - 1;
  const auto s3 = static_cast<unsigned>(std::countr_zero(rest));
  rest &= rest - 1;
  const auto s4 = static_cast<unsigned>(std::countr_zero(rest));  // 64 without a fourth separator here
  if (s4 >= 64 || k + s4 >= lf) return false;
  const std::uint64_t head = ~std::uint64_t{0} >> (63 - s4);
  // No white space, no two separators side by side (every field has a
  // digit), an id of at most 12, and nothing but digits and white space
  // after the fourth separator.
  if (((bits_from(x.white, k) | (other & (other >> 1))) & head) != 0 || s1 > 13) return false;
  if (x.others_to[i] - x.others_to[i - 1] != 5) return false;
  // A zero byte ends the line's text: no separator; and a field "0"
  // before an x is a 0x prefix, not a number and a separator.
  const char* const p = reinterpret_cast<const char*>(text + k);
  const auto separator_ok = [p](unsigned at) { return p[at] != '\0' && (p[at] | 0x20) != 'x'; };
  if (p[s1] == '\0' || !separator_ok(s2) || !separator_ok(s3) || !separator_ok(s4)) return false;

  // The id: decimal digits, which unlike the letters have no bit 6.
  record_fields& r = l.fields;
  load_id(p + 1, s1 - 1, r);
  if (((r.id_low | r.id_high) & 0x4040404040404040u) != 0) return false;
  r.clock_khz = static_cast<std::int32_t>(hex_run_value(p + s2, s2 - s1 - 1));
  r.count = static_cast<std::int32_t>(hex_run_value(p + s3, s3 - s2 - 1));
  r.ticks = static_cast<std::int32_t>(hex_run_value(p + s4, s4 - s3 - 1));
  l.values = x.value + x.values_to[i - 1];
  l.value_count = static_cast<int>(x.values_to[i] - x.values_to[i - 1]);
  if (!traced) return true;
  // Where the list starts: past the white space after the fourth
  // separator, at most to the end of the line's text (where the line
  // reader puts its zero byte, after the LF that ends a CR LF).
  std::size_t at = k + s4 + 1;
  for (;;) {
    const auto white = static_cast<std::size_t>(std::countr_one(bits_from(x.white, at)));
    at += white;
    if (white < 64 || at > lf) break;
  }
  const std::size_t text_end = text[lf - 1] == '\r' ? lf : lf + 1;
  r.values_offset = static_cast<std::int32_t>((at < text_end ? at : text_end) - k);
  return true;
}

}  // namespace

indexed_kind next_indexed_line(input_file& in, bool traced, indexed_line& l) {
  if (!in.indexed) return indexed_kind::none;
  const block_index& x = in.index[0];
  // Line ends that the line reader passed already.
  std::size_t i = in.next_line;
  while (i <= x.lines && x.line_end[i] < in.pos) ++i;
  in.next_line = i;
  if (i > x.lines) return indexed_kind::none;
  const std::size_t pos = in.pos;
  const std::size_t lf = x.line_end[i];
  l.end = lf + 1;
  // A line longer than a read is read in pieces (a CR LF of a line one
  // byte longer is left to the reader too), and so is what follows the
  // first piece: the counts of the index hold from a line's start.
  if (lf - pos >= line_max || static_cast<std::uint32_t>(x.line_end[i - 1] + 1) != pos)
    return indexed_kind::per_line;
  const unsigned char* const text = in.block;
  std::size_t k = pos;  // the line's first byte that is not white space
  if (white_space(text[k])) {
    const auto white = static_cast<std::size_t>(std::countr_one(bits_from(x.white, k)));
    if (white == 64) return indexed_kind::per_line;
    k += white;
  }
  if (k <= lf && text[k] == '*') {
    if (!take_record(text, x, i, k, lf, traced, l)) return indexed_kind::per_line;
    if (traced) l.fields.values_offset += static_cast<std::int32_t>(k - pos);
    return indexed_kind::record;
  }
  if (traced) return indexed_kind::per_line;
  if (k > lf || text[k] != '#') return indexed_kind::plain;
  // A comment's text ends at a zero byte, and so would its copy: the
  // line reader takes such a line.
  const char* const start = reinterpret_cast<const char*>(text + pos);
  std::size_t length = lf - pos;
  if (std::memchr(start, 0, length) != nullptr) return indexed_kind::per_line;
  if (length > 0 && start[length - 1] == '\r') --length;
  l.text = std::string_view(start, length);
  return indexed_kind::comment;
}

void fill_scanned_line(const indexed_line& l, scanned_line& s) {
  s.kind = '*';
  s.fields_converted = 5;
  const record_fields& r = l.fields;
  store_le64(s.id_digits, r.id_low);
  store_le64(s.id_digits + 8, r.id_high);
  s.clock_khz = r.clock_khz;
  s.count = r.count;
  s.ticks = r.ticks;
  s.values_offset = r.values_offset;
  s.has_value_list = true;
}

}  // namespace lorvex
