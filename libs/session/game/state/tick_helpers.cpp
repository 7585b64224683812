/*
 * Helpers that work directly on a LoadedGame: they find the block looked at, lift entities out of
 * a new solid block, queue water ticks, keep the cached sky-light byte current and scan section
 * cells for crops or melting snow. Block positions arrive either relative to a local frame or as
 * chunk and cell numbers, and are converted to whichever frame the next call needs. The sky
 * refresh and the entity rain state read the restored weather alike: participation 0 means no
 * rain, 2 means unknown, and other values need stored levels.
 */
#include "session/game/state/tick_helpers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/records/block_uses.h"
#include "session/entities/block_loot_drops.h"
#include "session/game/state/dimension_sky.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/tick_probes.h"
#include "session/residency/neighbour_ticks.h"
#include "session/residency/probe_records.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/movement.h"

namespace loam {
namespace {

// A block drops loot when something else removes it exactly when the game has a loot table for it.
bool neighbour_drop_loot(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  const BlockLootTables* tables = game.installed.block_loot_tables ? &**game.installed.block_loot_tables : nullptr;
  if (block == nullptr || tables == nullptr || !tables->blocks) return false;
  // The table id is the block name with "blocks/" put before its path, so "voxelmoor:snow" is
  // looked up as "voxelmoor:blocks/snow". A name that does not parse counts as having no loot.
  const Result<ResourceId> id = ResourceId::parse(block->name);
  return id && tables->blocks->contains(ResourceId{id->ns, "blocks/" + id->path});
}

// `block` is in world coordinates here, so a relative position has to be converted before the
// call.
void push_orbs_up(LoadedGame& game, const IVec3& block) {
  orbs::push_out_of_blocks(game.orbs, [&](const Aabb& box) { return movement::push_up_out_of_block(box, block); });
}

// These bounds keep every block coordinate of a chunk within 32 bits: -(2^27) * 16 is exactly
// -2^31, and (2^27 - 1) * 16 + 15 is 2^31 - 1.
constexpr std::int32_t kMinChunkCoordinate = -(1 << 27);
constexpr std::int32_t kMaxChunkCoordinate = (1 << 27) - 1;
constexpr double kLookReach = 5.0;

// The chunk coordinate of an entity coordinate: NaN counts as 0, the floor is clamped to 32 bits.
std::int32_t chunk_coordinate_of(double v) {
  // NaN fails both comparisons below and would reach the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double floored = std::floor(v);
  // Clamping comes before the cast because converting an out-of-range double is undefined.
  // Flooring first keeps negative positions in the right chunk: -0.5 floors to -1, and -1 >> 4 is
  // -1, where truncation would give chunk 0.
  if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min() >> 4;
  if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max() >> 4;
  return static_cast<std::int32_t>(floored) >> 4;
}

bool chunk_in_range(std::int32_t chunk_x, std::int32_t chunk_z) {
  return chunk_x >= kMinChunkCoordinate && chunk_x <= kMaxChunkCoordinate && chunk_z >= kMinChunkCoordinate &&
         chunk_z <= kMaxChunkCoordinate;
}

}  // namespace

std::optional<LookTarget> look_target(const LoadedGame& game) {
  const PlayerPlacement& at = game.player.placement;
  // Both terms are widened before they are added, so the eye height is not rounded to float again.
  const std::array<double, 3> start{at.x, static_cast<double>(at.y) + static_cast<double>(pose_eye_height(at.pose)),
                                    at.z};
  const float cos_pitch = std::cos(at.pitch);
  // A unit vector from angles in radians: yaw 0 and pitch 0 look along negative z, and a positive
  // pitch looks up.
  const std::array<float, 3> direction{std::sin(at.yaw) * cos_pitch, std::sin(at.pitch), -std::cos(at.yaw) * cos_pitch};
  const RayHit hit = target_block(game, start, direction, kLookReach);
  if (!hit.hit()) return std::nullopt;
  return LookTarget{hit.block, hit.face};
}

void push_entities_out_of_blocks(LoadedGame& game, const IVec3& relative) {
  // The player's box is tested against the relative position, while everything below is tested
  // against the world position. The two frames must not be mixed.
  if (game.player.game_mode != GameMode::Spectator) {
    std::array<double, 3>& p = game.player.position;
    const double h = pose_box_height_decimal(game.player.placement.pose);
    const Aabb box{{p[0] - 0.3, p[1], p[2] - 0.3}, {p[0] + 0.3, p[1] + h, p[2] + 0.3}};
    if (const std::optional<double> lift = movement::push_up_out_of_block(box, relative)) {
      p[1] += *lift;
      // The double position is the one that moves; the float placement is derived from it, and
      // both view positions must match it, or the lift would be drawn as a glide.
      game.player.placement.x = static_cast<float>(p[0]);
      game.player.placement.y = static_cast<float>(p[1]);
      game.player.placement.z = static_cast<float>(p[2]);
      game.player.view.previous_position = p;
      game.player.view.current_position = p;
    }
  }
  const std::optional<IVec3> block = world_from_local(game.world, relative);
  // Without a world position the other entities are skipped, but a lift already given to the
  // player stands.
  if (!block) return;
  items::push_small_entities_up(game.items, *block);
  push_orbs_up(game, *block);
  if (game.world.world->chunks.empty()) return;
  for (FallingBlock& falling : game.falling.blocks) {
    std::array<double, 3>& q = falling.position;
    // A falling block whose own chunk is not loaded stays where it is, even if its box reaches
    // into a loaded neighbour.
    if (!game.world.world->chunks.contains(ChunkPos{chunk_coordinate_of(q[0]), chunk_coordinate_of(q[2])})) continue;
    const Aabb box{{q[0] - 0.49, q[1], q[2] - 0.49}, {q[0] + 0.49, q[1] + 0.98, q[2] + 0.49}};
    if (const std::optional<double> lift = movement::push_up_out_of_block(box, *block)) q[1] += *lift;
  }
}

void recheck_fluid_source(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  const BlockState* s = game.world.world->state(state);
  // The state id indexes the fluid table directly, so it is checked against the table's size as
  // well as the world's states.
  if (!s || state >= game.states.fluids.size()) return;
  // A state that holds water without this flag gets no tick here.
  if (!game.world.world->traits(state).has(BlockFlag::FluidBlock)) return;
  const FluidState& fluid = game.states.fluids[state];
  if (fluid.fluid != FluidState::Fluid::Water) return;
  fluid_ticks::schedule_fluid_tick(game, relative, fluid, kWaterTickDelay);
}

void refresh_sky_environment(LoadedGame& game) {
  const std::uint8_t old = game.ticks.sky_environment;
  const std::optional<bool> varies = dimension_sky::sky_environment_varies(game.setup);
  // When it cannot be told whether the environment varies, the cached byte is cleared. The drop
  // counter rises only if there was a value to lose, so repeated calls in this state do not keep
  // invalidating the light cache.
  if (!varies) {
    game.ticks.sky_environment = 2;
    if (old != 2) ++game.ticks.light_cache_drops;
    return;
  }
  // Stays empty when participation is 2 or no levels are stored, which passes on "unknown" rather
  // than clear weather.
  std::optional<std::pair<float, float>> weather;
  const std::uint8_t participation = game.restores.weather_participation;
  if (participation == 0) {
    weather = std::pair{0.0f, 0.0f};
  } else if (participation != 2 && game.restores.weather_levels) {
    const WeatherLevels& levels = *game.restores.weather_levels;
    // Thunder is scaled by rain: rain 0.5 with thunder 0.4 passes on 0.2, and without rain thunder
    // has no effect.
    weather = std::pair{levels.rain, levels.rain * levels.thunder};
  }
  const ClockStates* clocks = game.restores.world_clocks ? &*game.restores.world_clocks : nullptr;
  const Result<std::uint8_t> value = dimension_sky::sky_light_environment(game.setup, clocks, weather);
  game.ticks.sky_environment = value ? *value : 2;
  const bool had = old != 2;
  const bool has = game.ticks.sky_environment != 2;
  // Stale unless shown otherwise. An unchanged value keeps the cache only if the environment is
  // fixed; with no value before or after, the cache is dropped only if the environment varies.
  // Gaining, losing or changing the value always drops it.
  bool stale = true;
  if (had && has && old == game.ticks.sky_environment && !*varies) stale = false;
  if (!had && !has) stale = *varies;
  if (stale) ++game.ticks.light_cache_drops;
}

bool section_has_growing_crop(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells) {
  // The range check has to precede the multiplications by 16 below, which could otherwise
  // overflow.
  if (cells.empty() || !chunk_in_range(chunk_x, chunk_z)) return false;
  for (const std::uint64_t cell : cells) {
    // Computed in 64 bits because the bits above the eighth are not bounded here. Cell 0x2A5 in
    // section -4 is x 5, z 10 and y -64 + 2 = -62. Only the upper end needs a test, since the
    // lowest possible y is -2048.
    const std::int64_t y = std::int64_t{section_y} * 16 + static_cast<std::int64_t>(cell >> 8);
    if (y > std::numeric_limits<std::int32_t>::max()) continue;
    const IVec3 absolute{chunk_x * 16 + static_cast<std::int32_t>(cell & 15), static_cast<std::int32_t>(y),
                         chunk_z * 16 + static_cast<std::int32_t>((cell >> 4) & 15)};
    const BlockState* state = game.world.world->block_state_ref_at(absolute.x, absolute.y, absolute.z);
    if (!state) continue;
    const std::optional<CropInfo> crop = loam::crop_kind_and_age(*state);
    if (!crop) continue;
    // Beetroots are fully grown at age 3 and the other crops at 7. A beetroot below that age
    // counts at once, without the light test.
    if (crop->kind == CropKind::Beetroots) {
      if (crop->age < 3) return true;
      continue;
    }
    if (crop->age >= 7) continue;
    const std::optional<IVec3> local = local_from_world(game.world, absolute);
    // Doubt counts as growing: a cell with no local position, or with no known light level,
    // answers true.
    if (!local) return true;
    const LightAnswer light = light_level_at_least(game, *local, 9);
    if (!light.level || *light.level >= 9) return true;
  }
  return false;
}

bool section_has_melting_snow(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells) {
  if (cells.empty() || game.ticks.random_tick_switch == 0) return false;
  const auto chunk = game.world.world->chunks.find(ChunkPos{chunk_x, chunk_z});
  if (chunk == game.world.world->chunks.end()) return false;
  const auto section = chunk->second->sections.find(section_y);
  if (section == chunk->second->sections.end()) return false;
  const Section& s = *section->second;
  // A section without stored block light or states has nothing to test and reports no melting.
  if (!s.block_light || !s.states) return false;
  // Remembers the loot answer per block state, so many cells with the same snow state cost one
  // table lookup.
  std::map<BlockStateId, bool> drops;
  for (const std::uint64_t cell : cells) {
    // Cell numbers index the section's states directly, so one past the end must be skipped first.
    if (cell >= kSectionBlocks) continue;
    const BlockStateId id = (*s.states)[cell];
    const BlockState* state = game.world.world->state(id);
    if (!state || !collision::snow_layers(*state)) continue;
    const auto x = static_cast<std::int32_t>(cell & 15);
    const auto z = static_cast<std::int32_t>((cell >> 4) & 15);
    const auto y = static_cast<std::int32_t>(cell >> 8);
    // Light 12 is the lowest that counts.
    if (Section::nibble(*s.block_light, x, y, z) <= 11) continue;
    auto [it, fresh] = drops.try_emplace(id, false);
    if (fresh) it->second = neighbour_drop_loot(game, id);
    if (it->second) return true;
  }
  return false;
}

Result<void> tick_experience_orbs(LoadedGame& game, bool alive) {
  // The rain state is worked out once and applies to all orbs of this call. The result returned is
  // always a success.
  entity_ticks::tick_orbs(game, alive, entity_rain_state(game.restores));
  return {};
}

Rain entity_rain_state(const RestoreSlots& restores) {
  if (restores.weather_participation == 0) return Rain::Dry;
  // The comparison is strict, so a rain level of exactly 0.2 is still dry. Missing levels give
  // Unknown below, which callers must keep apart from Dry.
  if (restores.weather_participation != 2 && restores.weather_levels)
    return restores.weather_levels->rain > 0.2f ? Rain::Raining : Rain::Dry;
  return Rain::Unknown;
}

}  // namespace loam
