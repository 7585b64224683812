/*
 * Runs the location enchantments of the player's equipment against the block underfoot and applies
 * what they decide: movement modifiers, inventory changes, sounds, item breaks, or a disk of still
 * water turned to frosted ice. apply_player_location_effects evaluates first, then takes over the
 * new state and random generator, and applies the rest in a fixed order, with one error path that
 * restores or clears the state. A disk is chosen completely before any block changes;
 * DiskApplication carries the chosen cells, and its tests answer as if those were already ice.
 * eval_disk_predicate walks the predicate tree and calls back into those tests. Cases the code
 * does not support are returned as errors and end as a warning, not as a partial guess.
 */
#include "session/game/player/location_effect_application.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/checked_position.h"
#include "resources/resource_id.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/frosted_ice.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_damage.h"
#include "session/game/player/spawn_obstruction.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/item_break_at_player.h"
#include "session/items/active_registries.h"
#include "session/items/location_enchantments.h"
#include "session/items/location_predicates.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::string_view kFrostedIce = "voxelmoor:frosted_ice";
constexpr std::string_view kEmptyFluid = "voxelmoor:empty";

// Only water whose single property is level "0" counts. Flowing water, or water with a second
// property, is refused by the callers.
bool still_water(const BlockState& state) {
  return block_traits::is_named(state.name, NamedBlock::Water) && state.properties.size() == 1 &&
         state.properties.begin()->first == "level" && state.properties.begin()->second == "0";
}

// Keeps the run going after the enchanted equipment is gone: effects still active, or equipment
// remembered from the last run, need one more evaluation to be dealt with.
bool state_active(const LocationEffectState& state) {
  if (!state.active_effects.empty()) return true;
  for (const std::optional<ItemStack>& slot : state.last_equipment) {
    if (slot) return true;
  }
  return false;
}

