/*
 * Plays item uses through from start to finish and checks what they leave behind. Eater bundles
 * the use state, shared inventory, food values and game mode that the ActiveItemUse calls work on:
 * a test fills a slot, starts the use, ticks it until it ends, then reads the food, the slots and
 * the queued events and drops. The last part passes such events to consume_effect_outcome and
 * checks the sounds, the apply flag and the exact number of random draws.
 */
#include "session/items/item_use.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/items/tests/item_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::snbt;

constexpr std::uint8_t kSurvival = 0;
constexpr std::uint8_t kCreative = 1;

// Components go through checked_stack, so text that the check refuses gives an unresolved stack
// and not a test failure.
ItemStack item_use_stack_of(std::string_view id, std::int32_t count = 1, std::string_view components = "{}") {
  return checked_stack(id, snbt(components), count);
}

// One player's worth of state for a test. Food starts at 10 with no saturation, which leaves room
// to eat and makes gains easy to read: bread ends at 15.
struct Eater {
  ItemUseState state;
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  HealthAndFood food;
  std::uint8_t mode = kSurvival;

  Eater() {
    food.food_level = 10;
    food.saturation = 0.0f;
  }
  // Changes go through make_mut because the inventory is held by a shared pointer. Tests that only
  // read use the inventory member directly.
  PlayerInventory& inv() { return PlayerInventory::make_mut(inventory); }
  bool start(ItemSlotKind kind = ItemSlotKind::Main, std::uint8_t index = 0) {
    return ActiveItemUse::start_in_slot(state, inventory, food, static_cast<GameMode>(mode), kind, index);
  }
  void tick() { ActiveItemUse::tick(state, inventory, food, static_cast<GameMode>(mode)); }
  // Ticks until the use ends; the remaining counts at which a crumbling tick was queued.
  std::vector<std::int32_t> run(int limit = 200) {
    std::vector<std::int32_t> at;
    // The limit keeps a use that never ends from hanging the test.
    for (int i = 0; i < limit && state.use.in_progress(); ++i) {
      // Read before the tick, since the tick counts it down and may end the use, after which there
      // is nothing left to read.
      const std::int32_t remaining = state.use.use->remaining;
      const std::size_t before = state.events.size();
      tick();
      // before is the old size and therefore the index of the first event this tick added. The
      // size check must come first, or the index would be out of range on a tick without events.
      if (state.events.size() > before && std::holds_alternative<UseTick>(state.events[before]))
        at.push_back(remaining);
    }
    return at;
  }
  // The event kinds after the crumbling ticks.
  std::vector<std::size_t> finish_kinds() const {
    std::vector<std::size_t> kinds;
    for (const ItemUseEvent& event : state.events) {
      if (!std::holds_alternative<UseTick>(event)) kinds.push_back(event.index());
    }
    return kinds;
  }
};

// Positions of the alternatives in ItemUseEvent, as returned by index(). They have to follow the
// order in the variant, so reordering it means changing these as well.
constexpr std::size_t kFinished = 1, kApply = 2, kPotion = 3, kRemove = 4, kClear = 5;

TEST(ItemUse, FullPlayerIsRefusedButHandled) {
  Eater e;
  e.food.food_level = 20;
  e.inv().main[0] = item_use_stack_of("voxelmoor:bread");
  e.inv().offhand = item_use_stack_of("voxelmoor:honey_bottle");
  // true means the click was dealt with, not that a use began: bread is refused at food level 20,
  // but the caller must not go on to the other hand.
  EXPECT_TRUE(e.start());
  EXPECT_FALSE(e.state.use.in_progress());
  // The latch tries the offhand only when the main hand is not consumable.
  e.state.use.start_latch = 1;
  e.state.use.started = 1;
  // The latch is set and the main hand holds bread, so validate stops there and leaves the honey
  // bottle in the offhand alone.
  ActiveItemUse::validate(e.state, e.inventory, e.food, static_cast<GameMode>(e.mode));
  EXPECT_FALSE(e.state.use.in_progress());
  // Creative ignores the full food level, so the same bread now starts with its full 32 ticks.
  e.mode = kCreative;
  EXPECT_TRUE(e.start());
  ASSERT_TRUE(e.state.use.in_progress());
  EXPECT_EQ(e.state.use.state, ItemSlotKind::Main);
  EXPECT_EQ(e.state.use.use->remaining, 32);
  // Nothing consumable: the caller may try the other hand.
  EXPECT_FALSE(e.start(ItemSlotKind::Main, 5));
}

