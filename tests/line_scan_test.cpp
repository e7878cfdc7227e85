#include "scan/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scan/line_reader.h"
#include "simd/kernels.h"
#include "tests/test_support.h"

namespace lorvex {
namespace {

using opt = std::optional<std::int32_t>;
constexpr std::nullopt_t kept = std::nullopt;

// What an earlier scan left, so that a field this scan skips shows.
scanned_line earlier_scan() {
  scanned_line s;
  std::strcpy(s.id_digits, "777");
  s.clock_khz = 0x1111;
  s.count = 0x2222;
  s.ticks = 0x3333;
  s.values_offset = 999;
  s.has_value_list = true;
  return s;
}

using test::runnable_kernels;

// The scalar kernels, the reference: the first table of every build.
const simd::kernels* const scalar = simd::all_kernels().front();

// Scans line into s with the kernels of k.
void scan_line_with(const simd::kernels* k, const char* line, scanned_line& s) {
  const test::kernels_in_use use(*k);
  scan_line(line, s);
}

// The line in a buffer of exactly the room a scan may read, so that
// AddressSanitizer sees any read past it: the line, its zero byte and
// line_padding bytes. The padding holds digits and blanks, which a scan
// that looked past the zero byte would take for values.
class line_buffer {
 public:
  explicit line_buffer(const std::string& line) : bytes_(new char[line.size() + 1 + line_padding]) {
    std::memcpy(bytes_.get(), line.data(), line.size());
    bytes_[line.size()] = '\0';
    for (std::size_t i = 0; i < line_padding; ++i) bytes_[line.size() + 1 + i] = i % 2 != 0 ? ' ' : '7';
  }
  const char* get() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
};

std::vector<std::int32_t> value_list(const std::string& line, std::int32_t offset, const simd::kernels* k,
                                     int max_values = max_list_values) {
  // What an earlier list left in the room, which a value that the scan
  // fails to store would show.
  std::int32_t values[max_list_values];
  std::fill(std::begin(values), std::end(values), -12345);
  const int count = k->scan_value_list(line_buffer(line).get(), offset, values, max_values);
  return std::vector<std::int32_t>(values, values + count);
}

struct scan_case {
  std::string line;
  std::int32_t fields;
  char kind;
  const char* id;  // nullptr: kept
  opt clock, count, ticks, offset;
  std::vector<std::int32_t> values;  // checked when the line has a value list
};

TEST(LineScan, GrammarTable) {
  const scan_case cases[] = {
      {"*000000000042,3E8,A,64,10 20\n", 5, '*', "000000000042", 1000, 10, 100, 23, {16, 32}},
      {"* 42 : 3e8 : 0a : 2710 : 1 2 3\n", 5, '*', "42", 1000, 10, 10000, 25, {1, 2, 3}},
      {"\t*\t7\t,\t3e8\t,\ta\t,\t64\t,\t10\t20\n", 5, '*', "7", 1000, 10, 100, 22, {16, 32}},
      {"*42 , 0x3E8 , 0XA , 064 , 10 20\n", 5, '*', "42", 1000, 10, 100, 26, {16, 32}},
      {"*42;-1;+2;0x10;7 8\n", 5, '*', "42", -1, 2, 16, 15, {7, 8}},
      {"*42,3E8,A,64,-10 +20 0x30\n", 5, '*', "42", 1000, 10, 100, 13, {-16, 32, 48}},
      {"*42,3E8,A,64,FFFFFFFF 123456789 80000000\n",
       5,
       '*',
       "42",
       1000,
       10,
       100,
       13,
       {-1, 591751049, INT32_MIN}},
      {"*42,3E8,A,64,10 20", 5, '*', "42", 1000, 10, 100, 13, {16, 32}},
      {"*12,3E8,A,2710,1,2,3\n", 5, '*', "12", 1000, 10, 10000, 15, {1}},
      {"*12,3E8,A,2710,10 0x 20\n", 5, '*', "12", 1000, 10, 10000, 15, {16}},
      {"*12,1,2,3,\n", 5, '*', "12", 1, 2, 3, 11, {}},
      {"*12,1,2,3\n", 5, '*', "12", 1, 2, 3, kept, {}},
      {"*12 1 2 3 4\n", 4, '*', "12", 2, 4, kept, kept, {}},
      {"*1234567890123,1F4,A,3E8,1 2\n", 2, '*', "123456789012", kept, kept, kept, kept, {}},
      {"*12345678901234,1F4,A,3E8,1 2\n", 5, '*', "123456789012", 4, 500, 10, 22, {1000}},
      {"*12,0x,A,64,1\n", 2, '*', "12", kept, kept, kept, kept, {}},
      {"*,1,2,3,4\n", 1, '*', nullptr, kept, kept, kept, kept, {}},
      {"*\n", 1, '*', nullptr, kept, kept, kept, kept, {}},
      {"**42\n", 1, '*', nullptr, kept, kept, kept, kept, {}},
      {"# logger 7 started\n", 1, '#', nullptr, kept, kept, kept, kept, {}},
      {"  # 12 comment\n", 2, '#', "12", kept, kept, kept, kept, {}},
      {"end\n", 1, 'e', nullptr, kept, kept, kept, kept, {}},
      {"\n", -1, 0, nullptr, kept, kept, kept, kept, {}},
      {"   \t\r\n", -1, 0, nullptr, kept, kept, kept, kept, {}},
      // Vertical tab and form feed are white space; 0xA0 is not.
      {"\v\f*5,1,2,3,4\n", 5, '*', "5", 1, 2, 3, 11, {4}},
      {"\xA0*5,1,2,3,4\n", 1, '\xA0', nullptr, kept, kept, kept, kept, {}},
      // A separator is any non-white character, a letter or digit too.
      {"*5x1y2z3w4\n", 5, '*', "5", 1, 2, 3, 9, {4}},
      // More than eight digits keep the low 32 bits; a sign applies after them.
      {"*5,123456789ABCDEF01,-80000000,7FFFFFFF,-FFFFFFFF\n",
       5,
       '*',
       "5",
       static_cast<std::int32_t>(0xABCDEF01),
       INT32_MIN,
       INT32_MAX,
       40,
       {1}},
      // A prefix followed by a sign, or a sign followed by white space, is no number.
      {"*5,0x-1,2,3,4\n", 2, '*', "5", kept, kept, kept, kept, {}},
      {"*5,1,2,3,- 4\n", 5, '*', "5", 1, 2, 3, 9, {}},
  };
  for (const scan_case& c : cases) {
    for (const simd::kernels* k : runnable_kernels()) {
      const std::string label = test::visible(c.line) + " " + k->name;
      // The quiet run takes the kind alone from line_kind.
      EXPECT_EQ(k->line_kind(line_buffer(c.line).get()), c.kind) << label;
      scanned_line s = earlier_scan();
      s.kind = 0;
      scan_line_with(k, line_buffer(c.line).get(), s);
      EXPECT_EQ(s.fields_converted, c.fields) << label;
      EXPECT_EQ(s.kind, c.kind) << label;
      EXPECT_STREQ(s.id_digits, c.id != nullptr ? c.id : "777") << label;
      EXPECT_EQ(s.clock_khz, c.clock.value_or(0x1111)) << label;
      EXPECT_EQ(s.count, c.count.value_or(0x2222)) << label;
      EXPECT_EQ(s.ticks, c.ticks.value_or(0x3333)) << label;
      EXPECT_EQ(s.values_offset, c.offset.value_or(999)) << label;
      EXPECT_EQ(s.has_value_list, c.offset.has_value()) << label;
      if (c.offset) {
        EXPECT_EQ(value_list(c.line, *c.offset, k), c.values) << label;
      }
    }
  }
}

// The kind is found from the first 64 bytes at once: white space runs up
// to and past that width, of every white byte, before text, before the
// line end and before a zero byte.
TEST(LineScan, KindAfterWhiteRunsOfEveryLength) {
  const char white[] = " \t\n\v\f\r";
  for (std::size_t run = 0; run <= 140; ++run) {
    std::string lead;
    for (std::size_t i = 0; i < run; ++i) lead += white[(i * 7 + run) % 6];
    for (const char* rest : {"*5,1,2,3,4\n", "#x\n", "\n", ""}) {
      const std::string line = lead + rest;
      const char want = rest[0] == '\n' ? '\0' : rest[0];
      for (const simd::kernels* k : runnable_kernels())
        EXPECT_EQ(k->line_kind(line_buffer(line).get()), want) << test::visible(line) << " " << k->name;
    }
  }
}

// Heads of every shape, each level against the scalar scan from the same
// earlier state: kinds, white space before and between the fields, ids of
// 0 to 14 digits, separators of every kind (white space, digits, x and
// the zero byte among them), fields with signs, prefixes and 0 to 10
// digits, cut at any point; long heads that leave the first 32 bytes.
TEST(LineScan, HeadIsTheSameAtEveryLevel) {
  std::mt19937 rng(20261213);
  const auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string kinds = std::string("**#x 7") + '\0';
  const std::string separators = std::string(",,,;: \t7Ax") + '\0';
  const std::string hex = "0123456789abcdefABCDEF";
  const std::string whites = " \t\v\r";
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    if (below(8) == 0) line += pick(whites);
    line += pick(kinds);
    if (below(8) == 0) line += pick(whites);
    for (int k = below(15); k > 0; --k) line += static_cast<char>('0' + below(10));
    for (int field = 0; field < 4; ++field) {
      if (below(10) == 0) line += pick(whites);
      line += pick(separators);
      if (below(10) == 0) line += pick(whites);
      if (below(10) == 0) line += below(2) != 0 ? '-' : '+';
      if (below(10) == 0) line += below(2) != 0 ? "0x" : "0X";
      for (int k = below(round % 3 == 0 ? 11 : 6); k > 0; --k) line += pick(hex);
    }
    line += " 10 20\n";
    line.resize(static_cast<std::size_t>(below(static_cast<int>(line.size()) + 1)));
    const line_buffer buffer(line);
    scanned_line want = earlier_scan();
    want.kind = 0;
    scan_line_with(scalar, buffer.get(), want);
    for (const simd::kernels* k : runnable_kernels()) {
      const std::string label = test::visible(line) + " " + k->name;
      scanned_line got = earlier_scan();
      got.kind = 0;
      scan_line_with(k, buffer.get(), got);
      ASSERT_EQ(got.fields_converted, want.fields_converted) << label;
      ASSERT_EQ(got.kind, want.kind) << label;
      ASSERT_STREQ(got.id_digits, want.id_digits) << label;
      ASSERT_EQ(got.clock_khz, want.clock_khz) << label;
      ASSERT_EQ(got.count, want.count) << label;
      ASSERT_EQ(got.ticks, want.ticks) << label;
      ASSERT_EQ(got.values_offset, want.values_offset) << label;
      ASSERT_EQ(got.has_value_list, want.has_value_list) << label;
    }
  }
}

TEST(LineScan, ZeroByteHidesTheRestOfTheLine) {
  const std::string line("*42,3E8,A,64,10\0 20\n", 20);
  for (const simd::kernels* k : runnable_kernels()) {
    scanned_line s;
    scan_line_with(k, line_buffer(line).get(), s);
    EXPECT_EQ(s.fields_converted, 5) << k->name;
    EXPECT_EQ(s.values_offset, 13) << k->name;
    EXPECT_EQ(value_list(line, s.values_offset, k), std::vector<std::int32_t>{16}) << k->name;
  }
}

// The value-list rule written out plainly, one character at a time.
std::vector<std::int32_t> plain_value_list(const std::string& text) {
  const auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::string t = text.substr(0, text.find('\0'));
  std::vector<std::int32_t> values;
  std::size_t i = 0;
  for (;;) {
    while (i < t.size() && white(t[i])) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) i += 2;
    if (i >= t.size() || digit(t[i]) < 0) return values;
    std::uint32_t v = 0;
    for (; i < t.size() && digit(t[i]) >= 0; ++i) v = v * 16u + static_cast<std::uint32_t>(digit(t[i]));
    values.push_back(static_cast<std::int32_t>(negative ? 0u - v : v));
  }
}

