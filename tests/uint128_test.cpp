/*
 * Tests the 128-bit unsigned arithmetic of base/uint128.h: full products of two 64-bit numbers,
 * products modulo 2^128, sums, shifts, division by a 64-bit divisor, and comparison. Each result
 * is checked against exact high and low halves. A typed suite runs every test on uint128_pair and,
 * where the compiler defines __SIZEOF_INT128__, also on uint128_builtin. A separate random test
 * then compares the two forms operation by operation on the same operands.
 */
#include "base/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>

namespace lorvex {
namespace {

// 2^64 - 1, the largest 64-bit value.
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Both forms where the compiler has the 128-bit type, the pair alone
// elsewhere; the expected values below are exact, worked out apart from
// either form.
template <typename T>
class Uint128 : public testing::Test {};
#ifdef __SIZEOF_INT128__
using uint128_forms = testing::Types<uint128_pair, uint128_builtin>;
#else
using uint128_forms = testing::Types<uint128_pair>;
#endif
// Gives the typed tests the readable suffixes "pair" and "builtin" instead of type indices.
struct form_name {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, uint128_pair> ? "pair" : "builtin";
  }
};
TYPED_TEST_SUITE(Uint128, uint128_forms, form_name);

// An expected value written as high·2^64 + low.
struct halves {
  std::uint64_t high;
  std::uint64_t low;
};

// Compares each half on its own, and tags a failure with what so the failing case can be
// identified.
template <typename T>
void expect_halves(const T& x, const halves& want, const std::string& what) {
  EXPECT_EQ(x.high(), want.high) << what;
  EXPECT_EQ(x.low(), want.low) << what;
}

// Carries out of each 32-bit partial product, operands of every width, and
// the widest products the number text forms.
TYPED_TEST(Uint128, ProductsOfTwo64BitNumbers) {
  // For example, (2^64 - 1)^2 = 2^128 - 2^65 + 1 gives high 0xFFFFFFFFFFFFFFFE and low 1, while
  // 0xFFFFFFFF^2 = 0xFFFFFFFE00000001 still fits in the low half.
  const struct {
    std::uint64_t a, b;
    halves product;
  } cases[] = {
      {all_ones, all_ones, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}},
      {0x100000000, 0x100000000, {0x0000000000000001, 0x0000000000000000}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0x0000000000000000, 0xFFFFFFFE00000001}},
      {0x100000001, all_ones, {0x0000000100000000, 0xFFFFFFFEFFFFFFFF}},
      {0xFFFFFFFF00000000, 0xFFFFFFFF, {0x00000000FFFFFFFE, 0x0000000100000000}},
      {0x8000000000000000, 2, {0x0000000000000001, 0x0000000000000000}},
      {0x123456789ABCDEF0, 0x0FEDCBA987654321, {0x0121FA00AD77D742, 0x2236D88FE5618CF0}},
      {0x7FFFFFFFFFFF, all_ones, {0x00007FFFFFFFFFFE, 0xFFFF800000000001}},  // 2^47 - 1, the largest x
      {0x1FFFFFFFFFFFFF, 10000000000000000000u, {0x001158E460913CFF, 0x7538DCFB76180000}},
      {0, all_ones, {0, 0}},
      {1, all_ones, {0, all_ones}},
  };
  // Each case is checked in both operand orders and through operator* on widened values, so
  // product and multiplication must agree.
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.a) + " * " + std::to_string(c.b);
    expect_halves(TypeParam::product(c.a, c.b), c.product, what);
    expect_halves(TypeParam::product(c.b, c.a), c.product, what);
    expect_halves(TypeParam(c.a) * TypeParam(c.b), c.product, what);
  }
}

