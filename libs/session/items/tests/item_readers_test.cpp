/*
 * Checks the functions that read an item's components out of its NBT patch and combine them with
 * the built-in values for its id. A patch entry overrides the built-in value, and an entry whose
 * name starts with `!` removes the component, even when the same patch also sets it. The stacks
 * are built without validation, so that malformed, contradictory and duplicate entries reach the
 * readers. Most readers answer bad input with an empty optional or false, while the enchantment
 * reader returns an error text.
 */
#include "session/items/item_readers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "session/items/component_patch.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

using testing::Compound;
using testing::str;

// A stack with the given maximum, resolved or not, without any check.
ItemStack raw(std::string_view id, std::string_view patch, std::optional<std::uint32_t> max = 1) {
  // Fills the fields directly with a count of 1. The maximum is whatever the caller gives, even
  // one that contradicts the id or the patch, and an empty one makes the stack unresolved.
  return ItemStack{std::string(id), snbt(patch), max, 1};
}

// Turns success into the text "ok", so a patch that is wrongly accepted fails the comparison with
// a readable message.
std::string item_readers_error_of(const Result<std::vector<ItemEnchantment>>& r) {
  return r ? "ok" : r.error().to_string();
}

TEST(ItemReaders, DurabilityBar) {
  struct Case {
    std::string_view id;
    std::string_view patch;
    // The bar's width from 0 to 13, then red, green and blue. Empty means that no bar is shown.
    std::optional<DurabilityBar> bar;
  };
  // Width is 13 times the remaining share, rounded: 5 of 10 left gives 6.5, so 7, in yellow. Red
  // and green are twice the used and twice the remaining share of 255, capped at 255. With 561 of
  // 1561 left, green is 2 * 0.359 * 255, cut to 183. Damage beyond the maximum, such as 900 on
  // iron, stops at width 0. Zero, missing or non-numeric damage, a maximum of 0 and an unbreakable
  // item give no bar.
  const Case cases[] = {
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':125}", DurabilityBar{7, 255, 255, 0}},
      {"voxelmoor:diamond_pickaxe", "{'voxelmoor:damage':1000}", DurabilityBar{5, 255, 183, 0}},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':900}", DurabilityBar{0, 255, 0, 0}},
      // Nearly undamaged: the bar is full and just short of green.
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':1}", DurabilityBar{13, 2, 255, 0}},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':0}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':'x'}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':125,'voxelmoor:unbreakable':1}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':125,'!voxelmoor:damage':{}}", std::nullopt},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':125,'voxelmoor:max_damage':0}", std::nullopt},
      {"voxelmoor:stone", "{'voxelmoor:damage':5,'voxelmoor:max_damage':10}", DurabilityBar{7, 255, 255, 0}},
      {"voxelmoor:iron_helmet", "{'voxelmoor:damage':165}", DurabilityBar{0, 255, 0, 0}},
      {"voxelmoor:stone", "{'voxelmoor:damage':5}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(raw(c.id, c.patch).durability_info(), c.bar) << c.id << " " << c.patch;
}

TEST(ItemReaders, EnchantmentGlint) {
  EXPECT_TRUE(raw("voxelmoor:enchanted_book", "{}").shows_enchantment_glint());
  EXPECT_FALSE(
      raw("voxelmoor:enchanted_book", "{'voxelmoor:enchantment_glint_override':0b}").shows_enchantment_glint());
  // Removing the override is not the same as leaving it out: it also switches off the glint that
  // the book has by default.
  EXPECT_FALSE(
      raw("voxelmoor:enchanted_book", "{'!voxelmoor:enchantment_glint_override':{}}").shows_enchantment_glint());
  EXPECT_TRUE(raw("voxelmoor:stone", "{'voxelmoor:enchantment_glint_override':1b}").shows_enchantment_glint());
  // An override that is no Byte is ignored.
  EXPECT_TRUE(raw("voxelmoor:nether_star", "{'voxelmoor:enchantment_glint_override':0}").shows_enchantment_glint());
  // An empty enchantment list gives no glint, so the presence of the component is not enough. For
  // the lodestone tracker below it is.
  EXPECT_FALSE(raw("voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{}}").shows_enchantment_glint());
  EXPECT_TRUE(raw("voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{x:1}}").shows_enchantment_glint());
  EXPECT_TRUE(raw("voxelmoor:compass", "{'voxelmoor:lodestone_tracker':{}}").shows_enchantment_glint());
  EXPECT_FALSE(raw("voxelmoor:compass", "{'voxelmoor:lodestone_tracker':{},'!voxelmoor:lodestone_tracker':{}}")
                   .shows_enchantment_glint());
}