TEST(ItemUse, HoneyBottleRemovesPoisonAndLeavesABottle) {
  // A single bottle is used up and the glass bottle takes its slot. With two, one honey bottle
  // still occupies slot 0, so the glass goes to the next free slot.
  for (const std::int32_t count : {1, 2}) {
    Eater e;
    e.food.food_level = 0;
    e.food.saturation = 5.5f;
    e.inv().main[0] = item_use_stack_of("voxelmoor:honey_bottle", count);
    ASSERT_TRUE(e.start());
    e.run();
    EXPECT_EQ(e.finish_kinds(), (std::vector<std::size_t>{kFinished, kRemove})) << count;
    EXPECT_EQ(std::get<RemoveEffects>(e.state.events.back()).effects, std::vector{EffectId::Poison});
    EXPECT_EQ(e.food.food_level, 6);
    // 5.5 + 1.2 is capped by the new food level.
    EXPECT_EQ(e.food.saturation, 6.0f);
    const PlayerInventory& inv = *e.inventory;
    if (count == 1) {
      ASSERT_TRUE(inv.main[0]);
      EXPECT_EQ(inv.main[0]->id, "voxelmoor:glass_bottle");
    } else {
      EXPECT_EQ(inv.main[0]->count, 1);
      ASSERT_TRUE(inv.main[1]);
      EXPECT_EQ(inv.main[1]->id, "voxelmoor:glass_bottle");
    }
    EXPECT_TRUE(e.state.drops.empty());
  }
}

TEST(ItemUse, DrinksClearOrApplyEffectsWithoutFood) {
  Eater milk;
  milk.inv().main[0] = item_use_stack_of("voxelmoor:milk_bucket");
  ASSERT_TRUE(milk.start());
  milk.run();
  EXPECT_EQ(milk.finish_kinds(), (std::vector<std::size_t>{kFinished, kClear}));
  // Milk is not food: the level and saturation stay at the values Eater set.
  EXPECT_EQ(milk.food.food_level, 10);
  EXPECT_EQ(milk.food.saturation, 0.0f);
  EXPECT_EQ(milk.inventory->main[0]->id, "voxelmoor:bucket");

  Eater potion;
  potion.inv().main[0] =
      item_use_stack_of("voxelmoor:potion", 1, "{'voxelmoor:potion_contents':'voxelmoor:swiftness'}");
  ASSERT_TRUE(potion.start());
  potion.run();
  EXPECT_EQ(potion.finish_kinds(), (std::vector<std::size_t>{kFinished, kPotion}));
  // The effects come from the stack's potion_contents component, which here names swiftness.
  const auto& effects = std::get<PotionEffects>(potion.state.events.back()).effects;
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].effect, EffectId::Speed);
  EXPECT_EQ(effects[0].duration, 3600);
  EXPECT_EQ(potion.inventory->main[0]->id, "voxelmoor:glass_bottle");
}

