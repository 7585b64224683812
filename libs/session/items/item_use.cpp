/*
 * Runs eating and drinking from the pressed button to the finished item. `tick` lets `validate`
 * start, refresh or end the use, counts it down, and hands the last step to `complete`, which
 * takes the item, feeds the player and leaves a remainder. These functions queue events and drops
 * in ItemUseState, and `consume_effect_outcome` turns one event into sounds, particles and rolls
 * with the caller's random source. A running use has to be ended before `complete` is called,
 * because `complete` treats one as fatal.
 */
#include "session/items/item_use.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/saturating.h"
#include "session/items/component_patch.h"
#include "session/items/inventory_screens.h"

namespace loam {
namespace {

constexpr std::int32_t kMaxFoodLevel = 20;
// The share of a use's duration before the first crumbling tick.
constexpr float kUseTickThreshold = 0.21875f;
constexpr std::uint8_t kUseTickParticles = 5;
constexpr std::uint8_t kFinishParticles = 16;
// The 32-bit value of 1 - 0.9, as the drink pitch is spread.
constexpr float kPitchSpread = 0.100000024f;

bool has_key(const NbtTag& components, std::string_view key) { return components.compound_get(key) != nullptr; }

// Resolved, and the patch check with enchantments gives the maximum the stack records.
bool usable(const ItemStack& stack) {
  // This test comes first because the comparison below dereferences the recorded maximum, which an
  // unresolved stack is built without.
  if (!stack.resolved()) return false;
  const PatchCheck check = item_prototype_with_enchantments(stack.id, stack.components);
  return check.accepted && check.max_stack_size == *stack.max_stack_size;
}

std::optional<ItemStack> built_stack(std::string id, std::uint32_t max_stack_size) {
  return ItemStack::make(std::move(id), 1, max_stack_size, NbtTag(NbtCompound{}));
}

std::optional<ItemStack> remainder_of(const ItemStack* stack) {
  // The "!" form of the key means no remainder, even for the ids with a built-in one below.
  if (stack == nullptr || has_key(stack->components, "!voxelmoor:use_remainder")) return std::nullopt;
  // A remainder stored on the stack wins over the list by id, and its result is final: if it reads
  // as nothing, the built-in remainder is not tried.
  if (const NbtTag* value = stack->components.compound_get("voxelmoor:use_remainder"))
    return items::read_use_remainder(*value);
  const std::string_view id = stack->id;
  if (id == "voxelmoor:potion" || id == "voxelmoor:honey_bottle") return built_stack("voxelmoor:glass_bottle", 64);
  if (id == "voxelmoor:milk_bucket") return built_stack("voxelmoor:bucket", 16);
  if (id == "voxelmoor:rabbit_stew" || id == "voxelmoor:mushroom_stew" || id == "voxelmoor:beetroot_soup")
    return built_stack("voxelmoor:bowl", 64);
  return std::nullopt;
}

ApplyEffects single_effect(EffectId effect, std::int32_t duration, float probability) {
  return ApplyEffects{{EffectInstance{duration, 0, effect, 0, 1, 1}}, probability};
}

std::vector<ConsumeEffect> consume_effects_of(const ItemStack* stack) {
  if (stack == nullptr) return {};
  // A consumable component replaces the built-in effects completely. If it cannot be read the
  // stack has no effects, so chicken with a broken component does not fall back to its Hunger
  // entry.
  if (const NbtTag* value = stack->components.compound_get("voxelmoor:consumable")) {
    std::optional<ConsumableProperties> read = items::read_consumable(*value, true);
    return read ? std::move(read->effects) : std::vector<ConsumeEffect>{};
  }
  const std::string_view id = stack->id;
  if (id == "voxelmoor:chicken") return {single_effect(EffectId::Hunger, 600, 0.3f)};
  if (id == "voxelmoor:spider_eye") return {single_effect(EffectId::Poison, 100, 1.0f)};
  if (id == "voxelmoor:poisonous_potato") return {single_effect(EffectId::Poison, 100, 0.6f)};
  return {};
}

// The hand stack a running use keeps to, or null when the use may not go on.
const ItemStack* continuing_stack(const PlayerInventory& inventory, GameMode game_mode, const ItemUseInProgress& use) {
  // The returned pointer refers into the inventory, so it is good only until the inventory
  // changes. A main-hand use ends as soon as another slot is selected, while an offhand use does
  // not depend on the selection.
  if (game_mode == GameMode::Spectator || has_screen(inventory.screen)) return nullptr;
  if (use.slot_kind == ItemSlotKind::Main) {
    if (use.slot_index >= kMainSlots || use.slot_index != inventory.selected_slot) return nullptr;
    return inventory.main[use.slot_index] ? &*inventory.main[use.slot_index] : nullptr;
  }
  if (use.slot_kind == ItemSlotKind::Offhand) return inventory.offhand ? &*inventory.offhand : nullptr;
  return nullptr;
}

}  // namespace

// `started` and `start_latch` stay as they are, so a button that is still held can lead to another
// use.
void ActiveItemUse::end() {
  use.reset();
  state.reset();
  hand = 0;
}

void ActiveItemUse::begin(ItemUseInProgress in_use) {
  // The mirror names no use in the crafting result; such a use reads as a main-hand one.
  state = in_use.slot_kind == ItemSlotKind::CraftingResult ? ItemSlotKind::Main : in_use.slot_kind;
  // Index and kind are read before `in_use` is moved from on the next line.
  hand = in_use.slot_index;
  use = std::move(in_use);
}

bool ActiveItemUse::start_in_slot(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                                  GameMode game_mode, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = inventory->slot(kind, index);
  if (stack == nullptr) return false;
  const std::optional<ConsumableSummary> summary = items::consumable_of_stack(*stack);
  if (!summary || !usable(*stack)) return false;
  if (game_mode == GameMode::Spectator) return true;
  // At food level 20 the request counts as handled, so `validate` does not go on to the offhand;
  // at 19 the use starts. Creative players and items that can always be eaten skip this refusal.
  if (game_mode != GameMode::Creative && food.food_level >= kMaxFoodLevel && summary->can_always_eat == 0) return true;
  if (summary->consume_ticks == 0) {
    // A start replaces a running use; finishing at once must not find the old one still running.
    state.use.end();
    complete(state, inventory, food, game_mode, kind, index, *summary);
    return true;
  }
  state.use.end();
  state.use.begin(ItemUseInProgress{Shared<ItemStack>::make(*stack), summary->consume_ticks, *summary, kind, index});
  return true;
}

void ActiveItemUse::validate(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                             GameMode game_mode) {
  ActiveItemUse& active = state.use;
  if (active.start_latch != 0) {
    // The latch is cleared before anything is tried, so one press gives one attempt, even when an
    // open screen or a released button prevents the start.
    active.start_latch = 0;
    if (active.started != 0 && !has_screen(inventory->screen)) {
      const std::uint8_t selected = inventory->selected_slot;
      if (!start_in_slot(state, inventory, food, game_mode, ItemSlotKind::Main, selected))
        start_in_slot(state, inventory, food, game_mode, ItemSlotKind::Offhand, 0);
    }
  }
  // Also the way out after an item with zero consume ticks, which was completed inside
  // `start_in_slot` and left no running use.
  if (!active.use) return;
  const ItemStack* hand = continuing_stack(*inventory, game_mode, *active.use);
  if (hand == nullptr || !hand->can_stack_with(*active.use->stack)) {
    active.end();
    return;
  }
  // The hand still holds the same kind of stack, but no longer an equal one. The saved copy is
  // renewed so that later crumbling events carry the current stack; an equal stack keeps the copy
  // it has.
  if (!(*hand == *active.use->stack)) active.use->stack = Shared<ItemStack>::make(*hand);
}

void ActiveItemUse::tick(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                         GameMode game_mode) {
  // A use started by this call is also counted down in it, so 32 consume ticks take 32 calls, the
  // starting one included.
  validate(state, inventory, food, game_mode);
  ActiveItemUse& active = state.use;
  if (!active.use) return;
  ItemUseInProgress& use = *active.use;
  const std::int32_t total = use.summary.consume_ticks;
  const auto threshold = saturating_cast<std::int32_t>(static_cast<float>(total) * kUseTickThreshold);
  // Crumbling comes at every fourth remaining tick once the threshold has passed. With a total of
  // 32 the threshold is 7: at 28 remaining only 4 ticks have gone by, at 24 it is 8, so events are
  // queued at 24, 20, 16, 12, 8 and 4. The subtraction is 64-bit because a negative `remaining`
  // could overflow 32 bits.
  if ((use.remaining & 3) == 0 &&
      static_cast<std::int64_t>(total) - static_cast<std::int64_t>(use.remaining) > threshold) {
    UseTick tick;
    if (use.summary.has_consume_particles != 0) {
      tick.stack = use.stack;
      tick.particles = kUseTickParticles;
    }
    tick.sound_kind = use.summary.sound_kind;
    state.events.emplace_back(std::move(tick));
  }
  // The guard stops a negative count at the smallest value, where another decrement would
  // overflow.
  if (use.remaining != std::numeric_limits<std::int32_t>::min()) --use.remaining;
  if (use.remaining != 0) return;
  // `use` refers into the optional that `end` resets, so the data is moved out first. `end` in
  // turn has to run before `complete`, which accepts no running use.
  const ItemUseInProgress finished = std::move(use);
  active.end();
  complete(state, inventory, food, game_mode, finished.slot_kind, finished.slot_index, finished.summary);
  // With the button still held, the next `validate` tries to start again, so a player can eat
  // through a stack without pressing anew.
  active.start_latch = active.started;
}

void ActiveItemUse::complete(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                             GameMode game_mode, ItemSlotKind kind, std::uint8_t index,
                             const ConsumableSummary& summary) {
  if (state.use.use) fatal("active use exists");
  const ItemStack* used = inventory->slot(kind, index);
  // Stands in for the components of an empty slot, so that the reference below has something to
  // bind to.
  const NbtTag empty_components{NbtCompound{}};
  const NbtTag& components = used != nullptr ? used->components : empty_components;
  const std::string_view id = used != nullptr ? std::string_view(used->id) : std::string_view();

  // `used`, `id` and `components` refer into the inventory. Whatever the events and the remainder
  // need is gathered here, before one item is taken, and the three are not read after that.
  std::optional<ItemStack> remainder = remainder_of(used);
  std::optional<std::vector<EffectInstance>> potion;
  if (id == "voxelmoor:potion") potion = items::potion_effects_of_stack(components);
  std::optional<Shared<ItemStack>> particle_copy;
  if (summary.has_consume_particles != 0 && used != nullptr) particle_copy = Shared<ItemStack>::make(*used);
  // The special cases by id hold only for stacks without their own consumable component. A milk
  // bucket that carries one no longer clears all effects unless its component says so.
  const bool built_in = !has_key(components, "voxelmoor:consumable");
  const bool honey = built_in && id == "voxelmoor:honey_bottle";
  const bool milk = built_in && id == "voxelmoor:milk_bucket";
  const bool hunger_roll = built_in && id == "voxelmoor:rotten_flesh";
  std::vector<ConsumeEffect> effects = consume_effects_of(used);

  const bool creative = game_mode == GameMode::Creative;
  // Outside creative the item has to be taken before anything else happens. If the slot is no
  // longer a hand slot, is empty or unresolved, or the item cannot be taken, the function returns
  // with no event queued and the food unchanged.
  if (!creative) {
    const bool hand = kind == ItemSlotKind::Offhand ||
                      (kind == ItemSlotKind::Main && index < kMainSlots && index == inventory->selected_slot);
    if (!hand || used == nullptr || !used->resolved()) return;
    PlayerInventory& writable = PlayerInventory::make_mut(inventory);
    if (!writable.consume_one_in_hand(kind, index)) return;
  }

  state.events.emplace_back(UseFinished{std::move(particle_copy), summary.sound_kind,
                                        static_cast<std::uint8_t>(hunger_roll ? 1 : 0), summary.has_consume_particles});
  if (potion) state.events.emplace_back(PotionEffects{std::move(*potion)});
  for (ConsumeEffect& effect : effects) {
    std::visit([&](auto& e) { state.events.emplace_back(std::move(e)); }, effect);
  }
  if (milk) state.events.emplace_back(ClearAllEffects{});
  if (honey) state.events.emplace_back(RemoveEffects{{EffectId::Poison}});

  // Plain drinks leave food and saturation alone. Honey has its own sound kind and therefore feeds
  // like food.
  if (summary.sound_kind != ConsumableSound::Drink) {
    // The sum is 64-bit so that a large nutrition value cannot overflow before the clamp: level 18
    // plus 6 gives 24 and ends at 20.
    const std::int64_t level = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(food.food_level) + static_cast<std::int64_t>(summary.nutrition), 0, kMaxFoodLevel);
    food.food_level = static_cast<std::int32_t>(level);
    // Saturation is capped by the new food level, so the level has to be worked out first. With a
    // new level of 5, saturation 4 plus 6 gives 10 and is cut to 5.
    food.saturation = std::min(static_cast<float>(level), std::max(0.0f, food.saturation + summary.saturation));
  }

