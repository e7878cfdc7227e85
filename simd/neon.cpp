// The kernels of NEON, which every aarch64 processor has: each job compiled
// over the NEON block type, but the line head, which stays stepwise: over
// 16-byte registers its four masks and the grammar over them take more
// instructions than the grammar step by step (about 470 against 300 a line
// of bench's realistic input). The unit needs no target region: NEON is
// part of the base instruction set.
#if defined(__aarch64__)

#include "simd/neon.h"
#include "simd/block.h"
#include "simd/line_copy.h"
#include "simd/line_head.h"
#include "simd/line_index.h"
#include "simd/list_text.h"
#include "simd/neon_value_list.h"
#include "simd/unit_prelude.h"
#include "simd/value_list.h"

namespace lorvex::simd {

static_assert(byte_block<neon::block>, "neon::block: the byte operations (block.h)");
static_assert(value_block<neon::block>, "neon::block: the value operations (block.h)");
static_assert(shuffle_block<neon::block>, "neon::block: the number, digit and shuffle operations (block.h)");

extern const kernels neon_kernels;
const kernels neon_kernels = {"neon",
                              "",
                              copy_to_line_end<neon::block>,
                              line_kind<neon::block>,
                              stepwise_head,
                              scan_value_list<value_runs_by_windows<neon::block>>,
                              index_block<neon::block>,
                              quotient_list<neon::block, lay_out_pieces<neon::block>>};

}  // namespace lorvex::simd

#endif
