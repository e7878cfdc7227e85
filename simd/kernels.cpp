#include "simd/kernels.h"

#include <cstring>
#include <string_view>

#include "base/hex_number.h"

namespace lorvex::simd {

// The tables of the vector units.
#if defined(__x86_64__)
extern const kernels sse2_kernels;
extern const kernels avx2_kernels;
extern const kernels avx512_kernels;
#elif defined(__aarch64__)
extern const kernels neon_kernels;
#elif defined(__wasm_simd128__)
extern const kernels wasm128_kernels;
#endif

namespace {

// The scalar kernels: the reference, and what other processors run.

std::size_t copy_to_line_end_scalar(const unsigned char* src, std::size_t reach, char* dst) {
  const void* lf = std::memchr(src, '\n', reach);
  const std::size_t at =
      lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - src) : reach;
  std::memcpy(dst, src, at < reach ? at + 1 : reach);
  return at;
}

char line_kind_scalar(const char* line) { return *skip_white(line); }

int scan_value_list_scalar(const char* line, std::int32_t offset, std::int32_t* values, int max_values) {
  const char* p = line + offset;
  int count = 0;
  while (count < max_values && (p = list_step(p, &values[count])) != nullptr) ++count;
  return count;
}

const kernels scalar_kernels = {
    "scalar", "",     copy_to_line_end_scalar, line_kind_scalar, stepwise_head, scan_value_list_scalar,
    nullptr,  nullptr};

const kernels* const tables[] = {
    &scalar_kernels,
#if defined(__x86_64__)
    &sse2_kernels,
    &avx2_kernels,
    &avx512_kernels,
#elif defined(__aarch64__)
    &neon_kernels,
#elif defined(__wasm_simd128__)
    &wasm128_kernels,
#endif
};

// The target features the units name, each with its check: the checks
// cover the operating system too, which must save the AVX and AVX-512
// state. A name not found here counts as missing.
struct feature_check {
  std::string_view name;
  bool (*has)();
};

#if defined(__x86_64__)
constexpr feature_check feature_checks[] = {
    {"sse2", [] { return __builtin_cpu_supports("sse2") != 0; }},
    {"popcnt", [] { return __builtin_cpu_supports("popcnt") != 0; }},
    {"bmi", [] { return __builtin_cpu_supports("bmi") != 0; }},
    {"bmi2", [] { return __builtin_cpu_supports("bmi2") != 0; }},
    {"avx2", [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"avx512f", [] { return __builtin_cpu_supports("avx512f") != 0; }},
    {"avx512bw", [] { return __builtin_cpu_supports("avx512bw") != 0; }},
    {"avx512vl", [] { return __builtin_cpu_supports("avx512vl") != 0; }},
    {"avx512dq", [] { return __builtin_cpu_supports("avx512dq") != 0; }},
    {"avx512cd", [] { return __builtin_cpu_supports("avx512cd") != 0; }},
    {"avx512vbmi", [] { return __builtin_cpu_supports("avx512vbmi") != 0; }},
    {"avx512vbmi2", [] { return __builtin_cpu_supports("avx512vbmi2") != 0; }},
};
#elif defined(__wasm_simd128__)
// A module is compiled for one set of instructions: one built with SIMD128
// runs only where the engine has it.
constexpr feature_check feature_checks[] = {{"simd128", [] { return true; }}};
#else
constexpr feature_check feature_checks[] = {{"", [] { return false; }}};
#endif

bool has_feature(std::string_view name) {
#if defined(__x86_64__)
  __builtin_cpu_init();
#endif
  for (const feature_check& f : feature_checks)
    if (f.name == name) return f.has();
  return false;
}

const kernels* best() {
  const kernels* b = &scalar_kernels;
  for (const kernels* k : tables)
    if (runs(*k)) b = k;
  return b;
}

// The table of the run: chosen before main runs, since every line asks for
// it and a plain load costs less than a guarded static.
const kernels* active = &scalar_kernels;
const bool chosen = [] {
  active = best();
  return true;
}();

}  // namespace

bool stepwise_head(const char*, scanned_line&) { return false; }

bool knows_feature(std::string_view name) {
  for (const feature_check& f : feature_checks)
    if (!f.name.empty() && f.name == name) return true;
  return false;
}

std::span<const kernels* const> all_kernels() { return tables; }

bool runs(const kernels& k) {
  // Every name of the comma-separated list.
  for (const char* name = k.features; *name != '\0';) {
    const char* const end = std::strchr(name, ',');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - name) : std::strlen(name);
    if (!has_feature(std::string_view(name, length))) return false;
    name += end != nullptr ? length + 1 : length;
  }
  return true;
}

const kernels& active_kernels() { return *active; }

void use_kernels(const kernels& k) { active = &k; }

const kernels* find_kernels(const char* name) {
  for (const kernels* k : tables)
    if (std::string_view(k->name) == name) return k;
  return nullptr;
}

}  // namespace lorvex::simd