TEST(ItemReaders, ItemEnchantments) {
  // The sword has no enchantments of its own, so the patch alone decides the result.
  const auto read = [](std::string_view patch) {
    return enchantments::read_item_enchantments(raw("voxelmoor:diamond_sword", patch));
  };
  EXPECT_EQ(read("{}").value(), std::vector<ItemEnchantment>{});
  // A name without a namespace gets `voxelmoor`, levels may be of different integer types, and the
  // order of the compound is kept.
  const auto two = read("{'voxelmoor:enchantments':{sharpness:5,'other:x':1b}}").value();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (ItemEnchantment{{"voxelmoor", "sharpness"}, 5}));
  EXPECT_EQ(two[1], (ItemEnchantment{{"other", "x"}, 1}));
  EXPECT_EQ(item_readers_error_of(read("{'voxelmoor:enchantments':[]}")), "item enchantments are not a compound");
  // The two names differ as text but are the same id once the namespace is filled in, so
  // duplicates have to be looked for after parsing.
  EXPECT_EQ(item_readers_error_of(read("{'voxelmoor:enchantments':{efficiency:1,'voxelmoor:efficiency':2}}")),
            "duplicate enchantment");
  EXPECT_EQ(item_readers_error_of(read("{'voxelmoor:enchantments':{efficiency:256}}")), "invalid enchantment level");
  EXPECT_EQ(item_readers_error_of(read("{'voxelmoor:enchantments':{efficiency:'1'}}")), "invalid enchantment level");
  // The parser's own message is passed on unchanged, so the test asks the parser for it instead of
  // repeating the text.
  EXPECT_EQ(item_readers_error_of(read("{'voxelmoor:enchantments':{'Bad':1}}")),
            ResourceId::parse("Bad").error().to_string());
  // A lone low surrogate is put in as a raw UTF-16 unit, since it has no valid form in the text
  // notation. The name then fails on conversion, before it can be parsed as an id.
  ItemStack bad_name = raw("voxelmoor:diamond_sword", "{}");
  bad_name.components =
      Compound{}
          .put("voxelmoor:enchantments", Compound{}.put_units(TarnString(1, char16_t(0xDC00)), NbtTag(1)).build())
          .build();
  EXPECT_EQ(item_readers_error_of(enchantments::read_item_enchantments(bad_name)),
            "invalid enchantment ID: string holds an unpaired UTF-16 surrogate");
}

TEST(ItemReaders, EquipmentSlots) {
  EXPECT_EQ(equipment_slot::parse(str("head")), EquipmentSlot::Head);
  EXPECT_EQ(equipment_slot::parse(str("mainhand")), EquipmentSlot::Mainhand);
  // Slot names are matched with their case, and a tag that is not a string gives no slot.
  EXPECT_FALSE(equipment_slot::parse(str("Head")));
  EXPECT_FALSE(equipment_slot::parse(NbtTag(5)));

  EXPECT_EQ(raw("voxelmoor:iron_helmet", "{}").equippable_slot(), EquipmentSlot::Head);
  EXPECT_TRUE(raw("voxelmoor:iron_helmet", "{}").fits_equipment_slot(EquipmentSlot::Head));
  EXPECT_FALSE(raw("voxelmoor:iron_helmet", "{}").fits_equipment_slot(EquipmentSlot::Chest));
  // Removing the component takes away the slot that the helmet has by default.
  EXPECT_FALSE(raw("voxelmoor:iron_helmet", "{'!voxelmoor:equippable':{}}").fits_equipment_slot(EquipmentSlot::Head));
  // An equippable without a slot fits nowhere, even on armour.
  EXPECT_FALSE(raw("voxelmoor:iron_helmet", "{'voxelmoor:equippable':{}}").equippable_slot());
  EXPECT_FALSE(raw("voxelmoor:iron_helmet", "{'voxelmoor:equippable':{}}").fits_equipment_slot(EquipmentSlot::Head));
  EXPECT_TRUE(
      raw("voxelmoor:stone", "{'voxelmoor:equippable':{slot:'legs'}}").fits_equipment_slot(EquipmentSlot::Legs));
  // Varies just the list of allowed entities, with a slot that fits, so a refusal can come from
  // the list alone.
  const auto allowed = [](std::string_view entities) {
    const std::string patch = "{'voxelmoor:equippable':{slot:'head',allowed_entities:" + std::string(entities) + "}}";
    return raw("voxelmoor:stone", patch).fits_equipment_slot(EquipmentSlot::Head);
  };
  // One matching entry is enough, and `player` without a namespace counts. A single string works
  // like a list of one, while numbers and a compound match nothing.
  EXPECT_TRUE(allowed("['voxelmoor:zombie','player']"));
  EXPECT_FALSE(allowed("[1,2]"));
  EXPECT_FALSE(allowed("'voxelmoor:zombie'"));
  EXPECT_TRUE(allowed("'voxelmoor:player'"));
  EXPECT_FALSE(allowed("{}"));
  EXPECT_FALSE(items::is_player_entity_id(str("other:player")));
}