// A crumbling tick falls on remaining counts divisible by 4, but not at the very start. Bread has
// 32 ticks and skips 32 and 28, so it crumbles first at 24; dried kelp has 16 and skips only 16.
TEST(ItemUse, CrumblingTicksFollowTheDuration) {
  const struct {
    std::string_view id;
    std::string_view components;
    std::vector<std::int32_t> ticks;
  } cases[] = {
      {"voxelmoor:bread", "{}", {24, 20, 16, 12, 8, 4}},
      {"voxelmoor:dried_kelp", "{}", {12, 8, 4}},
  };
  for (const auto& c : cases) {
    Eater e;
    e.inv().main[0] = item_use_stack_of(c.id, 1, c.components);
    ASSERT_TRUE(e.start());
    int ticks = 0;
    std::vector<std::int32_t> at;
    while (e.state.use.in_progress()) {
      const std::int32_t remaining = e.state.use.use->remaining;
      const std::size_t before = e.state.events.size();
      e.tick();
      ++ticks;
      if (e.state.events.size() > before && std::holds_alternative<UseTick>(e.state.events[before]))
        at.push_back(remaining);
    }
    EXPECT_EQ(at, c.ticks) << c.id;
    EXPECT_EQ(ticks, c.id == "voxelmoor:bread" ? 32 : 16);
    // The first event is a crumbling tick, because a use queues UseFinished only when it ends.
    const auto& tick = std::get<UseTick>(e.state.events.front());
    EXPECT_EQ(tick.particles, 5);
    EXPECT_TRUE(tick.stack);
  }

  Eater instant;
  // With zero seconds the use finishes inside start. No tick runs, so UseFinished is the only
  // event, and the slot is empty at once because bread leaves no remainder.
  instant.inv().main[0] = item_use_stack_of("voxelmoor:bread", 1, "{'voxelmoor:consumable':{consume_seconds:0}}");
  ASSERT_TRUE(instant.start());
  EXPECT_FALSE(instant.state.use.in_progress());
  EXPECT_EQ(instant.finish_kinds(), (std::vector<std::size_t>{kFinished}));
  EXPECT_EQ(instant.state.events.size(), 1u);
  EXPECT_FALSE(instant.inventory->main[0]);
}

TEST(ItemUse, InstantUseReplacesARunningOne) {
  Eater e;
  e.inv().main[0] = item_use_stack_of("voxelmoor:bread", 2);
  e.inv().offhand = item_use_stack_of("voxelmoor:bread", 1, "{'voxelmoor:consumable':{consume_seconds:0}}");
  ASSERT_TRUE(e.start());
  ASSERT_TRUE(e.state.use.in_progress());
  // Finishing at once while another use runs must not stop the game.
  ASSERT_TRUE(e.start(ItemSlotKind::Offhand));
  // The running main-hand use is dropped as well and does not resume after the offhand bread is
  // eaten.
  EXPECT_FALSE(e.state.use.in_progress());
  EXPECT_EQ(e.state.use.state, std::nullopt);
  EXPECT_FALSE(e.inventory->offhand);
}

TEST(ItemUse, HandChangesCancelOrRefresh) {
  Eater e;
  e.inv().main[0] = item_use_stack_of("voxelmoor:bread", 3);
  ASSERT_TRUE(e.start());
  e.tick();
  // A changed count alone does not cancel. The use takes over the new count of 2 and keeps
  // counting: two ticks from 32 leave 30.
  e.inv().main[0]->count = 2;
  e.tick();
  ASSERT_TRUE(e.state.use.in_progress());
  EXPECT_EQ(e.state.use.use->stack->count, 2);
  EXPECT_EQ(e.state.use.use->remaining, 30);

  // Slot 1 is empty, so the selected hand no longer holds the bread. The next tick ends the use
  // without queuing an event, and nothing is eaten.
  e.inv().selected_slot = 1;
  const std::size_t events = e.state.events.size();
  e.tick();
  EXPECT_FALSE(e.state.use.in_progress());
  EXPECT_EQ(e.state.use.state, std::nullopt);
  EXPECT_EQ(e.state.events.size(), events);

  // Another kind of stack in the same slot ends the use too.
  e.inv().selected_slot = 0;
  ASSERT_TRUE(e.start());
  e.inv().main[0] = item_use_stack_of("voxelmoor:apple", 2);
  e.tick();
  EXPECT_FALSE(e.state.use.in_progress());
}

