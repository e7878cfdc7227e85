#pragma once
// What a vector unit (sse2.cpp, avx2.cpp, avx512.cpp, neon.cpp,
// wasm128.cpp) includes before its target region (target.h; NEON and
// SIMD128 need none, their instructions are those of the whole program). Every standard header that the jobs
// use comes in here, with the default instructions: an inline function of a
// standard header compiled inside a region would take that region's
// instructions, and the linker may keep any unit's copy of it for every
// caller, also one on a processor without them. The jobs' own headers come
// after, inside the region, with internal linkage.
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_order.h"
#include "simd/block_index.h"
#include "simd/kernels.h"
#include "simd/target.h"
