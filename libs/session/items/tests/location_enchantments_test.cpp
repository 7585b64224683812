/*
 * Exercises the enchantment effects that depend on where a player is, by running them against a
 * hand-made registry and inventory. A fixture owns the registry, effect state, inventory, random
 * generator and context, and two entry points run over them: one evaluates the worn stacks again
 * on every call, the other acts on differences from the equipment last seen. The effect state ties
 * the runs together, because the modifiers stored by one run decide what the next one adds or
 * removes. Tests therefore check both the returned result and the state left behind, and the order
 * of calls within a test matters.
 */
#include "session/items/location_enchantments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/items/tests/item_test_support.h"

namespace loam {
namespace {

using EnchantmentLocation = location_enchantments::LocationContext;
using testing::checked_stack;
using testing::snbt;

// Carries the effect under test. The second enchantment starts with an empty set of location
// effects, so it is a harmless companion until a test calls add() for it.
const ResourceId kSwift{"x", "swift"};
const ResourceId kLocationEnchantmentsOther{"x", "other"};
const ResourceId kSpeed{"voxelmoor", "movement_speed"};

// The id set here is only a base: the runs append the slot name, so boots yield x:speed/feet and a
// helmet x:speed/head.
LocationEffect attribute_effect(ResourceId attribute = kSpeed) {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::Attribute;
  effect.attribute = std::move(attribute);
  effect.id = ResourceId{"x", "speed"};
  effect.amount = LevelBasedValue::constant(0.5f);
  return effect;
}

// Adds one point of damage per application, which is what takes boots from 10 to 11 in the wear
// test.
LocationEffect damage_effect() {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::ChangeItemDamage;
  effect.amount = LevelBasedValue::constant(1.0f);
  return effect;
}

// Leaves no modifier in the state, so it shows up only as a disk request in the result of the run.
LocationEffect disk_effect() {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::ReplaceDisk;
  effect.radius = LevelBasedValue::constant(3.0f);
  effect.height = LevelBasedValue::constant(1.0f);
  return effect;
}

// Bundles several effects under one enchantment, which lets a test watch a lasting effect and a
// repeating one in the same run.
LocationEffect location_enchantments_all_of(std::vector<LocationEffect> parts) {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::AllOf;
  effect.effects = std::move(parts);
  return effect;
}

// Everything a run reads or changes lives here, so successive calls on one fixture see each
// other's results. The generator has a fixed seed to keep the tests repeatable.
struct LocationEnchantmentsFixture {
  EnchantmentRegistry registry;
  LocationEffectState state;
  PlayerInventory inventory = PlayerInventory::make();
  Lcg48Random random{7};
  EnchantmentLocation context;

