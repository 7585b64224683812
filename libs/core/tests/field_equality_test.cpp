/*
 * Checks field-by-field equality of records, including nested containers, optionals and shared
 * handles, where floating-point members follow value comparison rather than bit comparison.
 */
#include "core/field_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/shared.h"

namespace loam {
namespace {

struct SampleRecord {
  std::string text;
  float value = 0.0f;
  std::optional<std::int32_t> count;
  std::map<std::string, std::vector<double>> lists;
};

// Both ties must list the same fields in the same order, since they are compared position by
// position.
bool sample_equal(const SampleRecord& a, const SampleRecord& b) {
  return field_equality::fields_equal(std::tie(a.text, a.value, a.count, a.lists),
                                      std::tie(b.text, b.value, b.count, b.lists));
}

TEST(FieldEquality, FieldsInOrderWithNaNNeverEqual) {
  const SampleRecord base{"ab", 1.5f, std::nullopt, {{"k", {1.0, 2.0}}}};
  EXPECT_TRUE(sample_equal(base, base));
  SampleRecord nan = base;
  nan.value = std::nanf("");
  // Both arguments are the same object, so a shortcut on identity would wrongly report equality.
  EXPECT_FALSE(sample_equal(nan, nan));
  SampleRecord other = base;
  other.count = 0;
  // An absent count differs from a present zero.
  EXPECT_FALSE(sample_equal(base, other));
  other = base;
  other.lists["k"].push_back(std::nan(""));
  EXPECT_FALSE(sample_equal(base, other));
  other = base;
  other.lists["k"][1] = -0.0;
  SampleRecord zero = base;
  zero.lists["k"][1] = 0.0;
  EXPECT_TRUE(sample_equal(zero, other));  // by value
  const Shared<std::vector<int>> x = Shared<std::vector<int>>::make(std::vector<int>{1});
  const Shared<std::vector<int>> y = Shared<std::vector<int>>::make(std::vector<int>{1});
  // The two handles own separate blocks, so equality here has to come from the contents.
  EXPECT_TRUE(field_equality::equal(x, y));
}

}  // namespace
}  // namespace loam
