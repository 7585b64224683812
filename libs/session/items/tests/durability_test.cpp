/*
 * Covers wear on held and worn items, repair by experience, the experience that blocks give, and
 * crop growth. Wear changes the inventory in place and raises its revision, while a repair leaves
 * its input alone and hands back a changed copy. Random sources are seeded, and several tests
 * compare the generator's state before and after a call, because whether a call draws is part of
 * the expected behaviour.
 */
#include "session/items/durability.h"

#include <gtest/gtest.h>

#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::plain;
using testing::snbt;

// Accepts any result type, so calls with different payloads can be compared with the same error
// texts.
std::string durability_error_of(const auto& result) { return result ? std::string("ok") : result.error().to_string(); }

// An empty slot gives nullopt and a stack without a damage entry gives 0, so a broken item can
// never pass for an undamaged one.
std::optional<std::int32_t> damage_of(const std::optional<ItemStack>& stack) {
  if (!stack) return std::nullopt;
  const NbtTag* entry = stack->components.compound_get("voxelmoor:damage");
  return entry ? entry->as_i32() : std::optional<std::int32_t>(0);
}

TEST(Durability, HeldItemWearsAndBreaks) {
  PlayerInventory inventory = PlayerInventory::make();
  Lcg48Random random(7);
  inventory.main[0] = checked_stack("voxelmoor:stone_pickaxe", snbt("{'voxelmoor:damage':10}"));
  ASSERT_TRUE(inventory.main[0]->resolved());
  EXPECT_TRUE(inventory::damage_held_item(inventory, ItemSlotKind::Main, 0, 1, random));
  EXPECT_EQ(damage_of(inventory.main[0]), 11);
  EXPECT_EQ(inventory.revision, 1u);

  // 130 + 1 = 131 uses up the pickaxe, so the slot is emptied. The call still returns true, as it
  // does for plain wear.
  inventory.main[0] = checked_stack("voxelmoor:stone_pickaxe", snbt("{'voxelmoor:damage':130}"));
  EXPECT_TRUE(inventory::damage_held_item(inventory, ItemSlotKind::Main, 0, 1, random));
  EXPECT_FALSE(inventory.main[0]);

  struct Refusal {
    ItemSlotKind kind;
    std::uint8_t index;
    std::uint32_t amount;
    std::int32_t count;
  };
  // Each row spoils one condition: a zero amount, a main slot other than the held one, an armor
  // slot, and a stack of two. Slot 1 also holds a whole pickaxe, so its refusal is not due to an
  // empty slot.
  const Refusal refusals[] = {
      {ItemSlotKind::Main, 0, 0, 1},
      {ItemSlotKind::Main, 1, 1, 1},
      {ItemSlotKind::Armor, 0, 1, 1},
      {ItemSlotKind::Main, 0, 1, 2},
  };
  for (const Refusal& r : refusals) {
    PlayerInventory held = PlayerInventory::make();
    held.main[0] = plain("voxelmoor:stone_pickaxe", r.count);
    held.main[1] = plain("voxelmoor:stone_pickaxe", 1);
    EXPECT_FALSE(inventory::damage_held_item(held, r.kind, r.index, r.amount, random));
    EXPECT_EQ(held.revision, 0u);
    EXPECT_EQ(damage_of(held.main[0]), 0);
  }
  PlayerInventory stick = PlayerInventory::make();
  stick.main[0] = plain("voxelmoor:stick", 1);
  // A stick has no durability to lose, so there is nothing to wear.
  EXPECT_FALSE(inventory::damage_held_item(stick, ItemSlotKind::Main, 0, 1, random));
  // Enchanted, with no registry to ask: refused without a change.
  PlayerInventory enchanted = PlayerInventory::make();
  enchanted.main[0] =
      checked_stack("voxelmoor:stone_pickaxe", snbt("{'voxelmoor:enchantments':{'voxelmoor:unbreaking':1}}"));
  EXPECT_FALSE(inventory::damage_held_item(enchanted, ItemSlotKind::Main, 0, 1, random));
}

// Armor slots run from the head at index 0 to the feet at index 3. All pieces start without a
// damage entry.
PlayerInventory iron_outfit() {
  PlayerInventory inventory = PlayerInventory::make();
  inventory.armor[3] = plain("voxelmoor:iron_boots", 1);
  inventory.armor[2] = plain("voxelmoor:iron_leggings", 1);
  inventory.armor[1] = plain("voxelmoor:iron_chestplate", 1);
  inventory.armor[0] = plain("voxelmoor:iron_helmet", 1);
  return inventory;
}

