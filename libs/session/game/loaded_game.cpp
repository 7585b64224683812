/*
 * Builds a game from a loaded world and supplies helpers that work on its state: death records,
 * camera surroundings, mining values and block placement. `make` fills the game in a fixed order,
 * with per-state caches and saved ticks prepared while the world is still a local value, and the
 * player, published view, tick queues and sculk index after it has moved into the game. Player and
 * camera positions are relative to `world.origin`, while blocks and chunks are addressed in world
 * coordinates, so most helpers convert between the two before they look anything up.
 */
#include "session/game/loaded_game.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/checked_position.h"
#include "core/saturating.h"
#include "gamedata/environment.h"
#include "session/game/block_rule_calls.h"
#include "session/game/deferred_updates.h"
#include "session/game/frame_driver.h"
#include "session/game/player_control.h"
#include "session/game/scheduled_ticks.h"
#include "session/residency/saved_chunk_ticks.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// A single NaN or infinity rejects the placement before it can spread into position, motion and
// view. Pose and flag are not looked at.
bool placement_finite(const PlayerPlacement& p) {
  for (float v : {p.x, p.y, p.z, p.yaw, p.pitch, p.vertical_speed}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

DefaultBlocks intern_defaults(LoadedWorld& world) {
  DefaultBlocks ids;
  ids.air = world.intern_state(BlockState{"voxelmoor:air", {}});
  ids.grass_block = world.intern_state(BlockState{"voxelmoor:grass_block", {{"snowy", "false"}}});
  ids.dirt = world.intern_state(BlockState{"voxelmoor:dirt", {}});
  ids.stone = world.intern_state(BlockState{"voxelmoor:stone", {}});
  ids.stone_bricks = world.intern_state(BlockState{"voxelmoor:stone_bricks", {}});
  return ids;
}

// Previous and current values start out equal, so blending between them shows no jump on the first
// frame. The vertical speed is divided by 20 to become motion: 10 gives 0.5.
PlayerState initial_player(const PlayerPlacement& placement) {
  PlayerState player;
  player.position = {placement.x, placement.y, placement.z};
  player.previous_position = player.position;
  player.motion = {0.0, static_cast<double>(placement.vertical_speed) / 20.0, 0.0};
  player.view_position = {placement.x, placement.y, placement.z};
  player.yaw = placement.yaw;
  player.pitch = placement.pitch;
  player.pose = placement.pose;
  player.flag = placement.flag;
  const float eye = eye_height_of_pose(placement.pose);
  player.view.previous_position = player.position;
  player.view.current_position = player.position;
  player.view.previous_eye_height = eye;
  player.view.current_eye_height = eye;
  player.placement = placement;
  // The attack charge runs on the player's attack speed; started from an empty attribute (base 0) the
  // charge, and with it the main hand's equip progress, would never rise.
  AttackCooldown& cooldown = player.actions.attack_cooldown;
  cooldown.saved_attack_speed = player.attributes.attack_speed;
  cooldown.attack_speed = cooldown.saved_attack_speed;
  return player;
}

// Floors instead of truncating, so -0.5 falls in cell -1 and not in cell 0. Values beyond 32 bits
// are held at the limit, where a plain cast would be undefined.
IVec3 floored_cell(const std::array<double, 3>& p) {
  return {saturating_floor<std::int32_t>(p[0]), saturating_floor<std::int32_t>(p[1]),
          saturating_floor<std::int32_t>(p[2])};
}

bool all_finite(const std::array<double, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

bool is_chest_block_name(std::string_view name) { return block_traits::classify(name).has(BlockFlag::Chest); }

LoadedGame::LoadedGame() = default;
LoadedGame::LoadedGame(WorldTables tables) : installed(std::move(tables)) {}
LoadedGame::~LoadedGame() = default;
LoadedGame::LoadedGame(LoadedGame&&) noexcept = default;

// The tables are const, so a game is replaced whole: a moved-to game takes the other's tables with
// everything else.
LoadedGame& LoadedGame::operator=(LoadedGame&& other) noexcept {
  // Without this check, self-assignment would destroy the game and then build it from its own
  // remains. The move constructor is `noexcept`, so nothing can fail between the destroy and the
  // construct.
  if (this != &other) {
    std::destroy_at(this);
    std::construct_at(this, std::move(other));
  }
  return *this;
}

Result<LoadedGame> LoadedGame::create(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                      const PlayerPlacement& placement, WorldTables tables) {
  return make(std::move(world), origin, min_y, top, placement, std::nullopt, std::move(tables));
}

Result<LoadedGame> LoadedGame::make(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                    const PlayerPlacement& placement, std::optional<Lcg48Random> world_random,
                                    WorldTables tables) {
  // Written as a negated less-than, so equal bounds are refused too. It runs before anything is
  // built, so a failure leaves no half-made game.
  if (!(min_y < top) || !placement_finite(placement))
    return std::unexpected(Error::msg(std::string(kInvalidBoundsMessage)));

  LoadedGame game(std::move(tables));
  // Interning may add states to the world, so it comes before the caches are built; the other way
  // round, these ids could lie past the end of the per-state tables.
  game.blocks = intern_defaults(world);
  build_state_caches(game.states, world.block_states);
  // The saved ticks are collected from `world` here because it is moved from further down. They
  // are restored later, once the game's queues and clock can be used.
  std::vector<SavedChunkTicks> fluid_ticks = loaded_game::collect_saved_ticks(world.fluid_ticks, world);
  std::vector<SavedChunkTicks> block_ticks = loaded_game::collect_saved_ticks(world.block_ticks, world);
  for (const auto& entry : world.chunks) game.residency.indexed_chunks.insert(entry.first);

  game.world.is_nether = world.dimension == kNetherDimension;
  game.world.min_y = min_y;
  game.world.top = top;
  game.world.origin = origin;
  // From here on `world` is moved-from, so later steps go through `game.world.world`.
  game.world.world = Shared<LoadedWorld>::make(std::move(world));
  game.inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  game.player = initial_player(placement);
  // Follows the world, inventory and player, since the published view is rebuilt from the game as
  // it stands.
  frame_driver::rebuild_published_view(game);

  game.randoms.player_random = Lcg48Random(new_random_seed());
  game.randoms.effects_random = Lcg48Random(new_random_seed());
  game.randoms.sound_random = Lcg48Random(new_random_seed());
  // Only this stream can be fixed by the caller; the player, effects and sound streams get fresh
  // seeds even when a world random is passed.
  game.randoms.world_random = world_random ? *world_random : Lcg48Random(new_random_seed());
  game.randoms.seed32 = static_cast<std::uint32_t>(new_random_seed());

  // Fluid and block ticks share this one clock reading, so both are restored against the same
  // time.
  const TickRestore tick_restore{game.scheduled, game.ticks.restored_tick_chunks,
                                 scheduled_ticks::tick_clock(game.driver)};
  for (const SavedChunkTicks& chunk : fluid_ticks)
    scheduled_ticks::restore_saved_fluid_ticks(tick_restore, game.messages.diagnostics, chunk.pos, chunk.entries);
  for (const SavedChunkTicks& chunk : block_ticks) {
    scheduled_ticks::restore_every_block_kind(tick_restore, chunk.entries);
  }
  fluid_ticks.clear();
  block_ticks.clear();
  for (const auto& entry : game.world.world->chunks) index_sculk_listeners(game, entry.first);
  return game;
}

void restore_redstone_lamp_ticks(DriverState& driver, ScheduledTicks& scheduled, TickState& ticks,
                                 std::span<const TickRecord> e) {
  scheduled_ticks::restore_redstone_lamp_ticks(
      TickRestore{scheduled, ticks.restored_tick_chunks, scheduled_ticks::tick_clock(driver)}, e);
}

// Replaces the player's active effects as a whole; effects already running are not merged in.
void install_fall_attributes(PlayerState& player, SurvivalState& survival, AttributeInstance safe_fall_distance,
                             AttributeInstance fall_damage_multiplier, ActiveEffects effects,
                             Shared<EnchantmentRegistry> enchantments) {
  survival.fall_damage.safe_fall_distance = std::move(safe_fall_distance);
  survival.fall_damage.fall_damage_multiplier = std::move(fall_damage_multiplier);
  survival.fall_damage.enchantments = std::move(enchantments);
  player.effects = std::move(effects);
}

void record_death(LoadedGame& game, DeathCause cause) {
  // Only the first death counts: once the state is no longer alive, a later cause cannot overwrite
  // the record. Health must be zero or below, and the negated test also turns away a NaN.
  if (game.survival.death.state != kDeathStateAlive || !(game.survival.health_and_food.health <= 0.0f)) return;
  game.survival.death = DeathRecord{next_tick_stamp(game.driver.ticks_completed),
                                    game.survival.score,
                                    static_cast<std::uint8_t>(cause),
                                    game.survival.death_rule_c,
                                    0,
                                    0,
                                    kDeathStateDead};
  record_player_location(game);
}

void record_player_location(LoadedGame& game) {
  // Set even if the dimension name fails to parse. In that case `last_death` is published empty,
  // which also wipes any earlier location.
  game.survival.location_recorded = 1;
  std::optional<DeathLocation> location;
  if (Result<ResourceId> dimension = ResourceId::parse(game.world.world->dimension)) {
    const IVec3& o = game.world.origin;
    // The origin is added before flooring: origin 100 with position -0.5 gives 99. Sums beyond 32
    // bits stay at the limit.
    location = DeathLocation{dimension->ns,
                             dimension->path,
                             {saturating_floor<std::int32_t>(o.x + game.player.position[0]),
                              saturating_floor<std::int32_t>(o.y + game.player.position[1]),
                              saturating_floor<std::int32_t>(o.z + game.player.position[2])}};
  }
  game.published_view_mut().last_death = std::move(location);
}

void play_sound_at_player(GameWorld& world, PlayerState& player, EventQueues& queues, std::string_view static_sound) {
  const IVec3& o = world.origin;
  bounded_sound_queue::push_static(queues.sound_events,
                                   {o.x + player.position[0], o.y + player.position[1], o.z + player.position[2]},
                                   static_sound, 0.5f, 0.75f);
}

// Gives nothing both when no clocks were restored and when this clock is not among them. The state
// is returned by value, so the caller holds no pointer into the table.
std::optional<ClockState> world_clock_state(const RestoreSlots& restores, const ResourceId& clock) {
  if (!restores.world_clocks) return std::nullopt;
  const ClockState* state = environment::find_clock(*restores.world_clocks, clock);
  if (!state) return std::nullopt;
  return *state;
}

namespace {

// The fluid of a cell, in world coordinates; a cell whose chunk is not resident and full holds none.
FluidState fluid_at(const LoadedGame& game, const IVec3& cell) {
  if (!chunk_full_at(game, cell.x, cell.z)) return {};
  const BlockStateId id = block_at(game, cell);
  // An id past the table reads as no fluid, so callers need no bounds check of their own.
  return id < game.states.fluids.size() ? game.states.fluids[id] : FluidState{};
}

// Asked of the cell above a fluid: true when that block's collision shape closes off the top of
// the fluid's cell. A chunk that is not full, or a state without a shape, counts as open.
bool covers_lower_face(const LoadedGame& game, const IVec3& cell) {
  if (!chunk_full_at(game, cell.x, cell.z)) return false;
  const BlockStateId id = block_at(game, cell);
  if (id >= game.states.collision_shapes.size() || !game.states.collision_shapes[id]) return false;
  return collision::shape_covers_face(*game.states.collision_shapes[id], IVec3{0, -1, 0});
}

}  // namespace

// Compares the camera's height with the water surface in its own cell. With amount 8 in cell y 62
// the surface is at about 62.89, so a camera at world height 62.95 is out of the water; with water
// in the cell above, the surface rises to 63 and the same camera is in it.
bool camera_in_water(const LoadedGame& game, const std::array<double, 3>& camera) {
  const IVec3 local = floored_cell(camera);
  const std::optional<IVec3> cell = world_from_local(game.world, local);
  if (!cell) return false;
  const FluidState fluid = fluid_at(game, *cell);
  if (fluid.fluid != FluidState::Fluid::Water) return false;
  float height = static_cast<float>(fluid.amount) / 9.0f;
  if (const std::optional<IVec3> above = checked_add(*cell, IVec3{0, 1, 0})) {
    // Water reaches the full cell height under more water, or when a source is capped by a block
    // covering its top. Flowing water under such a block keeps its own height.
    if ((fluid.source && covers_lower_face(game, *above)) || fluid_at(game, *above).fluid == FluidState::Fluid::Water) {
      height = 1.0f;
    }
  }
  const float surface = static_cast<float>(cell->y) + height;
  // Strict, so a camera exactly on the surface is not in the water.
  return static_cast<double>(surface) > camera[1] + game.world.origin.y;
}

// Returns 1 for water, 2 for lava, 3 for powder snow and 0 for none of these. Water is tested at
// the camera point alone and wins over the rest; lava and powder snow are tested at five offset
// points, and the first point that matches decides.
std::uint8_t camera_in_powder_snow(const LoadedGame& game, const std::array<double, 3>& camera,
                                   const std::array<std::array<double, 3>, 5>& offsets) {
  if (!all_finite(camera)) return 0;
  for (const auto& offset : offsets) {
    if (!all_finite(offset)) return 0;
  }
  if (camera_in_water(game, camera)) return 1;
  for (const auto& offset : offsets) {
    const std::array<double, 3> sample{camera[0] + offset[0], camera[1] + offset[1], camera[2] + offset[2]};
    const std::optional<IVec3> cell = world_from_local(game.world, floored_cell(sample));
    if (!cell) continue;
    const FluidState fluid = fluid_at(game, *cell);
    if (fluid.fluid == FluidState::Fluid::Lava) {
      const std::optional<IVec3> above = checked_add(*cell, IVec3{0, 1, 0});
      const bool capped = fluid.source && above && covers_lower_face(game, *above);
      const double height = capped ? 1.0 : game.services.fluids->fluid_height(game, *cell, fluid);
      // Unlike the water test this includes the surface itself: lava 0.5 high in cell y 10 still
      // holds a sample at world height 10.5.
      if (static_cast<double>(cell->y) + height >= sample[1] + game.world.origin.y) return 2;
      // A point above the lava surface goes straight to the next offset, since its cell is already
      // known to hold lava.
      continue;
    }
    // `fluid_at` also returns no fluid for a chunk that is not full, so the chunk has to be
    // checked again before its block is read.
    if (!chunk_full_at(game, cell->x, cell->z)) continue;
    if (game.world.world->traits(block_at(game, *cell)).is(NamedBlock::PowderSnow)) return 3;
  }
  return 0;
}

// The stored window is capped at `kMaxSprintWindow`, but the return value is the number passed in,
// before the cap.
std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks) {
  player.sprint_window = std::min<std::uint8_t>(ticks, kMaxSprintWindow);
  return ticks;
}

// Looks at three chunks in the column `dx` away: chunk 4, 7 with `dx` 1 checks (5, 6), (5, 7) and
// (5, 8). A chunk that is missing, not full or outside the coordinate range makes it incomplete.
bool chunk_column_incomplete(std::int32_t chunk_x, std::int32_t chunk_z, const LoadedGame& game, std::int32_t dx) {
  for (std::int32_t dz = -1; dz <= 1; ++dz) {
    // Chunk coordinates, checked as the x and z of a position.
    const std::optional<IVec3> column = checked_add(IVec3{chunk_x, 0, chunk_z}, IVec3{dx, 0, dz});
    if (!column) return true;
    const auto it = game.world.world->chunks.find(ChunkPos{column->x, column->z});
    if (it == game.world.world->chunks.end() || !it->second->is_full()) return true;
  }
  return false;
}

Result<std::optional<ItemStack>> banner_pick_stack(const LoadedGame& game, std::string item_id, const IVec3& position) {
  // A chunk that is not loaded gives an empty optional, not an error. The shift rounds down, so x
  // -1 belongs to chunk -1.
  if (!game.world.world->chunks.contains(ChunkPos{position.x >> 4, position.z >> 4})) return std::optional<ItemStack>{};
  return game.services.blocks->banner_pick_stack(game, std::move(item_id), position);
}

MiningParams mining_context(const PlayerState& player) {
  // Presence is kept apart from strength because an active effect can have amplifier 0, which
  // would otherwise look the same as no effect.
  const auto presence = [](const EffectSlot& slot) -> std::pair<std::uint8_t, std::uint8_t> {
    if (!slot.effect) return {0, 0};
    return {1, slot.effect->amplifier};
  };
  const auto [haste, haste_amp] = presence(player.effects.slot(EffectSlotId::Haste));
  const auto [conduit, conduit_amp] = presence(player.breathing.slot(EffectSlotId::ConduitPower));
  const auto [fatigue, fatigue_amp] = presence(player.effects.slot(EffectSlotId::MiningFatigue));
  return {player.mining_values.efficiency,
          player.mining_values.break_speed,
          player.mining_values.submerged_speed,
          haste,
          haste_amp,
          conduit,
          conduit_amp,
          fatigue,
          fatigue_amp,
          player.on_ground != 0,
          player.eyes_in_water != 0};
}

bool drop_falling_block_item(LoadedGame& game, const FallingBlock& block) {
  if (game.restores.entity_drops != 1 || block.drop_item == 0) return false;
  static constexpr std::array<std::string_view, 3> kItems = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                             "voxelmoor:gravel"};
  std::optional<ItemStack> stack =
      ItemStack::make(std::string(kItems[static_cast<std::size_t>(block.kind)]), 1, 64, NbtCompound{});
  if (!stack) return false;
  return game.services.entities->drop_item(game, std::move(*stack), block.position);
}

// Places the named block from the hit's inventory slot, or returns `kNotHandled` with nothing
// placed. On success it returns the slot kind; the stack count is not changed here.
std::uint8_t place_named_block(LoadedGame& game, const BlockHit& hit, std::string_view block_name) {
  const ItemStack* stack = game.inventory->slot(hit.slot_kind, hit.slot_index);
  if (!stack || stack->id != block_name || stack->count == 0) return kNotHandled;
  if (!chunk_full_at(game, hit.position.x, hit.position.z)) return kNotHandled;
  const std::uint8_t hit_kind = game.services.blocks->interaction_kind(game, block_at(game, hit.position));
  std::optional<IVec3> target;
  // Kind 0 puts the block against the face that was hit, while kind 1 is replaced in place. Any
  // other kind leaves no target.
  if (hit_kind == 0) {
    target = checked_add(hit.position, hit.face);
  } else if (hit_kind == 1) {
    target = hit.position;
  }
  if (!target) return kNotHandled;
  if (game.services.blocks->interaction_kind(game, block_at(game, *target)) != 1) return kNotHandled;
  // The player's box is origin-relative, so the target is converted before the two are compared.
  const std::optional<IVec3> local = local_from_world(game.world, *target);
  if (!local) return kNotHandled;
  const std::array<double, 3> low{static_cast<double>(local->x), static_cast<double>(local->y),
                                  static_cast<double>(local->z)};
  // The cell is blocked only if the box overlaps it on all three axes. The comparisons are strict,
  // so touching is allowed: a box whose minimum is 1.0 does not overlap a cell from 0 to 1.
  bool overlaps = true;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(game.player.box_min[i] < low[i] + 1.0 && game.player.box_max[i] > low[i])) overlaps = false;
  }
  if (overlaps || !game.services.blocks->cell_free_of_entities(game, *target)) return kNotHandled;
  if (!game.services.blocks->place_block(game, *target, BlockState{std::string(block_name), {}})) return kNotHandled;
  return static_cast<std::uint8_t>(hit.slot_kind);
}

}  // namespace loam
