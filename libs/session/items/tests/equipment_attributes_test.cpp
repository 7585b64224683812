/*
 * Follows an attribute from its base value through the modifiers of worn and held items,
 * enchantments, status effects and location effects to a final, clamped number. Modifiers are
 * collected under their ids, and one faulty source fails the whole attribute. ArmorCache and
 * AttackCooldown keep evaluated values and recompute them when their inputs change, so tests that
 * edit a slot directly also raise the inventory's revision by hand. A failed evaluation is
 * remembered too, and leaves no value behind.
 */
#include "session/items/equipment_attributes.h"

#include <gtest/gtest.h>

#include <limits>

#include "gamedata/enchantments/enchantment_registry.h"
#include "session/items/attack_cooldown.h"
#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::plain;
using testing::snbt;

// These are indexes into the armor array, which runs from head to feet.
constexpr std::uint8_t kFeet = 3, kLegs = 2, kEquipmentAttributesChest = 1, kHead = 0;

std::string equipment_attributes_error_of(const auto& result) {
  return result ? std::string("ok") : result.error().to_string();
}

struct Fixture {
  PlayerInventory inventory = PlayerInventory::make();
  ActiveRegistries registries;

  // Collects onto a fresh instance with the given base, then clamps between -1024 and maximum. A
  // collection error is passed on unchanged, so tests can compare its text.
  Result<double> value(std::string_view attribute, double base = 0.0, double maximum = 1024.0) const {
    AttributeInstance instance;
    instance.base = base;
    const auto collected = inventory::collect_attribute_modifiers(instance, inventory, registries, attribute);
    if (!collected) return std::unexpected(collected.error());
    return collected->value(-1024.0, maximum);
  }
};

TEST(EquipmentAttributes, ArmourDefaultsCountInTheirOwnSlot) {
  Fixture f;
  f.inventory.armor[kFeet] = plain("voxelmoor:iron_boots", 1);
  const AttributeInstance none;
  const auto toughness = inventory::collect_attribute_modifiers(none, f.inventory, f.registries, "armor_toughness");
  ASSERT_TRUE(toughness);
  // A modifier of 0 is kept, not dropped, so its id stays taken for this attribute.
  ASSERT_EQ(toughness->modifiers.size(), 1u);
  EXPECT_EQ(toughness->modifiers.begin()->first.to_string(), "voxelmoor:armor.boots");
  EXPECT_EQ(toughness->modifiers.begin()->second.amount, 0.0);
  EXPECT_EQ(f.value("armor"), 2.0);

  Fixture held;
  held.inventory.main[0] = plain("voxelmoor:iron_boots", 1);
  // In the hand the same boots give nothing, because their defaults count only on the feet.
  EXPECT_EQ(held.value("armor"), 0.0);

  Fixture mixed;
  mixed.inventory.armor[kEquipmentAttributesChest] = plain("voxelmoor:diamond_chestplate", 1);
  mixed.inventory.armor[kLegs] = plain("voxelmoor:netherite_leggings", 1);
  mixed.inventory.armor[kHead] = plain("voxelmoor:turtle_helmet", 1);
  const auto pair = inventory::armor_and_toughness({}, {}, mixed.inventory, mixed.registries);
  ASSERT_TRUE(pair);
  // The totals of all three pieces, armor first and toughness second.
  EXPECT_EQ(*pair, (std::pair{16.0, 5.0}));
  // This is the float 0.1 widened to double; the plain literal 0.1 would not compare equal.
  EXPECT_EQ(mixed.value("knockback_resistance"), 0.10000000149011612);

  Fixture full;
  for (auto [slot, id] : {std::pair{kHead, "voxelmoor:netherite_helmet"},
                          {kEquipmentAttributesChest, "voxelmoor:netherite_chestplate"},
                          {kLegs, "voxelmoor:netherite_leggings"},
                          {kFeet, "voxelmoor:netherite_boots"}}) {
    full.inventory.armor[slot] = plain(id, 1);
  }
  // slot:'any' makes the bonus count in the offhand, where it lifts the armor sum past its limit.
  full.inventory.offhand =
      checked_stack("voxelmoor:stick", snbt("{'voxelmoor:attribute_modifiers':[{type:'armor',id:'x:bonus',amount:15.0d,"
                                            "operation:'add_value',slot:'any'}]}"));
  const auto clamped = inventory::armor_and_toughness({}, {}, full.inventory, full.registries);
  ASSERT_TRUE(clamped);
  // armor_and_toughness applies its own limits: armor stops at 30, while the toughness of 12 comes
  // through whole.
  EXPECT_EQ(clamped->first, 30.0);
  EXPECT_EQ(clamped->second, 12.0);
}