// The block the player stands on, in world coordinates: the supporting block the movement found,
// else the block just under the feet.
std::optional<IVec3> supporting_position(const GameWorld& world, const PlayerState& player,
                                         const PlayerPhaseState& player_phases) {
  // A position the movement code found wins over the estimate from the feet.
  if (player_phases.supporting_block) return player_phases.supporting_block;
  const IVec3& o = world.origin;
  const std::array<double, 3>& p = player.position;
  // Feet at world height 64.0 give about 63.8 and so block 63; feet at 64.5 give about 64.3 and so
  // block 64. The sum is made in doubles, so the origin cannot overflow an integer here.
  const std::array<double, 3> at{o.x + p[0], o.y + p[1] - 0.2000000029802322, o.z + p[2]};
  IVec3 out;
  std::int32_t* axes[3] = {&out.x, &out.y, &out.z};
  for (int a = 0; a < 3; ++a) {
    const double f = std::floor(at[a]);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The cast below is undefined for a value outside the range.
    if (!(f >= std::numeric_limits<std::int32_t>::min() && f <= std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    *axes[a] = static_cast<std::int32_t>(f);
  }
  return out;
}

std::optional<BlockState> supporting_state(const LoadedGame& game, const IVec3& at) {
  // None means the block cannot be known, because its chunk is absent or not full, and the caller
  // then does nothing. A height outside the world is known and reads as air.
  const auto chunk = game.world.world->chunks.find(chunk_of(at));
  if (chunk == game.world.world->chunks.end() || chunk->second->status != "voxelmoor:full") return std::nullopt;
  BlockStateId id = game.blocks.air;
  if (at.y >= game.world.min_y && at.y < game.world.top)
    id = game.world.world->block_state_at(at.x, at.y, at.z).value_or(game.blocks.air);
  const BlockState* state = game.world.world->state(id);
  if (state == nullptr) return std::nullopt;
  return *state;
}

// The location modifiers feed both movement caches, which key only on the inventory and the effects.
void refresh_movement_values(LoadedGame& game) {
  game.player.movement_speed_cache.reset();
  game.player_phases.equipment_keys.movement_efficiency.reset();
  ++game.player.derived_cache_drops;
  equipment_values::refresh_movement_efficiency(EquipmentValueContext(game));
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
}

// Accepts just the one provider apply_disk can carry out: a fixed frosted ice block with no
// properties or with age "0". Since this runs first, apply_disk can place a fixed state without
// looking at the provider again.
Result<void> check_provider(const ReplaceDiskAction& effect) {
  const nlohmann::json& provider = effect.block_state;
  if (!provider.is_object() || !provider.contains("id")) return fail("disk state provider is not a fixed block state");
  for (const auto& [key, value] : provider.items()) {
    (void)value;
    if (key != "id" && key != "properties") return fail("unsupported disk state provider");
  }
  const nlohmann::json& id = provider["id"];
  if (!id.is_string()) return fail("disk state id is missing");
  const ResourceId parsed = LOAM_TRY(ResourceId::parse(id.get<std::string>()));
  if (!block_traits::is_named(parsed.to_string(), NamedBlock::FrostedIce))
    return fail("unsupported disk replacement block");
  if (const auto properties = provider.find("properties"); properties != provider.end()) {
    if (!properties->is_object()) return fail("disk state properties are invalid");
    for (const auto& [key, value] : properties->items()) {
      if (key != "age") return fail("disk state properties are invalid");
      if (!value.is_string() || value.get<std::string>() != "0") return fail("unsupported frosted ice state");
    }
  }
  // An absent game event is accepted; a present one has to be the block placing event.
  if (effect.game_event && effect.game_event->to_string() != "voxelmoor:block_place")
    return fail("unsupported disk game event");
  return {};
}

// Whether a neighbour of a candidate lets the candidate freeze.
Result<void> check_neighbour(const DiskApplication& disk, const IVec3& candidate, const IVec3& n) {
  // A cell already chosen will be frosted ice by the time this candidate is placed, so the water
  // still in the world there is not examined.
  if (disk.chosen.contains(n)) return {};
  const BlockStateId id = LOAM_TRY(location_effects::disk_block_id_at(disk.reads, n));
  const BlockState& state = *disk.reads.world.world->state(id);
  const BlockTraits traits = disk.reads.world.world->traits(id);
  if (frosted_ice::is_inert_block(state, traits)) return {};
  if (traits.is(NamedBlock::Water)) {
    if (!still_water(state)) return fail("unsupported water beside disk");
    const std::optional<IVec3> support = checked_add(n, {0, -1, 0});
    if (!support) return fail("water support position overflow");
    // Only whether the block below the water can be read matters here, so its id is dropped. The
    // candidate and the chosen cells were read when they were selected and need no second look.
    if (*support != candidate && !disk.chosen.contains(*support))
      LOAM_TRY(location_effects::disk_block_id_at(disk.reads, *support));
    if (!disk.reads.installed.bubble_column_tags) return fail("bubble-column tags are unavailable");
    return {};
  }
  if (traits.is(NamedBlock::FrostedIce)) {
    if (state.properties.size() == 1 && state.properties.begin()->first == "age") {
      const std::string& age = state.properties.begin()->second;
      // Ages "0" to "3" pass; "4", "10" or an empty text falls through to the error, which ends
      // the whole disk and not just this candidate.
      if (age.size() == 1 && age[0] >= '0' && age[0] <= '3') return {};
    }
    return fail("unsupported ice beside disk");
  }
  return fail("unsupported block beside disk");
}

}  // namespace

Result<bool> DiskApplication::block_matches(const IVec3& position, const IdTextSet& blocks) const {
  // The world is not changed until all cells are chosen, so a chosen cell has to be answered as
  // frosted ice here. Otherwise a later cell's predicate would still see water.
  if (chosen.contains(position)) return blocks.contains(kFrostedIce);
  const BlockState state = LOAM_TRY(location_effects::disk_block_state_at(reads, position));
  return blocks.contains(state.name);
}

Result<bool> DiskApplication::unobstructed(const IVec3& position) const {
  replace_disk::DiskContext context{reads, player, falling, residency, verdicts};
  return replace_disk::placement_clear_of_entities(context, position);
}

Result<bool> DiskApplication::fluid_matches(const IVec3& position, const IdTextSet& fluids) const {
  // Matches block_matches: a chosen cell counts as ice, which holds no fluid.
  if (chosen.contains(position)) return fluids.contains(kEmptyFluid);
  const BlockStateId state_id = LOAM_TRY(location_effects::disk_block_id_at(reads, position));
  const BlockState& state = *reads.world.world->state(state_id);
  const BlockTraits traits = reads.world.world->traits(state_id);
  // These blocks are known to hold no fluid and are answered without reading a fluid state. Other
  // blocks that are neither water nor lava are an error, since a plain false could be turned into
  // true by a Not above it.
  if (traits.has(BlockFlag::Air) || traits.is(NamedBlock::Dirt) || traits.is(NamedBlock::Stone) ||
      traits.is(NamedBlock::FrostedIce))
    return fluids.contains(kEmptyFluid);
  if (!traits.is(NamedBlock::Water) && !traits.is(NamedBlock::Lava)) return fail("unknown disk fluid state");
  if (state.properties.size() != 1) return fail("unsupported disk fluid state");
  const FluidState fluid = LOAM_TRY(state.fluid_state());
  if (fluid.fluid == FluidState::Fluid::None) return fail("missing disk fluid");
  const bool water = fluid.fluid == FluidState::Fluid::Water;
  // Source and flowing fluids have separate ids, so a set that lists only the source id does not
  // match a flowing cell.
  const std::string_view id = water ? (fluid.source ? "voxelmoor:water" : "voxelmoor:flowing_water")
                                    : (fluid.source ? "voxelmoor:lava" : "voxelmoor:flowing_lava");
  return fluids.contains(id);
}

namespace location_effects {

// Succeeds only for a position that has a relative form, lies in a full chunk and resolves to a
// known state. Callers depend on the last point when they dereference state(id) without a test.
// Heights outside the world read as air.
Result<BlockStateId> disk_block_id_at(const BlockReads& reads, const IVec3& position) {
  if (!reads.relative_position(position)) return fail("disk position overflow");
  const auto chunk = reads.world.world->chunks.find(chunk_of(position));
  if (chunk == reads.world.world->chunks.end() || chunk->second->status != "voxelmoor:full")
    return fail("disk block chunk is unavailable");
  BlockStateId id = reads.blocks.air;
  if (position.y >= reads.world.min_y && position.y < reads.world.top)
    id = reads.world.world->block_state_at(position.x, position.y, position.z).value_or(reads.blocks.air);
  if (reads.world.world->state(id) == nullptr) return fail("disk block state is unavailable");
  return id;
}

Result<BlockState> disk_block_state_at(const BlockReads& reads, const IVec3& position) {
  const BlockStateId id = LOAM_TRY(disk_block_id_at(reads, position));
  return *reads.world.world->state(id);
}

namespace {

// Turns the disk's still water into frosted ice of age 0; a failure before the first commit changes
// nothing.
Result<void> apply_disk(LoadedGame& game, DiskApplication& disk, const ReplaceDiskAction& effect,
                        const std::array<double, 3>& origin) {
  // Works in three passes: choose the cells, plan each change once as a trial, then plan again and
  // commit. Errors in the first two passes come before any block is changed.
  LOAM_TRY(check_provider(effect));
  const std::optional<DiskArea> area = replace_disk::region_at(effect, origin);
  if (!area) return fail("disk region is unavailable or too large");
  // The order, x fastest, then y, then z, is part of the result: each chosen cell alters what the
  // predicate and the neighbour check see for the cells after it.
  for (std::uint64_t dz = 0; dz < area->width; ++dz) {
    for (std::uint64_t dy = 0; dy < area->height; ++dy) {
      for (std::uint64_t dx = 0; dx < area->width; ++dx) {
        const IVec3 p{static_cast<std::int32_t>(area->min_x + static_cast<std::int64_t>(dx)),
                      static_cast<std::int32_t>(area->min_y + static_cast<std::int64_t>(dy)),
                      static_cast<std::int32_t>(area->min_z + static_cast<std::int64_t>(dz))};
        // Only the horizontal distance from the cell's centre counts, so the area is a cylinder.
        // With radius_sq 9 and the origin at 0.5, 0.5, the cell at x 2, z 0 gives 4 and is in; the
        // one at x 3, z 0 gives 9 and is out.
        const double ox = (p.x + 0.5) - area->origin[0], oz = (p.z + 0.5) - area->origin[2];
        if (!(ox * ox + oz * oz < static_cast<double>(area->radius_sq))) continue;
        // A cell the predicate rejects is skipped, but one it accepts must be still water, or the
        // whole disk fails.
        if (effect.predicate && !LOAM_TRY(location_predicates::eval_disk_predicate(*effect.predicate, disk, p))) {
          continue;
        }
        if (!still_water(LOAM_TRY(disk_block_state_at(disk.reads, p))))
          return fail("unsupported disk replacement target");
        static constexpr std::array<IVec3, 6> kSides{IVec3{-1, 0, 0}, IVec3{1, 0, 0},  IVec3{0, -1, 0},
                                                     IVec3{0, 1, 0},  IVec3{0, 0, -1}, IVec3{0, 0, 1}};
        for (const IVec3& side : kSides) {
          const std::optional<IVec3> n = checked_add(p, side);
          if (!n) return fail("disk neighbor overflow");
          LOAM_TRY(check_neighbour(disk, p, *n));
        }
        replace_disk::DiskContext context{disk.reads, disk.player, disk.falling, disk.residency, disk.verdicts};
        // An entity in the way skips this cell and lets the disk go on. The neighbours were
        // checked before, so an unsupported neighbour fails the disk even for a cell that would be
        // skipped.
        if (!LOAM_TRY(replace_disk::placement_clear_of_entities(context, p))) continue;
        disk.chosen.insert(p);
        // `chosen` answers membership questions and `order` keeps the sequence in which the blocks
        // are later changed; both must receive the same cells.
        disk.order.push_back(p);
      }
    }
  }

  const BlockStateId ice = intern_block_state(StateTables(game), BlockState{std::string(kFrostedIce), {{"age", "0"}}});
  std::vector<IVec3> local;
  for (const IVec3& p : disk.order) {
    const std::optional<IVec3> relative = BlockReads(game).relative_position(p);
    if (!relative) return fail("disk position overflow");
    // A trial run whose plan is thrown away. It finds a cell that cannot be changed while the
    // world is still untouched.
    if (pipeline::plan(BlockPlanContext(game).reads(), *relative, ice, true, false).empty())
      return fail("disk block change is unavailable");
    local.push_back(*relative);
  }
  for (const IVec3& relative : local) {
    // Planned anew because the commits before it may have altered what this plan reads; the
    // trial's plan could be out of date. A failure here can leave earlier cells frozen.
    BlockChange change = pipeline::plan(BlockPlanContext(game).reads(), relative, ice, true, false);
    if (change.empty()) return fail("disk block changed during application");
    pipeline::commit(BlockChangeContext(game).writes(), relative, ice, true, std::move(change));
  }
  return {};
}

// Proves that no modifier the run touched takes the id of an equipment modifier of the game's or the
// new inventory; changes nothing.
Result<void> check_location_attribute_modifiers(const LoadedGame& game, const LocationEffectOutcome& outcome,
                                                const PlayerInventory& inventory) {
  const PlayerAttributes& a = game.player.attributes;
  return inventory::check_location_modifier_ids(outcome.touched_modifiers, *game.inventory, inventory,
                                                equipment_values::active_registries(game.installed), a.movement_speed,
                                                a.movement_efficiency);
}

// Proves that both movement attributes can be built with the game's applied location modifiers.
Result<void> check_movement_modifiers(const LoadedGame& game) {
  const PlayerAttributes& a = game.player.attributes;
  return location_enchantments::check_movement_modifier_ids(game.location_effects.state, *game.inventory,
                                                            equipment_values::active_registries(game.installed),
                                                            a.movement_speed, a.movement_efficiency);
}

}  // namespace

// Returns without effect when there is neither enchanted equipment nor leftover state, when no
// enchantments are installed, or when the supporting block cannot be determined. Past those tests,
// a run ends either in error_path or in the full set of changes at the bottom.
void apply_player_location_effects(LoadedGame& game, LocationEffectMode mode) {
  PlayerLocationEffects& le = game.location_effects;
  if (!location_enchantments::any_enchanted_equipment(game.location_effects.state, *game.inventory) &&
      !state_active(le.state))
    return;
  if (mode == LocationEffectMode::EquipmentChanged) {
    if (!location_enchantments::equipment_changed(le.state, *game.inventory)) return;
    // Within this function cache_valid is set only by error_path, so it marks a failed run. The
    // same failure is not repeated, nor its warning, until the inventory or the world changes.
    // Other modes do not consult it.
    if (le.cache_valid && le.cache_inventory_revision == game.inventory->revision &&
        le.cache_world_revision == game.world.change_epoch) {
      return;
    }
  }
  if (!game.installed.enchantments) return;
  const std::optional<IVec3> support = supporting_position(game.world, game.player, game.player_phases);
  if (!support) return;
  const std::optional<BlockState> block = supporting_state(game, *support);
  if (!block) return;

  // Kept for error_path, which needs the values from before the evaluation once le.state and the
  // generator have been overwritten.
  const LocationEffectState saved_state = le.state;
  const Lcg48Random saved_random = game.randoms.world_random;
  const std::uint64_t revision_before = game.world.change_epoch;
  LocationEffectInput input{*block, le.state, *game.inventory, game.randoms.world_random,
                            game_mode::is_creative_or_spectator(game.player.game_mode)};
  input.flying = game.player.flying != 0;
  input.on_ground = game.player.on_ground != 0;

  const auto error_path = [&](const Error& error, bool evaluated) {
    le.cache_valid = true;
    le.cache_inventory_revision = game.inventory->revision;
    le.cache_world_revision = game.world.change_epoch;
    // Going back is possible only while no block has changed. If the epoch was 41 before the run
    // and is 41 now, state and generator are restored; if it is 42, part of the disk is in the
    // world and the state is cleared instead. A failed evaluation also clears the state.
    if (evaluated && game.world.change_epoch == revision_before) {
      le.state = saved_state;
      game.randoms.world_random = saved_random;
    } else {
      le.state = LocationEffectState{};
    }
    // Has to follow the choice of state above, because the movement values are computed from the
    // location modifiers in le.state.
    refresh_movement_values(game);
    game.messages.warnings.push_back(std::string(kWarningPrefix) + error.to_string());
  };

  Result<LocationEffectOutcome> evaluated = location_effects::evaluate(game.installed, mode, input);
  if (!evaluated) {
    error_path(evaluated.error(), false);
    return;
  }
  LocationEffectOutcome& outcome = *evaluated;
  // Taken over before the disk is applied, so a disk failure passes `evaluated` as true and has
  // the saved values put back.
  le.state = std::move(input.state);
  game.randoms.world_random = input.random;
  const bool flags = outcome.modifiers_changed || outcome.inventory_changed;
  if (!outcome.disks.empty()) {
    // A disk is applied only as the sole effect of a run. Combined with modifiers, inventory
    // changes or broken items, it could fail after some of them were done, so the mixture is
    // refused before anything is applied.
    if (outcome.disks.size() != 1 || flags || !outcome.broken_items.empty() || !outcome.other.empty()) {
      error_path(Error::msg("mixed location disk effects are not yet supported"), true);
      return;
    }
    const IVec3& o = game.world.origin;
    const std::array<double, 3> origin{o.x + game.player.position[0], o.y + game.player.position[1],
                                       o.z + game.player.position[2]};
    DiskApplication disk(game);
    if (Result<void> applied = apply_disk(game, disk, outcome.disks.front(), origin); !applied) {
      error_path(applied.error(), true);
      return;
    }
  }

  // Reached only when no error path was taken, so the mark of an earlier failure is removed.
  le.cache_valid = false;
  if (flags) {
    Result<void> modifiers = location_effects::check_location_attribute_modifiers(game, outcome, input.inventory);
    if (modifiers) (void)location_effects::check_movement_modifiers(game);
  }
  // Sounds wait until the disk has succeeded; a run that fails queues none.
  for (const SoundRecord& record : outcome.queued) game.queues.sound_events.push(record);
  if (outcome.inventory_changed) game.inventory = Shared<PlayerInventory>::make(std::move(input.inventory));
  // Comes after the new inventory is in place, since both movement values read its equipment
  // modifiers along with the location ones.
  if (flags) refresh_movement_values(game);
  for (const std::optional<ItemStack>& broken : outcome.broken_items) {
    // The first empty entry ends the list.
    if (!broken) break;
    damage::item_break_effects_at_player(PlayerHitRecords(game), *broken);
  }
}

}  // namespace location_effects

namespace location_predicates {
namespace {

// Adds with overflow checks, since signed overflow is undefined: x 2147483647 with offset 1 is an
// error, not a wrapped cell on the far side of the world.
Result<IVec3> offset_cell(const IVec3& cell, const IVec3& offset) {
  IVec3 at;
  if (__builtin_add_overflow(cell.x, offset.x, &at.x)) return fail("predicate x overflow");
  if (__builtin_add_overflow(cell.y, offset.y, &at.y)) return fail("predicate y overflow");
  if (__builtin_add_overflow(cell.z, offset.z, &at.z)) return fail("predicate z overflow");
  return at;
}

}  // namespace

// Evaluates the tree depth first and stops as soon as a group is decided, so an error in a later
// term goes unseen once an earlier one settles the answer. An empty AllOf is true and an empty
// AnyOf is false.
Result<bool> eval_disk_predicate(const DiskPredicate& predicate, const DiskApplication& disk, const IVec3& cell) {
  using Kind = DiskPredicate::Kind;
  switch (predicate.kind) {
    case Kind::AllOf:
      for (const DiskPredicate& term : predicate.terms) {
        if (!LOAM_TRY(eval_disk_predicate(term, disk, cell))) return false;
      }
      return true;
    case Kind::AnyOf:
      for (const DiskPredicate& term : predicate.terms) {
        if (LOAM_TRY(eval_disk_predicate(term, disk, cell))) return true;
      }
      return false;
    case Kind::Not:
      // Not uses its first term alone, and an empty list has to be refused before terms[0] is
      // read.
      if (predicate.terms.empty()) return fail("disk predicate has no term");
      return !LOAM_TRY(eval_disk_predicate(predicate.terms[0], disk, cell));
    // The offset moves only the tested cell: cell 10, 62, 10 with offset 0, 1, 0 tests 10, 63, 10,
    // the block above the candidate.
    case Kind::MatchingBlocks: return disk.block_matches(LOAM_TRY(offset_cell(cell, predicate.offset)), *predicate.ids);
    case Kind::MatchingFluids: return disk.fluid_matches(LOAM_TRY(offset_cell(cell, predicate.offset)), *predicate.ids);
    // The offset is read with the predicate but the obstruction test is made at the cell itself.
    case Kind::Unobstructed: return disk.unobstructed(cell);
  }
  // Reached only if `kind` holds a value outside the cases above.
  return false;
}

}  // namespace location_predicates
}  // namespace loam
