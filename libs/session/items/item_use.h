#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "session/items/consumables.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/items/mining_state.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

// Eating and drinking: a use started on a consumable hand stack, counted down tick by tick.
struct ItemUseInProgress {
  // The stack as the use started or last saw it; the events share it after the slot changed.
  Shared<ItemStack> stack;
  std::int32_t remaining = 0;
  ConsumableSummary summary;
  ItemSlotKind slot_kind = ItemSlotKind::Main;
  std::uint8_t slot_index = 0;
};

struct ItemUseState;

// The item the player is using over several ticks. `state` mirrors the use for the rest of the game:
// the slot kind in use (the main hand, the offhand or an armour slot), none without a use; `hand` the
// main slot index.
struct ActiveItemUse {
  std::optional<ItemSlotKind> state;
  std::uint8_t hand = 0;
  // The use button is held.
  std::uint8_t started = 0;
  // item use and location effects
  std::optional<ItemUseInProgress> use;
  std::uint8_t start_latch = 0;

  bool in_progress() const { return use.has_value(); }
  void end();

  // True when the request is handled (started, finished at once, or refused for a full or spectating
  // player); false when the slot holds nothing consumable, so the caller may try the other hand.
  static bool start_in_slot(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                            GameMode game_mode, ItemSlotKind kind, std::uint8_t index);
  // Runs the start latch and ends a use whose hand no longer holds the used kind of stack.
  static void validate(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food,
                       GameMode game_mode);
  static void tick(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food, GameMode game_mode);
  static void complete(ItemUseState& state, Shared<PlayerInventory>& inventory, HealthAndFood& food, GameMode game_mode,
                       ItemSlotKind kind, std::uint8_t index, const ConsumableSummary& summary);

 private:
  void begin(ItemUseInProgress in_use);
};

struct UseTick {
  std::optional<Shared<ItemStack>> stack;
  std::uint8_t particles = 0;  // 5 or 0
  ConsumableSound sound_kind = ConsumableSound::Eat;
};
struct UseFinished {
  std::optional<Shared<ItemStack>> stack;
  ConsumableSound sound_kind = ConsumableSound::Eat;
  std::uint8_t hunger_roll = 0;
  std::uint8_t particles = 0;
};
struct PotionEffects {
  std::vector<EffectInstance> effects;
};
// Kinds 0 to 5 in this order; `ApplyEffects`, `RemoveEffects` and `ClearAllEffects` are the consume
// effect records.
using ItemUseEvent = std::variant<UseTick, UseFinished, ApplyEffects, PotionEffects, RemoveEffects, ClearAllEffects>;

struct ItemUseState {
  std::vector<ItemStack> drops;
  std::vector<ItemUseEvent> events;
  ActiveItemUse use;
};

// What the item use leaves from one tick's phase to the survival phase that plays it out.
struct ItemUseOutputs {
  std::vector<ItemUseEvent> events;
  std::vector<ItemStack> drops;
};

struct ConsumeSound {
  std::string_view sound;  // static text
  float volume = 1.0f;
  float pitch = 1.0f;
  std::uint8_t flag = 0;
  friend bool operator==(const ConsumeSound&, const ConsumeSound&) = default;
};

struct ConsumeEventOutcome {
  bool apply = false;
  std::array<std::optional<ConsumeSound>, 3> sounds;  // A, B, C
};

// Receives each eating or drinking particle: the event's stack and the particle's four random floats.
// The caller places them from the player's eyes and look.
class ConsumeParticleSink {
 public:
  virtual ~ConsumeParticleSink() = default;
  virtual void push(const Shared<ItemStack>& stack, const std::array<float, 4>& randoms) = 0;
};

namespace items {

inline constexpr std::string_view kEatSoundId = "entity.generic.eat";
inline constexpr std::string_view kHoneyDrinkSoundId = "item.honey_bottle.drink";
inline constexpr std::string_view kDrinkSoundId = "entity.generic.drink";
inline constexpr std::string_view kBurpSoundId = "entity.player.burp";

// The sounds, particles and random rolls of one event. `particles` may be null: the draws are made
// all the same.
ConsumeEventOutcome consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                           ConsumeParticleSink* particles);

}  // namespace items
}  // namespace loam
