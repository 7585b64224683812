/*
 * Runs the player's location enchantments on the caller's working copies and repacks the result as
 * an outcome, applying nothing to the game itself. The mode picks the run; state, inventory and
 * random are handed over by reference, so the caller reads their new values from the input it
 * passed.
 */
#include "session/blocks/movement/location_effects.h"

#include <utility>

#include "session/items/location_enchantments.h"

namespace loam::location_effects {

Result<LocationEffectOutcome> evaluate(const WorldTables& installed, LocationEffectMode mode,
                                       LocationEffectInput& input) {
  // Fails before the input is touched, so no random draw is spent.
  if (!installed.enchantments) return fail("location enchantment registry is unavailable");
  location_enchantments::LocationContext context;
  context.supporting_block = input.supporting_block.name;
  context.is_flying = input.flying;
  context.is_on_ground = input.on_ground;
  context.no_item_damage = input.creative_or_spectator;
  const EnchantmentRegistry& registry = **installed.enchantments;
  // Both runs take the same arguments, so the mode changes only which slots are evaluated.
  Result<LocationEffectResult> run =
      mode == LocationEffectMode::BlockChanged
          ? location_enchantments::run_location_effects(input.state, input.inventory, registry, context, input.random)
          : location_enchantments::apply_effects(input.state, input.inventory, registry, context, input.random);
  if (!run) return std::unexpected(std::move(run).error());
  LocationEffectResult& result = *run;
  LocationEffectOutcome outcome;
  outcome.broken_items.assign(result.broken_items.begin(), result.broken_items.end());
  // Moved out of `run`, which is not read again for these.
  outcome.disks = std::move(result.disk_requests);
  outcome.modifiers_changed = result.attributes_changed;
  outcome.inventory_changed = result.equipment_changed;
  outcome.touched_modifiers = std::move(result.touched_modifiers);
  return outcome;
}

}  // namespace loam::location_effects
