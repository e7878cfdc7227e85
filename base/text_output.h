#pragma once
// A buffered text-mode writer: every LF is written as CR LF, every other
// byte unchanged. Used for the output file and for standard output.
// Text laid out in place with reserve() writes its line ends as crlf.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/heap_array.h"
#include "os/os.h"

namespace lorvex {

inline constexpr std::size_t output_block_size = std::size_t{512} * 1024;

// A line end as the file and the console get it.
inline constexpr char crlf[] = "\r\n";

struct text_output {
  os::file fd = os::no_file;
  bool immediate = false;  // write out every piece at once (a terminal)
  bool failed = false;     // a write failed; everything after it is dropped
  std::size_t len = 0;
  // Allocated once with the writer, never on the stack: the program runs
  // with a small stack.
  heap_array<char> buf = allocate_array<char>(output_block_size);
};

void attach_output(text_output& out, os::file fd, bool immediate);

// Appends text, LF written as CR LF.
void put_text(text_output& out, std::string_view text);

// Appends bytes that hold no LF, unchanged.
void put_raw(text_output& out, const char* p, std::size_t n);

// Copies a piece of text to p, without a terminating zero, and returns one
// past its end: for text laid out in room that reserve() gave.
inline char* copy_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// Appends one line end (CR LF).
inline void end_line(text_output& out);

// Room for n more bytes (n <= output_block_size) at the end of the
// buffer, written out first when needed. Bytes placed there count once
// out.len is moved past them.
inline char* reserve(text_output& out, std::size_t n);

// Writes out what is buffered. Returns false once any write has failed.
bool flush_output(text_output& out);

// Flushes, then closes the file. Returns false when a write or the close
// failed.
bool close_output(text_output& out);

// End of one print: a terminal sees it at once.
inline void end_piece(text_output& out) {
  if (out.immediate) flush_output(out);
}

inline char* reserve(text_output& out, std::size_t n) {
  if (output_block_size - out.len < n) flush_output(out);
  return out.buf.get() + out.len;
}

inline void end_line(text_output& out) {
  std::memcpy(reserve(out, 2), crlf, 2);
  out.len += 2;
}

}  // namespace lorvex
