#pragma once
// The per-line trace on the console. Each function is one print; on a
// terminal it is visible at once. The echo of a record line is written by
// convert_data_record itself.
#include <cstdint>

#include "base/text_output.h"
#include "scan/line_scan.h"

namespace lorvex {

// The number "LINE #" shows, kept as its text too: counting up is then a
// carry over the last digits, not a new text for every line.
struct line_number {
  std::int32_t value = 0;
  char digits[12] = {'0'};  // "%d" of value, not terminated
  std::size_t length = 1;
};

// Adds one to n as an int32 counts: after 2147483647 comes -2147483648.
void count_up(line_number& n);

// Counts n up and prints "\nLINE # %d\n" with it, before each read.
void trace_line_header(text_output& console, line_number& n);

// "[%d] %c " and the id column "%14.14s", after each scan. A blank line's
// kind 0 is written as a zero byte.
void trace_scan(text_output& console, const scanned_line& s);

// " %dKHz  #%d %d\n" with the header fields a data record is converted
// from.
void trace_header_fields(text_output& console, const record_fields& r);

}  // namespace lorvex
