#include "session/entities/entity_worlds.h"

#include <cmath>
#include <limits>

#include "core/saturating.h"
#include "gamedata/block_tags.h"
#include "session/blocks/entity_rain.h"
#include "session/entities/fire_contact.h"
#include "session/entities/movement.h"
#include "session/entities/orb_tick.h"
#include "session/game/loaded_game.h"
#include "session/game/tick_helpers.h"
#include "world/fluid_entity.h"

namespace loam {
namespace {

std::optional<IVec3> found(const SupportingBlock& support) {
  if (!support.found) return std::nullopt;
  return support.pos;
}

std::optional<SavedUuid> player_uuid(const LoadedGame& game) {
  if (!game.player.identity) return std::nullopt;
  SavedUuid out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::int32_t>((*game.player.identity)[i]);
  return out;
}

}  // namespace

SavedEntityWorld::SavedEntityWorld(LoadedGame& game, std::uint8_t raining)
    : game_(game), movement_(movement_query_context(game)), fluids_(fluid_query_context(game)), raining_(raining) {}

DVec3 SavedEntityWorld::move_box(const Aabb& box, const DVec3& motion, bool on_ground) {
  const auto boxes = [this](const IVec3& cell) { return collision_boxes_at(movement_, cell); };
  return movement::move_box_against_blocks(box, motion, on_ground, 0.0f, BlockShapeSource::of(boxes));
}

bool SavedEntityWorld::box_is_free(const Aabb& box) {
  return movement::box_is_free(box, movement::saved_shape_source(movement_));
}

std::optional<IVec3> SavedEntityWorld::find_supporting_block(const DVec3& position, double half_width,
                                                             const DVec3& offset) {
  return found(movement::find_supporting_block(position, half_width, offset, movement::saved_shape_source(movement_)));
}

EntityFluids SavedEntityWorld::fluids(const Aabb& box, double eye_y) {
  const std::array<FluidContact, 2> contact = fluid::box_contact(box, eye_y, fluids_);
  EntityFluids out{contact[0], contact[1], false};
  const DVec3 centre{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const FluidViewState at = fluid::fluid_view_state_at(
      fluids_, {saturating_floor<std::int32_t>(centre[0]), saturating_floor<std::int32_t>(centre[1]),
                saturating_floor<std::int32_t>(centre[2])});
  out.lava_at_block = at.kind == FluidViewState::Kind::Lava;
  return out;
}

std::optional<std::vector<std::uint8_t>> SavedEntityWorld::fluid_contacts(const Aabb& box, const DVec3& movement,
                                                                          const DVec3& requested) {
  return fluid::touched_fluids(box, movement, requested, fluids_);
}

std::optional<EntityBlock> SavedEntityWorld::block_at(const IVec3& position) {
  const auto [loaded, id] = game_.full_chunk_block_at(position);
  if (!loaded) return std::nullopt;
  const BlockState* state = game_.world.world->state(id);
  if (!state) return std::nullopt;
  return EntityBlock{id, state->name};
}

std::optional<bool> SavedEntityWorld::suppresses_bounce(const EntityBlock& block) {
  if (!game_.installed.bounce_suppression_tag) return std::nullopt;
  static const ResourceId tag = *ResourceId::parse("voxelmoor:suppresses_bounce");
  Result<bool> in = block_tags::contains(**game_.installed.bounce_suppression_tag, tag, block.name);
  if (!in) return std::nullopt;
  return *in;
}

float SavedEntityWorld::slipperiness(std::string_view name) { return game_.services.items->block_slipperiness(name); }

std::optional<std::vector<BubbleContact>> SavedEntityWorld::bubble_columns(const Aabb& box, const DVec3& movement,
                                                                           const DVec3& requested) {
  fire_contact::ContactWalk walk(fluids_);
  return fluid::bubble_column_contacts(fluids_, box, movement, requested, walk);
}

void SavedEntityWorld::note_bubble_column_contact() { game_.bubble_column_contact = true; }

void SavedEntityWorld::bubble_column_surface_effect(const IVec3& absolute) {
  bubble_column_surface_effects(game_.queues.bubble_surfaces, game_.randoms.world_random, game_.driver.ticks_completed,
                                absolute);
}

std::uint8_t SavedEntityWorld::rain_exposure(const DVec3& position, double height) {
  return entity_in_rain(position, height, rain_query(game_, game_.world.origin, raining_));
}

Result<std::uint8_t> SavedEntityWorld::damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                                         std::string_view damage_type) {
  return game_.services.items->read_damage_resistant(game_, stack, damage, damage_type);
}

void SavedEntityWorld::trace_movement(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) {
  game_.services.items->move_item_entity(item, from, to, plain);
}

Result<RepairOutcome> SavedEntityWorld::repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                               Lcg48Random& random) {
  return game_.services.items->repair_with_experience(inventory, value, random);
}

bool SavedEntityWorld::add_experience(std::int32_t points) {
  return Experience::add_points(game_.survival.experience, game_.survival.score, points);
}

bool SavedEntityWorld::sweep_is_plain(const Aabb& box, const DVec3& motion) {
  return plain_space::is_open_plain_space(plain_, *game_.world.world, game_.world.origin, game_.world.min_y,
                                          game_.world.top, box, motion);
}

DVec3 DemoEntityWorld::move_box(const Aabb& box, const DVec3& motion, bool on_ground) {
  return movement::move_box_against_blocks(box, motion, on_ground, 0.0f, movement::demo_shape_source(world_));
}

bool DemoEntityWorld::box_is_free(const Aabb& box) {
  return movement::box_is_free(box, movement::demo_shape_source(world_));
}

std::optional<IVec3> DemoEntityWorld::find_supporting_block(const DVec3& position, double half_width,
                                                            const DVec3& offset) {
  return found(movement::find_supporting_block(position, half_width, offset, movement::demo_shape_source(world_)));
}

namespace entity_ticks {
namespace {

void install_player(LoadedGame& game) {
  game.items.player_uuid = player_uuid(game);
  if (game.installed.enchantments) {
    game.items.damage_context = *game.installed.enchantments;
    game.orbs.damage_context = *game.installed.enchantments;
  }
}

}  // namespace

void tick_items(LoadedGame& game, bool alive, std::uint8_t raining) {
  install_player(game);
  SavedEntityWorld world(game, raining);
  ItemTickInputs inputs;
  inputs.origin = game.world.origin;
  inputs.player_position = game.player.position;
  inputs.pose = game.player.pose;
  inputs.mode = alive ? game.player.game_mode : std::uint8_t{3};
  inputs.inventory = &game.inventory;
  inputs.fast_lava = game.setup.fast_lava != 0;
  ItemEntity::tick(game.items, inputs, world);
}

void tick_orbs(LoadedGame& game, bool alive, std::uint8_t raining) {
  install_player(game);
  SavedEntityWorld world(game, raining);
  OrbTickInputs inputs;
  inputs.origin = game.world.origin;
  inputs.player_position = game.player.position;
  inputs.pose = game.player.pose;
  inputs.mode = alive ? game.player.game_mode : std::uint8_t{3};
  inputs.pickup_allowed = alive;
  inputs.inventory = &game.inventory;
  inputs.player_random = &game.randoms.player_random;
  inputs.fast_lava = game.setup.fast_lava != 0;
  ExperienceOrb::tick_world(game.orbs, inputs, world);
}

}  // namespace entity_ticks
}  // namespace loam
