/*
 * Pins down which component patches an item accepts and the stack limit that follows. The larger
 * tests are tables: a row holds an item id, a patch as text and the expected limit, and
 * expect_validate parses the patch, runs ComponentPatch::validate and compares through answer.
 * Patches with repeated or malformed names are built as tags instead. Some checks call
 * item_prototype, the narrower test, directly, and the last test sends saved stacks through the
 * binary form to see that refused data stays unchanged.
 */
#include "session/items/component_patch.h"

#include <gtest/gtest.h>

#include "persistence/nbt.h"
#include "session/items/item_stack.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

using testing::Compound;

// The answer of `check`, with the maximum only where the patch is accepted.
std::optional<std::uint32_t> answer(PatchCheck check) {
  return check.accepted ? std::optional(check.max_stack_size) : std::nullopt;
}

// The views point at string literals, which outlive the table. Text built at run time would have
// to be kept alive by the caller.
struct ComponentPatchCase {
  std::string_view id;
  std::string_view patch;
  std::optional<std::uint32_t> max;  // none: refused
};

// EXPECT lets the remaining rows run after a mismatch. All rows fail on the same source line, so
// the id and patch in the message are what identifies one.
void expect_validate(std::span<const ComponentPatchCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(answer(ComponentPatch::validate(c.id, snbt(c.patch))), c.max) << c.id << " " << c.patch;
  }
}

