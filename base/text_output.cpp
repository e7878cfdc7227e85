/*
 * Buffers bytes in one fixed block that is written out when it is full or flushed. put_text copies
 * the text between LFs with put_raw and writes CR LF for each LF. close_output flushes, closes and
 * reports whether any write or the close failed.
 */
#include "base/text_output.h"

#include <cstring>

namespace lorvex {

void attach_output(text_output& out, os::file fd, bool immediate) {
  out.fd = fd;
  out.immediate = immediate;
  out.failed = false;
  out.len = 0;
}

bool flush_output(text_output& out) {
  if (out.len > 0 && !out.failed && !os::write(out.fd, out.buf.get(), out.len)) out.failed = true;
  // The block is emptied even after a failure, so put_raw keeps finding room and later text is
  // dropped at each flush.
  out.len = 0;
  return !out.failed;
}

void put_raw(text_output& out, const char* p, std::size_t n) {
  while (n > 0) {
    if (out.len == output_block_size) flush_output(out);
    const std::size_t room = output_block_size - out.len;
    const std::size_t take = n < room ? n : room;
    std::memcpy(out.buf.get() + out.len, p, take);
    out.len += take;
    p += take;
    n -= take;
  }
}

void put_text(text_output& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
    put_raw(out, p, static_cast<std::size_t>(stop - p));
    if (lf == nullptr) break;
    end_line(out);
    p = stop + 1;
  }
}

bool close_output(text_output& out) {
  flush_output(out);
  if (!os::close(out.fd)) out.failed = true;
  out.fd = os::no_file;
  return !out.failed;
}

}  // namespace lorvex