  // The defaults describe an unconditional speed effect that works on the feet. Passing other
  // groups or a requirement changes only the first enchantment, not the plain companion.
  explicit LocationEnchantmentsFixture(LocationEffect effect = attribute_effect(), std::vector<std::string> groups = {"feet"},
                   std::optional<LocationPredicate> requirements = std::nullopt) {
    add(kSwift, std::move(effect), std::move(groups), std::move(requirements));
    EnchantmentDefinition plain;
    plain.slot_groups = {"any"};
    registry.definitions.emplace(kLocationEnchantmentsOther, plain);
    registry.location_effects.emplace(kLocationEnchantmentsOther, LocationEffects{});
    registry.item_damage.emplace(kLocationEnchantmentsOther, std::vector<ItemDamageEffect>{});
  }
  // Replaces an existing entry instead of keeping it, so a test can call this again for an id the
  // constructor already filled.
  void add(const ResourceId& id, LocationEffect effect, std::vector<std::string> groups,
           std::optional<LocationPredicate> requirements = std::nullopt) {
    LocationEffects effects;
    effects.definition.slot_groups = std::move(groups);
    effects.effects.push_back(ConditionalLocationEffect{std::move(effect), std::move(requirements)});
    // The definition is copied out before the whole effects object is moved away two statements
    // later; reversing these would store a moved-from definition.
    registry.definitions.insert_or_assign(id, effects.definition);
    registry.item_damage.insert_or_assign(id, std::vector<ItemDamageEffect>{});
    registry.location_effects.insert_or_assign(id, std::move(effects));
  }
  // Evaluates the current equipment whether or not it changed, and leaves the last-seen equipment
  // as it was.
  Result<LocationEffectResult> full() {
    return location_enchantments::run_location_effects(state, inventory, registry, context, random);
  }
  // Compares with the last-seen equipment first, then updates it, so a second call with the same
  // stacks has nothing to report.
  Result<LocationEffectResult> changes() {
    return location_enchantments::apply_effects(state, inventory, registry, context, random);
  }
  // Slots come out in the iteration order of the state, with one entry per active key, so a slot
  // holding two active effects would appear twice.
  std::vector<std::uint64_t> active_slots() const {
    std::vector<std::uint64_t> slots;
    for (const auto& [key, list] : state.active_effects) slots.push_back(key.slot);
    return slots;
  }
};

// The extra text is pasted inside the compound after the enchantments, so it must be empty or
// begin with a comma, as in ,'voxelmoor:damage':10.
ItemStack location_enchantments_enchanted(std::string_view id, std::string_view extra = "") {
  return checked_stack(id, snbt("{'voxelmoor:enchantments':{'x:swift':1}" + std::string(extra) + "}"));
}

// Turns success into the text ok, so a test can compare the outcome with an expected error in one
// step and a failed assertion prints the reason.
std::string message(const auto& result) { return result ? std::string("ok") : result.error().to_string(); }

TEST(LocationEnchantments, UnenchantedOutfitNeedsNoRun) {
  LocationEnchantmentsFixture f;
  f.inventory.armor[3] = checked_stack("voxelmoor:iron_boots", snbt("{}"));
  f.inventory.main[0] = checked_stack("voxelmoor:iron_sword", snbt("{}"));
  EXPECT_FALSE(location_enchantments::any_enchanted_equipment(f.state, f.inventory));
  // An enchanted stack outside the six slots does not count.
  f.inventory.main[4] = location_enchantments_enchanted("voxelmoor:iron_sword");
  EXPECT_FALSE(location_enchantments::any_enchanted_equipment(f.state, f.inventory));
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  EXPECT_TRUE(location_enchantments::any_enchanted_equipment(f.state, f.inventory));
  // With the boots gone from the inventory, only the remembered stack is enchanted. That still has
  // to count, because the run that follows is the one that removes the modifiers they left.
  f.inventory.armor[3].reset();
  f.state.last_equipment[2] = location_enchantments_enchanted("voxelmoor:iron_boots");
  EXPECT_TRUE(location_enchantments::any_enchanted_equipment(f.state, f.inventory));
}

TEST(LocationEnchantments, TakingBootsOffRemovesTheirKeys) {
  LocationEnchantmentsFixture f;
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  const auto on = f.changes();
  ASSERT_TRUE(on) << message(on);
  // Armour index 3 is the feet, which the effect state numbers as slot 2. The two numberings
  // differ, so indexes must not be carried over from one to the other.
  EXPECT_EQ(on->touched_modifiers, (std::vector<inventory::TouchedModifier>{{kSpeed, {"x", "speed/feet"}}}));
  EXPECT_EQ(f.active_slots(), (std::vector<std::uint64_t>{2}));
  // Nothing changed: no run.
  const auto again = f.changes();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->touched_modifiers.empty());

  f.inventory.armor[3].reset();
  const auto off = f.changes();
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->attributes_changed);
  // Removal reports the same attribute and modifier pair as the addition did, so a caller can tell
  // which modifier to refresh from the result alone.
  EXPECT_EQ(off->touched_modifiers, (std::vector<inventory::TouchedModifier>{{kSpeed, {"x", "speed/feet"}}}));
  EXPECT_TRUE(f.state.active_effects.empty());
  EXPECT_FALSE(f.state.last_equipment[2]);
}

