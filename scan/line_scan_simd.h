#pragma once
// The vector paths of the line scan and the line copy, in
// line_scan_simd.cpp, and the step of the scalar scan that they take for
// the rare forms.
#include <cstddef>
#include <cstdint>

#include "base/vector_level.h"
#include "scan/line_scan.h"

namespace lorvex {

// One step of the value-list scan at p: a hexadecimal number (white space
// before it skipped) into *value, and the white space after it. Returns
// where the next step begins, or nullptr when there is no number.
const char* scan_list_step(const char* p, std::int32_t* value);

// scan_value_list with the instructions of level (sse2 or avx2). On other
// processors than x86-64 it takes the scalar path.
int scan_value_list_vector(vector_level level, const char* line, std::int32_t offset, std::int32_t* values,
                           int max_values);

// The line scan from masks of the line's first 32 bytes: fills s as
// scan_line does and returns true. Returns false, s unchanged, for a line
// with a sign or a 0x prefix before a header field or a head longer than
// those bytes, and on other processors than x86-64.
bool scan_head_vector(vector_level level, const char* line, scanned_line& s);

// How many white-space bytes lead the line, as far as one look sees: on
// x86-64 its first 16 bytes are read and classified at once (16 when all
// are white space), elsewhere 0. The caller steps through the rest.
std::size_t first_text(const char* line);

// The whole lines at the start of text (each ending in a LF within its n
// bytes) whose first byte that is not white space is neither '*' nor '#':
// blank lines and other text, which a quiet run only counts. When the line
// after them is a comment of at most 64 bytes with its line end, without
// a zero byte, it is described too. The count may stop short of the last
// such line, and a comment may go unreported; at the scalar level and on
// other processors than x86-64 the count is 0. Reads whole 64-byte
// blocks: up to 63 bytes past n.
struct plain_lines_found {
  std::size_t lines = 0;          // how many
  std::size_t bytes = 0;          // the bytes they take
  std::size_t comment_text = 0;   // the comment after them: its text without the line end, 0 for none
  std::size_t comment_bytes = 0;  // ... and its bytes with the line end
};
plain_lines_found plain_lines(vector_level level, const unsigned char* text, std::size_t n);

// Copies src to dst up to and including the first LF among its first
// reach bytes, or reach bytes when there is none, and returns the index
// of that LF, or reach. The vector levels copy whole blocks of 16 to 64
// bytes: src is read and dst written up to 63 bytes further.
std::size_t copy_to_line_end(vector_level level, const unsigned char* src, std::size_t reach, char* dst);

}  // namespace lorvex