TEST(ItemReaders, ConfirmationChecks) {
  // Damage alone does not put the stored maximum of 1 in doubt, but it does end the plain
  // undamaged state.
  const ItemStack sword = raw("voxelmoor:diamond_sword", "{'voxelmoor:damage':3}", 1);
  EXPECT_TRUE(sword.max_confirmed_by_prototype());
  EXPECT_FALSE(sword.prototype_disagrees());
  EXPECT_FALSE(sword.patch_disagrees());
  EXPECT_FALSE(sword.is_plain_undamaged());
  // Damage of 0 is treated like an empty patch.
  EXPECT_TRUE(raw("voxelmoor:diamond_sword", "{'voxelmoor:damage':0}").is_plain_undamaged());
  EXPECT_TRUE(raw("voxelmoor:stone", "{}", 64).is_plain_undamaged());
  // A stored maximum that a fresh check does not give, or an entry that disagrees with it.
  EXPECT_TRUE(raw("voxelmoor:stone", "{}", 16).prototype_disagrees());
  // An unresolved stack has no maximum for the patch to agree with, so it counts as a
  // disagreement.
  EXPECT_TRUE(raw("voxelmoor:stone", "{}", std::nullopt).patch_disagrees());
  // The patch sets 16 itself, so a stored 16 agrees although the default for stone is 64.
  EXPECT_FALSE(raw("voxelmoor:stone", "{'voxelmoor:max_stack_size':16}", 16).patch_disagrees());
  // Armour that only the equipment rules accept.
  const ItemStack trimmed = raw("voxelmoor:iron_helmet", "{'voxelmoor:trim':{}}", 1);
  EXPECT_TRUE(trimmed.prototype_disagrees());
  EXPECT_FALSE(trimmed.patch_disagrees());
  // Armour slots count from the head at 0 to the feet at 3. The helmet is refused at 3 for the
  // wrong place and at 4 because there is no such slot.
  EXPECT_FALSE(trimmed.refused_by_armour_slot(0));
  EXPECT_TRUE(trimmed.refused_by_armour_slot(3));
  EXPECT_TRUE(trimmed.refused_by_armour_slot(4));
  EXPECT_FALSE(raw("voxelmoor:diamond_boots", "{}", 1).refused_by_armour_slot(3));
}

TEST(ItemReaders, PiercingWeaponsAndDyedColours) {
  const ItemStack spear = raw("voxelmoor:iron_spear", "{}");
  EXPECT_TRUE(ItemStack::piercing_weapon(&spear));
  const ItemStack blunt = raw("voxelmoor:iron_spear", "{'!voxelmoor:piercing_weapon':{}}");
  EXPECT_FALSE(ItemStack::piercing_weapon(&blunt));
  // The presence of the component decides, not its value, so even `0b` makes a stick pierce.
  const ItemStack stick = raw("voxelmoor:stick", "{'voxelmoor:piercing_weapon':0b}");
  EXPECT_TRUE(ItemStack::piercing_weapon(&stick));
  EXPECT_FALSE(ItemStack::piercing_weapon(nullptr));

  // A compound can hold the same name twice. The number comes second here, so a reader that
  // stopped at the first entry would miss it.
  const NbtTag dyed = Compound{}.put("voxelmoor:dyed_color", str("red")).put("voxelmoor:dyed_color", NbtTag(5)).build();
  EXPECT_TRUE(items::has_numeric_dyed_color(*dyed.compound()));
  EXPECT_EQ(items::count_dyed_color_entries(*dyed.compound()), 2u);
  EXPECT_FALSE(items::has_numeric_dyed_color(*snbt("{'voxelmoor:dyed_color':'red'}").compound()));
}

