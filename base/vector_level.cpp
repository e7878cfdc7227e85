#include "base/vector_level.h"

namespace lorvex {
namespace {

vector_level detect() {
#if defined(__x86_64__) && defined(__SSE2__)
  __builtin_cpu_init();
  // The checks cover the operating system too: it must save the AVX and
  // AVX-512 state.
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") || !__builtin_cpu_supports("bmi2") ||
      !__builtin_cpu_supports("popcnt"))
    return vector_level::sse2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2"))
    return vector_level::avx512;
  return vector_level::avx2;
#else
  return vector_level::scalar;
#endif
}

// Detected before main runs; the line loop asks for it on every line, and
// a plain load costs less than a guarded static. (Zero, the scalar level,
// until then.)
const vector_level detected_level = detect();

}  // namespace

vector_level best_vector_level() { return detected_level; }

bool runs_vector_level(vector_level level) { return level <= best_vector_level(); }

const char* vector_level_name(vector_level level) {
  switch (level) {
    case vector_level::sse2:
      return "sse2";
    case vector_level::avx2:
      return "avx2";
    case vector_level::avx512:
      return "avx512";
    default:
      return "scalar";
  }
}

}  // namespace lorvex
