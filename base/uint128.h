#pragma once
// Unsigned 128-bit integers, as much of them as the exact number text
// needs: the product of two 64-bit numbers, products, sums, shifts and
// comparisons of 128-bit ones, and a division by a 64-bit number. Every
// result is exact modulo 2^128.
//
// uint128 is the compiler's own type where it has one (every 64-bit
// target), held by uint128_builtin, and two 64-bit halves elsewhere (32-bit
// ARM), uint128_pair. The two have the same interface and give the same
// results; both are built and tested wherever the compiler has the type.
#include <compare>
#include <cstdint>

namespace lorvex {

class uint128_pair {
 public:
  constexpr uint128_pair() = default;
  constexpr uint128_pair(std::uint64_t low) : low_(low) {}
  static constexpr uint128_pair from_halves(std::uint64_t high, std::uint64_t low) {
    uint128_pair r;
    r.high_ = high;
    r.low_ = low;
    return r;
  }

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  // a * b exactly, from four products of 32-bit halves.
  static constexpr uint128_pair product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = static_cast<std::uint32_t>(a);
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = static_cast<std::uint32_t>(b);
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no carry is lost.
    const std::uint64_t middle = p10 + (p00 >> 32) + static_cast<std::uint32_t>(p01);
    return from_halves(a1 * b1 + (middle >> 32) + (p01 >> 32),
                       (middle << 32) | static_cast<std::uint32_t>(p00));
  }

  friend constexpr uint128_pair operator*(const uint128_pair& a, const uint128_pair& b) {
    const uint128_pair low = product(a.low_, b.low_);
    return from_halves(low.high_ + a.low_ * b.high_ + a.high_ * b.low_, low.low_);
  }

  friend constexpr uint128_pair operator+(const uint128_pair& a, const uint128_pair& b) {
    const std::uint64_t low = a.low_ + b.low_;
    return from_halves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }

  // Shifts by 0 to 127 bits.
  friend constexpr uint128_pair operator<<(const uint128_pair& a, int s) {
    if (s >= 64) return from_halves(a.low_ << (s - 64), 0);
    if (s == 0) return a;
    return from_halves((a.high_ << s) | (a.low_ >> (64 - s)), a.low_ << s);
  }
  friend constexpr uint128_pair operator>>(const uint128_pair& a, int s) {
    if (s >= 64) return uint128_pair(a.high_ >> (s - 64));
    if (s == 0) return a;
    return from_halves(a.high_ >> s, (a.low_ >> s) | (a.high_ << (64 - s)));
  }

  // a / d for d > 0: the high half first, then the remainder and the low
  // half one bit at a time (restoring division; only set-up code divides).
  friend constexpr uint128_pair operator/(const uint128_pair& a, std::uint64_t d) {
    std::uint64_t r = a.high_ % d;
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
      // r < d before the step; 2r + 1 may pass 2^64, which top records.
      const std::uint64_t top = r >> 63;
      r = (r << 1) | ((a.low_ >> i) & 1);
      q <<= 1;
      if (top != 0 || r >= d) {
        r -= d;
        q |= 1;
      }
    }
    return from_halves(a.high_ / d, q);
  }

  friend constexpr bool operator==(const uint128_pair&, const uint128_pair&) = default;
  // The high halves first: declared first below.
  friend constexpr std::strong_ordering operator<=>(const uint128_pair&, const uint128_pair&) = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#ifdef __SIZEOF_INT128__
class uint128_builtin {
  __extension__ typedef unsigned __int128 wide;

 public:
  constexpr uint128_builtin() = default;
  constexpr uint128_builtin(std::uint64_t low) : v_(low) {}
  static constexpr uint128_builtin from_halves(std::uint64_t high, std::uint64_t low) {
    return with(static_cast<wide>(high) << 64 | low);
  }

  constexpr std::uint64_t high() const { return static_cast<std::uint64_t>(v_ >> 64); }
  constexpr std::uint64_t low() const { return static_cast<std::uint64_t>(v_); }

  static constexpr uint128_builtin product(std::uint64_t a, std::uint64_t b) {
    return with(static_cast<wide>(a) * b);
  }

  friend constexpr uint128_builtin operator*(const uint128_builtin& a, const uint128_builtin& b) {
    return with(a.v_ * b.v_);
  }
  friend constexpr uint128_builtin operator+(const uint128_builtin& a, const uint128_builtin& b) {
    return with(a.v_ + b.v_);
  }
  friend constexpr uint128_builtin operator<<(const uint128_builtin& a, int s) { return with(a.v_ << s); }
  friend constexpr uint128_builtin operator>>(const uint128_builtin& a, int s) { return with(a.v_ >> s); }
  friend constexpr uint128_builtin operator/(const uint128_builtin& a, std::uint64_t d) {
    return with(a.v_ / d);
  }

  friend constexpr bool operator==(const uint128_builtin&, const uint128_builtin&) = default;
  friend constexpr std::strong_ordering operator<=>(const uint128_builtin& a, const uint128_builtin& b) {
    return a.v_ <=> b.v_;
  }

 private:
  static constexpr uint128_builtin with(wide v) {
    uint128_builtin r;
    r.v_ = v;
    return r;
  }
  wide v_ = 0;
};

using uint128 = uint128_builtin;
#else
using uint128 = uint128_pair;
#endif

}  // namespace lorvex