// Lines of every shape, each level against the plain rule: digit runs of
// 1 to 20 characters (so across the 8-digit word and the 64-byte blocks),
// numbers with a sign or a 0x prefix, white-space runs of every kind and of
// up to 70 bytes, now and then a byte that is neither (a letter past F, a
// comma, a byte of 0x80 or more, a zero byte), headers of several lengths
// and separators (a digit among them) so that the list starts at
// different offsets, line ends of every kind at every offset of a block,
// and a value room that may end the scan anywhere.
TEST(LineScan, ValueListAgreesWithThePlainRule) {
  std::mt19937 rng(20261211);
  const auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string digits = "0123456789abcdefABCDEF";
  const std::string whites = " \t\n\v\f\r";
  const std::string others = std::string("gGxX,;\x80\xff") + '\0';
  const std::string headers[] = {"*1,1,1,1", "*000000000042,3E8,4C,E2FD", "  *7 ; 0x10 ; -2 ; +3 ",
                                 "*12,1,2,3"};
  const std::string separators = ",;:A7x";
  const std::string line_ends[] = {"\n", "\r\n", "", "\r"};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 1150)(rng);
    const int max_run = round % 3 == 0 ? 20 : 6;
    const int max_gap = round % 5 == 0 ? 70 : round % 5 == 1 ? 3 : 1;
    const bool with_forms = round % 4 == 0;
    std::string line = headers[below(4)] + pick(separators) + std::string(rng() % 3, ' ');
    const std::size_t list_start = line.size();
    while (line.size() - list_start < length) {
      if (with_forms && below(8) == 0) line += below(2) != 0 ? '-' : '+';
      if (with_forms && below(8) == 0) line += below(2) != 0 ? "0x" : "0X";
      for (int k = below(max_run) + 1; k > 0; --k) line += pick(digits);
      for (int k = below(max_gap) + 1; k > 0; --k) line += round % 2 == 0 ? ' ' : pick(whites);
      if (with_forms && below(24) == 0) line += pick(others);
    }
    line.resize(std::min<std::size_t>(line.size(), line_max - 2));
    line += line_ends[below(4)];
    scanned_line s;
    scan_line(line_buffer(line).get(), s);
    if (!s.has_value_list) continue;
    const std::vector<std::int32_t> want =
        plain_value_list(line.substr(static_cast<std::size_t>(s.values_offset)));
    const int room = round % 7 == 0 ? below(40) : max_list_values;
    std::vector<std::int32_t> expected = want;
    if (expected.size() > static_cast<std::size_t>(room)) expected.resize(static_cast<std::size_t>(room));
    for (const simd::kernels* k : runnable_kernels())
      ASSERT_EQ(value_list(line, s.values_offset, k, room), expected)
          << k->name << " " << test::visible(line);
  }
}

