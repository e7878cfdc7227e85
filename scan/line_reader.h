#pragma once
// Reading the input in text mode, one line at a time.
//
// The file is read in blocks, and translated as lines are taken from them:
// CR LF becomes LF (also when the two bytes fall into different blocks), a
// lone CR stays, and a byte 0x1A ends the input. From a character device
// the 0x1A and the rest of its block are dropped and reading goes on.
#include <cstddef>
#include <string_view>

#include "base/heap_array.h"
#include "os/os.h"
#include "scan/line_scan.h"
#include "simd/block_index.h"

namespace lorvex {

inline constexpr std::size_t line_buffer_size = 1200;
inline constexpr std::size_t line_max = line_buffer_size - 1;
inline constexpr std::size_t input_block_size = std::size_t{128} * 1024;
static_assert(input_block_size + 1 <= simd::index_block_max);

// Zero bytes before the block, which stage one may read.
inline constexpr std::size_t block_front = 16;

struct input_file {
  os::file fd = os::no_file;
  bool is_device = false;  // a character device: 0x1A does not end it
  bool ended = false;      // a read ran into the end of the input
  bool failed = false;     // ... and that end was a read error
  bool source_done = false;
  bool held_cr = false;  // a CR ended the last block; its successor decides
  std::size_t pos = 0;
  std::size_t len = 0;
  // + room for a held CR, and for the whole blocks in which a line is
  // copied out. Allocated once with the reader, never on the stack: the
  // program runs with a small stack.
  heap_array<unsigned char> storage =
      allocate_array<unsigned char>(block_front + input_block_size + 1 + line_padding);
  unsigned char* block = storage.get() + block_front;
  // Stage one's index of the block (when the kernels of the run have
  // one), and the entry of the next line end in it.
  heap_array<simd::block_index> index = allocate_array<simd::block_index>(1);
  bool indexed = false;
  std::size_t next_line = 1;
};

// Prepares in for reading the open file fd.
void attach_input(input_file& in, os::file fd);

// Reads the first block, before anything else is done with the input, so
// that an input that opens but cannot be read is found before the output
// is created. Returns false when that read failed (in.failed).
bool read_first_block(input_file& in);

// Reads the next line into line (room for line_buffer_size + line_padding
// bytes: the line is copied in whole blocks): up to and including its LF,
// at most line_max characters, then a zero byte.
// Returns false, leaving line as it was, when not a single character was
// left, and when a read error cut the line short: such a piece is never
// taken for a line. Sets in.ended when the read stopped for want of
// characters (end of input or read error), never when it stopped at a LF
// or at the length limit.
bool read_line(input_file& in, char* line);

// Each block read is indexed by stage one when the kernels of the run
// have it (in.indexed): scan/indexed_line.h takes the lines that lie whole
// in it apart there, and read_line the others.

}  // namespace lorvex
