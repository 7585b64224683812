#include "core/shared_array.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace loam {
namespace {

using Light = SharedArray<std::uint8_t, 16>;
using Ids = SharedArray<std::uint32_t, 64>;

TEST(SharedArray, UniformArraysAreOneInstancePerValue) {
  const Light a = Light::uniform(0xFF);
  const Light b = Light::uniform(0xFF);
  const Light dark = Light::uniform(0);
  EXPECT_TRUE(Light::same(a, b));
  EXPECT_FALSE(Light::same(a, dark));
  EXPECT_EQ((*a)[15], 0xFF);
  EXPECT_EQ((*dark)[0], 0);

  // Built or copied values find the same instance when they turn out uniform, and only then.
  std::array<std::uint8_t, 16> bright;
  bright.fill(0xFF);
  EXPECT_TRUE(Light::same(Light::copy_of(bright), a));
  EXPECT_TRUE(Light::same(Light::build([](auto& v) { v.fill(0xFF); }), a));
  bright[7] = 0xFE;
  const Light varied = Light::copy_of(bright);
  EXPECT_FALSE(Light::same(varied, a));
  EXPECT_EQ((*varied)[7], 0xFE);
  EXPECT_EQ((*varied)[8], 0xFF);
  EXPECT_FALSE(Light());
}

TEST(SharedArray, WritesGoToAPrivateCopyAndNeverReachOtherHolders) {
  Ids pooled = Ids::uniform(5);
  Ids other = pooled;
  pooled.make_mut()[3] = 9;  // the pool holds the instance too: copied although only two handles show
  EXPECT_EQ((*pooled)[3], 9u);
  EXPECT_EQ((*other)[3], 5u);
  EXPECT_EQ((*Ids::uniform(5))[3], 5u);
  EXPECT_TRUE(Ids::same(other, Ids::uniform(5)));

  // A private array is written in place from then on; a copy of it is shared until it writes.
  const std::uint32_t* own = pooled->data();
  pooled.make_mut()[4] = 10;
  EXPECT_EQ(pooled->data(), own);
  Ids copy = pooled;
  EXPECT_TRUE(Ids::same(copy, pooled));
  copy.make_mut()[0] = 1;
  EXPECT_FALSE(Ids::same(copy, pooled));
  EXPECT_EQ((*pooled)[0], 5u);
  EXPECT_EQ((*copy)[0], 1u);
  EXPECT_EQ((*copy)[4], 10u);
}

TEST(SharedArray, HeldInstancesSurviveTheSweepOfUnusedOnes) {
  // Many values uniform once each: the pool drops those nobody holds, never one still held.
  std::vector<Ids> held;
  for (std::uint32_t v = 1000; v < 1400; ++v) {
    Ids array = Ids::uniform(v);
    if (v % 50 == 0) held.push_back(array);
  }
  for (const Ids& array : held) {
    const std::uint32_t v = (*array)[0];
    EXPECT_TRUE(Ids::same(array, Ids::uniform(v))) << v;
    EXPECT_EQ((*array)[63], v);
  }
}

}  // namespace
}  // namespace loam