// Products modulo 2^128, and the powers of ten of the number text (10^19
// to 10^21, and the largest that fits).
TYPED_TEST(Uint128, WideProductsAndPowersOfTen) {
  // Both halves of y have their top bit set, so doubling, shifting and multiplying y all carry
  // across halves and past 2^128.
  const TypeParam y = TypeParam::from_halves(0x8123456789ABCDEF, 0xFEDCBA9876543211);
  expect_halves(y * y, {0x446EFC86A6F7108C, 0xDCA5E20890F2A521}, "y * y");
  // The product is 2^128 + 12·2^64 + 35; the 2^128 term drops, leaving high 12 and low 35.
  expect_halves(TypeParam::from_halves(1, 5) * TypeParam::from_halves(1, 7), {12, 35},
                "(2^64 + 5)(2^64 + 7)");

  const struct {
    int exponent;
    halves power;
  } powers[] = {
      {19, {0, 10000000000000000000u}},
      {20, {0x5, 0x6BC75E2D63100000}},
      {21, {0x36, 0x35C9ADC5DEA00000}},
      {38, {0x4B3B4CA85A86C47A, 0x098A224000000000}},
      {39, {0xF050FE938943ACC4, 0x5F65568000000000}},  // modulo 2^128
  };
  // p is kept across the table and multiplied by 10 only up to each next exponent. 10^19 still
  // fits in the low half (below about 1.8·10^19), while 10^20 = 5·2^64 + 0x6BC75E2D63100000.
  TypeParam p = 1;
  int exponent = 0;
  for (const auto& c : powers) {
    for (; exponent < c.exponent; ++exponent) p = p * 10;
    expect_halves(p, c.power, "10^" + std::to_string(c.exponent));
  }
  const TypeParam e21 = TypeParam::from_halves(0x36, 0x35C9ADC5DEA00000);
  // The widest product of the 128-bit path: a 53-bit mantissa times 10^21.
  expect_halves(TypeParam(0x1FFFFFFFFFFFFF) * e21, {0x06C6B935B8BBD3C9, 0xCA36523A21600000},
                "(2^53 - 1) 10^21");
  // y·10^21 far exceeds 2^128, so only the wrapped remainder is compared.
  expect_halves(y * e21, {0x593BDAFA26EE391D, 0x9EDFFC1F08A00000}, "y 10^21 modulo 2^128");
}

TYPED_TEST(Uint128, SumsCarryIntoTheHighHalf) {
  const TypeParam y = TypeParam::from_halves(0x8123456789ABCDEF, 0xFEDCBA9876543211);
  // Doubling the high half 0x8123... drops its top bit to give 0x02468ACF13579BDE, and the carry
  // from the low half's top bit makes it ...DF.
  expect_halves(y + y, {0x02468ACF13579BDF, 0xFDB97530ECA86422}, "y + y");
  expect_halves(TypeParam(all_ones) + 1, {1, 0}, "2^64 - 1 + 1");
  expect_halves(TypeParam::from_halves(all_ones, all_ones) + 1, {0, 0}, "2^128 - 1 + 1");
  // Adding (2^64 - 1)·2^64 equals subtracting 2^64 modulo 2^128, so the high half drops by one and
  // the low half stays the same.
  expect_halves(y + TypeParam::from_halves(all_ones, 0), {0x8123456789ABCDEE, 0xFEDCBA9876543211},
                "y - 2^64");
}