TEST(ItemReaders, LodestoneTrackerUpdateReplacesOnlyItsEntry) {
  // The tracker sits between two other entries, which shows that the update keeps both the
  // neighbours and the order.
  const ItemStack compass =
      raw("voxelmoor:compass", "{'voxelmoor:custom_data':{},'voxelmoor:lodestone_tracker':{},'voxelmoor:dyed_color':1}",
          64);
  const LodestoneTracker tracker{GlobalPos{{"voxelmoor", "overworld"}, {1, 2, 3}}, false};
  const auto updated = compass.with_lodestone_tracker(tracker);
  ASSERT_TRUE(updated);
  const auto& entries = updated->components.compound()->entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(tarn::eq_str(entries[1].name, "voxelmoor:lodestone_tracker"));
  EXPECT_EQ(custom_tool::read_lodestone_tracker(entries[1].value), tracker);
  EXPECT_EQ(entries[2].value, NbtTag(1));
  // The update replaces an existing tracker and does not add one. It also refuses an item that is
  // not a compass, a tracker that the patch removes, and two trackers, where it would be unclear
  // which to replace.
  EXPECT_FALSE(raw("voxelmoor:compass", "{}").with_lodestone_tracker(tracker));
  EXPECT_FALSE(raw("voxelmoor:stone", "{'voxelmoor:lodestone_tracker':{}}").with_lodestone_tracker(tracker));
  EXPECT_FALSE(raw("voxelmoor:compass", "{'voxelmoor:lodestone_tracker':{},'!voxelmoor:lodestone_tracker':{}}")
                   .with_lodestone_tracker(tracker));
  const NbtTag twice =
      Compound{}.put("voxelmoor:lodestone_tracker", Compound{}).put("voxelmoor:lodestone_tracker", Compound{}).build();
  EXPECT_FALSE((ItemStack{"voxelmoor:compass", twice, 64, 1}.with_lodestone_tracker(tracker)));
}