// Without a limit in the patch the item's own is reported: 64 for stone, 1 for the pickaxe, 16 for
// the banner. A limit in the patch replaces it. The item id must be known and carry its namespace,
// so 'stone' alone is refused, while ids inside component values may leave it out, as 'strength'
// and 'the_nether' do.
TEST(ComponentPatch, PrototypeRowsDecide) {
  // The stack limit is converted from other number types: 4294967312L is 2^32 + 16, whose low 32
  // bits give 16, and 1.5d is cut to 1. Damage is stricter and refuses the short 3s. A leading '!'
  // removes a component; a value with content is refused there, and so is a patch that sets and
  // removes the same component.
  const ComponentPatchCase cases[] = {
      {"voxelmoor:stone", "{}", 64},
      {"voxelmoor:not_an_item", "{}", std::nullopt},
      {"stone", "{}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:damage':0}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':0}", 1},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':-1}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':3s}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:max_stack_size':16}", 16},
      {"voxelmoor:stone", "{'voxelmoor:max_stack_size':4294967312L}", 16},
      {"voxelmoor:stone", "{'voxelmoor:max_stack_size':100}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:max_stack_size':0b}", std::nullopt},
      {"voxelmoor:shears", "{'voxelmoor:max_stack_size':2}", std::nullopt},
      {"voxelmoor:shears", "{'voxelmoor:max_stack_size':1.5d}", 1},
      {"voxelmoor:stone", "{'voxelmoor:custom_data':{any:[1,2]}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:custom_data':1}", std::nullopt},
      {"voxelmoor:stone", "{'!voxelmoor:food':{}}", 64},
      {"voxelmoor:stone", "{'!voxelmoor:food':{a:1}}", std::nullopt},
      {"voxelmoor:stone", "{'!voxelmoor:piercing_weapon':{}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:tool':{rules:[]},'!voxelmoor:tool':{}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:food':{nutrition:1,saturation:1},'!voxelmoor:food':{}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:break_sound':'entity.item.break','!voxelmoor:break_sound':{}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:dyed_color':1.5f,'voxelmoor:enchantment_glint_override':1b}", 64},
      {"voxelmoor:stone", "{'voxelmoor:enchantment_glint_override':2b}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:minimum_attack_charge':0.5}", 64},
      {"voxelmoor:stone", "{'voxelmoor:minimum_attack_charge':-0.0}", 64},
      {"voxelmoor:stone", "{'voxelmoor:minimum_attack_charge':1.5}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:unknown_component':{}}", std::nullopt},
      // Component values read by their own readers.
      {"voxelmoor:stone", "{'voxelmoor:break_sound':{sound_id:'entity.item.break'}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:break_sound':{sound_id:1}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:damage_resistant':{types:'#voxelmoor:is_fire'}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:damage_resistant':{}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:attack_animation':{duration:3.9f}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:interact_animation':{type:'stab',duration:-1}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:attack_range':{max_reach:64.0}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:attack_range':{max_reach:64.5}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:tool':{rules:[{blocks:'#voxelmoor:mineable/pickaxe',speed:2.0f}]}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:tool':{rules:[{blocks:'voxelmoor:dirt',speed:0.0f}]}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:food':{nutrition:2,saturation:1.5f}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:consumable':{animation:'drink'}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:use_remainder':'voxelmoor:bowl'}", 64},
      {"voxelmoor:apple", "{'voxelmoor:use_remainder':'bowl'}", 64},
      {"voxelmoor:iron_ingot", "{'voxelmoor:use_remainder':'bowl'}", std::nullopt},
      {"voxelmoor:compass", "{'voxelmoor:lodestone_tracker':{target:{dimension:'the_nether',pos:[I;1,2,3]}}}", 64},
      {"voxelmoor:compass", "{'voxelmoor:lodestone_tracker':{tracked:2b}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:lodestone_tracker':{}}", std::nullopt},
      // Potions.
      {"voxelmoor:potion", "{'voxelmoor:potion_contents':{potion:'voxelmoor:swiftness'}}", 1},
      {"voxelmoor:tipped_arrow", "{'voxelmoor:potion_contents':'strength'}", 64},
      {"voxelmoor:potion", "{'voxelmoor:potion_contents':'voxelmoor:luck'}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:potion_contents':'voxelmoor:water'}", std::nullopt},
      {"voxelmoor:potion", "{'voxelmoor:potion_duration_scale':0.5f}", 1},
      {"voxelmoor:potion", "{'voxelmoor:potion_duration_scale':-1}", std::nullopt},
      // Banners.
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[{pattern:'voxelmoor:stripe_top',color:'red'}]}", 16},
      {"voxelmoor:red_banner",
       "{'voxelmoor:banner_patterns':[{color:'light_blue',pattern:{asset_id:'x:y',translation_key:'k'}}]}", 16},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[{pattern:'stripe_top',color:'teal'}]}", std::nullopt},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[{pattern:'Stripe',color:'red'}]}", std::nullopt},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[{pattern:'a',color:'red',extra:1}]}", std::nullopt},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[{pattern:{asset_id:'a'},color:'red'}]}", std::nullopt},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[]}", 16},
      {"voxelmoor:red_banner", "{'voxelmoor:banner_patterns':[1]}", std::nullopt},
      {"voxelmoor:red_banner", "{'voxelmoor:custom_name':'Flag'}", 16},
      {"voxelmoor:stone", "{'voxelmoor:custom_name':'Rock'}", std::nullopt},
      {"voxelmoor:stone", "{'!voxelmoor:banner_patterns':{}}", std::nullopt},
  };
  // Acceptance depends on the item as well as the value: a bowl as remainder passes on an apple
  // but not on an iron ingot, and a custom name passes on a banner but not on stone. A reach of
  // exactly 64.0 is still in range. A banner layer may name its pattern by id or describe it in a
  // compound, which needs more than the asset_id, and an extra key in the layer refuses the patch.
  expect_validate(cases);
}

