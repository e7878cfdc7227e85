#pragma once
// The vector paths of format_quotient_list, in number_text_simd.cpp.
#include <cstdint>

#include "base/vector_level.h"
#include "convert/number_text.h"

namespace lorvex {

// Whether the vector paths take the values of this form: every one but
// that of d == 0.
inline bool vector_quotients_apply(const quotient_form& q) { return q.factor != 0; }

// format_quotient_list with the instructions of level (avx2 or avx512),
// for a form the vector paths take. On other processors than x86-64 it
// takes the scalar path.
char* format_quotient_list_vector(vector_level level, const std::int32_t* values, int count,
                                  const quotient_form& q, char* out);

}  // namespace lorvex
