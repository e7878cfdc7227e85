/*
 * Checks key_event_counts against every entry of the shared key table, naming any entry that
 * fails.
 */
#include "console/keypress.h"

#include <gtest/gtest.h>

#include "tests/key_cases.h"

namespace lorvex {
namespace {

TEST(KeyRule, KeyTable) {
  for (const test::key_case& c : test::key_cases) EXPECT_EQ(key_event_counts(c.event), c.counts) << c.name;
}

}  // namespace
}  // namespace lorvex
