#pragma once
// The byte classes of the line grammar, each defined once for a single
// byte and for a block of bytes alike. For a byte, eq and in_range are
// plain compares and a class is a truth value; for a block (simd/), they
// are the block type's compares and a class is its mask of 64 bytes.
//
// Everything here has internal linkage: the vector units compile it for
// their own instructions (simd/target.h), and no unit's copy may stand in
// for another's.
#include <cstdint>

namespace lorvex {
namespace {

// For a byte, 1 where true: the classes combine them with "|" as they
// combine masks.
constexpr int eq(unsigned char c, char x) { return c == static_cast<unsigned char>(x); }

// lo <= c <= hi, as unsigned bytes.
constexpr int in_range(unsigned char c, char lo, char hi) {
  return static_cast<unsigned char>(c - static_cast<unsigned char>(lo)) <=
         static_cast<unsigned char>(hi - lo);
}

// Letters to lower case; other bytes change too, but never into 'a' to 'f'
// unless they are 'A' to 'F'.
constexpr unsigned char ascii_lower(unsigned char c) { return static_cast<unsigned char>(c | 0x20); }

// White space: blank, tab, LF, vertical tab, form feed, CR; no other byte,
// whatever the locale.
template <class Bytes>
constexpr auto white_space(const Bytes& c) {
  return eq(c, ' ') | in_range(c, '\t', '\r');
}

template <class Bytes>
constexpr auto decimal_digit(const Bytes& c) {
  return in_range(c, '0', '9');
}

template <class Bytes>
constexpr auto hex_digit(const Bytes& c) {
  return in_range(c, '0', '9') | in_range(ascii_lower(c), 'a', 'f');
}

template <class Bytes>
constexpr auto line_end(const Bytes& c) {
  return eq(c, '\n');
}

// The first non-white byte of a data record or of a comment.
template <class Bytes>
constexpr auto line_mark(const Bytes& c) {
  return eq(c, '*') | eq(c, '#');
}

template <class Bytes>
constexpr auto zero_byte(const Bytes& c) {
  return eq(c, '\0');
}

// The role of a byte in a value list: a digit of a value, the separator
// between values (white space), or the end of the list (any other byte;
// the stepwise scan reads on past a sign or a 0x prefix). The vector
// units' lookup tables are built from it.
enum class list_role { digit, separator, end };

constexpr list_role list_role_of(unsigned char c) {
  return hex_digit(c) != 0 ? list_role::digit : white_space(c) != 0 ? list_role::separator : list_role::end;
}

// The value of a hexadecimal digit: '0'-'9' keep their low nibble, the
// letters (bit 6 set) add 9.
constexpr int hex_value(unsigned char c) { return (c & 0x0F) + ((c >> 6) & 1) * 9; }

}  // namespace
}  // namespace lorvex