// The shift counts cover the inside of a half, 31 and 32 at the 32-bit boundary, 63 to 65 around
// the 64-bit boundary (where 64 moves whole halves), and 127 at the top.
TYPED_TEST(Uint128, ShiftsOfEveryKind) {
  const TypeParam y = TypeParam::from_halves(0x8123456789ABCDEF, 0xFEDCBA9876543211);
  const struct {
    int s;
    halves left, right;
  } cases[] = {
      {0, {0x8123456789ABCDEF, 0xFEDCBA9876543211}, {0x8123456789ABCDEF, 0xFEDCBA9876543211}},
      {1, {0x02468ACF13579BDF, 0xFDB97530ECA86422}, {0x4091A2B3C4D5E6F7, 0xFF6E5D4C3B2A1908}},
      {31, {0xC4D5E6F7FF6E5D4C, 0x3B2A190880000000}, {0x0000000102468ACF, 0x13579BDFFDB97530}},
      {32, {0x89ABCDEFFEDCBA98, 0x7654321100000000}, {0x0000000081234567, 0x89ABCDEFFEDCBA98}},
      {63, {0xFF6E5D4C3B2A1908, 0x8000000000000000}, {0x0000000000000001, 0x02468ACF13579BDF}},
      {64, {0xFEDCBA9876543211, 0x0000000000000000}, {0x0000000000000000, 0x8123456789ABCDEF}},
      {65, {0xFDB97530ECA86422, 0x0000000000000000}, {0x0000000000000000, 0x4091A2B3C4D5E6F7}},
      {100, {0x6543211000000000, 0x0000000000000000}, {0x0000000000000000, 0x0000000008123456}},
      {127, {0x8000000000000000, 0x0000000000000000}, {0x0000000000000000, 0x0000000000000001}},
  };
  for (const auto& c : cases) {
    expect_halves(y << c.s, c.left, "y << " + std::to_string(c.s));
    expect_halves(y >> c.s, c.right, "y >> " + std::to_string(c.s));
  }
  // Each single-bit value 1 << s must land in the right half, and shifting it back by s must give
  // exactly 1; counts stay within 0 to 127.
  for (int s = 0; s < 128; ++s) {
    const TypeParam bit = TypeParam(1) << s;
    expect_halves(bit, {s >= 64 ? std::uint64_t{1} << (s - 64) : 0, s < 64 ? std::uint64_t{1} << s : 0},
                  "1 << " + std::to_string(s));
    expect_halves(bit >> s, {0, 1}, "(1 << s) >> " + std::to_string(s));
  }
}

// Quotients with a high half, by divisors of every width (at and past 2^63,
// where the remainder's doubling carries out), the reciprocals of the
// quotient path among them.
TYPED_TEST(Uint128, DivisionsByA64BitNumber) {
  // Only quotients are checked. For example, 2^64 / 3 = 0x5555555555555555 with remainder 1
  // dropped, and (2^128 - 1) / (2^64 - 1) = 2^64 + 1, which is high 1 and low 1.
  const struct {
    halves n;
    std::uint64_t d;
    halves quotient;
  } cases[] = {
      {{0x10000, 0}, 0x100000000, {0, 0x0001000000000000}},                           // 2^80 / 2^32
      {{0x10000, 0}, 0xFFFFFFFE, {0, 0x0001000000020000}},                            // 2^80 / (2^32 - 2)
      {{1, 0}, 3, {0, 0x5555555555555555}},                                           // 2^64 / 3
      {{1, 0}, 4, {0, 0x4000000000000000}},                                           // 2^64 / 4
      {{all_ones, all_ones}, all_ones, {1, 1}},                                       // 2^64 + 1
      {{all_ones, all_ones}, 1, {all_ones, all_ones}},                                //
      {{0x7FFFFFFFFFFFFFFF, all_ones}, 0x8000000000000001, {0, 0xFFFFFFFFFFFFFFFE}},  //
      {{0x8000000000000000, 0}, all_ones, {0, 0x8000000000000000}},                   // 2^127 / (2^64 - 1)
      {{0x27E41B32, 0x46BEC9B16E398115}, 1000000007, {0, 0xAB54A978CC1A47BA}},        //
      {{0, 12345}, 100, {0, 123}},                                                    //
  };
  for (const auto& c : cases) {
    // Divides by a plain uint64_t, not by a widened 128-bit value.
    expect_halves(TypeParam::from_halves(c.n.high, c.n.low) / c.d, c.quotient,
                  std::to_string(c.n.high) + ":" + std::to_string(c.n.low) + " / " + std::to_string(c.d));
  }
}