TEST(EquipmentAttributes, AttackSpeedDefaults) {
  struct Case {
    const char* id;
    std::optional<double> amount;
  };
  // The long decimals are floats widened to double. leather_sword has no amount, so ending in
  // _sword is not enough to get a default.
  const Case cases[] = {
      {"voxelmoor:netherite_sword", -2.4000000953674316}, {"voxelmoor:iron_hoe", -1.0},
      {"voxelmoor:iron_spear", -2.9473683834075928},      {"voxelmoor:stone_axe", -3.200000047683716},
      {"voxelmoor:trident", -2.9000000953674316},         {"voxelmoor:mace", -3.4000000953674316},
      {"voxelmoor:leather_sword", std::nullopt},          {"voxelmoor:stick", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(inventory::default_item_modifiers(c.id), c.amount) << c.id;

  Fixture f;
  f.inventory.main[0] = plain("voxelmoor:netherite_sword", 1);
  // The expected value is written as a sum so that it rounds just as the evaluation does.
  EXPECT_EQ(f.value("attack_speed", 4.0), 4.0 + -2.4000000953674316);
  f.inventory.offhand = plain("voxelmoor:iron_hoe", 1);
  // A hoe in the offhand changes nothing, since the default attack speed counts only in the main
  // hand.
  EXPECT_EQ(f.value("attack_speed", 4.0), 4.0 + -2.4000000953674316);

  Fixture removed;
  // A '!' entry strips the built-in modifiers as well, so only the base value is left.
  removed.inventory.main[0] = checked_stack("voxelmoor:netherite_sword", snbt("{'!voxelmoor:attribute_modifiers':{}}"));
  removed.inventory.armor[kFeet] = checked_stack("voxelmoor:iron_boots", snbt("{'!voxelmoor:attribute_modifiers':{}}"));
  EXPECT_EQ(removed.value("attack_speed", 4.0), 4.0);
  EXPECT_EQ(removed.value("armor"), 0.0);
}

TEST(EquipmentAttributes, ListedModifiers) {
  // A stick has no defaults for these attributes, so what is measured comes from the given list
  // alone.
  const auto stack = [](std::string_view list) {
    return checked_stack("voxelmoor:stick",
                         snbt(std::string("{'voxelmoor:attribute_modifiers':") + std::string(list) + "}"));
  };
  const std::string armor_slot = "[{type:'voxelmoor:armor',id:'x:a',amount:1,operation:'add_value',slot:'armor'}]";
  // 0 is the main hand, 1 the offhand, and 2 to 5 run from feet to head: 5 - 2 = 3 is the feet and
  // 5 - 5 = 0 the head. The 'armor' group covers worn slots but neither hand.
  for (auto [where, expected] : {std::pair{0, 0.0}, {1, 0.0}, {2, 1.0}, {5, 1.0}}) {
    Fixture f;
    if (where == 0) f.inventory.main[0] = stack(armor_slot);
    if (where == 1) f.inventory.offhand = stack(armor_slot);
    if (where >= 2) f.inventory.armor[5 - where] = stack(armor_slot);
    EXPECT_EQ(f.value("armor"), expected) << where;
  }

  struct Failure {
    const char* list;
    const char* attribute;
    const char* message;
  };
  // The order of the checks shows here. An entry without a type always fails, but one for another
  // attribute is skipped before its other fields are read: the luck entry without an id is fine
  // when armor is asked for and an error when luck is. 'body' is a known group that does not match
  // the chest, so it is ignored, while the unknown 'feat' is an error.
  const Failure failures[] = {
      {"[{type:'armor',id:'x:a',amount:1,operation:'add_value',slot:'body'}]", "armor", "ok"},
      {"[{type:'armor',id:'x:a',amount:1,operation:'add_value',slot:'feat'}]", "armor",
       "unknown equipment slot group feat"},
      {"[{type:'luck',amount:1,operation:'add_value'}]", "armor", "ok"},
      {"[{type:'luck',amount:1,operation:'add_value'}]", "luck", "item modifier id is missing"},
      {"[{type:'armor',id:'x:a',amount:1}]", "armor", "item modifier operation is missing"},
      {"[{type:'armor',id:'x:a',operation:'add_value'}]", "armor", "item modifier amount is missing"},
      {"[{type:'armor',id:'x:a',amount:1,operation:'add_value',slot:3}]", "armor", "invalid item attribute slot"},
      {"[{id:'x:a'}]", "armor", "item attribute type is missing"},
      {"[{type:'armor',id:'x:a',amount:1,operation:'multiply'}]", "armor", "unsupported attribute operation multiply"},
      {"{}", "armor", "item attribute modifiers are not a list"},
  };
  for (const Failure& c : failures) {
    Fixture f;
    f.inventory.armor[kEquipmentAttributesChest] = stack(c.list);
    EXPECT_EQ(equipment_attributes_error_of(f.value(c.attribute)), c.message) << c.list;
  }

  Fixture infinite;
  // The stack is built with a finite amount first and altered afterwards, so checked_stack never
  // meets the infinite one.
  infinite.inventory.armor[kEquipmentAttributesChest] =
      stack("[{type:'armor',id:'x:a',amount:1.0d,operation:'add_value'}]");
  NbtCompound& element = infinite.inventory.armor[kEquipmentAttributesChest]
                             ->components.get_if<NbtCompound>()
                             ->entries[0]
                             .value.get_if<NbtList>()
                             ->elements[0]
                             .value.template emplace<NbtCompound>();
  // emplace leaves an empty compound, so the other fields must be put back; otherwise a missing
  // field would be reported instead of the amount.
  element.entries = {NbtEntry{tarn::from_str("type"), NbtTag(tarn::from_str("armor"))},
                     NbtEntry{tarn::from_str("id"), NbtTag(tarn::from_str("x:a"))},
                     NbtEntry{tarn::from_str("operation"), NbtTag(tarn::from_str("add_value"))},
                     NbtEntry{tarn::from_str("amount"), NbtTag(std::numeric_limits<double>::infinity())}};
  EXPECT_EQ(equipment_attributes_error_of(infinite.value("armor")), "item modifier amount is not finite");

  Fixture overlap;
  const std::string a = "[{type:'armor',id:'x:same',amount:1,operation:'add_value'}]";
  const std::string t = "[{type:'armor_toughness',id:'x:same',amount:1,operation:'add_value'}]";
  // The same id under two attributes is no conflict. Neither entry names a slot, and an entry
  // without one counts wherever the item is.
  overlap.inventory.armor[kEquipmentAttributesChest] = stack(a);
  overlap.inventory.offhand = stack(t);
  EXPECT_EQ(equipment_attributes_error_of(overlap.value("armor")), "ok");
  // Now the chest and the main hand both bring x:same to armor. Keeping either one would silently
  // lose the other, so the collection fails.
  overlap.inventory.main[0] = stack(a);
  EXPECT_EQ(equipment_attributes_error_of(overlap.value("armor")),
            "overlapping equipment or persistent modifier id x:same");
}

TEST(EquipmentAttributes, EnchantmentModifiersAndMining) {
  EnchantmentRegistry registry;
  EnchantmentDefinition swift;
  // The enchantment works only on the feet, which is why the boots carry it.
  swift.slot_groups = {"feet"};
  swift.attribute_effects.push_back(AttributeEffect{ResourceId{"voxelmoor", "mining_efficiency"},
                                                    ResourceId{"voxelmoor", "swift"}, AttributeOperation::AddValue,
                                                    LevelBasedValue::constant(2.5f)});
  registry.definitions.emplace(ResourceId{"voxelmoor", "swift"}, swift);
  Fixture f;
  f.registries = ActiveRegistries(Shared<EnchantmentRegistry>::make(std::move(registry)));
  f.inventory.armor[kFeet] =
      checked_stack("voxelmoor:iron_boots", snbt("{'voxelmoor:enchantments':{'voxelmoor:swift':2}}"));
  const auto mining = inventory::mining_attributes({}, {}, {}, f.inventory, f.registries);
  ASSERT_TRUE(mining);
  // Mining efficiency comes first. The amount is constant, so level 2 still gives 2.5, and the
  // other two attributes stay at their base of 0.
  EXPECT_EQ(*mining, (std::array{2.5, 0.0, 0.0}));

  f.inventory.armor[kFeet] =
      checked_stack("voxelmoor:iron_boots", snbt("{'voxelmoor:enchantments':{'voxelmoor:swift':-1}}"));
  // A negative level fails the evaluation instead of counting as no enchantment.
  EXPECT_EQ(equipment_attributes_error_of(f.value("mining_efficiency")), "invalid enchantment level");
}

TEST(EquipmentAttributes, ArmourCacheKeepsFailuresUntilTheRevisionChanges) {
  ArmorCache cache = ArmorCache::make();
  PlayerInventory inventory = PlayerInventory::make();
  inventory.armor[kFeet] = plain("voxelmoor:iron_boots", 1);
  ASSERT_TRUE(cache.refresh(inventory));
  EXPECT_EQ(cache.cached_values, (std::pair{2.0, 0.0}));

  inventory.armor[kEquipmentAttributesChest] =
      checked_stack("voxelmoor:stick", snbt("{'voxelmoor:attribute_modifiers':{}}"));
  // The cache goes by the revision, so a direct slot edit without this step would go unnoticed.
  ++inventory.revision;
  EXPECT_EQ(equipment_attributes_error_of(cache.refresh(inventory)), "item attribute modifiers are not a list");
  // The old pair is dropped on failure, so no outdated armor value can be used.
  EXPECT_FALSE(cache.cached_values);
  // Success here only means that nothing new failed. Callers must look at cached_values to learn
  // whether there is a value.
  EXPECT_TRUE(cache.refresh(inventory));  // not retried
  EXPECT_FALSE(cache.cached_values);

  AttributeInstance base;
  base.base = 1.0;
  // The inventory still holds the bad stack, so reset fails, and it does so before taking over the
  // new base: armor.base stays 0.
  EXPECT_FALSE(cache.reset(base, {}, Shared<ActiveRegistries>::make(), inventory));
  EXPECT_EQ(cache.armor.base, 0.0);
  inventory.armor[kEquipmentAttributesChest].reset();
  ++inventory.revision;
  ASSERT_TRUE(cache.reset(base, {}, Shared<ActiveRegistries>::make(), inventory));
  EXPECT_EQ(cache.cached_revision, inventory.revision);
  // The new base of 1 plus 2 from the boots gives 3.
  EXPECT_EQ(cache.cached_values, (std::pair{3.0, 0.0}));
}

TEST(EquipmentAttributes, LocationModifierChecks) {
  const ActiveRegistries registries;
  PlayerInventory before = PlayerInventory::make();
  PlayerInventory after = PlayerInventory::make();
  // The boots gain an item modifier that the inventory before the change did not have; the calls
  // below test location modifiers against it.
  after.armor[kFeet] = checked_stack(
      "voxelmoor:iron_boots",
      snbt("{'voxelmoor:attribute_modifiers':[{type:'movement_speed',id:'x:m/feet',amount:1,operation:'add_value'}]}"));
  const ResourceId speed{"voxelmoor", "movement_speed"};
  EXPECT_EQ(
      equipment_attributes_error_of(inventory::check_location_modifier_ids({}, before, after, registries, {}, {})),
      "ok");
  EXPECT_EQ(equipment_attributes_error_of(inventory::check_location_modifier_ids({{speed, ResourceId{"x", "other"}}},
                                                                                 before, after, registries, {}, {})),
            "ok");
  // A clash needs both the attribute and the id to match; the call above differs only in the id
  // and passes.
  EXPECT_EQ(equipment_attributes_error_of(inventory::check_location_modifier_ids({{speed, ResourceId{"x", "m/feet"}}},
                                                                                 before, after, registries, {}, {})),
            "location modifier replaced an existing attribute modifier");
  // The speed id merely fills the second place. The attribute armor is what gets refused, whatever
  // id comes with it.
  EXPECT_EQ(equipment_attributes_error_of(inventory::check_location_modifier_ids(
                {{ResourceId{"voxelmoor", "armor"}, speed}}, before, after, registries, {}, {})),
            "unsupported location attribute in save history");

  LocationEffectState state;
  // One active effect carries modifiers for two attributes, so the insertion below has something
  // to filter out.
  state.active_effects[ActiveEffectKey{ResourceId{"x", "e"}, 2, 0}] = {
      LocationModifier{ResourceId{"voxelmoor", "attack_speed"}, ResourceId{"x", "e/feet"}, 0.5, 0},
      LocationModifier{speed, ResourceId{"x", "s/feet"}, 0.25, 0}};
  const auto built = location_enchantments::insert_location_modifier({}, state, "attack_speed");
  ASSERT_TRUE(built);
  // Only the attack_speed entry is taken, and the result is a new instance built from the empty
  // one passed in.
  EXPECT_EQ(built->modifiers.size(), 1u);
  // Inserting into a result that already has the modifier fails on the repeated id, so each
  // evaluation must start from an instance without location modifiers.
  EXPECT_EQ(
      equipment_attributes_error_of(location_enchantments::insert_location_modifier(*built, state, "attack_speed")),
      "location modifier conflicts with another attribute");
}

// A static local gives the tests one empty set that lives until the program ends, so references to
// it stay valid.
const ActiveRegistries& no_registries() {
  static const ActiveRegistries registries;
  return registries;
}

// The amplifier counts from zero, so 1 stands for the second level of an effect.
ActiveEffects with_effect(EffectSlotId id, std::uint8_t amplifier) {
  ActiveEffects effects;
  effects.slot(id).effect = StatusEffect{100, amplifier, {}, {}};
  return effects;
}

TEST(AttackCooldown, StatusEffectModifiers) {
  AttackCooldown cooldown;
  AttributeInstance saved;
  saved.base = 4.0;
  ASSERT_TRUE(attack_cooldown::restore(cooldown, saved, {}));
  EXPECT_EQ(cooldown.value, 4.0);

  attack_cooldown::set_attribute_modifier(cooldown, with_effect(EffectSlotId::Haste, 1));
  const ResourceId haste{"voxelmoor", "effect.haste"};
  ASSERT_TRUE(cooldown.attack_speed.modifiers.contains(haste));
  // Two levels of the float 0.1: (1 + 1) * 0.10000000149011612 = 0.20000000298023224.
  EXPECT_EQ(cooldown.attack_speed.modifiers.at(haste),
            (AttributeModifier{haste, 0.20000000298023224, AttributeOperation::AddMultipliedTotal}));
  // The field is falsified on purpose. Had the next call redone the work, it would have
  // overwritten Absent.
  cooldown.evaluated.haste.presence = EffectPresence::Absent;
  attack_cooldown::set_attribute_modifier(cooldown, with_effect(EffectSlotId::Haste, 1));
  EXPECT_EQ(cooldown.evaluated.haste.presence, EffectPresence::Absent);  // unchanged amplifier: nothing
  attack_cooldown::set_attribute_modifier(cooldown, {});
  EXPECT_FALSE(cooldown.attack_speed.modifiers.contains(haste));
  // Effect modifiers go into attack_speed only; the saved instance stays exactly as it was
  // restored.
  EXPECT_EQ(cooldown.saved_attack_speed, saved);

  attack_cooldown::set_attribute_modifier(cooldown, with_effect(EffectSlotId::MiningFatigue, 2));
  // Amplifier 2 is the third level, hence three times the amount for one level, here with a
  // negative sign.
  EXPECT_EQ(cooldown.attack_speed.modifiers.at(ResourceId{"voxelmoor", "effect.mining_fatigue"}).amount,
            3.0 * -0.10000000149011612);
}

TEST(AttackCooldown, RefreshCountersAndCharge) {
  AttackCooldown cooldown;
  AttributeInstance saved;
  saved.base = 4.0;
  ASSERT_TRUE(attack_cooldown::restore(cooldown, saved, {}));
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = plain("voxelmoor:stick", 1);
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), false));
  // The first refresh sees the stick as a newly held item and starts both counters at 0, so four
  // refreshes count to 3.
  EXPECT_EQ(cooldown.ticks_since_attack, 3);
  EXPECT_EQ(cooldown.charge_ticks, 3);
  EXPECT_EQ(cooldown.value, 4.0);

  const ItemStack spear = plain("voxelmoor:iron_spear", 1);
  const auto charged = [&](std::string_view patch) {
    const ItemStack stack = checked_stack("voxelmoor:stick", snbt(patch));
    return ItemStack::minimum_attack_charge(cooldown, &stack);
  };
  // The spear has a built-in minimum that the current charge does not reach. Removing it with '!'
  // further down lets the same kind of item through.
  EXPECT_FALSE(ItemStack::minimum_attack_charge(cooldown, &spear));
  EXPECT_TRUE(charged("{'voxelmoor:minimum_attack_charge':0.5f}"));
  // With three ticks at a value of 4, the charge passes 0.6 and falls short of 0.7.
  EXPECT_TRUE(charged("{'voxelmoor:minimum_attack_charge':0.6f}"));
  EXPECT_FALSE(charged("{'voxelmoor:minimum_attack_charge':0.7f}"));
  // With no item in hand there is no minimum to meet.
  EXPECT_TRUE(ItemStack::minimum_attack_charge(cooldown, nullptr));
  ItemStack over = plain("voxelmoor:stick", 1);
  over.components = snbt("{'voxelmoor:minimum_attack_charge':1.5f}");
  // No charge could reach 1.5, yet the answer is true, so a minimum beyond the valid range is
  // ignored and does not block the item.
  EXPECT_TRUE(ItemStack::minimum_attack_charge(cooldown, &over));
  over.components = snbt("{'voxelmoor:minimum_attack_charge':0.0f}");
  EXPECT_TRUE(ItemStack::minimum_attack_charge(cooldown, &over));
  ItemStack unmarked_spear = checked_stack("voxelmoor:iron_spear", snbt("{'!voxelmoor:minimum_attack_charge':{}}"));
  EXPECT_TRUE(ItemStack::minimum_attack_charge(cooldown, &unmarked_spear));

  // An equal id keeps counting; another id restarts both counters.
  inventory.main[0] = plain("voxelmoor:stick", 2);
  ASSERT_TRUE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), false));
  EXPECT_EQ(cooldown.ticks_since_attack, 4);
  inventory.main[0] = plain("voxelmoor:iron_spear", 1);
  ++inventory.revision;
  ASSERT_TRUE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), false));
  EXPECT_EQ(cooldown.ticks_since_attack, 0);
  EXPECT_EQ(cooldown.charge_ticks, 0);
  // Changing the item also re-evaluates the value, so the spear's slower speed applies from the
  // same tick as the restarted counters.
  EXPECT_EQ(cooldown.value, 4.0 + -2.9473683834075928);

  cooldown.value.reset();
  EXPECT_FALSE(ItemStack::minimum_attack_charge(cooldown, &spear));
}