TEST(Durability, WornArmourOnHurt) {
  // The points fit a quarter of the hurt amount, rounded down but at least 1: 2 / 4 = 0.5 becomes
  // 1, and 10 / 4 = 2.5 becomes 2. Zero and negative amounts cause no wear. Only the first pair is
  // spelled out, as it fixes the type of the braced ones.
  for (auto [amount, points] : {std::pair{2.0f, 1}, {10.0f, 2}, {0.0f, 0}, {-1.0f, 0}}) {
    PlayerInventory inventory = iron_outfit();
    Lcg48Random random(1);
    ASSERT_TRUE(
        inventory::damage_equipment_on_hurt(inventory, amount, "voxelmoor:generic", random, nullptr, nullptr, nullptr));
    for (const auto& piece : inventory.armor) EXPECT_EQ(damage_of(piece), points) << amount;
    // The revision rises once for each changed piece, not once for each hit, and stays put when
    // nothing wears.
    EXPECT_EQ(inventory.revision, points == 0 ? 0u : 4u);
  }

  PlayerInventory mixed = PlayerInventory::make();
  mixed.armor[1] = plain("voxelmoor:elytra", 1);
  mixed.armor[2] = checked_stack("voxelmoor:iron_leggings", snbt("{'voxelmoor:damage':500}"));
  mixed.armor[3] = plain("voxelmoor:netherite_boots", 1);
  Lcg48Random random(1);
  ASSERT_TRUE(inventory::damage_equipment_on_hurt(mixed, 1.0f, "voxelmoor:generic", random, nullptr, nullptr, nullptr));
  // The elytra is worn in the chest slot but takes no wear from being hurt.
  EXPECT_EQ(damage_of(mixed.armor[1]), 0);
  EXPECT_FALSE(mixed.armor[2]);  // capped at the maximum, then broken
  EXPECT_EQ(damage_of(mixed.armor[3]), 1);
  // Netherite resists fire by its built-in default even without the world's data.
  ASSERT_TRUE(inventory::damage_equipment_on_hurt(mixed, 1.0f, "voxelmoor:lava", random, nullptr, nullptr, nullptr));
  EXPECT_EQ(damage_of(mixed.armor[3]), 1);

  PlayerInventory broken = iron_outfit();
  // The flag is an int here, not a byte, and that alone makes it invalid. The other three pieces
  // are sound.
  broken.armor[0]->components = snbt("{'voxelmoor:equippable':{slot:'head',damage_on_hurt:1}}");
  const PlayerInventory before = broken;
  EXPECT_EQ(durability_error_of(inventory::damage_equipment_on_hurt(broken, 4.0f, "voxelmoor:generic", random, nullptr, nullptr,
                                                         nullptr)),
            "invalid equippable damage flag");
  // One bad piece fails the whole call before any piece is worn, so a caller never sees a
  // half-applied hit.
  EXPECT_EQ(broken.armor, before.armor);
  EXPECT_EQ(broken.revision, before.revision);

  PlayerInventory spared = iron_outfit();
  // 0b turns wear off for this helmet only; the chestplate still loses 4 / 4 = 1 point.
  spared.armor[0]->components = snbt("{'voxelmoor:equippable':{slot:'head',damage_on_hurt:0b}}");
  ASSERT_TRUE(
      inventory::damage_equipment_on_hurt(spared, 4.0f, "voxelmoor:generic", random, nullptr, nullptr, nullptr));
  EXPECT_EQ(damage_of(spared.armor[0]), 0);
  EXPECT_EQ(damage_of(spared.armor[1]), 1);
}

ResourceId durability_id(std::string_view path) { return ResourceId{"voxelmoor", std::string(path)}; }

Shared<ActiveRegistries> repair_registry() {
  EnchantmentRegistry registry;
  // Two enchantments with the same effect exist so that one item can carry both and run into the
  // ordering refusal.
  for (const char* name : {"mending", "mending_too"}) {
    EnchantmentDefinition definition;
    definition.slot_groups = {"any"};
    // The flag on the definition and the entry in repair_with_xp are separate, so both are filled
    // in under the same id.
    definition.has_repair_with_xp = true;
    registry.definitions.emplace(durability_id(name), definition);
    ValueEffect doubled;
    doubled.kind = ValueEffect::Kind::Multiply;
    // Doubling means that one point of experience repairs two points of damage, at every level.
    doubled.value = LevelBasedValue::constant(2.0f);
    registry.repair_with_xp.emplace(durability_id(name), std::optional<std::vector<ValueEffect>>{{doubled}});
  }
  return Shared<ActiveRegistries>::make(Shared<EnchantmentRegistry>::make(std::move(registry)));
}

