// The program with the vector kernels of one level, for whole runs in the
// tests: "lorvex_at_level LEVEL ARGUMENTS..." is "lorvex ARGUMENTS..." with
// the kernel table named LEVEL ("scalar", "sse2", "avx2", "avx512",
// "neon") in place of the best one. Exits with 77 when the processor does
// not run that table. A test program only: lorvex itself has no such
// choice.
#include <cstdio>
#include <vector>

#include "app/run.h"
#include "os/os.h"
#include "simd/kernels.h"

int main(int argc, char** argv) {
  const lorvex::os::argument_list args = lorvex::os::start_process(argc, argv);
  if (args.argc < 2) {
    (void)std::fprintf(stderr, "usage: lorvex_at_level LEVEL [ARGUMENTS...]\n");
    return 2;
  }
  const lorvex::simd::kernels* k = lorvex::simd::find_kernels(args.argv[1]);
  if (k == nullptr || !lorvex::simd::runs(*k)) {
    (void)std::fprintf(stderr, "lorvex_at_level: this processor does not run %s\n", args.argv[1]);
    return 77;
  }
  lorvex::simd::use_kernels(*k);
  std::vector<const char*> rest{args.argv[0]};
  rest.insert(rest.end(), args.argv + 2, args.argv + args.argc);
  rest.push_back(nullptr);
  return lorvex::run(static_cast<int>(rest.size()) - 1, rest.data());
}
