/*
 * Moves a sculk sensor on when its scheduled tick falls due: from active to cooldown, then from
 * cooldown to inactive. The sensor's data lives in its block state properties, so the tick parses
 * them, changes the phase, builds a new block state and commits it. The parser and the builder
 * accept the same names and ranges, so a parsed sensor can be built again. Entering cooldown
 * schedules the tick that later ends it. A tick is deferred when its change cannot be made and
 * consumed when it is done or has nothing to do.
 */
#include "session/game/sculk_phase.h"

#include <array>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/blocks/state_caches.h"
#include "session/game/loaded_game.h"

namespace loam {
namespace {

// An index here is the sensor's variant, so the order must match kSensors in run.
constexpr std::array<std::string_view, 2> kSensorNames = {"voxelmoor:sculk_sensor",
                                                          "voxelmoor:calibrated_sculk_sensor"};
// An index here is the phase number that SculkSensorState holds, so the order carries meaning.
constexpr std::array<std::string_view, 3> kPhases = {"inactive", "active", "cooldown"};
constexpr std::array<std::string_view, 4> kFacings = {"north", "south", "west", "east"};

constexpr std::array<IVec3, 6> kLampNeighbours = {IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                                  IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};

template <std::size_t N>
std::optional<std::uint8_t> index_of(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// A neighbour whose coordinates would overflow is skipped.
void update_lamps_around(LoadedGame& game, const IVec3& centre) {
  for (const IVec3& d : kLampNeighbours) {
    if (const std::optional<IVec3> n = checked_add(centre, d)) game.services.blocks->update_redstone_lamp(game, *n);
  }
}

}  // namespace

std::optional<SculkSensorState> parse_sculk_sensor_state(const BlockState& state) {
  const std::optional<std::uint8_t> variant = index_of(kSensorNames, state.name);
  if (!variant) return std::nullopt;
  // The count must be exact: three properties for the plain sensor, four with the calibrated one's
  // facing. As each of them is then looked up by name, a state with an unknown property is
  // refused.
  if (state.properties.size() != (*variant == 1 ? 4u : 3u)) return std::nullopt;
  const auto get = [&](const char* key) -> const std::string* {
    const auto it = state.properties.find(key);
    return it == state.properties.end() ? nullptr : &it->second;
  };
  const std::string* phase = get("sculk_sensor_phase");
  const std::string* power = get("power");
  const std::string* waterlogged = get("waterlogged");
  if (!phase || !power || !waterlogged) return std::nullopt;
  SculkSensorState out;
  out.variant = *variant;
  const std::optional<std::uint8_t> phase_index = index_of(kPhases, *phase);
  if (!phase_index || (*waterlogged != "true" && *waterlogged != "false")) return std::nullopt;
  // Read as every numeric block property is read, so "+5" is the power 5.
  const std::optional<std::uint8_t> level = parse_u8(*power);
  if (!level || *level > 15) return std::nullopt;
  out.phase = *phase_index;
  out.power = *level;
  out.waterlogged = *waterlogged == "true";
  if (out.variant == 1) {
    const std::string* facing = get("facing");
    if (!facing || !index_of(kFacings, *facing)) return std::nullopt;
    out.facing = *facing;
  }
  return out;
}

std::optional<BlockState> sculk_sensor_block_state(const SculkSensorState& sensor) {
  if (sensor.variant > 1 || sensor.phase > 2 || sensor.power >= 16) return std::nullopt;
  BlockState state{std::string(kSensorNames[sensor.variant]), {}};
  if (sensor.variant == 1) {
    if (!index_of(kFacings, sensor.facing)) return std::nullopt;
    state.properties["facing"] = sensor.facing;
  }
  state.properties["power"] = std::to_string(sensor.power);
  state.properties["sculk_sensor_phase"] = std::string(kPhases[sensor.phase]);
  state.properties["waterlogged"] = sensor.waterlogged ? "true" : "false";
  return state;
}

namespace sculk_phase {

TickOutcome run(LoadedGame& game, const DueTick& tick) {
  const IVec3& at = tick.payload.position;
  const BlockState* state = block_tick_kinds::runnable(game, at) ? block_tick_kinds::state_at(game, at) : nullptr;
  if (!state) return TickOutcome::Deferred;
  static constexpr std::array<NamedBlock, 2> kSensors = {NamedBlock::SculkSensor, NamedBlock::CalibratedSculkSensor};
  // The block may have changed since the tick was scheduled; such a tick is used up without
  // touching the block. The range test comes first, as it guards the array index.
  if (tick.payload.variant >= kSensors.size() ||
      !block_tick_kinds::traits_at(game, at).is(kSensors[tick.payload.variant])) {
    block_tick_kinds::mark_chunk(game, at);
    return TickOutcome::Consumed;
  }
  const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*state);
  if (!sensor) return TickOutcome::Deferred;
  // An inactive sensor has no phase to end.
  if (sensor->phase == 0) {
    block_tick_kinds::mark_chunk(game, at);
    return TickOutcome::Consumed;
  }
  // Phase 1 goes to 2 and loses its power; phase 2 goes to 0 and keeps the power it has. An active
  // sensor at power 9 thus cools down at power 0.
  const bool cooling = sensor->phase == 1;
  SculkSensorState next = *sensor;
  next.phase = cooling ? 2 : 0;
  if (cooling) next.power = 0;
  const std::optional<BlockState> built = sculk_sensor_block_state(next);
  if (!built) fatal("validated sensor state");
  const BlockStateId id = game.intern_block_state(*built);
  const IVec3 relative = *block_tick_kinds::relative_of(game, at);
  // The plan is used only as a test: when it comes out empty, the tick is deferred before anything
  // is committed.
  if (!game.services.blocks->plan_block_change(game, relative, id, false, false)) return TickOutcome::Deferred;
  if (!game.plan_and_commit_block_change(relative, id, 0)) return TickOutcome::Deferred;

  if (cooling) {
    // Scheduled only after the commit, so a deferred tick adds no second one. The scheduler takes
    // the absolute position, the lamp updates the relative one.
    game.schedule_sculk_sensor_tick(at, sensor->variant, kCooldownTicks);
    update_lamps_around(game, relative);
    // Lamps touching the block below are updated too, not just those touching the sensor.
    if (const std::optional<IVec3> below = checked_add(relative, {0, -1, 0})) update_lamps_around(game, *below);
  } else if (!sensor->waterlogged) {
    // A waterlogged sensor makes no sound and draws no random number. A draw of 0.5 gives 0.8 +
    // 0.1 = 0.9.
    const float f = game.randoms.world_random.next_float();
    game.queues.sound_events.push(SoundRecord{SoundText::fixed(kClickingStop), 1.0f, 0.8f + 0.2f * f,
                                              kSoundCategorySculkClick, at.x + 0.5, at.y + 0.5, at.z + 0.5});
  }
  block_tick_kinds::mark_chunk(game, at);
  return TickOutcome::Consumed;
}

}  // namespace sculk_phase
}  // namespace loam