TEST(Durability, RepairWithExperience) {
  PlayerInventory inventory = PlayerInventory::make();
  inventory.registries = repair_registry();
  inventory.armor[3] = checked_stack("voxelmoor:iron_boots",
                                     snbt("{'voxelmoor:damage':3,'voxelmoor:enchantments':{'voxelmoor:mending':1}}"));
  ASSERT_TRUE(inventory.armor[3]->resolved());
  EXPECT_EQ(inventory::repair_candidates(inventory).value(), (std::vector<SlotRef>{{ItemSlotKind::Armor, 3}}));
  Lcg48Random random(3);
  // The orb's 5 points could repair 10, but only 3 are damaged. Those cost 3 / 2, rounded down to
  // 1, which leaves 4.
  const auto outcome = inventory::repair_with_experience(inventory, 5, random);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_EQ(outcome->remaining, 4);
  ASSERT_TRUE(outcome->repaired);
  EXPECT_EQ(damage_of(outcome->repaired->armor[3]), 0);
  EXPECT_EQ(outcome->repaired->revision, inventory.revision + 1);
  // The boots in the given inventory keep their damage; the caller has to adopt the returned copy
  // for the repair to count.
  EXPECT_EQ(damage_of(inventory.armor[3]), 3);

  EXPECT_EQ(durability_error_of(inventory::repair_with_experience(inventory, 0, random)), "experience orb value must be positive");

  PlayerInventory twice = inventory;
  twice.armor[3] = checked_stack(
      "voxelmoor:iron_boots",
      snbt("{'voxelmoor:damage':3,'voxelmoor:enchantments':{'voxelmoor:mending':1,'voxelmoor:mending_too':1}}"));
  // Only the boots are enchanted, yet there are two candidates: a slot is listed once for each
  // repairing enchantment on it.
  EXPECT_EQ(inventory::repair_candidates(twice).value().size(), 2u);
  const std::uint64_t state = random.state();
  EXPECT_EQ(durability_error_of(inventory::repair_with_experience(twice, 5, random)),
            "multiple enchantment repair-effect order is not supported");
  EXPECT_NE(random.state(), state);  // the candidate draw stays drawn
  EXPECT_EQ(damage_of(twice.armor[3]), 3);

  // Without candidates the call succeeds, returns the whole orb value and makes no copy, so an
  // unset repaired means nothing changed.
  PlayerInventory none = PlayerInventory::make();
  const auto nothing = inventory::repair_with_experience(none, 5, random);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->remaining, 5);
  EXPECT_FALSE(nothing->repaired);

  struct Damage {
    const char* patch;
    std::string expected;
  };
  // The text is has_damage as 0 or 1, then the damage. 9999 is cut to 195, the boots' maximum,
  // while a negative value or a byte such as 3b is refused. An unbreakable item reports no damage
  // even with 3 stored.
  const Damage cases[] = {
      {"{}", "0 0"},
      {"{'voxelmoor:damage':0}", "0 0"},
      {"{'voxelmoor:damage':9999}", "1 195"},
      {"{'voxelmoor:damage':-1}", "invalid item damage"},
      {"{'voxelmoor:damage':3b}", "invalid item damage"},
      {"{'voxelmoor:damage':3,'voxelmoor:unbreakable':{}}", "0 0"},
      {"{'voxelmoor:damage':3,'voxelmoor:max_damage':0}", "invalid maximum durability"},
  };
  for (const Damage& c : cases) {
    ItemStack stack = plain("voxelmoor:iron_boots", 1);
    stack.components = snbt(c.patch);
    const auto damage = inventory::repairable_damage(stack);
    const std::string text =
        damage ? std::to_string(damage->has_damage) + " " + std::to_string(damage->damage) : damage.error().to_string();
    EXPECT_EQ(text, c.expected) << c.patch;
  }
  ItemStack stick = plain("voxelmoor:stick", 1);
  stick.components = snbt("{'voxelmoor:damage':3}");
  // With no maximum for a stick, a stored damage of 3 cannot be judged, so this is an error and
  // not zero.
  EXPECT_EQ(durability_error_of(inventory::repairable_damage(stick)), "unknown item durability");
}

