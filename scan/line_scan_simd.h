#pragma once
// The vector paths of the line scan, in line_scan_simd.cpp, and the step
// of the scalar scan that they take for the rare forms.
#include <cstdint>

#include "base/vector_level.h"

namespace lorvex {

// One step of the value-list scan at p: a hexadecimal number (white space
// before it skipped) into *value, and the white space after it. Returns
// where the next step begins, or nullptr when there is no number.
const char* scan_list_step(const char* p, std::int32_t* value);

// scan_value_list with the instructions of level (sse2 or avx2). On other
// processors than x86-64 it takes the scalar path.
int scan_value_list_vector(vector_level level, const char* line, std::int32_t offset, std::int32_t* values,
                           int max_values);

}  // namespace lorvex
