#include "app/run.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/options.h"
#include "base/build_stamp.h"
#include "console/keypress.h"
#include "console/trace.h"
#include "convert/comment.h"
#include "convert/record.h"
#include "os/os.h"
#include "scan/indexed_line.h"
#include "scan/line_reader.h"
#include "scan/line_scan.h"

namespace lorvex {
namespace {

// One console print, made of several texts.
void say(text_output& console, std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) put_text(console, t);
  end_piece(console);
}

void print_usage(text_output& console) {
  say(console, {"\n\nlorvex (", build_date, " ", build_time, ") from : ", home_url, "\n",
                "Usage : lorvex <options> [input file name] [output file name] \n",
                "Reads the SD (encoded) datalogger timing file and writes it a an ASC-II format\n",
                "options: \n", "-q enable quiet mode\n", "-d enable debug level 1 (keypress stops) \n",
                "-D enable debug level 2 (no action at this time)\n",
                "-N add a trailing number to the end of each sequence\n"});
}

}  // namespace

// The conversion stops after more than this many lines in a row that are
// neither data records nor comments.
constexpr std::int32_t non_record_limit = 30;

void convert_file(input_file& in, text_output& out, const run_options& opt, text_output& console) {
  write_output_header(out);
  alignas(16) char line[line_buffer_size + line_padding] = {};
  scanned_line s;
  sequence_state seq;
  clock_forms forms;
  std::int32_t non_record_run = 0;
  line_number number;
  text_output* const trace = opt.quiet != 0 ? nullptr : &console;
  const bool add_trailer = opt.add_trailer != 0;

  // The line after a record is taken apart before the record is written,
  // so that the next record's divisions run while this one's text is made:
  // two lines, the current one and the one after it, each with its rate.
  indexed_line lines[2];
  double rates[2] = {};
  int current = 0;
  bool looked_ahead = false;
  indexed_kind ahead = indexed_kind::none;
  const auto take_apart = [&](int i) {
    const indexed_kind kind = next_indexed_line(in, trace != nullptr, lines[i]);
    if (kind == indexed_kind::record) rates[i] = rate_of(lines[i].fields);
    return kind;
  };

  while (!out.failed && !in.ended && non_record_run <= non_record_limit) {
    // The next line, taken apart where it lies when stage one indexed it
    // and it is of a form the index settles; a traced run shows the line
    // scan's findings of every other line, so it takes only records so.
    const indexed_line& l = lines[current];
    const indexed_kind k = looked_ahead ? ahead : in.indexed ? take_apart(current) : indexed_kind::none;
    looked_ahead = false;
    if (opt.debug_level != 0 && key_pending()) break;
    if (trace != nullptr) trace_line_header(console, number);
    switch (k) {
      case indexed_kind::record:
        in.pos = l.end;
        non_record_run = 0;
        ahead = take_apart(1 - current);
        looked_ahead = true;
        if (trace != nullptr) {
          fill_scanned_line(l, s);
          trace_scan(console, s);
          trace_header_fields(console, l.fields);
        }
        convert_record(out, l.fields, rates[current], l.values, l.value_count, seq, forms, add_trailer,
                       trace);
        current = 1 - current;
        continue;
      case indexed_kind::comment:
        in.pos = l.end;
        non_record_run = 0;
        copy_comment_line(out, l.text, true);
        continue;
      case indexed_kind::plain:
        in.pos = l.end;
        ++non_record_run;
        continue;
      case indexed_kind::none:
      case indexed_kind::per_line:
        break;
    }

    // Any other line: read into the line buffer and scanned there.
    if (!read_line(in, line)) break;
    if (trace != nullptr) {
      s.kind = 0;
      scan_line(line, s);
      trace_scan(console, s);
    } else {
      // Quiet, only a data record needs its fields.
      s.kind = line_kind(line);
      if (s.kind == '*') scan_line(line, s);
    }
    switch (s.kind) {
      case '#':
        non_record_run = 0;
        copy_comment_line(out, line);
        break;
      case '*':
        non_record_run = 0;
        if (trace != nullptr) trace_header_fields(console, record_fields_of(s));
        convert_data_record(out, s, line, seq, forms, add_trailer, trace);
        break;
      default:
        ++non_record_run;
        break;
    }
  }
  release_keyboard();
}

int run(int argc, const char* const* argv) {
  text_output console;
  const os::file standard_output = os::standard_output();
  attach_output(console, standard_output, os::is_interactive(standard_output));

  command_line cmd;
  if (!parse_command_line(argc, argv, cmd)) {
    print_usage(console);
    flush_output(console);
    return exit_cannot_read;
  }
  const run_options& opt = cmd.options;
  say(console, {"lorvex ", cmd.input_name, " ", cmd.output_name, " : ", build_date, " ", build_time, "\n"});

  // The input is read before the output is created: an input that opens
  // but cannot be read leaves the output as it was. An input that standard
  // output goes to (lorvex IN OUT >> IN) would be read on into the run's
  // own trace: it is refused.
  input_file in;
  const os::file in_fd = os::open_input(cmd.input_name);
  if (in_fd != os::no_file) attach_input(in, in_fd);
  if (in_fd == os::no_file || os::is_same_file(standard_output, cmd.input_name) || !read_first_block(in)) {
    say(console, {"Can not read ", cmd.input_name, "\n"});
    if (in_fd != os::no_file) os::close(in_fd);
    flush_output(console);
    return exit_cannot_read;
  }
  // Creating the output would empty an input of the same name, or the
  // file that the console text goes to (lorvex IN OUT > OUT), which would
  // then hold both, one over the other.
  const bool taken =
      os::is_same_file(in_fd, cmd.output_name) || os::is_same_file(standard_output, cmd.output_name);
  const os::file out_fd = taken ? os::no_file : os::open_output(cmd.output_name);
  if (out_fd == os::no_file) {
    say(console, {"Can not write ", cmd.output_name, "\n"});
    os::close(in_fd);
    flush_output(console);
    return exit_cannot_write;
  }

  text_output out;
  attach_output(out, out_fd, false);
  convert_file(in, out, opt, console);

  os::close(in_fd);
  const bool written = close_output(out);
  int status = exit_ok;
  if (in.failed) {
    say(console, {"Can not read ", cmd.input_name, "\n"});
    status = exit_cannot_read;
  }
  if (!written) {
    say(console, {"Can not write ", cmd.output_name, "\n"});
    if (status == exit_ok) status = exit_cannot_write;
  }
  flush_output(console);
  return status;
}

}  // namespace lorvex