TYPED_TEST(Uint128, ComparesHighHalvesFirst) {
  // a = 2^64 must rank above b = 2^64 - 1 even though b's low half is larger, and b + 1 must carry
  // to equal a.
  const TypeParam a = TypeParam::from_halves(1, 0);
  const TypeParam b = TypeParam::from_halves(0, all_ones);
  EXPECT_TRUE(a > b);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(a >= TypeParam::from_halves(1, 0));
  EXPECT_FALSE(b >= a);
  EXPECT_TRUE(a == b + 1);
  EXPECT_TRUE(TypeParam::from_halves(2, 1) > TypeParam::from_halves(1, 2));
  // Compares against a plain uint64_t, with quotients on either side of 10^17.
  EXPECT_TRUE(TypeParam(100000000000000000u) >= std::uint64_t{100000000000000000u});
  EXPECT_FALSE(TypeParam(99999999999999999u) >= std::uint64_t{100000000000000000u});
}

// Fails to compile unless the pair's construction, shift and high() work at compile time.
static_assert((uint128_pair(1) << 127).high() == 0x8000000000000000, "usable in constant expressions");

#ifdef __SIZEOF_INT128__
// The pair against the compiler's type over random operands of every
// width, shift and divisor.
TEST(Uint128, PairAgreesWithBuiltin) {
  // A fixed seed makes every run use the same operand sequence, so a failure can be repeated.
  std::mt19937_64 rng(128);
  // Mixes short values, values near 2^64, powers of two, values with a zero low 32 bits and plain
  // random words, to reach carries and unusual widths.
  const auto operand = [&rng] {
    const std::uint64_t r = rng();
    switch (rng() % 6) {
      case 0:
        return r >> (rng() % 64);
      case 1:
        return all_ones - (r >> (rng() % 64));
      case 2:
        return std::uint64_t{1} << (rng() % 64);
      case 3:
        return r & 0xFFFFFFFF00000000u;
      default:
        return r;
    }
  };
  const auto same = [](const uint128_pair& p, const uint128_builtin& b) {
    return p.high() == b.high() && p.low() == b.low();
  };
  long failures = 0;
  for (int i = 0; i < 200000 && failures < 10; ++i) {
    // Every fourth a and every third b has a zero high half, so some products and comparisons use
    // only the low half.
    const std::uint64_t a_high = i % 4 == 0 ? 0 : operand();
    const std::uint64_t a_low = operand();
    const std::uint64_t b_high = i % 3 == 0 ? 0 : operand();
    const std::uint64_t b_low = operand();
    const uint128_pair pa = uint128_pair::from_halves(a_high, a_low);
    const uint128_pair pb = uint128_pair::from_halves(b_high, b_low);
    const uint128_builtin ba = uint128_builtin::from_halves(a_high, a_low);
    const uint128_builtin bb = uint128_builtin::from_halves(b_high, b_low);
    const int s = static_cast<int>(rng() % 128);
    // The divisor comes from b_low and is replaced with 1 when that is zero, so the divisor is
    // never zero.
    const std::uint64_t d = b_low == 0 ? 1 : b_low;
    // One check covers every operation; a disagreement is reported as a whole, with the operands,
    // not per operation.
    const bool agree = same(uint128_pair::product(a_low, b_low), uint128_builtin::product(a_low, b_low)) &&
                       same(pa * pb, ba * bb) && same(pa + pb, ba + bb) && same(pa << s, ba << s) &&
                       same(pa >> s, ba >> s) && same(pa / d, ba / d) && (pa < pb) == (ba < bb) &&
                       (pa == pb) == (ba == bb);
    // At most ten disagreements are reported, each with its operands in hex and the shift in
    // decimal, and the loop stops after the tenth.
    if (!agree && ++failures <= 10)
      ADD_FAILURE() << std::hex << a_high << ":" << a_low << " and " << b_high << ":" << b_low << ", shift "
                    << std::dec << s;
  }
  // Any disagreement also fails this final check.
  EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
}  // namespace lorvex
