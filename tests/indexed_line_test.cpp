// The two stages of a run, at every level that has them: the index of a
// block against a model of its bytes, and the lines taken apart from it
// against the line reader and the line scan of the scalar code, which
// read the same lines one by one.
#include "scan/indexed_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/byte_classes.h"
#include "scan/line_scan.h"
#include "simd/block_index.h"
#include "simd/kernels.h"
#include "tests/index_model.h"
#include "tests/test_support.h"

namespace lorvex {
namespace {

const simd::kernels* const scalar = simd::all_kernels().front();

std::vector<const simd::kernels*> indexing_kernels() {
  std::vector<const simd::kernels*> ks;
  for (const simd::kernels* k : test::runnable_kernels())
    if (k->index_block != nullptr) ks.push_back(k);
  return ks;
}

// An input file whose one block holds text (the input's end after it).
// Past the text the block holds digits and blanks, which an index or a
// scan that looked past its end would take for values.
std::unique_ptr<input_file> block_of(const std::string& text) {
  auto in = std::make_unique<input_file>();
  std::memcpy(in->block, text.data(), text.size());
  for (std::size_t i = 0; i < line_padding; ++i)
    in->block[text.size() + i] = static_cast<unsigned char>("7 1\t"[i % 4]);
  in->len = text.size();
  in->source_done = true;
  return in;
}

bool bit(const std::uint64_t* m, std::size_t p) { return ((m[p / 64] >> (p % 64)) & 1) != 0; }

// Every byte class and line end, runs of digits of every length ended by
// every kind of byte, the block cut anywhere, up to its largest size.
TEST(BlockIndex, HoldsWhatItsBytesSay) {
  std::mt19937 rng(20261213);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::string bytes = std::string("0123456789abcdefABCDEFgxX*#,;-+ \t\r\n\v\f\x80\xff-- ") + '\0';
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = round == 0 ? simd::index_block_max : round < 3 ? 64 * below(4) : below(3000);
    std::string text;
    while (text.size() < n) {
      // A run of digits, then one byte of any kind.
      for (std::size_t d = below(below(5) == 0 ? 14 : 6); d > 0 && text.size() < n; --d)
        text += bytes[below(22)];
      if (text.size() < n) text += bytes[below(bytes.size())];
    }
    const auto in = block_of(text);
    const test::index_model want = test::model_of(in->block, n);
    for (const simd::kernels* k : indexing_kernels()) {
      const auto x = allocate_array<simd::block_index>(1);
      k->index_block(in->block, n, x[0]);
      const std::string label = std::string(k->name) + " round " + std::to_string(round);
      ASSERT_EQ(x[0].lines + 1, want.line_end.size()) << label;
      EXPECT_EQ(std::vector<std::uint32_t>(x[0].line_end, x[0].line_end + want.line_end.size()),
                want.line_end)
          << label;
      EXPECT_EQ(std::vector<std::uint32_t>(x[0].others_to, x[0].others_to + want.line_end.size()),
                want.others_to)
          << label;
      EXPECT_EQ(std::vector<std::uint32_t>(x[0].values_to, x[0].values_to + want.line_end.size()),
                want.values_to)
          << label;
      EXPECT_EQ(std::vector<std::int32_t>(x[0].value, x[0].value + x[0].values), want.values) << label;
      for (std::size_t p = 0; p < n; ++p) {
        ASSERT_EQ(bit(x[0].white, p), want.white[p]) << label << " at " << p;
        ASSERT_EQ(bit(x[0].other, p), want.other[p]) << label << " at " << p;
      }
      EXPECT_TRUE(test::index_matches(x[0], want, n)) << label;
    }
  }
}

// What the index makes of single lines, in a quiet run and a traced one
// (which takes only records from it).
TEST(IndexedLine, TakesTheCommonFormsAndLeavesTheRest) {
  using kind = indexed_kind;
  struct line_case {
    std::string line;
    kind quiet;
  };
  const line_case cases[] = {
      {"*000000000042,3E8,A,64,10 20\r\n", kind::record},
      {" \t*42;1;2;3;\n", kind::record},  // blanks before it, another separator, no values
      {"*1,FFFFFFFFF,0,abcdef,1\t \v 2  \r\n", kind::record},
      {"*123456789012,1,2,3,4\n", kind::record},
      {"*1234567890123,1,2,3,4\n", kind::per_line},  // a 13th digit is a separator
      {"*12A,1,2,3,4\n", kind::per_line},            // the A is a separator
      {"*42 ,3E8,A,64,1\n", kind::per_line},         // white space in the head
      {"*42,+3E8,A,64,1\n", kind::per_line},
      {"*42,0x3E8,A,64,1\n", kind::per_line},
      {"*1,0x5,2,3 4\n", kind::per_line},  // a prefix, not a field "0" and a separator x
      {"*1,2,3,0X 5\n", kind::per_line},
      {"*42,3E8,,64,1\n", kind::per_line},
      {"*42,3E8,A,64\n", kind::per_line},  // no fourth separator
      {"*42,3E8,A,64,10, 20\n", kind::per_line},
      {"*42,3E8,A,64,-10\n", kind::per_line},  // a sign right after the separator
      {"*42,3E8,A,64,1 -10\t+2 -0\r\n", kind::record},
      {"*42,3E8,A,64,1 -x\n", kind::per_line},
      {"*42,3E8,A,64,1-2\n", kind::per_line},
      {"*42,3E8,A,64,1 - 2\n", kind::per_line},
      {"*42,3E8,A,64,1 --2\n", kind::per_line},
      {std::string("*42,3E8,A,64,10\0 20\n", 20), kind::per_line},
      {std::string("*42,3E8,A,65\0 10 20\n", 20), kind::per_line},  // the text ends before a fourth separator
      {std::string("*42\0"
                   "3E8,A,65,1\n",
                   16),
       kind::per_line},
      {"*42,3E8,A,64,10 \x80\n", kind::per_line},
      {"# note 12\r\n", kind::comment},
      {"  #\n", kind::comment},
      {std::string("#a\0b\n", 5), kind::per_line},
      {"\n", kind::plain},
      {" \t\r\n", kind::plain},
      {"end *\n", kind::plain},
      {std::string("\0*42,1,2,3,4\n", 13), kind::plain},
      {"*1,2,3,4," + std::string(1189, '1') + "\n", kind::record},  // 1199 characters with the LF
      {"*1,2,3,4," + std::string(1190, '1') + "\n", kind::per_line},
      {"# " + std::string(1197, 'c') + "\r\n", kind::per_line},  // a CR LF one byte past a read
      {"*1,2,3,4,5", kind::none},                                // no line end in the block
  };
  for (const simd::kernels* k : indexing_kernels()) {
    const test::kernels_in_use use(*k);
    for (const line_case& c : cases) {
      for (const bool traced : {false, true}) {
        const auto in = block_of(c.line);
        k->index_block(in->block, in->len, in->index[0]);
        in->indexed = true;
        indexed_line l;
        const kind want =
            traced && (c.quiet == kind::comment || c.quiet == kind::plain) ? kind::per_line : c.quiet;
        EXPECT_EQ(next_indexed_line(*in, traced, l), want)
            << k->name << " " << test::visible(c.line) << (traced ? " traced" : " quiet");
      }
    }
  }
}

// A block of lines of every form: records of the common form, and with
// each of the changes that leave them to the line scan; comments with
// zero bytes and CRs; blank and other lines; lines longer than a read; LF
// and CR LF ends; the block cut anywhere. Every line the index takes is
// the line that read_line delivers next, and what it gives is what the
// line scan and the value-list scan give for it.
std::string record_line(std::mt19937& rng) {
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto hex = [&](int digits) {
    std::string s;
    for (int d = 0; d < digits; ++d) s += "0123456789abcdefABCDEF"[below(22)];
    return s;
  };
  const std::string seps = ",;:*#xg!";
  const std::string whites = " \t\v\f\r";
  std::string line = below(8) == 0 ? std::string(static_cast<std::size_t>(below(70)), ' ') : "";
  line += '*';
  for (int d = below(below(10) == 0 ? 15 : 13); d >= 0; --d) line += static_cast<char>('0' + below(10));
  for (int f = 0; f < 4; ++f) {
    line += seps[static_cast<std::size_t>(below(static_cast<int>(seps.size())))];
    if (f < 3) line += hex(below(20) == 0 ? 0 : below(below(6) == 0 ? 11 : 5) + 1);
  }
  if (below(3) == 0) line += std::string(static_cast<std::size_t>(below(3)), ' ');
  for (int v = below(below(10) == 0 ? 400 : 40); v > 0; --v) {
    if (below(12) == 0) line += below(2) != 0 ? '-' : '+';
    line += hex(below(below(6) == 0 ? 12 : 5) + 1);
    for (int w = below(3); w >= 0; --w) line += whites[static_cast<std::size_t>(below(5))];
  }
  // One change that the index leaves to the line scan, now and then.
  if (below(4) == 0) {
    const char changes[] = {' ', '+', '-', 'x', ',', '\0', '\x80', 'g'};
    line.insert(static_cast<std::size_t>(below(static_cast<int>(line.size()) + 1)), 1, changes[below(8)]);
  }
  return line;
}

std::string other_line(std::mt19937& rng) {
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string lines[] = {
      "",     "   ",   "\t# comment 12",        "#",    "# a\rb\r", std::string("# zero \0 byte", 13),
      "junk", "12 34", std::string("\0# x", 4), "  \v", "%*"};
  std::string line = lines[below(11)];
  if (below(30) == 0) line += std::string(static_cast<std::size_t>(1190 + below(20)), below(2) ? '#' : ' ');
  return line;
}

TEST(IndexedLine, GivesWhatTheLineScanGives) {
  std::mt19937 rng(20261214);
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  char line[line_buffer_size + line_padding];
  int taken = 0;
  for (int round = 0; round < 60; ++round) {
    std::string text;
    while (text.size() < 20000) {
      text += below(3) != 0 ? record_line(rng) : other_line(rng);
      text += below(3) == 0 ? "\n" : "\r\n";
    }
    text.resize(static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)));
    for (const simd::kernels* k : indexing_kernels()) {
      for (const bool traced : {false, true}) {
        const std::string label = std::string(k->name) + " round " + std::to_string(round);
        const auto got = block_of(text);
        const auto want = block_of(text);
        {
          const test::kernels_in_use use(*k);
          k->index_block(got->block, got->len, got->index[0]);
          got->indexed = true;
        }
        scanned_line s;
        for (;;) {
          indexed_line l;
          const indexed_kind kind = next_indexed_line(*got, traced, l);
          const test::kernels_in_use use(*scalar);
          if (kind == indexed_kind::none || kind == indexed_kind::per_line) {
            char other[line_buffer_size + line_padding];
            const bool read = read_line(*got, other);
            ASSERT_EQ(read_line(*want, line), read) << label;
            if (!read) break;
            ASSERT_STREQ(other, line) << label;
            ASSERT_EQ(got->pos, want->pos) << label;
            continue;
          }
          ASSERT_TRUE(read_line(*want, line)) << label;
          ASSERT_EQ(want->pos, l.end) << label << " " << test::visible(line);
          got->pos = l.end;
          ++taken;
          const std::string visible = label + " " + test::visible(line);
          s.kind = 0;
          scan_line(line, s);
          switch (kind) {
            case indexed_kind::record: {
              ASSERT_EQ(s.kind, '*') << visible;
              ASSERT_EQ(s.fields_converted, 5) << visible;
              ASSERT_TRUE(s.has_value_list) << visible;
              scanned_line from_index;
              fill_scanned_line(l, from_index);
              EXPECT_STREQ(from_index.id_digits, s.id_digits) << visible;
              EXPECT_EQ(from_index.clock_khz, s.clock_khz) << visible;
              EXPECT_EQ(from_index.count, s.count) << visible;
              EXPECT_EQ(from_index.ticks, s.ticks) << visible;
              if (traced) {
                EXPECT_EQ(from_index.values_offset, s.values_offset) << visible;
              }
              std::int32_t values[max_list_values];
              const int count = scan_value_list(line, s.values_offset, values, max_list_values);
              EXPECT_EQ(std::vector<std::int32_t>(l.values, l.values + l.value_count),
                        std::vector<std::int32_t>(values, values + count))
                  << visible;
              break;
            }
            case indexed_kind::comment:
              ASSERT_FALSE(traced) << visible;
              ASSERT_EQ(s.kind, '#') << visible;
              EXPECT_EQ(std::string(l.text) + "\n", std::string(line)) << visible;
              break;
            default:
              ASSERT_FALSE(traced) << visible;
              EXPECT_TRUE(s.kind != '*' && s.kind != '#') << visible;
              break;
          }
        }
      }
    }
  }
  if (!indexing_kernels().empty()) {
    EXPECT_GT(taken, 1000);
  }
}

}  // namespace
}  // namespace lorvex
