// The kernels of AVX-512 with its byte permutes and byte compress (VBMI,
// VBMI2): each job compiled over the AVX-512 block type, the values of the
// list and the pieces of its text by the kernels only this set has.
#if defined(__x86_64__)

#include "simd/unit_prelude.h"

// GCC 12 takes the self-initialised undefined registers inside its own
// AVX-512 intrinsics for uninitialised variables once they are inlined here
// (its bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define LORVEX_AVX512_FEATURES \
  "avx512f,avx512bw,avx512vl,avx512dq,avx512cd,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt"
LORVEX_TARGET_BEGIN(LORVEX_AVX512_FEATURES)

#include "simd/avx512.h"
#include "simd/avx512_line_index.h"
#include "simd/avx512_list_text.h"
#include "simd/avx512_value_runs.h"
#include "simd/block.h"
#include "simd/line_copy.h"
#include "simd/line_head.h"
#include "simd/list_text.h"
#include "simd/value_list.h"

namespace lorvex::simd {

static_assert(byte_block<avx512::block>, "avx512::block: the byte operations (block.h)");
static_assert(number_block<avx512::block>, "avx512::block: the number operations (block.h)");

extern const kernels avx512_kernels;
const kernels avx512_kernels = {"avx512",
                                LORVEX_AVX512_FEATURES,
                                copy_to_line_end<avx512::block>,
                                line_kind<avx512::block>,
                                scan_head<avx512::block>,
                                scan_value_list<avx512_value_runs>,
                                avx512_index_block,
                                quotient_list<avx512::block, avx512_pieces>};

}  // namespace lorvex::simd

LORVEX_TARGET_END

#endif