TEST(ItemUse, OffhandAndOtherSlots) {
  Eater off;
  off.inv().offhand = item_use_stack_of("voxelmoor:bread");
  ASSERT_TRUE(off.start(ItemSlotKind::Offhand));
  EXPECT_EQ(off.state.use.state, ItemSlotKind::Offhand);
  off.run();
  EXPECT_FALSE(off.inventory->offhand);
  EXPECT_EQ(off.food.food_level, 15);

  Eater armour;
  armour.inv().armor[0] = item_use_stack_of("voxelmoor:bread", 1, "{'voxelmoor:consumable':{consume_seconds:0}}");
  // Taken before the start, to show that the inventory was not modified at all.
  const std::uint64_t revision = armour.inventory->revision;
  // An instant use from an armour slot is reported as handled but has no effect: no event, no
  // food, and the bread stays.
  EXPECT_TRUE(armour.start(ItemSlotKind::Armor, 0));
  EXPECT_TRUE(armour.state.events.empty());
  EXPECT_EQ(armour.food.food_level, 10);
  EXPECT_EQ(armour.inventory->revision, revision);
  EXPECT_TRUE(armour.inventory->armor[0]);

  // A use that takes time does begin from the armour slot, but the next validate ends it.
  armour.inv().armor[0] = item_use_stack_of("voxelmoor:bread");
  EXPECT_TRUE(armour.start(ItemSlotKind::Armor, 0));
  EXPECT_TRUE(armour.state.use.in_progress());
  ActiveItemUse::validate(armour.state, armour.inventory, armour.food, static_cast<GameMode>(armour.mode));
  EXPECT_FALSE(armour.state.use.in_progress());
}

TEST(ItemUse, BuiltInFoodsAndCreative) {
  Eater flesh;
  flesh.inv().main[0] = item_use_stack_of("voxelmoor:rotten_flesh");
  ASSERT_TRUE(flesh.start());
  flesh.run();
  // Rotten flesh carries its hunger chance inside UseFinished, which is why that event is the last
  // one. The spider eye below queues a separate ApplyEffects after it.
  const auto& finished = std::get<UseFinished>(flesh.state.events[flesh.state.events.size() - 1]);
  EXPECT_EQ(finished.hunger_roll, 1);

  Eater eye;
  eye.inv().main[0] = item_use_stack_of("voxelmoor:spider_eye");
  ASSERT_TRUE(eye.start());
  eye.run();
  EXPECT_EQ(eye.finish_kinds(), (std::vector<std::size_t>{kFinished, kApply}));
  const auto& poison = std::get<ApplyEffects>(eye.state.events.back());
  EXPECT_EQ(poison.probability, 1.0f);
  EXPECT_EQ(poison.effects, (std::vector{EffectInstance{100, 0, EffectId::Poison, 0, 1, 1}}));

  // A consumable component replaces the built-in behaviour.
  Eater custom;
  // Even an empty consumable component replaces the built-in behaviour, so the hunger roll drops
  // to 0.
  custom.inv().main[0] = item_use_stack_of("voxelmoor:rotten_flesh", 1, "{'voxelmoor:consumable':{}}");
  ASSERT_TRUE(custom.start());
  custom.run();
  EXPECT_EQ(std::get<UseFinished>(custom.state.events.back()).hunger_roll, 0);

  Eater stew;
  // Creative still feeds the player, 10 + 6 = 16, but the stew is not used up and no remainder
  // appears in the next slot.
  stew.mode = kCreative;
  stew.inv().main[0] = item_use_stack_of("voxelmoor:mushroom_stew");
  ASSERT_TRUE(stew.start());
  stew.run();
  EXPECT_EQ(stew.finish_kinds(), (std::vector<std::size_t>{kFinished}));
  EXPECT_EQ(stew.food.food_level, 16);
  ASSERT_TRUE(stew.inventory->main[0]);
  EXPECT_EQ(stew.inventory->main[0]->id, "voxelmoor:mushroom_stew");
  EXPECT_FALSE(stew.inventory->main[1]);
}

