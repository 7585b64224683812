#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "session/entities/effects.h"
#include "session/residency/attribute_instance.h"

namespace loam {

struct LoadedGame;

// One change of the player's effects within the journal: an added effect has flags (0, 0), a removed
// one (1, 0), clearing all of them (1, 1).
struct EffectChange {
  std::uint64_t sequence = 0;
  StatusEffect effect;
  std::uint8_t effect_id = 0;
  std::array<std::uint8_t, 2> flags{};
  friend bool operator==(const EffectChange&, const EffectChange&) = default;
};

// The player's effects and the eight attributes they touch as they stood before the first change the
// journal recorded; every slot and attribute is a deep copy.
struct EffectJournal {
  std::vector<EffectChange> changes;
  BreathingEffects breathing;
  ActiveEffects effects;
  std::array<AttributeInstance, 8> attributes{};
  std::uint64_t counter = 0;
};

// Walked and total distance since the last step or swim event, and where the next one falls.
struct StepAccumulator {
  float walked = 0.0f;
  float total = 0.0f;
  float next_event = 0.0f;
  bool enabled = true;
  friend bool operator==(const StepAccumulator&, const StepAccumulator&) = default;
};

// One tick's movement as the step events judge it. `a` and `c` are none when their tests could not
// be answered.
struct MovementRecord {
  double dx = 0.0, dy = 0.0, dz = 0.0;
  std::optional<bool> a;  // set: no event at all
  bool b = false;         // count vertical movement
  std::optional<bool> c;  // set: no step
  bool d = false;
  bool e = false;  // the record is valid
  bool f = false;
  bool g = false;
  bool h = false;
  bool i = false;
  bool j = false;  // set: no step event
  bool k = false;  // allows a swim event
};

inline constexpr std::uint8_t kMovementStepEvent = 0;
inline constexpr std::uint8_t kMovementSwimEvent = 1;
inline constexpr std::uint8_t kMovementNoEvent = 2;

namespace bubble_push {

// The column's force on the player's vertical speed; at the top it also sends the four surface
// records of `column` (world coordinates).
void push(LoadedGame& game, bool drag_down, bool at_top, const IVec3& column);

// The journal of this tick's effect changes, opened with copies of the effects on first use.
EffectJournal& journal(LoadedGame& game);

// 0 a step event, 1 a swim event, 2 none; updates the accumulator.
std::uint8_t movement_event_kind(StepAccumulator& accumulator, const MovementRecord& record);

}  // namespace bubble_push
}  // namespace loam
