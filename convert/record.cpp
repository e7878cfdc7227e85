#include "convert/record.h"

#include <cstdio>
#include <cstring>

#include "base/build_stamp.h"
#include "base/byte_order.h"
#include "base/int_text.h"
#include "convert/number_text.h"
#include "os/os.h"

namespace lorvex {
namespace {

// Echoes one piece of the record line on the console.
void echo_piece(text_output& echo, const char* begin, const char* end) {
  put_raw(echo, begin, static_cast<std::size_t>(end - begin));
  end_piece(echo);
}

}  // namespace

void format_time_stamp(std::int64_t t, char* out) {
  static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  os::calendar_time c;
  if (!os::local_time(t, c) || c.weekday < 0 || c.weekday > 6 || c.month < 0 || c.month > 11) {
    std::strcpy(out, "(null)");
    return;
  }
  // The text always fits: the year has at most 19 digits.
  (void)std::snprintf(out, time_stamp_size, "%s %s %02d %02d:%02d:%02d %04lld\n", days[c.weekday],
                      months[c.month], c.day, c.hour, c.minute, c.second, static_cast<long long>(c.year));
}

void write_output_header(text_output& out) {
  put_text(out, "# lorvex built : ");
  put_text(out, build_date);
  put_text(out, " ");
  put_text(out, build_time);
  put_text(out, "\n# run on ");
  char stamp[time_stamp_size];
  format_time_stamp(os::now(), stamp);
  put_text(out, stamp);
  put_text(out, "\n");
}

namespace {

// The record line of a record whose fields, rate and values are found: one
// body for both roads, inlined into each.
[[gnu::always_inline]] inline void write_record(text_output& out, const record_fields& r, double rate,
                                                const std::int32_t* values, int count, sequence_state& seq,
                                                clock_forms& forms, bool add_trailer, text_output* echo) {
  if (seq.has_previous && load_le64(seq.previous_id) == r.id_low &&
      load_le64(seq.previous_id + 8) == r.id_high)
    seq.sequence_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq.sequence_number) + 1u);
  else
    seq.sequence_number = 0;
  seq.has_previous = true;
  store_le64(seq.previous_id, r.id_low);
  store_le64(seq.previous_id + 8, r.id_high);

  if (r.clock_khz != forms.clock_khz) {
    forms.clock_khz = r.clock_khz;
    forms.values = make_quotient_form(16, r.clock_khz);
    forms.period = make_quotient_form(1, r.clock_khz);
  }

  // Each piece is formatted straight into the output buffer; the console
  // echo, when tracing, copies it from there.
  constexpr std::size_t head_max = 1 + 16 + 1 + 11 + 2 * (2 + number_text_max);
  constexpr std::size_t tail_max = 6 + 4;  // the trailer and two line ends
  static_assert(head_max + max_list_values * quotient_piece_room + tail_max <= output_block_size);
  char* const head =
      reserve(out, head_max + static_cast<std::size_t>(count) * quotient_piece_room + tail_max);
  char* p = head;
  *p++ = '*';
  // The id's two words, then only its digits counted: a copy of variable
  // length costs more than the whole head.
  store_le64(p, r.id_low);
  store_le64(p + 8, r.id_high);
  p += r.id_length;
  *p++ = '.';
  p = format_int(seq.sequence_number, p);
  *p++ = ',';
  *p++ = ' ';
  p = format_number(rate, p);
  *p++ = ',';
  *p++ = ' ';
  p = format_quotient(r.ticks, forms.period, p);  // the text of period

  // Each value's text is that of the double values[i] * 16.0 / clock,
  // found with integer arithmetic. A terminal sees each piece as it comes;
  // any other console gets the whole line in one copy, and the list is
  // written several values at a time.
  const quotient_form& scaled = forms.values;
  if (echo != nullptr && echo->immediate) {
    echo_piece(*echo, head, p);
    for (int i = 0; i < count; ++i) {
      char* const piece = p;
      *p++ = ',';
      *p++ = ' ';
      p = format_quotient(values[i], scaled, p);
      echo_piece(*echo, piece, p);
    }
  } else {
    p = format_quotient_list(values, count, scaled, p);
    if (echo != nullptr) put_raw(*echo, head, static_cast<std::size_t>(p - head));
  }
  if (echo != nullptr) {
    put_raw(*echo, crlf, 2);
    end_piece(*echo);
  }
  if (add_trailer) p = copy_text(p, ", 9999");
  out.len = static_cast<std::size_t>(copy_text(copy_text(p, crlf), crlf) - out.buf.get());
}

}  // namespace

void convert_data_record(text_output& out, const scanned_line& s, const char* line, sequence_state& seq,
                         clock_forms& forms, bool add_trailer, text_output* echo) {
  const record_fields r = record_fields_of(s);
  // The list is scanned first, so that the room of the whole record line
  // is known before any of it is written.
  std::int32_t values[max_list_values];
  const int count =
      r.values_offset >= 0 ? scan_value_list(line, r.values_offset, values, max_list_values) : 0;
  write_record(out, r, rate_of(r), values, count, seq, forms, add_trailer, echo);
}

void convert_record(text_output& out, const record_fields& r, double rate, const std::int32_t* values,
                    int count, sequence_state& seq, clock_forms& forms, bool add_trailer, text_output* echo) {
  write_record(out, r, rate, values, count, seq, forms, add_trailer, echo);
}

}  // namespace lorvex