TEST(ItemUse, HeldButtonStartsTheNextItem) {
  Eater e;
  e.inv().main[0] = item_use_stack_of("voxelmoor:dried_kelp", 2);
  // A non-zero started is what makes the finished use set start_latch; the next tick acts on that
  // latch.
  e.state.use.started = 1;
  ASSERT_TRUE(e.start());
  // Dried kelp takes 16 ticks, so this loop ends exactly on the finishing tick, before the next
  // item has begun.
  for (int i = 0; i < 16; ++i) e.tick();
  EXPECT_FALSE(e.state.use.in_progress());
  EXPECT_EQ(e.state.use.start_latch, 1);
  e.tick();
  ASSERT_TRUE(e.state.use.in_progress());
  // One tick both starts the second kelp and counts it down once, hence 15 and not 16.
  EXPECT_EQ(e.state.use.use->remaining, 15);
}

TEST(ItemUse, FullInventoryDropsTheRemainder) {
  Eater e;
  for (auto& cell : e.inv().main) cell = item_use_stack_of("voxelmoor:stone", 64);
  // Two bottles are needed: one stays behind and keeps the slot occupied. A single bottle would
  // free its slot for the glass and nothing would drop.
  e.inv().main[0] = item_use_stack_of("voxelmoor:honey_bottle", 2);
  ASSERT_TRUE(e.start());
  e.run();
  ASSERT_EQ(e.state.drops.size(), 1u);
  EXPECT_EQ(e.state.drops[0].id, "voxelmoor:glass_bottle");
}

// Only the number of particles is counted; the stack and the four floats are ignored.
struct CountingSink final : ConsumeParticleSink {
  int pushed = 0;
  void push(const Shared<ItemStack>&, const std::array<float, 4>&) override { ++pushed; }
};

// Draws `n` floats from a copy, the way the outcome must have drawn them.
std::vector<float> floats(Lcg48Random random, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(random.next_float());
  return out;
}