TEST(ComponentPatch, RepeatedNamesAreRefused) {
  // Built entry by entry so that the compound really holds the name twice. The two values are
  // equal, yet the repeat alone is enough to refuse; a lookup by name would find one and miss the
  // other.
  const NbtTag twice =
      Compound{}.put("voxelmoor:custom_data", Compound{}).put("voxelmoor:custom_data", Compound{}).build();
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:stone", twice).accepted);
  // The repeat must be refused for gear too, where a wider set of components is let through than
  // on stone.
  const NbtTag lore_twice = Compound{}.put("voxelmoor:lore", NbtTag(1)).put("voxelmoor:lore", NbtTag(2)).build();
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:iron_helmet", lore_twice).accepted);
  // Enchantment maps are set aside for a check of their own, so a second copy of the whole map has
  // to be noticed as well. A single copy of this one would pass.
  const NbtTag enchantments = Compound{{"voxelmoor:efficiency", NbtTag(1)}};
  const NbtTag maps_twice =
      Compound{}.put("voxelmoor:enchantments", enchantments).put("voxelmoor:enchantments", enchantments).build();
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:iron_pickaxe", maps_twice).accepted);
  // Here the map appears once and an id inside it twice. Both levels are in range, so only the
  // repetition can be the reason for the refusal.
  const NbtTag listed_twice =
      Compound{}
          .put("voxelmoor:enchantments",
               Compound{}.put("voxelmoor:efficiency", NbtTag(1)).put("voxelmoor:efficiency", NbtTag(2)).build())
          .build();
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:iron_pickaxe", listed_twice).accepted);
  // A name that is not valid UTF-16 is never a component.
  const NbtTag lone_surrogate = Compound{}.put_units(TarnString(1, char16_t(0xD800)), Compound{}).build();
  // 0xD800 is the first half of a surrogate pair with no second half after it. It goes in as a raw
  // UTF-16 unit because valid UTF-8 text cannot express it.
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:iron_helmet", lone_surrogate).accepted);
  // The patch itself must be a compound, even for an item that accepts an empty one.
  EXPECT_FALSE(ComponentPatch::validate("voxelmoor:stone", NbtTag(std::int32_t{1})).accepted);
}

TEST(ComponentPatch, EnchantmentMapsOfAnyIdsAreSetAside) {
  // The map is checked for well-formed ids and levels from 1 to 255, and the remaining components
  // are then judged without it. The item need not suit the enchantment: stone may carry
  // efficiency, and silk touch may stand beside fortune. Ids count as equal once the default
  // namespace is filled in, so efficiency and voxelmoor:efficiency are a repeat. Stored
  // enchantments pass on the enchanted book and are refused on stone.
  const ComponentPatchCase cases[] = {
      {"voxelmoor:diamond_sword", "{'voxelmoor:damage':5,'voxelmoor:enchantments':{'voxelmoor:sharpness':3}}", 1},
      {"voxelmoor:iron_pickaxe",
       "{'voxelmoor:damage':10,'voxelmoor:enchantments':{'voxelmoor:efficiency':5,'voxelmoor:unbreaking':3,"
       "'voxelmoor:silk_touch':1,'voxelmoor:fortune':3}}",
       1},
      {"voxelmoor:stone", "{'voxelmoor:enchantments':{'voxelmoor:efficiency':1}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:enchantments':{}}", 64},
      {"voxelmoor:enchanted_book", "{'voxelmoor:stored_enchantments':{'voxelmoor:mending':1}}", 1},
      {"voxelmoor:stone", "{'voxelmoor:stored_enchantments':{'voxelmoor:mending':1}}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{efficiency:1,'voxelmoor:efficiency':2}}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'voxelmoor:sharpness':256}}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'voxelmoor:sharpness':0}}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'Bad Id':1}}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'voxelmoor:sharpness':2.9f}}", 1},
      {"voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'voxelmoor:sharpness':1},'voxelmoor:lore':'x'}", 1},
  };
  // The row with lore needs both exceptions at once: the map is set aside, and the lore that
  // remains on the sword is left to the equipment rules.
  expect_validate(cases);
  EXPECT_TRUE(enchantment_levels_valid(snbt("{}")));
  // Any well-formed id will do, with or without a namespace, and levels may be of other integer
  // types. 255 is the highest level that passes.
  EXPECT_TRUE(enchantment_levels_valid(snbt("{'a:b':1L,c:255s}")));
  // A number in quotes is a string and is not converted.
  EXPECT_FALSE(enchantment_levels_valid(snbt("{a:'1'}")));
  EXPECT_FALSE(enchantment_levels_valid(NbtTag(std::int32_t{1})));
  // The narrow row of the prototype alone refuses a foreign enchantment.
  EXPECT_FALSE(
      item_prototype("voxelmoor:diamond_sword", snbt("{'voxelmoor:enchantments':{'voxelmoor:sharpness':3}}")).accepted);
}

