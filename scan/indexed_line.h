#pragma once
// Stage two: the lines of an input block that stage one indexed
// (simd/block_index.h), taken apart where they lie in the block, without
// being copied out. A data record of the common form gives its fields and
// values from the index; in a quiet run a comment gives its text, and any
// other line is only counted. What the index does not settle (a line that
// crosses the block's end or is longer than a read, a record with white
// space, a sign or a 0x prefix in its head, with anything but digits and
// white space in its list, or with a longer id) is left to read_line and
// the line scan, which give the same result by another road.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/scanned_line.h"
#include "scan/line_reader.h"
#include "scan/line_scan.h"

namespace lorvex {

enum class indexed_kind {
  none,      // the index holds no whole line at the reading point
  per_line,  // a line for read_line and the line scan
  record,    // a data record: the fields and values of indexed_line
  comment,   // a comment without a zero byte: the text of indexed_line
  plain,     // a line that is neither record nor comment (blank, or other text)
};

struct indexed_line {
  std::size_t end = 0;  // one past its line end, in the block
  // A record: what it is converted from (its values_offset, from the
  // line's start, in a traced run only), and its values.
  record_fields fields{};
  const std::int32_t* values = nullptr;
  int value_count = 0;
  // A comment: its text without the line end (64 bytes readable from its
  // start).
  std::string_view text;
};

// What the line at in's reading point is, and its parts, when stage one
// indexed it whole; the reading point stays. A traced run (traced) takes
// only records so, with their values_offset: it shows what the line scan
// finds in every other line.
indexed_kind next_indexed_line(input_file& in, bool traced, indexed_line& l);

// What the line scan would have assigned of a record taken from the
// index (for the trace).
void fill_scanned_line(const indexed_line& l, scanned_line& s);

}  // namespace lorvex
