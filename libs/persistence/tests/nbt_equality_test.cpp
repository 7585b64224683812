/*
 * Pins down nbt_eq, which compares floating-point tags as numbers, against the codec's operator==,
 * which tells 0.0 from -0.0. The number rule has to hold inside lists and compounds too, while tag
 * kinds, list element types and the order of entries must still agree exactly.
 */
#include "persistence/nbt_equality.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

TEST(NbtEq, FloatsCompareAsNumbersAtEveryDepth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double dnan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(nbt_eq(NbtTag(0.0f), NbtTag(-0.0f)));
  EXPECT_TRUE(nbt_eq(NbtTag(0.0), NbtTag(-0.0)));
  // A NaN is unequal even to itself, so a tag holding one does not equal its own copy.
  EXPECT_FALSE(nbt_eq(NbtTag(nan), NbtTag(nan)));
  EXPECT_FALSE(nbt_eq(NbtTag(dnan), NbtTag(dnan)));
  // The codec's equality keeps telling the two zeros apart.
  EXPECT_NE(NbtTag(0.0f), NbtTag(-0.0f));
  // The zeros have opposite signs in both places, inside a list and inside a nested compound, so a
  // bitwise comparison at either depth would fail.
  const NbtTag a = Compound{{"x", list(TagId::Float, {NbtTag(0.0f)})}, {"y", Compound{{"z", NbtTag(-0.0)}}}};
  const NbtTag b = Compound{{"x", list(TagId::Float, {NbtTag(-0.0f)})}, {"y", Compound{{"z", NbtTag(0.0)}}}};
  EXPECT_TRUE(nbt_eq(a, b));
  EXPECT_FALSE(nbt_eq(list(TagId::Float, {NbtTag(nan)}), list(TagId::Float, {NbtTag(nan)})));
}

TEST(NbtEq, KindsOrderAndContentMustAgree) {
  EXPECT_FALSE(nbt_eq(NbtTag(std::int32_t{1}), NbtTag(std::int64_t{1})));
  EXPECT_FALSE(nbt_eq(NbtTag(1.0f), NbtTag(1.0)));
  EXPECT_TRUE(nbt_eq(str("a"), str("a")));
  EXPECT_FALSE(nbt_eq(str("a"), str("b")));
  EXPECT_TRUE(nbt_eq(NbtTag(NbtIntArray{1, 2}), NbtTag(NbtIntArray{1, 2})));
  EXPECT_FALSE(nbt_eq(NbtTag(NbtIntArray{1, 2}), NbtTag(NbtIntArray{1})));
  // An empty list keeps its element type.
  EXPECT_FALSE(nbt_eq(list(TagId::End, {}), list(TagId::Int, {})));
  const NbtTag ab = Compound{{"a", NbtTag(1)}, {"b", NbtTag(2)}};
  const NbtTag ba = Compound{{"b", NbtTag(2)}, {"a", NbtTag(1)}};
  EXPECT_TRUE(nbt_eq(ab, ab.clone()));
  // Same names and values in another order: compounds are compared as sequences, not as maps.
  EXPECT_FALSE(nbt_eq(ab, ba));
  EXPECT_FALSE(nbt_eq(ab, Compound{{"a", NbtTag(1)}}));
}

}  // namespace
}  // namespace loam