  if (creative || !remainder) return;
  PlayerInventory& writable = PlayerInventory::make_mut(inventory);
  // If the last item was used, the remainder takes its slot. With bottles left over, the empty one
  // goes through `add_stack`, and what is still in `remainder` afterwards becomes a drop.
  if (writable.slot(kind, index) == nullptr) {
    writable.set_slot(kind, index, std::move(remainder));
    return;
  }
  writable.add_stack(remainder, false);
  if (remainder) state.drops.push_back(std::move(*remainder));
}

namespace items {
namespace {

std::optional<ConsumeSound> first_sound(ConsumableSound kind, bool loud, float f2, float f3, float f4) {
  switch (kind) {
    case ConsumableSound::Eat: return ConsumeSound{kEatSoundId, loud ? 1.0f : 0.5f, 1.0f + (f2 - f3) * 0.2f, 0};
    case ConsumableSound::HoneyDrink: return ConsumeSound{kHoneyDrinkSoundId, 0.5f, 0.9f + f4 * kPitchSpread, 0};
    case ConsumableSound::Drink: return ConsumeSound{kDrinkSoundId, 0.5f, 0.9f + f4 * kPitchSpread, 0};
    default: return std::nullopt;
  }
}

ConsumeEventOutcome use_sounds(const std::optional<Shared<ItemStack>>& stack, std::uint8_t particles,
                               ConsumableSound sound_kind, bool finished, bool hunger_roll, Lcg48Random& random,
                               ConsumeParticleSink* sink) {
  ConsumeEventOutcome outcome;
  // These four draws are made for each sound kind, whether or not the kind uses them, so the
  // random sequence does not depend on it. A crumbling event with 5 particles takes one boolean
  // and 23 floats.
  const bool loud = !random.next_boolean();
  const float f2 = random.next_float();
  const float f3 = random.next_float();
  const float f4 = random.next_float();
  for (std::uint8_t i = 0; i < particles; ++i) {
    // Braced initialisers are evaluated from left to right, which fixes the order of the four
    // draws.
    const std::array<float, 4> randoms{random.next_float(), random.next_float(), random.next_float(),
                                       random.next_float()};
    if (stack && sink != nullptr) sink->push(*stack, randoms);
  }
  outcome.sounds[0] = first_sound(sound_kind, loud, f2, f3, f4);
  // Crumbling events and finished plain drinks stop here, with no second sound, no burp and no
  // further draws.
  if (!finished || (sound_kind != ConsumableSound::Eat && sound_kind != ConsumableSound::HoneyDrink)) return outcome;
  const float f5 = random.next_float();
  const float f6 = random.next_float();
  if (outcome.sounds[0]) {
    outcome.sounds[1] = ConsumeSound{outcome.sounds[0]->sound, 1.0f, 1.0f + (f5 - f6) * 0.4f, 1};
  }
  const float f7 = random.next_float();
  outcome.sounds[2] = ConsumeSound{kBurpSoundId, 0.5f, 0.9f + f7 * kPitchSpread, 0};
  // Drawn last and only when asked for, so other food takes one float less. A roll of 0.79 applies
  // the effect, 0.81 does not.
  if (hunger_roll) outcome.apply = random.next_float() < 0.8f;
  return outcome;
}

}  // namespace

ConsumeEventOutcome consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                           ConsumeParticleSink* particles) {
  if (const auto* tick = std::get_if<UseTick>(&event))
    return use_sounds(tick->stack, tick->particles, tick->sound_kind, false, false, random, particles);
  if (const auto* finished = std::get_if<UseFinished>(&event)) {
    // The event holds only a flag for particles; a set flag becomes the full count here.
    return use_sounds(finished->stack, finished->particles != 0 ? kFinishParticles : 0, finished->sound_kind, true,
                      finished->hunger_roll != 0, random, particles);
  }
  ConsumeEventOutcome outcome;
  if (const auto* apply = std::get_if<ApplyEffects>(&event)) {
    // The roll has to be below the probability: at 0.3 a roll of 0.25 applies and 0.35 does not.
    outcome.apply = apply->probability > random.next_float();
    return outcome;
  }
  // Potion effects, removals and clearing apply without a roll and draw nothing from the random
  // source.
  outcome.apply = true;
  return outcome;
}

}  // namespace items
}  // namespace loam
