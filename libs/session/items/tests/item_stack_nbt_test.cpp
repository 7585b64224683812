/*
 * Feeds NBT tags to item_stack_nbt::read and checks the Result, which holds either a stack with
 * its defaults filled in or an error whose text begins with a fixed message. Most inputs are
 * written as SNBT text. The Compound builder is used where a key has to repeat or a string has to
 * hold invalid UTF-16.
 */
#include "session/items/item_stack_nbt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::snbt;

TEST(ItemStackNbt, ReadsResolvedAndUnresolvedStacks) {
  const Result<ItemStack> stone = item_stack_nbt::read(snbt("{id:'stone'}"));
  ASSERT_TRUE(stone) << stone.error().to_string();
  // An id without a namespace gains "voxelmoor:". A missing count reads as 1 and missing
  // components as an empty compound.
  EXPECT_EQ(stone->id, "voxelmoor:stone");
  EXPECT_EQ(stone->count, 1);
  EXPECT_EQ(stone->components, NbtTag(NbtCompound{}));
  EXPECT_EQ(stone->max_stack_size, 64u);

  const Result<ItemStack> most = item_stack_nbt::read(snbt("{id:'voxelmoor:dirt',count:99}"));
  ASSERT_TRUE(most);
  EXPECT_EQ(most->count, 99);

  // The count is never compared with the maximum.
  const Result<ItemStack> over =
      item_stack_nbt::read(snbt("{id:'voxelmoor:dirt',count:64,components:{'voxelmoor:max_stack_size':16}}"));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->count, 64);
  EXPECT_EQ(over->max_stack_size, 16u);

  // A component the check does not know does not fail the read. The stack comes back unresolved
  // with its components unchanged.
  const NbtTag unknown = snbt("{'voxelmoor:no_such_component':1b}");
  const Result<ItemStack> unresolved =
      item_stack_nbt::read(Compound{{"id", testing::str("voxelmoor:stone")}, {"components", unknown}});
  ASSERT_TRUE(unresolved);
  EXPECT_FALSE(unresolved->resolved());
  EXPECT_EQ(unresolved->components, unknown);
}

TEST(ItemStackNbt, LaterDuplicateKeyIsRead) {
  // The first count, 500, is outside 1 to 99, so a successful read of 3 shows that an earlier
  // duplicate is not even range-checked.
  const Result<ItemStack> stack = item_stack_nbt::read(Compound{
      {"id", testing::str("stone")}, {"count", NbtTag(std::int32_t{500})}, {"count", NbtTag(std::int32_t{3})}});
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->count, 3);
}

// An id of the wrong type is reported like a missing one. The count must be an int tag: 5b and 5L
// lie within the range but still get the range error.
TEST(ItemStackNbt, Faults) {
  const std::vector<std::pair<NbtTag, std::string>> cases = {
      {testing::str("stone"), "item stack must be a compound"},
      {snbt("{count:3}"), "item stack has no id"},
      {snbt("{id:5}"), "item stack has no id"},
      {Compound{{"id", NbtTag(TarnString(u"\xD800"))}}, "item id contains invalid UTF-16"},
      {snbt("{id:'Stone'}"), "invalid item id: "},
      {snbt("{id:'stone',count:0}"), "item count must be between 1 and 99"},
      {snbt("{id:'stone',count:100}"), "item count must be between 1 and 99"},
      {snbt("{id:'stone',count:5b}"), "item count must be between 1 and 99"},
      {snbt("{id:'stone',count:5L}"), "item count must be between 1 and 99"},
      {snbt("{id:'stone',components:[]}"), "item components must be a compound"},
  };
  for (const auto& [tag, message] : cases) {
    const std::string error = error_of(item_stack_nbt::read(tag));
    // Only the start is compared, so a message may go on with details after its fixed part.
    EXPECT_TRUE(error.starts_with(message)) << error << " / " << message;
  }
}

}  // namespace
}  // namespace loam
