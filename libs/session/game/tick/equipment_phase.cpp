/*
 * Works out what worn and held items do for the player: their armour values, and the sounds and
 * particles of enchantments with tick effects. Both cache in the phase state by inventory
 * revision, so unchanged equipment is not read again. Tick effects run in two steps, collecting
 * the sources and then evaluating them on copies of the random generators. Only a full success
 * writes the generators back and queues events; a failure is reported once and latched until the
 * inventory or light revision changes.
 */
#include "session/game/tick/equipment_phase.h"

#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "core/saturating.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/items/equipment_attributes.h"
#include "session/items/item_readers.h"
#include "world/block_traits.h"

namespace loam::equipment_phase {
namespace {

// Without installed enchantments the armour values are computed against an empty registry, whereas
// the tick effects below fail in that case.
Shared<EnchantmentRegistry> registry_or_empty(const WorldTables& installed) {
  return installed.enchantments ? *installed.enchantments : Shared<EnchantmentRegistry>::make();
}

// Walks the equipment for the enchantments that have tick effects; at most one per stack, because
// the order two of them would run in on one stack is not known.
Result<std::vector<TickEffectSource>> collect_sources(const LoadedGame& game) {
  std::vector<TickEffectSource> sources;
  // The cast relies on the slots being numbered 0 to 5. This order is also the order in which the
  // effects later draw random numbers.
  for (std::uint8_t slot = 0; slot < 6; ++slot) {
    const ItemStack* stack = equipment_stack(*game.inventory, static_cast<EquipmentSlot>(slot));
    if (stack == nullptr) continue;
    const std::vector<ItemEnchantment> list = LOAM_TRY(enchantments::read_item_enchantments(*stack));
    if (list.empty()) continue;
    // Asked only once an enchanted stack turns up, so plain equipment works without a registry.
    if (!game.installed.enchantments) return fail(std::string("enchantment registry is unavailable"));
    bool found = false;
    for (const ItemEnchantment& e : list) {
      const TickEffects* effects = LOAM_TRY(enchantment_effects::tick_effect(**game.installed.enchantments, e.id));
      // Enchantments without tick effects don't count towards the limit of one per stack.
      if (effects->effects.empty()) continue;
      if (found) return fail(std::string("multiple tick enchantment iteration order is unknown"));
      found = true;
      sources.push_back(TickEffectSource{static_cast<std::int32_t>(e.level), slot, e.id});
    }
  }
  return sources;
}

// Events together with the generators as they stand after producing them, so the caller can take
// all of it or nothing.
struct Evaluated {
  std::vector<TickEvent> events;
  Lcg48Random world_random;
  Lcg48Random player_random;
};

Result<Evaluated> evaluate(const LoadedGame& game, const std::vector<TickEffectSource>& sources) {
  if (!game.installed.enchantments) return fail(std::string("enchantment registry is unavailable"));
  const EnchantmentRegistry& registry = **game.installed.enchantments;
  const PlayerState& p = game.player;
  const std::optional<IVec3> under =
      supporting_block_pos(BlockReads(game), game.player, game.player_phases.supporting_block);
  // Only tested for presence: a block without an absolute position is treated like one that isn't
  // loaded. Both cases, and a missing `under`, end in the null state that fails below.
  const std::optional<IVec3> world_under = under ? BlockReads(game).absolute_position(*under) : std::nullopt;
  const auto [loaded, id] =
      under && world_under ? BlockReads(game).full_chunk_block_at(*under) : std::pair{false, BlockStateId{}};
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr) return fail(std::string("enchantment movement block is unavailable"));