TEST(ItemUse, ConsumeOutcomesDrawInOrder) {
  // Each block restarts from this fixed state, so the blocks do not depend on one another and the
  // expected draws can be recomputed.
  constexpr std::uint64_t kState = 0x123456789ABCULL;
  const Shared<ItemStack> bread = Shared<ItemStack>::make(item_use_stack_of("voxelmoor:bread"));
  // Gives the generator state after that many steps. Comparing it with r.state() catches an extra
  // or missing draw that the sounds alone would not show.
  const auto advanced = [](int steps) {
    Lcg48Random r = Lcg48Random::from_state(kState);
    for (int i = 0; i < steps; ++i) r.next(1);
    return r.state();
  };

  {  // UseTick: four draws, then four per particle; no burp.
    Lcg48Random r = Lcg48Random::from_state(kState);
    CountingSink sink;
    const ConsumeEventOutcome o = items::consume_effect_outcome(UseTick{bread, 5, ConsumableSound::Eat}, r, &sink);
    EXPECT_EQ(sink.pushed, 5);
    EXPECT_EQ(r.state(), advanced(4 + 20));
    const std::vector<float> f = floats(Lcg48Random::from_state(kState), 4);
    ASSERT_TRUE(o.sounds[0]);
    EXPECT_EQ(o.sounds[0]->sound, "entity.generic.eat");
    // The first draw is a single bit, the top one of the 48-bit state after one step. 0 gives
    // volume 1.0 and 1 gives 0.5.
    const bool loud = (advanced(1) >> 47) == 0;
    EXPECT_EQ(o.sounds[0]->volume, loud ? 1.0f : 0.5f);
    // The first draw went to the volume, so the pitch uses the second and third. The fourth is
    // drawn but not used for this sound.
    EXPECT_EQ(o.sounds[0]->pitch, 1.0f + (f[1] - f[2]) * 0.2f);
    EXPECT_FALSE(o.sounds[1]);
    EXPECT_FALSE(o.apply);
  }
  {  // UseFinished of a honey drink without particles, with the hunger roll: 4 + 3 + 1 draws.
    Lcg48Random r = Lcg48Random::from_state(kState);
    const ConsumeEventOutcome o =
        items::consume_effect_outcome(UseFinished{std::nullopt, ConsumableSound::HoneyDrink, 1, 0}, r, nullptr);
    EXPECT_EQ(r.state(), advanced(8));
    const std::vector<float> f = floats(Lcg48Random::from_state(kState), 8);
    // The honey pitch uses only the fourth draw, yet the three before it are still taken. Skipping
    // them would shift every later value.
    EXPECT_EQ(o.sounds[0], (ConsumeSound{"item.honey_bottle.drink", 0.5f, 0.9f + f[3] * 0.100000024f, 0}));
    EXPECT_EQ(o.sounds[1], (ConsumeSound{"item.honey_bottle.drink", 1.0f, 1.0f + (f[4] - f[5]) * 0.4f, 1}));
    EXPECT_EQ(o.sounds[2], (ConsumeSound{"entity.player.burp", 0.5f, 0.9f + f[6] * 0.100000024f, 0}));
    // The hunger draw comes last, after the sound and burp draws, and applies the effect when it
    // is below 0.8.
    EXPECT_EQ(o.apply, f[7] < 0.8f);
  }
  {  // A finished drink (kind 2) has no burp; 16 particles are drawn even without a stack.
    Lcg48Random r = Lcg48Random::from_state(kState);
    const ConsumeEventOutcome o =
        items::consume_effect_outcome(UseFinished{std::nullopt, ConsumableSound::Drink, 0, 1}, r, nullptr);
    // 16 particles at four draws each make 64. They are taken although there is neither a stack
    // nor a sink, so the generator ends in the same place whether or not particles are shown.
    EXPECT_EQ(r.state(), advanced(4 + 64));
    EXPECT_EQ(o.sounds[0]->sound, "entity.generic.drink");
    EXPECT_FALSE(o.sounds[1]);
    EXPECT_FALSE(o.sounds[2]);
  }
  {  // ApplyEffects: one draw against the probability; the others never draw.
    Lcg48Random r = Lcg48Random::from_state(kState);
    const float f = floats(Lcg48Random::from_state(kState), 1)[0];
    // The comparison is strict: a draw exactly equal to the probability does not apply the
    // effects.
    EXPECT_EQ(items::consume_effect_outcome(ApplyEffects{{}, 0.5f}, r, nullptr).apply, 0.5f > f);
    EXPECT_EQ(r.state(), advanced(1));
    // These reuse r after its single draw, so the state check after the loop covers all three.
    // They always apply and make no sound.
    const ItemUseEvent others[] = {PotionEffects{}, RemoveEffects{}, ClearAllEffects{}};
    for (const ItemUseEvent& event : others) {
      const ConsumeEventOutcome o = items::consume_effect_outcome(event, r, nullptr);
      EXPECT_TRUE(o.apply);
      EXPECT_FALSE(o.sounds[0]);
    }
    EXPECT_EQ(r.state(), advanced(1));
  }
}

// Calling complete directly while a use is running breaks its precondition and must end the
// process with this message. EXPECT_DEATH runs the call in a child process, so the test program
// itself carries on.
TEST(ItemUseDeathTest, CompletingARunningUseStops) {
  Eater e;
  e.inv().main[0] = item_use_stack_of("voxelmoor:bread");
  ASSERT_TRUE(e.start());
  EXPECT_DEATH(ActiveItemUse::complete(e.state, e.inventory, e.food, static_cast<GameMode>(e.mode), ItemSlotKind::Main,
                                       0, ConsumableSummary{}),
               "active use exists");
}

}  // namespace
}  // namespace loam
