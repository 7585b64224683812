/*
 * Builds a playable game from a loaded world and replaces one game with another. make checks its
 * input, reads what it needs from the world, moves the world into the game's shared handle and
 * then fills in the player, the first view, the random generators, the saved ticks and the sculk
 * listeners. The order matters: the local world is spent after the move, and later steps read it
 * through the game.
 */
#include "session/game/state/loaded_game.h"

#include <cmath>
#include <utility>

#include "core/uniquifier_seed.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/sculk_listeners.h"
#include "session/residency/saved_chunk_ticks.h"

namespace loam {
namespace {

constexpr std::string_view kInvalidBoundsMessage = "invalid world bounds or player position";
constexpr std::string_view kNetherDimension = "voxelmoor:the_nether";

// Rejects NaN and infinity in the position, angles and vertical speed before any of them reaches
// the player state.
bool placement_finite(const PlayerPlacement& p) {
  for (float v : {p.x, p.y, p.z, p.yaw, p.pitch, p.vertical_speed}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Interning may add states to the world, so this needs the world while it is still mutable and
// runs before the state caches are built from its block states.
DefaultBlocks intern_defaults(LoadedWorld& world) {
  DefaultBlocks ids;
  ids.air = world.intern_state(BlockState{"voxelmoor:air", {}});
  ids.grass_block = world.intern_state(BlockState{"voxelmoor:grass_block", {{"snowy", "false"}}});
  ids.dirt = world.intern_state(BlockState{"voxelmoor:dirt", {}});
  ids.stone = world.intern_state(BlockState{"voxelmoor:stone", {}});
  ids.stone_bricks = world.intern_state(BlockState{"voxelmoor:stone_bricks", {}});
  return ids;
}

PlayerState initial_player(const PlayerPlacement& placement) {
  PlayerState player;
  player.position = {placement.x, placement.y, placement.z};
  // Previous and current values start equal, here and in the view below, so interpolation in the
  // first frame shows no movement.
  player.previous_position = player.position;
  // The speed is divided by the 20 ticks in a second: a placement speed of -10 becomes a motion of
  // -0.5 per tick.
  player.motion = {0.0, static_cast<double>(placement.vertical_speed) / 20.0, 0.0};
  player.view_position = {placement.x, placement.y, placement.z};
  player.yaw = placement.yaw;
  player.pitch = placement.pitch;
  player.pose = placement.pose;
  player.flag = placement.flag;
  const float eye = pose_eye_height(placement.pose);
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

}  // namespace

LoadedGame::LoadedGame() = default;
LoadedGame::LoadedGame(WorldTables tables) : installed(std::move(tables)) {}
LoadedGame::~LoadedGame() = default;
LoadedGame::LoadedGame(LoadedGame&&) noexcept = default;

// The tables are const, so a game is replaced whole: a moved-to game takes the other's tables with
// everything else.
LoadedGame& LoadedGame::operator=(LoadedGame&& other) noexcept {
  // Self-assignment must be skipped, since the object is destroyed before the source is read.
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
  // An empty height range fails as well: min_y 64 with top 64 is refused.
  if (!(min_y < top) || !placement_finite(placement))
    return std::unexpected(Error::msg(std::string(kInvalidBoundsMessage)));

  LoadedGame game(std::move(tables));
  game.blocks = intern_defaults(world);
  build_state_caches(game.states, world.block_states);
  // Saved ticks and chunk positions are collected from the local world, which cannot be read once
  // it has been moved below.
  std::vector<SavedChunkTicks> fluid_ticks = loaded_game::collect_saved_ticks(world.fluid_ticks, world);
  std::vector<SavedChunkTicks> block_ticks = loaded_game::collect_saved_ticks(world.block_ticks, world);
  for (const auto& entry : world.chunks) game.residency.indexed_chunks.insert(entry.first);

  game.world.is_nether = world.dimension == kNetherDimension;
  game.world.min_y = min_y;
  game.world.top = top;
  game.world.origin = origin;
  game.world.world = Shared<LoadedWorld>::make(std::move(world));
  game.inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  game.player = initial_player(placement);
  // Runs after the world, inventory and player are set, because the view copies their handles and
  // values; a fresh driver has no earlier view to carry over.
  frame_driver::rebuild_published_view(game);

  game.randoms.player_random = Lcg48Random(new_random_seed());
  game.randoms.effects_random = Lcg48Random(new_random_seed());
  game.randoms.sound_random = Lcg48Random(new_random_seed());
  // A supplied generator makes the world's random sequence repeatable, while the player, effects
  // and sound generators are still seeded anew.
  game.randoms.world_random = world_random ? *world_random : Lcg48Random(new_random_seed());
  game.randoms.seed32 = static_cast<std::uint32_t>(new_random_seed());

  // The driver is new, with no completed ticks and none running, so the clock handed to the
  // restore is 0.
  const TickRestore tick_restore{game.scheduled, game.ticks.restored_tick_chunks,
                                 frame_driver::tick_clock(game.driver)};
  // Fluid ticks are restored before block ticks, and their diagnostics go to the game's messages.
  for (const SavedChunkTicks& chunk : fluid_ticks)
    scheduled_ticks::restore_saved_fluid_ticks(tick_restore, game.messages.diagnostics, chunk.pos, chunk.entries);
  for (const SavedChunkTicks& chunk : block_ticks) {
    scheduled_ticks::restore_every_block_kind(tick_restore, chunk.entries);
  }
  fluid_ticks.clear();
  block_ticks.clear();
  // Walks the chunks through the game's handle, as the local world is already moved from.
  for (const auto& entry : game.world.world->chunks)
    index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, entry.first);
  return game;
}

}  // namespace loam