  // The generators are copied here, so an error return leaves the game's own sequence where it
  // was.
  Evaluated out{{}, game.randoms.world_random, game.randoms.player_random};
  const std::array<double, 3>& motion = game.player_phases.reported_motion;
  TickContext context;
  // Player positions are relative to the world origin: 3.5 with an origin of 1600 becomes 1603.5.
  context.x = p.position[0] + game.world.origin.x;
  context.y = p.position[1] + game.world.origin.y;
  context.z = p.position[2] + game.world.origin.z;
  context.velocity_x = motion[0];
  context.velocity_y = motion[1];
  context.velocity_z = motion[2];
  context.location.block = state->name;
  context.location.velocity_x = motion[0];
  context.location.velocity_z = motion[2];
  context.location.tick = p.actions.ticks_alive;
  context.location.flying = p.flying != 0;
  context.location.on_ground = p.on_ground != 0;
  context.width = 0.6f;
  context.height = static_cast<float>(pose_box_height(p.pose));
  context.silent = p.silent != 0;
  for (const TickEffectSource& source : sources) {
    const TickEffects* effects = LOAM_TRY(enchantment_effects::tick_effect(registry, source.enchantment));
    // The context is shared by all sources, so the level has to be rewritten in both places for
    // each one.
    context.level = static_cast<std::uint32_t>(source.level);
    context.location.level = context.level;
    std::vector<TickEvent> events = LOAM_TRY(enchantment_effects::evaluate_tick(
        *effects, static_cast<EquipmentSlot>(source.slot), context, out.world_random, out.player_random));
    for (TickEvent& e : events) out.events.push_back(std::move(e));
  }
  // Checked before anything is handed back, so one unsupported particle rejects the whole tick.
  // The queued particle carries no name, which is why only this one kind can pass.
  for (const TickEvent& e : out.events) {
    const auto* particle = std::get_if<TickParticleEvent>(&e);
    if (particle != nullptr && !(particle->particle->ns == "voxelmoor" && particle->particle->path == "soul")) {
      return fail("unsupported enchantment particle " + particle->particle->ns + ":" + particle->particle->path);
    }
  }
  return out;
}

}  // namespace

const ItemStack* equipment_stack(const PlayerInventory& inv, EquipmentSlot slot) {
  const std::optional<ItemStack>* cell = nullptr;
  switch (slot) {
    case EquipmentSlot::Mainhand:
      // A selected slot outside the main slots yields null instead of reading past the array.
      if (inv.selected_slot < kMainSlots) cell = &inv.main[inv.selected_slot];
      break;
    case EquipmentSlot::Offhand: cell = &inv.offhand; break;
    case EquipmentSlot::Feet:
    case EquipmentSlot::Legs:
    case EquipmentSlot::Chest:
    // Armour is stored in reverse slot order: the slot numbered 5 reads `armor[0]` and the one
    // numbered 2 reads `armor[3]`.
    case EquipmentSlot::Head: cell = &inv.armor[5 - std::to_underlying(slot)]; break;
  }
  // The pointer leads into the inventory itself, so it must not be kept across a change to that
  // cell.
  return cell != nullptr && cell->has_value() ? &**cell : nullptr;
}

std::optional<IVec3> supporting_block_pos(const BlockReads& reads, const PlayerState& p,
                                          const std::optional<IVec3>& support) {
  // The support is stored as an absolute position; if it can't be made relative, the column under
  // the feet is used.
  const std::optional<IVec3> hint = support ? reads.relative_position(*support) : std::nullopt;
  if (hint) {
    const auto [loaded, id] = reads.full_chunk_block_at(*hint);
    // An unloaded block gets empty traits, so it is never taken for a wall or gate and only its
    // column is used.
    const BlockTraits traits = loaded ? reads.world.world->traits(id) : BlockTraits{};
    if (traits.has(BlockFlag::Wall) || traits.has(BlockFlag::FenceGate)) return hint;
  }
  // The small excess over one half matters at half heights: feet at 64.5 give 63.999999 and so
  // block 63, not 64.
  const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - static_cast<double>(0.500001f));
  if (!y) return std::nullopt;
  // A player can stand over an edge: with feet at x 10.2 held up by the block at x 9, column 9 is
  // read rather than 10.
  if (hint) return IVec3{hint->x, *y, hint->z};
  const std::optional<std::int32_t> x = checked_floor_i32(p.position[0]);
  const std::optional<std::int32_t> z = checked_floor_i32(p.position[2]);
  if (!x || !z) return std::nullopt;
  return IVec3{*x, *y, *z};
}

