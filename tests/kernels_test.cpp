// The table of kernels: what the detection knows, and what this processor
// runs.
#include "simd/kernels.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lorvex {
namespace {

// A feature the detection does not know counts as missing: its table would
// never run, on any processor.
TEST(Kernels, EveryFeatureIsOneTheDetectionKnows) {
  for (const simd::kernels* k : simd::all_kernels()) {
    std::string_view features = k->features;
    while (!features.empty()) {
      const std::size_t comma = features.find(',');
      const std::string_view name = features.substr(0, comma);
      EXPECT_TRUE(simd::knows_feature(name)) << k->name << ": " << name;
      features = comma == std::string_view::npos ? std::string_view() : features.substr(comma + 1);
    }
  }
  EXPECT_STREQ(simd::all_kernels().front()->name, "scalar");
  EXPECT_STREQ(simd::all_kernels().front()->features, "");
}

// Skipped, with their names, where tables are left out of every level's
// tests because this processor does not run them.
TEST(Kernels, TablesThisProcessorRuns) {
  std::string missing;
  for (const simd::kernels* k : simd::all_kernels())
    if (!simd::runs(*k))
      missing += std::string(missing.empty() ? "" : ", ") + k->name + " (" + k->features + ")";
  EXPECT_TRUE(simd::runs(*simd::all_kernels().front()));
  if (!missing.empty())
    GTEST_SKIP() << "this processor does not run " << missing << ": their tests are left out";
}

}  // namespace
}  // namespace lorvex