TEST(Durability, BlockExperienceAndCrops) {
  Lcg48Random random(11);
  const std::uint64_t state = random.state();
  // Stone gives nullopt while iron ore further down gives 0, so no experience rule and a rule
  // worth nothing stay distinct. Neither touches the generator.
  EXPECT_EQ(
      inventory::block_experience_bonus(block_traits::classify("voxelmoor:stone"), nullptr, nullptr, random).value(),
      std::nullopt);
  EXPECT_EQ(random.state(), state);
  EXPECT_EQ(inventory::block_experience_range(block_traits::classify("voxelmoor:deepslate_diamond_ore")),
            (std::pair{3, 7}));
  EXPECT_EQ(inventory::block_experience_range(block_traits::classify("voxelmoor:iron_ore")), (std::pair{0, 0}));
  std::set<std::int32_t> seen;
  // 200 draws make it all but certain that each of the five values turns up, which shows that both
  // ends of the range are included.
  for (int i = 0; i < 200; ++i) {
    seen.insert(*inventory::block_experience_bonus(block_traits::classify("voxelmoor:deepslate_diamond_ore"), nullptr,
                                                   nullptr, random)
                     .value());
  }
  EXPECT_EQ(seen, (std::set<std::int32_t>{3, 4, 5, 6, 7}));
  const std::uint64_t before_iron = random.state();
  EXPECT_EQ(
      inventory::block_experience_bonus(block_traits::classify("voxelmoor:iron_ore"), nullptr, nullptr, random).value(),
      0);
  EXPECT_EQ(random.state(), before_iron);

  int grown = 0;
  constexpr int kSeeds = 4000;
  Lcg48Random seeds(12345);
  for (int seed = 0; seed < kSeeds; ++seed) {
    // Each trial has its own generator, seeded from one master, so the runs are independent yet
    // repeatable.
    Lcg48Random r(static_cast<std::uint64_t>(seeds.next_long()));
    const auto [grew, age] = bonemeal_crop_age(CropKind::Beetroots, 2, r);
    // grew is true on every run, including the quarter or so that does not reach age 3, so it does
    // not mean that the age went up.
    EXPECT_TRUE(grew);
    grown += age == 3 ? 1 : 0;
  }
  // With 4000 trials the standard deviation is about 0.007, so a tolerance of 0.03 leaves more
  // than four deviations.
  EXPECT_NEAR(static_cast<double>(grown) / kSeeds, 0.75, 0.03);
  Lcg48Random r(5);
  EXPECT_EQ(bonemeal_crop_age(CropKind::Wheat, 6, r), (std::pair<bool, std::uint8_t>{true, 7}));
  const std::uint64_t ripe = r.state();
  // A ripe crop is turned down before anything is drawn.
  EXPECT_EQ(bonemeal_crop_age(CropKind::Beetroots, 3, r), (std::pair<bool, std::uint8_t>{false, 3}));
  EXPECT_EQ(r.state(), ripe);

  std::array<FarmlandLevel, 9> moist{};
  moist.fill(FarmlandLevel::Moist);
  // Index 4 is the soil under the crop and counts in full, the eight around it a quarter each: 1 +
  // 3 + 8 * 3 / 4 = 10.
  EXPECT_EQ(crop_growth_speed(moist, {}), 10.0f);
  // What counts is where the flags are set: index 5 alone halves the speed, index 0 alone does
  // not, and 0 together with 3 does.
  EXPECT_EQ(crop_growth_speed(moist, {false, false, false, false, false, true, false, false}), 5.0f);
  EXPECT_EQ(crop_growth_speed(moist, {true, false, false, false, false, false, false, false}), 10.0f);
  EXPECT_EQ(crop_growth_speed(moist, {true, false, false, true, false, false, false, false}), 5.0f);
  std::array<FarmlandLevel, 9> dry{};
  dry[4] = FarmlandLevel::Dry;
  dry[0] = FarmlandLevel::Dry;
  // Dry soil is worth 1, so 1 + 1 + 1 / 4 = 2.25.
  EXPECT_EQ(crop_growth_speed(dry, {}), 2.25f);
}

}  // namespace
}  // namespace loam
