// The kernels of WebAssembly's 128-bit SIMD, in the module built with these
// instructions (-msimd128): each job compiled over the SIMD128 block type,
// stage one classifying by nibbles through byte swizzles, but the line
// head, which stays stepwise. Under Node on x86-64 the vector head took as
// long as the stepwise one (47 against 48 ns a line of bench's realistic
// input, 36 against 35 of its noisy one), and its four masks take sixteen
// bitmasks, which an engine on ARM makes of several instructions each.
// The unit needs no target region: the module holds these instructions
// throughout, and the page loads it only where the browser has them.
// Without them (the scalar module, every other build) it compiles to
// nothing.
#if defined(__wasm_simd128__)

#include "simd/wasm128.h"
#include "simd/block.h"
#include "simd/line_copy.h"
#include "simd/line_head.h"
#include "simd/line_index.h"
#include "simd/list_text.h"
#include "simd/unit_prelude.h"
#include "simd/value_list.h"

namespace lorvex::simd {

static_assert(byte_block<wasm128::block>, "wasm128::block: the byte operations (block.h)");
static_assert(value_block<wasm128::block>, "wasm128::block: the value operations (block.h)");
static_assert(shuffle_block<wasm128::block>,
              "wasm128::block: the number, digit and shuffle operations (block.h)");
static_assert(byte_lookup_block<wasm128::block>, "wasm128::block: the byte lookup (block.h)");

extern const kernels wasm128_kernels;
const kernels wasm128_kernels = {"simd128",
                                 "simd128",
                                 copy_to_line_end<wasm128::block>,
                                 line_kind<wasm128::block>,
                                 stepwise_head,
                                 scan_value_list<value_runs_by_windows<wasm128::block>>,
                                 index_block<wasm128::block>,
                                 quotient_list<wasm128::block, lay_out_pieces<wasm128::block>>};

}  // namespace lorvex::simd

#endif
