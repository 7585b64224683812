#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/position.h"
#include "resources/resource_id.h"
#include "session/blocks/records/pose.h"
#include "session/items/effects.h"
#include "session/items/hand_animation.h"
#include "session/residency/attribute_instance.h"

namespace loam {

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

// One tick's movement as the step events judge it. The support is the supporting block when one was
// found, else the cell under the feet; the on-block is the block the landing step put the player on. The
// two air answers are none when their block's class could not be read.
struct MovementRecord {
  double dx = 0.0, dy = 0.0, dz = 0.0;
  std::optional<bool> support_air;   // air under the feet: no event at all
  bool support_climbable = false;    // climbing counts the vertical movement too
  std::optional<bool> on_block_air;  // an air on-block makes no step
  bool on_block_is_support = false;
  bool on_block_climbable = false;
  bool on_ground = false;
  bool crouching = false;  // steps without vertical movement count
  bool on_rails = false;
  bool swimming = false;  // a swimming player makes no step
  bool in_water = false;  // allows a swim event
  bool valid = false;
};

// The game event a stretch of movement sends, if any.
enum class MovementEvent : std::uint8_t { Step = 0, Swim = 1, None = 2 };

// One fluid's share of the player's box: its height, the summed flow and the cells that gave it.
struct FluidPart {
  double height = 0.0;
  std::array<double, 3> flow{};
  std::int32_t cells = 0;
  friend bool operator==(const FluidPart&, const FluidPart&) = default;
};

// What the fluids round the player's box measure; all zero when the box covers no cell.
struct FluidMeasurement {
  FluidPart water;
  std::uint8_t eyes_in_water = 0;
  FluidPart lava;
  friend bool operator==(const FluidMeasurement&, const FluidMeasurement&) = default;
};

// The player's box, origin-relative.
struct PlayerBox {
  std::array<double, 3> min{};
  std::array<double, 3> max{};
  friend bool operator==(const PlayerBox&, const PlayerBox&) = default;
};

// The blocks a moving box reacts to on its way.
enum class ContactBlock : std::uint8_t { Fire = 0, Campfire = 1, Honey = 2, BubbleColumn = 3 };

// A fire-like block the moving box met; a kind past the bubble column ends a list.
struct FireContact {
  IVec3 block;  // origin-relative
  std::uint8_t order = 0;
  ContactBlock kind = ContactBlock::Fire;
  std::uint8_t amount = 0;  // damage, or a bubble column's drag-down flag
  friend bool operator==(const FireContact&, const FireContact&) = default;
};

// The fluid of a cell the moving box met; `End` ends a list. The codes follow `FluidState::Fluid`.
enum class FluidCellKind : std::uint8_t { Water = 0, Lava = 1, End = 2 };

// A water or lava cell the moving box met.
struct FluidCellContact {
  IVec3 block;  // origin-relative
  std::uint8_t order = 0;
  FluidCellKind kind = FluidCellKind::Water;
  friend bool operator==(const FluidCellContact&, const FluidCellContact&) = default;
};

// What the moving box met; contacts met at the same step sort by it, fire first.
enum class ContactKind : std::uint8_t { Fire = 0, Lava = 1, Water = 2, End = 255 };

// A contact in the order the moving box meets it.
struct OrderedContact {
  std::int64_t key = 0;
  std::uint8_t order = 0;
  ContactKind kind = ContactKind::Fire;
  std::uint8_t amount = 0;
  friend bool operator==(const OrderedContact&, const OrderedContact&) = default;
};

// The nine bytes the sprint step reads beside the keys.
struct SprintConditions {
  std::uint8_t shift_key_down = 0;
  std::uint8_t moving_slowly = 0;
  std::uint8_t in_water = 0;
  std::uint8_t eyes_were_under_water = 0;
  std::uint8_t swimming = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t sneaking = 0;
  std::uint8_t too_hungry = 0;
  std::uint8_t using_item = 0;
  friend bool operator==(const SprintConditions&, const SprintConditions&) = default;
};

// What the travel step is handed.
struct TravelInput {
  float strafe = 0.0f;
  float forward = 0.0f;
  float yaw_degrees = 0.0f;
  std::uint8_t jump = 0;
  std::uint8_t sprinting = 0;
  std::uint8_t using_item = 0;
  std::uint8_t moving_slowly = 0;
};

// How the player travels this tick: as a spectator, flying, in water or lava, or on land.
enum class TravelMode : std::uint8_t { Spectator = 0, Flying = 1, Fluid = 2, Land = 3 };

// The values the movement preparation gathers for the travel step.
struct TravelValues {
  TravelMode variant = TravelMode::Land;
  TravelInput input;
  float slipperiness = 0.6f;
  float jump_velocity = 0.42f;
  double gravity = 0.08;
  float movement_speed = 0.1f;
  double bounciness = 0.0;
  double movement_efficiency = 0.0;
  std::uint8_t slow_falling = 0;
  std::optional<std::uint8_t> levitation;  // the amplifier while present
  std::uint8_t dolphins_grace = 0;
};

// What the travel step answers.
struct TravelResult {
  bool hard_collision = false;
  std::array<double, 3> movement{};
};

// Equipment phases.
// Set by a failed tick-effect run, so that it is not repeated until the inventory or the light moves.
struct TickEffectLatch {
  bool set = false;
  std::uint64_t inventory_revision = 0;
  std::uint64_t light_revision = 0;
  friend bool operator==(const TickEffectLatch&, const TickEffectLatch&) = default;
};

// One worn or held enchantment that has tick effects; `slot` in equipment order (0 main hand .. 5 head).
struct TickEffectSource {
  std::int32_t level = 0;
  std::uint8_t slot = 0;
  ResourceId enchantment;
  friend bool operator==(const TickEffectSource&, const TickEffectSource&) = default;
};

struct TickEffectSources {
  std::uint64_t revision = 0;
  std::vector<TickEffectSource> entries;
};

// The inventory revision each equipment-derived value was last computed for; none before the first.
struct EquipmentValueKeys {
  std::optional<std::uint64_t> oxygen_bonus;
  std::optional<std::uint64_t> bounciness;
  std::optional<std::uint64_t> jump_strength;
  std::optional<std::uint64_t> gravity;
  std::optional<std::uint64_t> water_movement_efficiency;
  std::optional<std::uint64_t> movement_efficiency;
  std::optional<std::uint64_t> mining;
  std::optional<std::uint64_t> knockback_resistance;
};

// What the walking and sprinting speeds were computed from: the inventory revision and the speed
// and slowness amplifiers (none while the effect is absent).
struct MovementSpeedKey {
  std::uint64_t revision = 0;
  std::optional<std::uint8_t> speed;
  std::optional<std::uint8_t> slowness;
  friend bool operator==(const MovementSpeedKey&, const MovementSpeedKey&) = default;
};

// What a landing's fall damage came to: the damage as a whole number and whether it killed. The hit
// already had its reaction (knockback, exhaustion, hurt sound) when this is returned.
struct FallDamageOutcome {
  std::int32_t damage = 0;
  bool died = false;
};

// One tick's movement and what the player stood on, for the step and swim game events.
struct MovementEventInput {
  std::array<double, 3> movement{};
  bool flying = false;
  bool in_water = false;
  std::optional<IVec3> supporting_block;  // world coordinates
  std::optional<IVec3> on_block;          // origin-relative
};

// What a food step answers: nothing, a heal by the amount beside it, or starvation.
enum class FoodStep : std::uint8_t { Nothing = 0, Heal = 1, Starving = 2 };

struct FoodStepAnswer {
  FoodStep kind = FoodStep::Nothing;
  float amount = 0.0f;
  friend bool operator==(const FoodStepAnswer&, const FoodStepAnswer&) = default;
};

// The attack charge and item use as the client draws them.
struct PlayerAttackIndicator {
  std::uint32_t active = 0;
  float strength = 1.0f;
  std::int32_t use_ticks = 0;
  HeldHand use_kind = HeldHand::None;  // the hand an item use is under way in
  friend bool operator==(const PlayerAttackIndicator&, const PlayerAttackIndicator&) = default;
};

// What the player phases of the tick keep, within one tick and from one to the next.
struct PlayerPhaseState {
  std::optional<EffectJournal> effect_journal;
  StepAccumulator step_distance;
  // This tick's fluid measurement and the facts later phases read of it.
  PlayerBox start_box;
  FluidMeasurement fluids;
  bool box_has_cells = false;
  bool in_water = false;
  bool eyes_were_under_water = false;
  std::uint8_t on_fire = 0;  // published
  std::uint8_t bubble_columns_changed = 0;
  // The oxygen bonus as it stood before this tick's equipment refresh.
  std::optional<double> oxygen_before_refresh;
  // The block position of the last location-effect run; none while invalid.
  std::optional<IVec3> last_block_pos;
  bool last_block_pos_known = false;
  // Movement.
  SprintConditions sprint_conditions;
  std::uint8_t swimming = 0;
  std::uint8_t jump_key_previous = 0;
  std::uint8_t jump_tap_ticks = 0;
  std::uint8_t jump_cooldown = 0;
  std::uint8_t hard_collision = 0;
  std::uint8_t forward_held = 0;
  std::uint8_t double_tap_countdown = 0;
  std::uint8_t shift_key_down = 0;
  std::uint8_t unsupported = 0;
  std::optional<IVec3> supporting_block;  // world coordinates
  TravelValues travel;
  TravelResult travel_result;
  std::optional<std::vector<FireContact>> fire_contacts;
  std::optional<std::vector<FluidCellContact>> fluid_contacts;
  // Movement report.
  std::int32_t report_counter = 0;
  std::array<double, 3> reported_position{};
  std::array<double, 3> report_base{};
  std::array<double, 3> reported_motion{};
  // Entity movement.
  std::optional<std::array<double, 3>> wanted_motion;  // what the travel asked of the clipped move
  // Equipment phases: the armour key (an inventory revision), the tick-effect latch and sources, and
  // the keys of the equipment-derived values.
  std::optional<std::uint64_t> armor_key;
  TickEffectLatch tick_effect_latch;
  std::optional<TickEffectSources> tick_effect_sources;
  EquipmentValueKeys equipment_keys;
  // The inventory revision at which the player tick last refreshed the equipped attributes.
  std::optional<std::uint64_t> equipment_refresh_revision;
  // Upkeep: the on-ground copy the client reads, and the attack indicator.
  std::uint8_t shown_on_ground = 0;
  PlayerAttackIndicator attack_indicator;
  // Movement events: the walked distance towards the next step or swim event.
  StepAccumulator step_events;
};

// The rules that read and write these records alone, under the names of the phases that run them.

namespace breathing {

inline constexpr double kPlayerHalfWidth = static_cast<double>(0.3f);

// The player's box at its position (origin-relative) with the height of its pose.
PlayerBox player_box(const std::array<double, 3>& position, Pose pose);

}  // namespace breathing

namespace bubble_push {

// The event this movement sends; updates the accumulator.
MovementEvent movement_event_kind(StepAccumulator& accumulator, const MovementRecord& record);

}  // namespace bubble_push

namespace box_fluids {

// Where along `movement` the box meets the block: smaller keys are met first.
std::int64_t contact_key(const PlayerBox& box, const std::array<double, 3>& movement, std::uint8_t order,
                         const IVec3& block);

}  // namespace box_fluids

namespace travel_phase {

// The movement report: zero motion while the player stays put for up to 19 ticks.
void report_movement(PlayerPhaseState& state, const std::array<double, 3>& absolute);
// The exhaustion of moving by `movement`; none when the rounded distance is 0.
float movement_exhaustion(const std::array<double, 3>& movement, bool eyes_in_water, bool swimming, bool in_water,
                          bool sprinting, bool on_ground);

}  // namespace travel_phase

namespace movement_prep {

// The jump's starting speed: the jump strength times the block's factor, plus the jump boost.
float jump_velocity(float strength, float factor, bool jump_boost, std::uint8_t amplifier);

}  // namespace movement_prep

}  // namespace loam
