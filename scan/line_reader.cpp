#include "scan/line_reader.h"

#include <algorithm>
#include <cstring>

#include "simd/kernels.h"

namespace lorvex {
namespace {

// Reads blocks until one yields at least one character. A block never
// ends in a CR unless the input ends there: a CR LF is never split.
// Returns false at the end of the input or on a read error.
bool refill(input_file& in) {
  while (!in.source_done) {
    std::size_t start = 0;
    if (in.held_cr) {
      in.block[0] = '\r';
      start = 1;
      in.held_cr = false;
    }
    std::ptrdiff_t n = os::read(in.fd, in.block + start, input_block_size);
    if (n < 0) {
      in.failed = true;
      n = 0;
    }
    if (n == 0) in.source_done = true;
    std::size_t len = start + static_cast<std::size_t>(n);
    if (n > 0) {
      const void* eof = std::memchr(in.block + start, 0x1A, static_cast<std::size_t>(n));
      if (eof != nullptr) {
        len = static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - in.block);
        if (!in.is_device) in.source_done = true;
      }
    }
    if (len > 0 && in.block[len - 1] == '\r' && !in.source_done) {
      in.held_cr = true;
      --len;
    }
    in.pos = 0;
    in.len = len;
    in.next_line = 1;
    const auto index_block = simd::active_kernels().index_block;
    in.indexed = index_block != nullptr;
    if (in.indexed) index_block(in.block, len, in.index[0]);
    if (len > 0) return true;
  }
  return false;
}

}  // namespace

void attach_input(input_file& in, os::file fd) {
  in.fd = fd;
  in.is_device = os::is_char_device(fd);
  in.ended = in.failed = in.source_done = in.held_cr = false;
  in.pos = in.len = 0;
  in.indexed = false;
  in.next_line = 1;
}

bool read_first_block(input_file& in) {
  refill(in);
  return !in.failed;
}

bool read_line(input_file& in, char* line) {
  const auto copy_to_line_end = simd::active_kernels().copy_to_line_end;
  std::size_t n = 0;
  while (n < line_max) {
    if (in.pos == in.len && !refill(in)) {
      in.ended = true;
      if (in.failed) return false;  // what a read error cut short is no line
      break;
    }
    const unsigned char* src = in.block + in.pos;
    const std::size_t avail = in.len - in.pos;
    const std::size_t want = line_max - n;
    // A CR LF is one character: the LF may lie one byte further. The bytes
    // up to the LF, or all within reach, are copied on the way.
    const std::size_t reach = std::min(avail, want + 1);
    const std::size_t i = copy_to_line_end(src, reach, line + n);
    if (i < reach) {
      const bool crlf = i > 0 && src[i - 1] == '\r';
      const std::size_t chars = crlf ? i : i + 1;
      if (chars <= want) {
        n += chars;
        line[n - 1] = '\n';
        in.pos += i + 1;
        break;
      }
    }
    // No line end within reach; what is taken holds no CR LF.
    const std::size_t take = std::min(avail, want);
    n += take;
    in.pos += take;
  }
  if (n == 0) return false;
  line[n] = '\0';
  return true;
}

}  // namespace lorvex