TEST(LocationEnchantments, LastingEffectAddsOnceAndRepeatsTheRest) {
  LocationEnchantmentsFixture f(location_enchantments_all_of({attribute_effect(), disk_effect()}));
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  for (int run = 0; run < 3; ++run) {
    const auto result = f.full();
    ASSERT_TRUE(result) << message(result);
    // The modifier is touched on the first of the three runs and then left in place, while the
    // disk request comes back each time.
    EXPECT_EQ(result->touched_modifiers.size(), run == 0 ? 1u : 0u) << run;
    EXPECT_EQ(result->disk_requests.size(), 1u) << run;
    ASSERT_EQ(f.state.active_effects.size(), 1u);
    EXPECT_EQ(f.state.active_effects.begin()->second.size(), 1u);
  }
  // A full run leaves the last-seen equipment alone.
  EXPECT_FALSE(f.state.last_equipment[2]);
}

TEST(LocationEnchantments, RefusedRunsCommitNothing) {
  LocationEnchantmentsFixture f;
  // Gives the companion a location effect too, so the boots now carry two enchantments that both
  // have one. That combination is refused, since their order is not known.
  f.add(kLocationEnchantmentsOther, attribute_effect(), {"feet"});
  f.inventory.armor[3] =
      checked_stack("voxelmoor:iron_boots", snbt("{'voxelmoor:enchantments':{'x:swift':1,'x:other':1}}"));
  LocationPredicate chance;
  chance.kind = LocationPredicate::Kind::RandomChance;
  chance.chance = 1.0f;
  f.add(kSwift, attribute_effect(), {"feet"}, chance);
  // Random state and inventory revision are noted before the call so that the checks below can
  // show a refused run leaves both untouched, along with the effect state.
  const std::uint64_t random_before = f.random.state();
  const std::uint64_t revision = f.inventory.revision;
  EXPECT_EQ(message(f.changes()), "multiple location enchantment iteration order is unknown");
  EXPECT_EQ(f.random.state(), random_before);
  EXPECT_TRUE(f.state.active_effects.empty());
  EXPECT_FALSE(f.state.last_equipment[2]);
  EXPECT_EQ(f.inventory.revision, revision);

  // One enchantment with location effects among others works.
  LocationEnchantmentsFixture one;
  one.inventory.armor[3] =
      checked_stack("voxelmoor:iron_boots", snbt("{'voxelmoor:enchantments':{'x:swift':1,'x:other':1}}"));
  EXPECT_TRUE(one.full());
}

TEST(LocationEnchantments, OtherAttributesFailOnlyWhenAdded) {
  const ResourceId armor{"voxelmoor", "armor"};
  LocationEnchantmentsFixture adding(attribute_effect(armor));
  adding.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  EXPECT_EQ(message(adding.full()), "unsupported location attribute voxelmoor:armor");

  LocationPredicate flying;
  flying.kind = LocationPredicate::Kind::Flying;
  // The default context does not satisfy this requirement, so the run takes the effect away
  // instead of adding it.
  flying.flag = true;
  LocationEnchantmentsFixture removing(attribute_effect(armor), {"feet"}, flying);
  removing.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  // Plants a modifier as if an earlier run had added it. Removal works from this stored entry, so
  // an attribute that cannot be added can still be taken off.
  removing.state.active_effects[ActiveEffectKey{kSwift, 2, 0}] = {
      LocationModifier{armor, ResourceId{"x", "speed/feet"}, 0.5, 0}};
  const auto result = removing.full();
  ASSERT_TRUE(result) << message(result);
  EXPECT_TRUE(result->attributes_changed);
  EXPECT_TRUE(removing.state.active_effects.empty());
}

TEST(LocationEnchantments, OneEffectInTwoSlots) {
  LocationEnchantmentsFixture f(attribute_effect(), {"armor"});
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  f.inventory.armor[0] = location_enchantments_enchanted("voxelmoor:iron_helmet");
  ASSERT_TRUE(f.full());
  std::vector<std::string> ids;
  for (const auto& [key, list] : f.state.active_effects) {
    for (const LocationModifier& modifier : list) ids.push_back(modifier.modifier.to_string());
  }
  // Each slot gets its own suffix, so two pieces with the same enchantment do not share a modifier
  // id.
  EXPECT_EQ(ids, (std::vector<std::string>{"x:speed/feet", "x:speed/head"}));
  AttributeInstance speed;
  AttributeInstance efficiency;
  const ActiveRegistries registries(Shared<EnchantmentRegistry>::make(f.registry));
  EXPECT_TRUE(location_enchantments::check_movement_modifier_ids(f.state, f.inventory, registries, speed, efficiency));
}

