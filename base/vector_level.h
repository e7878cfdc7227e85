#pragma once
// Which vector instructions the scan and the number text use. The scalar
// code is the reference and runs everywhere; on x86-64 SSE2 is always
// there, and AVX2 is used when the processor has it. The choice is made
// once per run.
namespace lorvex {

enum class vector_level { scalar, sse2, avx2 };

// The widest level this processor runs: scalar on other processors.
vector_level best_vector_level();

// Whether this processor runs code of the given level.
bool runs_vector_level(vector_level level);

// "scalar", "sse2" or "avx2", for tests and benchmarks.
const char* vector_level_name(vector_level level);

}  // namespace lorvex
