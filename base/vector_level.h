#pragma once
// Which vector instructions the scan and the number text use. The scalar
// code is the reference and runs everywhere; on x86-64 SSE2 is always
// there, AVX2 is used when the processor has it, and AVX-512 with its byte
// permutes and byte compress (VBMI, VBMI2) when it has those. The choice
// is made once per run.
namespace lorvex {

enum class vector_level { scalar, sse2, avx2, avx512 };

inline constexpr vector_level all_vector_levels[] = {vector_level::scalar, vector_level::sse2,
                                                     vector_level::avx2, vector_level::avx512};

// The widest level this processor runs: scalar on other processors.
vector_level best_vector_level();

// Whether this processor runs code of the given level.
bool runs_vector_level(vector_level level);

// "scalar", "sse2", "avx2" or "avx512", for tests and benchmarks.
const char* vector_level_name(vector_level level);

}  // namespace lorvex