TEST(AttackCooldown, FailedEvaluationIsNotRetriedUntilSomethingChanges) {
  AttackCooldown cooldown;
  ASSERT_TRUE(attack_cooldown::restore(cooldown, {}, {}));
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = checked_stack("voxelmoor:stick", snbt("{'voxelmoor:attribute_modifiers':1}"));
  // The component is a number, not a list, so the evaluation fails and clears the value.
  EXPECT_FALSE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), false));
  EXPECT_FALSE(cooldown.value);
  // The same inputs are not evaluated again. The call reports success although there is still no
  // value, which spares the caller the same error every tick.
  EXPECT_TRUE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), false));
  // The final true forces a new evaluation, and a changed status effect in the next call does the
  // same, so both meet the error again.
  EXPECT_FALSE(attack_cooldown::refresh_player(cooldown, inventory, {}, no_registries(), true));
  EXPECT_FALSE(attack_cooldown::refresh_player(cooldown, inventory, with_effect(EffectSlotId::Haste, 0),
                                               no_registries(), false));
  inventory.main[0].reset();
  // Emptying the slot removes the faulty component, and the raised revision tells the cooldown
  // that the inventory differs.
  ++inventory.revision;
  LocationEffectState location;
  location.active_effects[ActiveEffectKey{ResourceId{"x", "e"}, 0, 0}] = {
      LocationModifier{ResourceId{"voxelmoor", "attack_speed"}, ResourceId{"x", "e/mainhand"}, 2.0, 0}};
  ASSERT_TRUE(attack_cooldown::refresh(cooldown, inventory, {}, no_registries(), true, location));
  // The restored base is 0, the hand is empty and no status effect is active, so the location
  // modifier of 2.0 is the whole value.
  EXPECT_EQ(cooldown.value, 2.0);
}

}  // namespace
}  // namespace loam
