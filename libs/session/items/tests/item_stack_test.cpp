/*
 * Pins down which arguments the ItemStack constructors refuse, when two stacks may merge, and how
 * their component compounds compare. Stacks mostly come from checked_stack, where the component
 * check decides between a resolved and an unresolved one. ItemStack::make and new_unresolved are
 * called directly where a test needs a pairing of maximum and components that the check might not
 * give.
 */
#include "session/items/item_stack.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "session/items/component_patch.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

using testing::Compound;
using testing::list;
using testing::str;

// Takes raw bits so that a test can pick one particular NaN payload, which an ordinary float
// literal cannot express.
NbtTag float_bits(std::uint32_t bits) { return NbtTag(std::bit_cast<float>(bits)); }

TEST(ItemStack, ConstructorsRefuseOutOfRangeInput) {
  const NbtTag empty = NbtCompound{};
  // The maximum has to lie within 1 to 99, so 0 and 100 both fail. The count must not be zero, the
  // id must not be empty and the components must be a compound.
  EXPECT_FALSE(ItemStack::make("voxelmoor:stone", 1, 0, empty));
  EXPECT_FALSE(ItemStack::make("voxelmoor:stone", 1, 100, empty));
  EXPECT_FALSE(ItemStack::make("voxelmoor:stone", 0, 64, empty));
  EXPECT_FALSE(ItemStack::make("", 1, 64, empty));
  EXPECT_FALSE(ItemStack::make("voxelmoor:stone", 1, 64, NbtTag(std::int32_t{0})));
  // make puts neither the maximum nor 99 as a ceiling on the count: 150 is accepted with a maximum
  // of 64.
  const auto big = ItemStack::make("voxelmoor:stone", 150, 64, empty);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->count, 150);
  EXPECT_TRUE(big->resolved());

  // Unlike make, new_unresolved does bound the count: 99 passes, 100 fails.
  EXPECT_FALSE(ItemStack::new_unresolved("voxelmoor:stone", 100, empty));
  EXPECT_FALSE(ItemStack::new_unresolved("voxelmoor:stone", 0, empty));
  EXPECT_FALSE(ItemStack::new_unresolved("voxelmoor:stone", 1, list(TagId::End, {})));
  const auto unresolved = ItemStack::new_unresolved("voxelmoor:stone", 99, empty);
  ASSERT_TRUE(unresolved);
  EXPECT_FALSE(unresolved->resolved());

  // with_count returns a new stack under the same rule as make: 0 is refused and 300 is accepted
  // over a maximum of 64. The source stack keeps its 150.
  EXPECT_FALSE(big->with_count(0));
  const auto three = big->with_count(300);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->count, 300);
  EXPECT_EQ(three->max_stack_size, 64u);
  EXPECT_EQ(big->count, 150);
}