TEST(ItemReaders, LaterPartsReaders) {
  // An empty compound is valid and gives the defaults. Numbers of different types may be mixed,
  // and 64.0 is accepted as the longest reach while 64.5 is refused.
  EXPECT_EQ(attack_range::parse(snbt("{}")), AttackRange{});
  EXPECT_EQ(attack_range::parse(snbt("{max_reach:64.0,mob_factor:2b,hitbox_margin:1L}"))->max_reach, 64.0f);
  EXPECT_FALSE(attack_range::parse(snbt("{max_reach:64.5}")));
  EXPECT_FALSE(attack_range::parse(snbt("{mob_factor:-0.1}")));
  // Unknown keys are refused here, while the animation reader below ignores them.
  EXPECT_FALSE(attack_range::parse(snbt("{reach:1}")));
  EXPECT_FALSE(attack_range::parse(snbt("{min_reach:'1'}")));
  EXPECT_FALSE(attack_range::parse(Compound{}.put("min_reach", NbtTag(1)).put("min_reach", NbtTag(1)).build()));

  EXPECT_EQ(items::read_attack_animation(snbt("{}")), (AttackAnimation{6, SwingAnimation::Whack}));
  // A fraction is cut off and not rounded, so 3.9 becomes 3.
  EXPECT_EQ(items::read_attack_animation(snbt("{duration:3.9f}")), (AttackAnimation{3, SwingAnimation::Whack}));
  // The long is 2^32 + 1 and keeps its low 32 bits, which gives 1. The floating-point 3e10 below
  // is instead held at the largest 32-bit value.
  EXPECT_EQ(items::read_attack_animation(snbt("{type:'none',other:1,duration:4294967297L}")),
            (AttackAnimation{1, SwingAnimation::None}));
  EXPECT_EQ(items::read_attack_animation(snbt("{duration:3e10}")),
            (AttackAnimation{2147483647, SwingAnimation::Whack}));
  // A negative duration makes the whole component invalid even though the type is good; it does
  // not fall back to the default of 6.
  EXPECT_FALSE(items::read_attack_animation(snbt("{type:'stab',duration:-1}")));
  EXPECT_FALSE(items::read_attack_animation(snbt("{type:'poke'}")));
  EXPECT_FALSE(items::read_attack_animation(str("stab")));
  EXPECT_FALSE(items::read_attack_animation(Compound{}.put("type", str("stab")).put("type", str("stab")).build()));

  EXPECT_TRUE(items::damage_resistant_valid(snbt("{types:'voxelmoor:lava',other:1}")));
  EXPECT_TRUE(items::damage_resistant_valid(snbt("{types:['lava','in_fire']}")));
  // An empty list is valid, but `#` with no name after it is not.
  EXPECT_TRUE(items::damage_resistant_valid(snbt("{types:[]}")));
  EXPECT_FALSE(items::damage_resistant_valid(snbt("{types:[1]}")));
  EXPECT_FALSE(items::damage_resistant_valid(snbt("{types:1}")));
  EXPECT_FALSE(items::damage_resistant_valid(snbt("{types:'#'}")));
  EXPECT_FALSE(items::damage_resistant_valid(Compound{}.put("types", str("a")).put("types", str("a")).build()));

  // A sound may be a plain id or a compound with `sound_id`, and a missing namespace is filled in
  // for the plain form.
  EXPECT_EQ(items::item_break_sound(str("entity.item.break")), "voxelmoor:entity.item.break");
  EXPECT_EQ(items::item_break_sound(snbt("{sound_id:'a:b',range:16.0f}")), "a:b");
  EXPECT_FALSE(items::item_break_sound(Compound{}.put("sound_id", str("a")).put("sound_id", str("a")).build()));
  EXPECT_FALSE(items::item_break_sound(snbt("{}")));
  EXPECT_FALSE(items::item_break_sound(str("Not Valid")));
}

TEST(ItemReaders, BreakingTargetCheck) {
  const ItemStack pick = raw("voxelmoor:iron_pickaxe", "{'voxelmoor:damage':3}");
  const ItemStack more = raw("voxelmoor:iron_pickaxe", "{'voxelmoor:damage':4}");
  const IVec3 at{1, 2, 3};
  EXPECT_TRUE(items::breaking_target_unchanged(true, at, at, pick, &pick));
  // An empty hand at the start and a null pointer now count as the same, so breaking goes on with
  // bare hands.
  EXPECT_TRUE(items::breaking_target_unchanged(true, at, at, std::nullopt, nullptr));
  EXPECT_FALSE(items::breaking_target_unchanged(false, at, at, pick, &pick));
  EXPECT_FALSE(items::breaking_target_unchanged(true, at, IVec3{1, 2, 4}, pick, &pick));
  EXPECT_FALSE(items::breaking_target_unchanged(true, at, at, pick, nullptr));
  EXPECT_FALSE(items::breaking_target_unchanged(true, at, at, std::nullopt, &pick));
  // One more point of damage is already a different stack, because the patches are compared too.
  EXPECT_FALSE(items::breaking_target_unchanged(true, at, at, pick, &more));
}

TEST(ItemReaders, ValuesBuiltOnce) {
  EXPECT_EQ(items::asin_table()[0], 0.0);
  EXPECT_EQ(items::asin_table()[256], std::asin(1.0));
  // Entry i holds the arcsine of i / 256, so 128 stands for 0.5 and 256 for 1. The comparison is
  // exact, so the table must come from the same double computation.
  EXPECT_EQ(items::asin_table()[128], std::asin(0.5));
  EXPECT_EQ(items::asin_cos_table()[128], std::cos(std::asin(0.5)));
  // Equal addresses show that both calls return the same table and not a new copy.
  EXPECT_EQ(&items::asin_table(), &items::asin_table());
  EXPECT_EQ(items::prevents_nearby_leaf_decay_tag(), (ResourceId{"voxelmoor", "prevents_nearby_leaf_decay"}));
}

}  // namespace
}  // namespace loam