// The list's last value ends at every offset of two blocks, with each
// kind of line end after it (none, LF, CR LF, blank and LF), after values
// of one and of five digits: a value whose last digit is the last byte of
// a block and the zero byte the first of the next is a value too.
TEST(LineScan, ValueListEndsAtEveryOffset) {
  for (const std::string& value : {std::string("1"), std::string("ABCDE")}) {
    for (const char* end : {"", "\n", "\r\n", " \n"}) {
      for (std::size_t length = 1; length <= 140; ++length) {
        std::string list;
        while (list.size() + value.size() + 1 <= length) list += value + ' ';
        list.append(length - list.size(), '7');  // the last value, ending at length - 1
        const std::string line = "*1,1,1,1," + list + end;
        const std::vector<std::int32_t> want = plain_value_list(list);
        for (const simd::kernels* k : runnable_kernels())
          ASSERT_EQ(value_list(line, 9, k), want) << k->name << " " << test::visible(line);
      }
    }
  }
}

TEST(LineScan, ValueListStopsAtItsRoom) {
  std::string line = "*1,1,1,1,";
  for (int i = 0; i < 500; ++i) line += "1 ";
  for (const simd::kernels* k : runnable_kernels()) {
    for (const int room : {0, 1, 7, 8, 9, 10, 499, 500})
      EXPECT_EQ(value_list(line, 9, k, room).size(), static_cast<std::size_t>(room)) << k->name;
    EXPECT_EQ(value_list(line, 9, k).size(), 500u) << k->name;
  }
}

}  // namespace
}  // namespace lorvex
