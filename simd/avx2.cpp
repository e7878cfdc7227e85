// The kernels of AVX2, with BMI1, BMI2 and POPCNT, which every processor
// that has AVX2 has: each job compiled over the AVX2 block type.
#if defined(__x86_64__)

#include "simd/unit_prelude.h"

#define LORVEX_AVX2_FEATURES "avx2,bmi,bmi2,popcnt"
LORVEX_TARGET_BEGIN(LORVEX_AVX2_FEATURES)

#include "simd/avx2.h"
#include "simd/block.h"
#include "simd/line_copy.h"
#include "simd/line_head.h"
#include "simd/line_index.h"
#include "simd/list_text.h"
#include "simd/value_list.h"

namespace lorvex::simd {

static_assert(byte_block<avx2::block>, "avx2::block: the byte operations (block.h)");
static_assert(value_block<avx2::block>, "avx2::block: the value operations (block.h)");
static_assert(shuffle_block<avx2::block>, "avx2::block: the number, digit and shuffle operations (block.h)");
static_assert(byte_lookup_block<avx2::block>, "avx2::block: the byte lookup (block.h)");

extern const kernels avx2_kernels;
const kernels avx2_kernels = {"avx2",
                              LORVEX_AVX2_FEATURES,
                              copy_to_line_end<avx2::block>,
                              line_kind<avx2::block>,
                              scan_head<avx2::block>,
                              scan_value_list<value_runs_by_windows<avx2::block>>,
                              index_block<avx2::block>,
                              quotient_list<avx2::block, lay_out_pieces<avx2::block>>};

}  // namespace lorvex::simd

LORVEX_TARGET_END

#endif