Result<void> refresh_armor_values(const PlayerInventory& inventory, const PlayerAttributes& attributes,
                                  const ActiveRegistries& registries, PlayerPhaseState& phases,
                                  SurvivalState& survival) {
  const std::uint64_t revision = inventory.revision;
  std::optional<std::uint64_t>& key = phases.armor_key;
  // An empty key equals no revision, so the first call always computes.
  if (key == revision) return {};
  // Keyed before computing: a failure waits for the next inventory change.
  key = revision;
  Result<std::pair<double, double>> values =
      inventory::armor_and_toughness(attributes.armor, attributes.armor_toughness, inventory, registries);
  if (!values) {
    // Cleared so that values from the previous equipment don't stay in force after a failure.
    survival.armor_values.reset();
    return std::unexpected(std::move(values.error()));
  }
  survival.armor_values = *values;
  return {};
}

void refresh_armor(const PlayerInventory& inventory, const PlayerAttributes& attributes, const WorldTables& installed,
                   PlayerPhaseState& phases, SurvivalState& survival, GameMessages& messages) {
  // The lambdas select the template overload, which builds the registry only if the revision has
  // changed.
  refresh_armor(
      inventory, attributes, [&installed] { return ActiveRegistries(registry_or_empty(installed)); }, phases, survival,
      [&messages](std::string_view prefix, const Error& error) {
        messages.status.push_back(std::string(prefix) + error.to_string());
      });
}

void tick_effects(LoadedGame& game) {
  PlayerPhaseState& s = game.player_phases;
  const TickEffectLatch armed{true, game.inventory->revision, game.ticks.light_revision};
  // Equal only after a failure at these same two revisions, which keeps the same error from being
  // reported every tick.
  if (s.tick_effect_latch == armed) return;

  const auto failed = [&](const Error& error) {
    s.tick_effect_latch = armed;
    game.ticks.location_effects_inexact = 1;
    game.messages.status.push_back(std::string(kTickEffectFailure) + error.to_string());
  };

  // Keyed by inventory alone, so a retry after a light change reuses the collected sources. A
  // failed collection stores nothing and is tried again.
  if (!s.tick_effect_sources || s.tick_effect_sources->revision != armed.inventory_revision) {
    Result<std::vector<TickEffectSource>> sources = collect_sources(game);
    if (!sources) return failed(sources.error());
    s.tick_effect_sources = TickEffectSources{armed.inventory_revision, std::move(*sources)};
  }
  // With no sources the block under the player is never looked up, so it can't cause a failure.
  if (s.tick_effect_sources->entries.empty()) return;

  Result<Evaluated> evaluated = evaluate(game, s.tick_effect_sources->entries);
  if (!evaluated) return failed(evaluated.error());
  // With `set` false the latch can't match `armed`, so evaluation runs again next tick.
  s.tick_effect_latch.set = false;
  // Written back only after every source succeeded; a failed tick consumes no random numbers.
  game.randoms.world_random = evaluated->world_random;
  game.randoms.player_random = evaluated->player_random;
  const PlayerState& p = game.player;
  const std::array<double, 3> at = world_point(game.world, p.position);
  const std::uint64_t stamp = next_tick_stamp(game.driver.ticks_completed);
  for (const TickEvent& e : evaluated->events) {
    if (const auto* sound = std::get_if<TickSoundEvent>(&e)) {
      bounded_sound_queue::push_owned(game.queues.sound_events, at, sound->sound->to_string(), sound->volume,
                                      sound->pitch);
    } else {
      const auto& particle = std::get<TickParticleEvent>(e);
      const double speed = static_cast<double>(particle.speed);
      // The direction is scaled by the speed here: a velocity of 0.5 at speed 0.1 is queued as
      // 0.05.
      game.queues.plant_particles.push(PlantParticle{stamp, particle.x, particle.y, particle.z,
                                                     particle.velocity_x * speed, particle.velocity_y * speed,
                                                     particle.velocity_z * speed});
    }
  }
}

}  // namespace loam::equipment_phase
