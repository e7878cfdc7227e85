// Fuzzes the vector kernels against the scalar code: every table this
// processor runs must give what the scalar one gives, for the line scan,
// the line's kind, the value-list scan, the text of a quotient list and
// the line copy; and its stage one must index the bytes as the model of
// tests/index_model.h says.
//
// The first byte chooses a clock rate (bits 0 to 2) and the room of the
// value list (bits 3 to 7); the other bytes are one line. The line lies in
// a buffer of exactly the size the scans may read (the line, its zero byte
// and line_padding bytes of digits and blanks), so that AddressSanitizer
// sees a read past it and a scan that looked past the zero byte would find
// values there. The quotient list is written for the values the line holds
// and for its bytes taken as int32 values, into exactly the room it needs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "convert/number_text.h"
#include "scan/line_reader.h"
#include "scan/line_scan.h"
#include "simd/block_index.h"
#include "simd/kernels.h"
#include "tests/index_model.h"

namespace {

using lorvex::simd::kernels;

[[noreturn]] void fail(const kernels& k, const char* what, std::string_view line) {
  (void)std::fprintf(stderr, "fuzz_levels: %s differs at level %s for a line of %zu bytes:\n", what, k.name,
                     line.size());
  for (const char c : line) (void)std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
  (void)std::fprintf(stderr, "\n");
  (void)std::fflush(stderr);
  std::abort();
}

// The line, its zero byte and line_padding bytes of digits and blanks.
std::unique_ptr<char[]> line_buffer(std::string_view line) {
  std::unique_ptr<char[]> b(new char[line.size() + 1 + lorvex::line_padding]);
  std::memcpy(b.get(), line.data(), line.size());
  b[line.size()] = '\0';
  for (std::size_t i = 0; i < lorvex::line_padding; ++i) b[line.size() + 1 + i] = i % 2 != 0 ? ' ' : '7';
  return b;
}

// What an earlier line left, so that a field the scan skips shows.
lorvex::scanned_line earlier_scan() {
  lorvex::scanned_line s;
  std::strcpy(s.id_digits, "777");
  s.clock_khz = 0x1111;
  s.count = 0x2222;
  s.ticks = 0x3333;
  s.values_offset = 999;
  return s;
}

bool same_scan(const lorvex::scanned_line& a, const lorvex::scanned_line& b) {
  return a.kind == b.kind && a.fields_converted == b.fields_converted &&
         std::strcmp(a.id_digits, b.id_digits) == 0 && a.clock_khz == b.clock_khz && a.count == b.count &&
         a.ticks == b.ticks && a.values_offset == b.values_offset && a.has_value_list == b.has_value_list;
}

std::string quotient_text(const std::int32_t* values, int count, const lorvex::quotient_form& q,
                          const kernels& k) {
  lorvex::simd::use_kernels(k);
  const std::unique_ptr<char[]> room(
      new char[static_cast<std::size_t>(count) * lorvex::quotient_piece_room + 1]);
  const char* const end = lorvex::format_quotient_list(values, count, q, room.get());
  return {room.get(), static_cast<std::size_t>(end - room.get())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  if (line.size() > lorvex::line_max) line = line.substr(0, lorvex::line_max);
  const std::unique_ptr<char[]> buffer = line_buffer(line);

  const kernels& scalar = *lorvex::simd::all_kernels().front();
  lorvex::simd::use_kernels(scalar);
  lorvex::scanned_line want = earlier_scan();
  want.kind = 0;
  lorvex::scan_line(buffer.get(), want);
  const char want_kind = scalar.line_kind(buffer.get());

  static std::int32_t want_values[lorvex::max_list_values];
  static std::int32_t got_values[lorvex::max_list_values];
  const int rooms[] = {lorvex::max_list_values, 0, 1, 7, 8, 9, 15, 16, 17};
  const int room = (options >> 3) < 9 ? rooms[options >> 3] : lorvex::max_list_values;
  const int count =
      want.has_value_list ? scalar.scan_value_list(buffer.get(), want.values_offset, want_values, room) : 0;

  const std::int32_t clocks[8] = {1000, 10000, 2000, 500, 3, -7, 64000, want.clock_khz};
  const lorvex::quotient_form form = lorvex::make_quotient_form(16, clocks[options & 7]);
  const std::string want_text = quotient_text(want_values, count, form, scalar);
  // The line's bytes as values: every magnitude and sign.
  const int raw_count = static_cast<int>(line.size() / 4);
  static std::int32_t raw[lorvex::max_list_values];
  std::memcpy(raw, line.data(), static_cast<std::size_t>(raw_count) * 4);
  const std::string want_raw = quotient_text(raw, raw_count, form, scalar);

  // The copy of the line from a block of input, up to its LF.
  const std::size_t reach = line.size();
  const std::unique_ptr<unsigned char[]> block(new unsigned char[reach + lorvex::line_padding]());
  std::memcpy(block.get(), line.data(), reach);
  static char want_copy[lorvex::line_buffer_size + lorvex::line_padding];
  static char got_copy[lorvex::line_buffer_size + lorvex::line_padding];
  const std::size_t want_at = reach == 0 ? 0 : scalar.copy_to_line_end(block.get(), reach, want_copy);
  const std::size_t copied = want_at < reach ? want_at + 1 : reach;

  // Stage one of the bytes as a block, after the block's front (zero) and
  // with more digits and blanks past it.
  static const auto index = lorvex::allocate_array<lorvex::simd::block_index>(1);
  const std::unique_ptr<unsigned char[]> text(new unsigned char[16 + reach + lorvex::line_padding]());
  std::memcpy(text.get() + 16, line.data(), reach);
  for (std::size_t i = 0; i < lorvex::line_padding; ++i) text[16 + reach + i] = i % 2 != 0 ? ' ' : '7';
  const lorvex::test::index_model want_index = lorvex::test::model_of(text.get() + 16, reach);

  for (const kernels* k : lorvex::simd::all_kernels()) {
    if (k == &scalar || !lorvex::simd::runs(*k)) continue;
    if (k->index_block != nullptr) {
      k->index_block(text.get() + 16, reach, index[0]);
      if (!lorvex::test::index_matches(index[0], want_index, reach)) fail(*k, "the block's index", line);
    }
    lorvex::simd::use_kernels(*k);
    lorvex::scanned_line got = earlier_scan();
    got.kind = 0;
    lorvex::scan_line(buffer.get(), got);
    if (!same_scan(got, want)) fail(*k, "the line scan", line);
    if (k->line_kind(buffer.get()) != want_kind) fail(*k, "the line's kind", line);
    if (want.has_value_list) {
      const int got_count = k->scan_value_list(buffer.get(), want.values_offset, got_values, room);
      if (got_count != count ||
          std::memcmp(got_values, want_values, static_cast<std::size_t>(count) * 4) != 0)
        fail(*k, "the value list", line);
    }
    if (quotient_text(want_values, count, form, *k) != want_text) fail(*k, "the quotient list", line);
    if (quotient_text(raw, raw_count, form, *k) != want_raw)
      fail(*k, "the quotient list of raw values", line);
    if (reach > 0) {
      const std::size_t got_at = k->copy_to_line_end(block.get(), reach, got_copy);
      if (got_at != want_at || std::memcmp(got_copy, want_copy, copied) != 0) fail(*k, "the line copy", line);
    }
  }
  return 0;
}
