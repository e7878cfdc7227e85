#pragma once
// An array on the heap, allocated once and freed with its owner: for the
// large buffers, which must not live on the stack. It uses the C library's
// allocator, so that the program needs no C++ runtime library, and ends the
// program as a failed new would when even that fails.
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace lorvex {

struct free_deleter {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using heap_array = std::unique_ptr<T[], free_deleter>;

// n elements, zero-filled (for large blocks the pages come from the system
// zero-filled anyway, and stay untouched until used).
template <typename T>
heap_array<T> allocate_array(std::size_t n) {
  void* p = std::calloc(n, sizeof(T));
  if (p == nullptr) std::abort();
  return heap_array<T>(static_cast<T*>(p));
}

}  // namespace lorvex