TEST(ItemStack, StacksMergeByContentRegardlessOfOrder) {
  // The two differ only in key order, and one of the values is itself a compound, so the
  // comparison has to match entries by key and then descend.
  const ItemStack ab = testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:custom_data':{a:1,b:{c:2}}}"));
  const ItemStack ba = testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:custom_data':{b:{c:2},a:1}}"));
  EXPECT_TRUE(ab.can_stack_with(ba));
  EXPECT_TRUE(ab.can_stack_with(ab.clone()));
  EXPECT_FALSE(ab.can_stack_with(testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:custom_data':{a:1}}"))));
  EXPECT_FALSE(
      ab.can_stack_with(testing::checked_stack("voxelmoor:dirt", snbt("{'voxelmoor:custom_data':{a:1,b:{c:2}}}"))));
  // Entries of two patches in another order.
  const ItemStack two =
      testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:custom_data':{},'voxelmoor:dyed_color':1}"));
  const ItemStack owt =
      testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:dyed_color':1,'voxelmoor:custom_data':{}}"));
  EXPECT_TRUE(two.can_stack_with(owt));
}

TEST(ItemStack, FloatsInPatchesMergeByTheirBits) {
  // Puts the value two compounds deep, at custom_data.f, so the float rules are tested on nested
  // tags and not just on top-level ones.
  const auto with = [](NbtTag value) {
    return testing::checked_stack("voxelmoor:stone",
                                  Compound{{"voxelmoor:custom_data", Compound{{"f", std::move(value)}}}});
  };
  // 0.0f == -0.0f holds in C++, but the sign bits differ, so these stacks stay apart.
  EXPECT_FALSE(with(NbtTag(0.0f)).can_stack_with(with(NbtTag(-0.0f))));
  // The exception to comparing bits: NaNs with different payloads count as equal. Under plain == a
  // NaN equals nothing, so such a stack could not merge even with its own copy.
  EXPECT_TRUE(with(float_bits(0x7FC00000)).can_stack_with(with(float_bits(0x7FC00001))));
  // The sign of a NaN does not matter either.
  EXPECT_TRUE(with(NbtTag(std::numeric_limits<double>::quiet_NaN()))
                  .can_stack_with(with(NbtTag(-std::numeric_limits<double>::quiet_NaN()))));
  // Equal numbers in a float tag and a double tag are still different tags.
  EXPECT_FALSE(with(NbtTag(1.0f)).can_stack_with(with(NbtTag(1.0))));
  // Inside lists too.
  EXPECT_FALSE(with(list(TagId::Float, {NbtTag(0.0f)})).can_stack_with(with(list(TagId::Float, {NbtTag(-0.0f)}))));
}

TEST(ItemStack, MaximumEntriesAndUnresolvedStacks) {
  const ItemStack plain = testing::checked_stack("voxelmoor:stone", snbt("{}"));
  // Stone's maximum is 64 without any entry, so writing 64 out changes nothing and the entry is
  // left out of the comparison. The entry of 16 below gives a different maximum and does keep the
  // stacks apart.
  const ItemStack repeated = testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:max_stack_size':64}"));
  const ItemStack sixteen = testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:max_stack_size':16}"));
  EXPECT_TRUE(plain.can_stack_with(repeated));
  EXPECT_TRUE(repeated.can_stack_with(plain));
  EXPECT_FALSE(plain.can_stack_with(sixteen));
  const ItemStack unresolved = testing::checked_stack("voxelmoor:stone", snbt("{'voxelmoor:unknown':{}}"));
  ASSERT_FALSE(unresolved.resolved());
  // Equal content is not enough here: an unresolved stack refuses even its own clone.
  EXPECT_FALSE(unresolved.can_stack_with(unresolved.clone()));
  EXPECT_FALSE(plain.can_stack_with(unresolved));

  EXPECT_TRUE(items::max_stack_size_agrees(plain));
  EXPECT_TRUE(items::max_stack_size_agrees(sixteen));
  // The stack is given a maximum of 32 while its component says 16, so the two disagree.
  EXPECT_FALSE(items::max_stack_size_agrees(ItemStack::make("voxelmoor:stone", 1, 32, sixteen.components).value()));
  // A string where the maximum should be a number counts as disagreement on a resolved stack. An
  // unresolved stack with the same components passes.
  const NbtTag odd = snbt("{'voxelmoor:max_stack_size':'x'}");
  EXPECT_FALSE(items::max_stack_size_agrees(ItemStack::make("voxelmoor:stone", 1, 64, odd).value()));
  EXPECT_TRUE(items::max_stack_size_agrees(ItemStack::new_unresolved("voxelmoor:stone", 1, odd).value()));
}

TEST(ItemStack, BannersTreatAnEmptyPatternListAsNone) {
  const ItemStack plain = testing::checked_stack("voxelmoor:red_banner", snbt("{}"));
  const ItemStack empty_list = testing::checked_stack("voxelmoor:red_banner", snbt("{'voxelmoor:banner_patterns':[]}"));
  // Needed before the merge checks, because an unresolved stack would refuse to merge whatever the
  // pattern list held.
  ASSERT_TRUE(empty_list.resolved());
  EXPECT_TRUE(plain.can_stack_with(empty_list));
  // Asked both ways round because only one side has the entry, so either operand may be the one
  // whose empty list must be ignored.
  EXPECT_TRUE(empty_list.can_stack_with(plain));
  const ItemStack striped = testing::checked_stack(
      "voxelmoor:red_banner", snbt("{'voxelmoor:banner_patterns':[{pattern:'stripe_top',color:'red'}]}"));
  EXPECT_FALSE(plain.can_stack_with(striped));
  // The rule is the banners' own.
  const ItemStack stone_list =
      ItemStack::make("voxelmoor:stone", 1, 64, snbt("{'voxelmoor:banner_patterns':[]}")).value();
  // Built with make, the stone is resolved whatever the check thinks of the pattern list. Both
  // maxima are 64, so the refusal comes from the extra entry alone.
  EXPECT_FALSE(testing::checked_stack("voxelmoor:stone", snbt("{}")).can_stack_with(stone_list));
}

TEST(ItemStack, PotionsCompareTheirContentsByMeaning) {
  // The text form names the potion without a namespace and the compound form with one. Both must
  // come down to the same contents before they are compared.
  const ItemStack by_text =
      testing::checked_stack("voxelmoor:potion", snbt("{'voxelmoor:potion_contents':'swiftness'}"));
  const ItemStack by_compound =
      testing::checked_stack("voxelmoor:potion", snbt("{'voxelmoor:potion_contents':{potion:'voxelmoor:swiftness'}}"));
  ASSERT_TRUE(by_text.resolved());
  EXPECT_TRUE(by_text.can_stack_with(by_compound));
  const ItemStack other =
      testing::checked_stack("voxelmoor:potion", snbt("{'voxelmoor:potion_contents':'long_swiftness'}"));
  EXPECT_FALSE(by_text.can_stack_with(other));
  // The same potion with a custom name stays apart, so the comparison covers the whole contents
  // and not just the potion id.
  const ItemStack named = testing::checked_stack(
      "voxelmoor:potion", snbt("{'voxelmoor:potion_contents':{potion:'swiftness',custom_name:'x'}}"));
  EXPECT_FALSE(by_text.can_stack_with(named));
  // Entries besides the contents still count: the contents match here and the duration scale alone
  // prevents the merge.
  const ItemStack scaled = testing::checked_stack(
      "voxelmoor:potion", snbt("{'voxelmoor:potion_contents':'swiftness','voxelmoor:potion_duration_scale':0.5f}"));
  EXPECT_FALSE(by_text.can_stack_with(scaled));
}

TEST(ItemStack, EqualitiesOfComponentValues) {
  const NbtTag x = snbt("{a:1,b:2,a:3}");  // the parser keeps one "a"
  // The builder keeps both "a" entries, so this compound really holds a:1, b:2, a:3. The last one
  // wins, which makes it equal to {b:2, a:3} in either direction and unequal to {a:1, b:2}.
  const NbtTag repeated = Compound{}.put("a", NbtTag(1)).put("b", NbtTag(2)).put("a", NbtTag(3)).build();
  const NbtTag last_only = Compound{{"b", NbtTag(2)}, {"a", NbtTag(3)}};
  EXPECT_TRUE(items::compound_eq(repeated, last_only, false));
  EXPECT_TRUE(items::compound_eq(last_only, repeated, false));
  EXPECT_FALSE(items::compound_eq(repeated, Compound{{"a", NbtTag(1)}, {"b", NbtTag(2)}}, false));
  // "a" matches, but the left side also has "b", so checking only the right side's keys would
  // wrongly pass.
  EXPECT_FALSE(items::compound_eq(x, Compound{{"a", NbtTag(3)}}, false));
  // With true as the last argument the max_stack_size entry is skipped, so {max_stack_size:5, b:2}
  // equals {b:2}. With false it is an extra key like any other.
  const NbtTag with_max = Compound{{"voxelmoor:max_stack_size", NbtTag(5)}, {"b", NbtTag(2)}};
  EXPECT_TRUE(items::compound_eq(with_max, Compound{{"b", NbtTag(2)}}, true));
  EXPECT_FALSE(items::compound_eq(with_max, Compound{{"b", NbtTag(2)}}, false));
  // compound_eq is false for tags that are not compounds, even when they are equal.
  EXPECT_FALSE(items::compound_eq(NbtTag(1), NbtTag(1), false));
  // Lists keep their order and element type; other tags compare as values.
  EXPECT_FALSE(
      items::components_value_eq(list(TagId::Int, {NbtTag(1), NbtTag(2)}), list(TagId::Int, {NbtTag(2), NbtTag(1)})));
  // Both lists are empty, yet the element types End and String keep them unequal.
  EXPECT_FALSE(items::components_value_eq(list(TagId::End, {}), list(TagId::String, {})));
  EXPECT_TRUE(items::components_value_eq(str("a"), str("a")));
  EXPECT_FALSE(items::components_value_eq(NbtTag(std::int8_t{1}), NbtTag(std::int32_t{1})));
}

}  // namespace
}  // namespace loam
