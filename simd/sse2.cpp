// The kernels of SSE2, which every x86-64 processor has: each job compiled
// over the SSE2 block type. Without a byte shuffle, the list text's pieces
// are placed by stores (place_pieces), their digits found sixteen at a
// time.
#if defined(__x86_64__)

#include "simd/unit_prelude.h"

#define LORVEX_SSE2_FEATURES "sse2"
LORVEX_TARGET_BEGIN(LORVEX_SSE2_FEATURES)

#include "simd/block.h"
#include "simd/line_copy.h"
#include "simd/line_head.h"
#include "simd/line_index.h"
#include "simd/list_text.h"
#include "simd/sse2.h"
#include "simd/value_list.h"

namespace lorvex::simd {

static_assert(byte_block<sse2::block>, "sse2::block: the byte operations (block.h)");
static_assert(value_block<sse2::block>, "sse2::block: the value operations (block.h)");
static_assert(digit_block<sse2::block>, "sse2::block: the number and digit operations (block.h)");

extern const kernels sse2_kernels;
const kernels sse2_kernels = {"sse2",
                              LORVEX_SSE2_FEATURES,
                              copy_to_line_end<sse2::block>,
                              line_kind<sse2::block>,
                              scan_head<sse2::block>,
                              scan_value_list<value_runs_by_windows<sse2::block>>,
                              index_block<sse2::block>,
                              quotient_list<sse2::block, place_pieces<sse2::block>>};

}  // namespace lorvex::simd

LORVEX_TARGET_END

#endif