TEST(ComponentPatch, EquipmentRulesTakeOverWhereThePrototypeRefuses) {
  // Gear that the prototype refuses gets a second, wider check, which reads some values loosely:
  // an empty list passes as lore on the pumpkin or as attribute modifiers on the helmet. Other
  // rules still hold there: the helmet cannot stack to 2, a break sound cannot be set and removed
  // at once, and a reach of 64.5 fails on the sword. The carved pumpkin takes a limit of 8 but no
  // damage. Stone is not widened, so its lore is refused, while equippable passes with the slot
  // head and fails with hat.
  const ComponentPatchCase cases[] = {
      {"voxelmoor:iron_helmet", "{'voxelmoor:damage':3,'voxelmoor:trim':{material:'voxelmoor:gold'}}", 1},
      {"voxelmoor:iron_helmet", "{}", 1},
      {"voxelmoor:iron_chestplate", "{'voxelmoor:dyed_color':5,'voxelmoor:equippable':{slot:'chest'}}", 1},
      {"voxelmoor:iron_helmet", "{'voxelmoor:max_stack_size':2}", std::nullopt},
      {"voxelmoor:iron_helmet", "{'voxelmoor:break_sound':'a','!voxelmoor:break_sound':{}}", std::nullopt},
      {"voxelmoor:iron_helmet", "{'voxelmoor:unbreakable':{a:1}}", std::nullopt},
      {"voxelmoor:iron_helmet", "{'voxelmoor:attribute_modifiers':[]}", 1},
      {"voxelmoor:carved_pumpkin", "{'voxelmoor:lore':[]}", 64},
      {"voxelmoor:carved_pumpkin", "{'voxelmoor:damage':1}", std::nullopt},
      {"voxelmoor:carved_pumpkin", "{'voxelmoor:max_stack_size':8}", 8},
      {"voxelmoor:stone", "{'voxelmoor:equippable':{slot:'head'}}", 64},
      {"voxelmoor:stone", "{'voxelmoor:equippable':{slot:'hat'}}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:lore':'x'}", std::nullopt},
      {"voxelmoor:diamond_sword", "{'voxelmoor:repair_cost':3}", 1},
      {"voxelmoor:diamond_sword", "{'voxelmoor:attack_range':{max_reach:64.5}}", std::nullopt},
      {"voxelmoor:enchanted_book", "{'voxelmoor:lore':'x','voxelmoor:stored_enchantments':{}}", std::nullopt},
      {"voxelmoor:iron_helmet", "{'voxelmoor:stored_enchantments':{}}", std::nullopt},
  };
  // The enchanted book is not covered by the wider check: its stored enchantments are set aside,
  // but the lore left over is refused.
  expect_validate(cases);
}

