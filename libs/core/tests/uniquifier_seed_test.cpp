/*
 * Checks that two consecutive calls for a random seed in one process return different values.
 */
#include "core/uniquifier_seed.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace loam {
namespace {

TEST(NewRandomSeed, EachCallGivesANewSeed) {
  const std::uint64_t a = new_random_seed();
  const std::uint64_t b = new_random_seed();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace loam
