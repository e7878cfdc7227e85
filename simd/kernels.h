#pragma once
// The vector kernels: each job of the line scan, the line copy, stage one
// of a run and the number text, for one instruction set, gathered in one
// table. One table is active for the run: the best that this processor
// runs, chosen once at start-up; tests choose another with use_kernels.
//
// The jobs are written once, over the block type of each instruction set
// (sse2.h, avx2.h, avx512.h, neon.h, wasm128.h: 64 bytes of input at a
// time; what a job needs of it is block.h), in line_copy.h, line_head.h,
// value_list.h, line_index.h and list_text.h; avx512_value_runs.h,
// avx512_line_index.h and avx512_list_text.h hold what only AVX-512 can
// do, neon_value_list.h what NEON does its own way. sse2.cpp, avx2.cpp,
// avx512.cpp, neon.cpp and wasm128.cpp each compile them for their
// instructions into a table; kernels.cpp holds the scalar table, the list of tables and the
// choice. The scalar code is the reference.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/scanned_line.h"

namespace lorvex::simd {

// The kernels read a line in blocks: the buffer that holds a line has
// line_padding readable bytes after its zero byte.
inline constexpr std::size_t line_padding = 64;

// The most values a list can hold: every value but the first takes at
// least two characters of a line of at most 1199.
inline constexpr int max_list_values = 600;

struct block_index;

// A list value v is written as the double v * scale / d (quotient_form):
// its thousandths are |v| * factor / divisor, rounded, with factor and
// divisor the reduced fraction 1000 * scale / |d| (d != 0).
struct list_scale {
  std::uint64_t factor;
  std::uint64_t divisor;
  bool negative;   // d < 0
  double inverse;  // 1 / divisor, made once per clock rate
};

// The values a list-text kernel takes at a time: a group that holds a
// value it cannot write is left to format_quotient.
inline constexpr int list_group = 16;

struct kernels {
  const char* name;      // "scalar", "sse2", "avx2", "avx512", "neon", "simd128"
  const char* features;  // the target features of its unit, which the processor must run; "" for none

  // Copies src to dst up to and including the first LF among its first
  // reach bytes, or reach bytes when there is none, and returns the index
  // of that LF, or reach. The vector kernels copy whole blocks: src is
  // read and dst written up to 63 bytes further.
  std::size_t (*copy_to_line_end)(const unsigned char* src, std::size_t reach, char* dst);

  // The line's first byte that is not white space: its kind, 0 for a line
  // of white space only. Reads the line's first 64 bytes at once.
  char (*line_kind)(const char* line);

  // The line grammar over the line's first 64 bytes: assigns the fields of
  // s that the grammar reaches, as the stepwise scan would, and returns
  // true; returns false, s unchanged, for a line that needs the stepwise
  // scan (a sign or a 0x prefix before a header field, or a head longer
  // than the bytes read), and always in a table that leaves every head to
  // it (stepwise_head: the scalar table, and NEON's).
  bool (*scan_head)(const char* line, scanned_line& s);

  // The value-list scan from offset, as scan_value_list.
  int (*scan_value_list)(const char* line, std::int32_t offset, std::int32_t* values, int max_values);

  // Stage one over an input block text[0, n), n at most index_block_max:
  // its line ends, and the bits and values that stage two takes records
  // apart with (block_index.h). Reads up to 63 bytes past n and 7 before
  // text. Null at the scalar level, which reads every line by itself.
  void (*index_block)(const unsigned char* text, std::size_t n, block_index& index);

  // Writes ", " and the text of each value, as format_quotient does, in
  // groups of list_group values, until a group holds a value it cannot
  // write (an exact half-thousandth, one too near a half for its method, a
  // result of 100000 or more); *done is then the number of values
  // written. out needs quotient_piece_room bytes per value. Null where the
  // level has no vector list text.
  char* (*quotient_list)(const std::int32_t* values, int count, const list_scale& s, char* out, int* done);
};

// The scan_head of a table that leaves every head to the stepwise scan:
// returns false, s unchanged.
bool stepwise_head(const char* line, scanned_line& s);

// The tables of this build, the scalar one first and the best last: on
// x86-64 SSE2, AVX2 and AVX-512 (with VBMI and VBMI2), on aarch64 NEON, in
// WebAssembly built with SIMD128 that set.
std::span<const kernels* const> all_kernels();

// Whether this processor runs the table's instructions.
bool runs(const kernels& k);

// Whether the detection knows the target feature named so: a name it does
// not know counts as missing, and its table never runs.
bool knows_feature(std::string_view name);

// The table of the run.
const kernels& active_kernels();

// Makes k the table of the run (tests, and the test launcher of whole
// runs). k must be one this processor runs.
void use_kernels(const kernels& k);

// The table named so among all_kernels(), or nullptr.
const kernels* find_kernels(const char* name);

}  // namespace lorvex::simd