TEST(LocationEnchantments, WornOutItemBreaks) {
  LocationEnchantmentsFixture f(location_enchantments_all_of({attribute_effect(), damage_effect()}));
  f.inventory.registries = Shared<ActiveRegistries>::make(Shared<EnchantmentRegistry>::make(f.registry));
  // One more point turns 194 into 195, the durability of iron boots, so the stack breaks during
  // this run.
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots", ",'voxelmoor:damage':194");
  const auto result = f.full();
  ASSERT_TRUE(result) << message(result);
  ASSERT_EQ(result->broken_items.size(), 1u);
  EXPECT_EQ(result->broken_items[0].id, "voxelmoor:iron_boots");
  ASSERT_EQ(result->equipment_changes.size(), 1u);
  // An empty second member means the slot was cleared, not replaced by another stack.
  EXPECT_FALSE(result->equipment_changes[0].second);
  EXPECT_TRUE(result->equipment_changed);
  EXPECT_TRUE(result->attributes_changed);
  EXPECT_FALSE(f.inventory.armor[3]);
  // Breaking the boots also drops the speed modifier that came from the same enchantment.
  EXPECT_TRUE(f.state.active_effects.empty());

  // Worn but not worn out: the damage grows and the effect stays.
  LocationEnchantmentsFixture wear(location_enchantments_all_of({attribute_effect(), damage_effect()}));
  wear.inventory.registries = f.inventory.registries;
  wear.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots", ",'voxelmoor:damage':10");
  ASSERT_TRUE(wear.full());
  EXPECT_EQ(wear.inventory.armor[3]->components.compound_get("voxelmoor:damage")->as_i32(), 11);
  EXPECT_EQ(wear.state.active_effects.size(), 1u);

  // Creative players and undamageable stacks are never worn.
  for (const bool creative : {true, false}) {
    LocationEnchantmentsFixture never(damage_effect());
    never.context.no_item_damage = creative;
    // The first pass relies on the context flag alone. The second allows wear but removes the
    // damage component through the patch, so the stack has nothing to wear down.
    never.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots", creative ? "" : ",'!voxelmoor:damage':{}");
    const auto kept = never.full();
    ASSERT_TRUE(kept) << message(kept);
    EXPECT_TRUE(kept->equipment_changes.empty());
    EXPECT_EQ(never.inventory.armor[3]->components.compound_get("voxelmoor:damage"), nullptr);
  }
}

TEST(LocationEnchantments, HotbarChangeReevaluatesTheMainHandOnly) {
  LocationEnchantmentsFixture f(attribute_effect(), {"any"});
  f.inventory.main[0] = location_enchantments_enchanted("voxelmoor:iron_sword");
  f.inventory.main[1] = location_enchantments_enchanted("voxelmoor:iron_axe");
  f.inventory.armor[3] = location_enchantments_enchanted("voxelmoor:iron_boots");
  ASSERT_TRUE(f.changes());
  EXPECT_EQ(f.active_slots(), (std::vector<std::uint64_t>{0, 2}));
  f.inventory.selected_slot = 1;
  const auto result = f.changes();
  ASSERT_TRUE(result);
  const ResourceId main_id{"x", "speed/mainhand"};
  // The same id appears twice because the sword's modifier is removed and the axe's is added. The
  // boots are absent, so their slot was not evaluated again.
  EXPECT_EQ(result->touched_modifiers, (std::vector<inventory::TouchedModifier>{{kSpeed, main_id}, {kSpeed, main_id}}));
  EXPECT_EQ(f.state.last_equipment[0]->id, "voxelmoor:iron_axe");

  // The same kind of stack in the new slot counts as no change.
  f.inventory.main[2] = location_enchantments_enchanted("voxelmoor:iron_axe");
  f.inventory.selected_slot = 2;
  // The comparison looks at the stack and not at the hotbar index, so moving from slot 1 to an
  // equal axe in slot 2 needs no run.
  EXPECT_FALSE(location_enchantments::equipment_changed(f.state, f.inventory));
}

}  // namespace
}  // namespace loam
