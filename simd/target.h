#pragma once
// The instructions a vector unit is compiled for. In sse2.cpp, avx2.cpp and
// avx512.cpp, LORVEX_TARGET_BEGIN(features) makes every function defined
// after it, up to LORVEX_TARGET_END, use the target features named (the
// compiler's names, comma-separated); the table of the unit names the same
// string as what the processor must run (kernels.cpp), so the two cannot
// differ. neon.cpp and wasm128.cpp have no region: NEON is part of
// aarch64's own instructions, and a WebAssembly module built with SIMD128
// holds it throughout.
//
// The standard headers are included before the region (unit_prelude.h):
// their inline functions keep the default instructions. What the unit
// compiles inside the region has internal linkage, so that no other unit
// calls it.
#define LORVEX_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define LORVEX_TARGET_BEGIN(features) \
  LORVEX_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define LORVEX_TARGET_END LORVEX_PRAGMA(clang attribute pop)
#else
#define LORVEX_TARGET_BEGIN(features) LORVEX_PRAGMA(GCC push_options) LORVEX_PRAGMA(GCC target(features))
#define LORVEX_TARGET_END LORVEX_PRAGMA(GCC pop_options)
#endif