TEST(ComponentPatch, ChestsCarryOnlyANameTheirContentsAndALock) {
  // These call item_prototype directly, so neither the equipment rules nor the handling of
  // enchantment maps can affect the answer.
  EXPECT_EQ(answer(item_prototype("voxelmoor:chest", snbt("{}"))), 64u);
  EXPECT_EQ(answer(item_prototype("voxelmoor:trapped_chest", snbt("{'voxelmoor:custom_name':'Loot'}"))), 64u);
  EXPECT_EQ(
      answer(item_prototype("voxelmoor:chest", snbt("{'voxelmoor:container':[{slot:0,item:{id:'voxelmoor:stone'}}]}"))),
      64u);
  // A lock in the form of a compound with item conditions is accepted; the plain string below is
  // not.
  EXPECT_EQ(answer(item_prototype("voxelmoor:chest", snbt("{'voxelmoor:lock':{items:'voxelmoor:stick'}}"))), 64u);
  // Placing could not keep a lock of another form or a broken container, so such chests stay unresolved.
  EXPECT_FALSE(item_prototype("voxelmoor:chest", snbt("{'voxelmoor:lock':'key'}")).accepted);
  // The entry has a slot but no item, and one such entry refuses the whole patch.
  EXPECT_FALSE(item_prototype("voxelmoor:chest", snbt("{'voxelmoor:container':[{slot:0}]}")).accepted);
}

// Saved stacks go through the check; the ones it refuses are kept exactly as they were stored.
TEST(ComponentPatch, SavedStacksKeepTheirDataByteForByte) {
  // The first two stacks pass the check. The other three fail for different reasons: an unknown
  // component on stone, an unknown item id, and a chest lock given as a string. Custom data passes
  // on stone, so it is the id that fails the modded stack.
  const NbtTag saved = snbt(
      "{items:["
      "{id:'voxelmoor:stone',count:12,components:{}},"
      "{id:'voxelmoor:diamond_sword',count:1,components:{'voxelmoor:damage':7,'voxelmoor:custom_data':{n:-0.0f}}},"
      "{id:'voxelmoor:stone',count:3,components:{'voxelmoor:unknown':{deep:[L;1L,2L]},'voxelmoor:damage':1}},"
      "{id:'voxelmoor:modded_item',count:64,components:{'voxelmoor:custom_data':{f:1.5f}}},"
      "{id:'voxelmoor:chest',count:1,components:{'voxelmoor:lock':'key'}}"
      "]}");
  // Writing and reading back means the stacks are built from what the binary reader returns, not
  // from the parsed text.
  const auto bytes = nbt::write_root({}, saved).value();
  const NbtRoot read = nbt::read_root(bytes).value();
  std::vector<ItemStack> stacks;
  for (const NbtTag& entry : read.tag.compound_get("items")->list()->elements) {
    const std::string id = tarn::to_utf8(*entry.compound_get("id")->string()).value();
    // A count written without a suffix is a 32-bit integer, so the pointer from get_if is not
    // null. A count such as 12b in the text above would make this dereference invalid.
    const std::int32_t count = *entry.compound_get("count")->get_if<std::int32_t>();
    // The stack gets a clone, so the tree that was read stays whole as the reference for the
    // comparisons below.
    stacks.push_back(testing::checked_stack(id, entry.compound_get("components")->clone(), count));
  }
  ASSERT_EQ(stacks.size(), 5u);
  EXPECT_EQ(stacks[0].max_stack_size, 64u);
  EXPECT_EQ(stacks[1].max_stack_size, 1u);
  // Refers into `read`, which has to stay alive until the last comparison.
  const auto& originals = read.tag.compound_get("items")->list()->elements;
  // These are the indexes of the three refused stacks, so a stack added to the text above must go
  // at the end or these numbers must change with it.
  for (std::size_t i : {2u, 3u, 4u}) {
    const ItemStack& s = stacks[i];
    // Refusal leaves the stack unresolved but in place: it is not dropped, and its id and count
    // are still the stored ones.
    EXPECT_FALSE(s.resolved()) << s.id;
    EXPECT_EQ(s.id, tarn::to_utf8(*originals[i].compound_get("id")->string()).value());
    EXPECT_EQ(s.count, *originals[i].compound_get("count")->get_if<std::int32_t>());
    // Comparing the written bytes is stricter than looking values up: a changed number type or a
    // changed order of entries would show as well, even deep inside the unknown component.
    EXPECT_EQ(nbt::write_root({}, s.components).value(),
              nbt::write_root({}, *originals[i].compound_get("components")).value());
  }
}

}  // namespace
}  // namespace loam
