#pragma once
// The output file: its two header lines and one record line of
// three-decimal numbers per data record (comments: comment.h).
#include <cstdint>
#include <string_view>

#include "base/text_output.h"
#include "convert/number_text.h"
#include "scan/line_scan.h"

namespace lorvex {

struct sequence_state {
  bool has_previous = false;
  char previous_id[16] = {};  // the id, then zero bytes: it compares as two words
  std::int32_t sequence_number = 0;
};

// The quotient forms of one clock rate: the list values (times 16) and the
// period. Most record lines have the clock rate of the line before, so the
// forms are made again only when it changes.
struct clock_forms {
  std::int32_t clock_khz = 0;
  quotient_form values = make_quotient_form(16, 0);
  quotient_form period = make_quotient_form(1, 0);
};

// The run line's time stamp for t (seconds since 1970, UTC) in local
// time: "Mon Mar 07 09:05:02 2011" and a LF (25 characters), or "(null)"
// when no local time can be formed. Writes a zero byte after it; out needs
// room for time_stamp_size bytes.
inline constexpr int time_stamp_size = 64;
void format_time_stamp(std::int64_t t, char* out);

// The build line and the run line, stamped with the current local time.
void write_output_header(text_output& out);

// A record's rate: its count over its period, the ticks over the clock
// rate. (The period's own text comes from the integers.) Two divisions, one
// after the other: a run starts them early where it can.
inline double rate_of(const record_fields& r) {
  const double period = r.ticks / static_cast<double>(r.clock_khz);
  return r.count / period;
}

// Numbers the record, converts it and writes its record line; line is in
// a buffer with line_padding bytes after its zero byte. forms holds those
// of the last clock rate, and is updated. When echo is given, the record
// line's text without trailer goes there too, ending in one LF.
void convert_data_record(text_output& out, const scanned_line& s, const char* line, sequence_state& seq,
                         clock_forms& forms, bool add_trailer, text_output* echo);

// The same for a record whose value list is scanned already: its count
// values (at most max_list_values), and its rate_of.
void convert_record(text_output& out, const record_fields& r, double rate, const std::int32_t* values,
                    int count, sequence_state& seq, clock_forms& forms, bool add_trailer, text_output* echo);

}  // namespace lorvex
