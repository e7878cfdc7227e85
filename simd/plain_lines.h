#pragma once
// The lines that a quiet run only counts (blank lines and other text that
// is neither a data record nor a comment), over the block type of a vector
// unit, 64 bytes at a time. Compiled inside the unit's target region.
//
// Per block: the LF bytes, the white space other than LF, the '*' and '#'
// bytes and the zero bytes. Each line starts at the block's start or
// after a LF; adding the starts to the white-space mask carries each start
// over the white space that leads its line, onto the line's first other
// byte (its LF when the line is blank). Those bytes, up to the first '*'
// or '#' among them, are the plain lines; they pass with one count, so
// that runs of such lines of every kind and length cost no branch per
// line. A comment that ends them, whole in the block and without a zero
// byte, is handed on from the same masks: its text without the line end,
// the CR of a CR LF dropped as the line reader drops it.
//
//            0  1  2  3  4  5  6  7  8
//   text     sp LF sp x  LF ht #  c  LF
//   lf       .  1  .  .  1  .  .  .  1
//   white    1  .  1  .  .  1  .  .  .    but LF
//   starts   1  .  1  .  .  1  .  .  .    byte 0, and each byte after a LF
//   first    .  1  .  1  .  .  1  .  .    (white + starts) & ~white
//   mark     .  .  .  .  .  .  1  .  .    among first: the comment "#c"
//
// Two plain lines (a blank one and "x"), then the comment.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/byte_classes.h"
#include "simd/kernels.h"

namespace lorvex::simd {
namespace {

struct line_masks {
  std::uint64_t lf;
  std::uint64_t white;  // but LF
  std::uint64_t mark;   // '*' and '#'
  std::uint64_t zero;
};

// Takes the plain lines of the block at text + at whose masks are m, and
// the comment after them; returns whether the next block goes on.
[[gnu::always_inline]] inline bool take_plain_lines(line_masks m, const unsigned char* text, std::size_t n,
                                                    std::size_t& at, plain_lines_found& found) {
  if (n - at < 64) m.lf &= (std::uint64_t{1} << (n - at)) - 1;
  if (m.lf == 0) return false;  // no whole line here: read_line takes it
  // The starts of the lines that end in this block, the last LF's line
  // the last of them.
  const std::uint64_t through_last = ~std::uint64_t{0} >> std::countl_zero(m.lf);
  const std::uint64_t starts = (1 | (m.lf << 1)) & through_last;
  const std::uint64_t first = (m.white + starts) & ~m.white;
  const std::uint64_t stop = first & m.mark;
  // The lines before the first that stops, all of them when none does.
  const std::uint64_t ends = stop != 0 ? m.lf & ((stop & (0 - stop)) - 1) : m.lf;
  found.lines += static_cast<std::size_t>(std::popcount(ends));
  const auto start = static_cast<std::size_t>(64 - std::countl_zero(ends));  // of the line after them
  at += start;
  if (stop == 0) return true;
  // A data record or a comment; the comment's line ends in this block.
  const auto kind_at = static_cast<std::size_t>(std::countr_zero(stop));
  const auto end = static_cast<std::size_t>(std::countr_zero(m.lf & (~std::uint64_t{0} << kind_at)));
  const std::uint64_t line = (~std::uint64_t{0} << start) & ((std::uint64_t{1} << end) - 1);
  if (text[at - start + kind_at] == '#' && (m.zero & line) == 0) {
    const unsigned char* const from = text + at;
    const std::size_t length = end - start;
    found.comment_text = length > 0 && from[length - 1] == '\r' ? length - 1 : length;
    found.comment_bytes = length + 1;
  }
  return false;
}

template <class Block>
plain_lines_found plain_lines(const unsigned char* text, std::size_t n) {
  plain_lines_found found;
  std::size_t at = 0;
  while (at < n) {
    const Block c = Block::load(text + at);
    const std::uint64_t lf = bits(line_end(c));
    const line_masks m{lf, bits(white_space(c)) & ~lf, bits(line_mark(c)), bits(zero_byte(c))};
    if (!take_plain_lines(m, text, n, at, found)) break;
  }
  found.bytes = at;
  return found;
}

}  // namespace
}  // namespace lorvex::simd
