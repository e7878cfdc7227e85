#pragma once
// std::bit_cast for a C++ library that lacks it (Emscripten 3.1.6 ships
// libc++ 13), from the compiler's builtin. The WebAssembly build includes
// this before every source; with a library that has it, it does nothing.
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
#include <type_traits>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
