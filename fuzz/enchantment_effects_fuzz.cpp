/*
 * Feeds one parsed JSON value to a series of independent enchantment readers and exercises what
 * several of them accept. Input that is not JSON ends the run early; after that, a reader's
 * refusal only skips its own block, so one value can pass through several of them. Apart from the
 * explicit checks on level-based values, results are discarded, and a failure shows itself as a
 * crash, an abort or a sanitizer report. The scratch resources are shared by all inputs, while
 * random sources and action lists are made afresh inside the loops.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "core/random.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "gamedata/enchantments/enchantment_value.h"
#include "gamedata/enchantments/level_value.h"
#include "gamedata/environment/easing.h"

namespace {

constexpr std::array<std::uint32_t, 5> kLevels = {0, 1, 3, 5, 255};
constexpr std::array<loam::EquipmentSlot, 3> kSlots = {loam::EquipmentSlot::Feet, loam::EquipmentSlot::Mainhand,
                                                       loam::EquipmentSlot::Head};

// What a level-based value promises once read: every number finite, a clamped node's bounds in order.
void check_value(const loam::LevelBasedValue& value) {
  // These fields are checked whatever the kind, so one that the kind does not use must be finite
  // too.
  for (const float number : {value.value, value.base, value.per_level_above_first, value.added, value.min, value.max}) {
    if (!std::isfinite(number)) std::abort();
  }
  for (const float number : value.values) {
    if (!std::isfinite(number)) std::abort();
  }
  // Equal bounds pass: min 2 with max 2 is accepted, while min 3 with max 2 aborts.
  if (value.kind == loam::LevelBasedValue::Kind::Clamped && !(value.min <= value.max)) std::abort();
  // The recursion has no depth limit of its own and ends only at values with an empty nested list.
  for (const loam::LevelBasedValue& nested : value.nested) check_value(nested);
}

loam::fuzz::ScratchResources make_scratch() {
  loam::fuzz::ScratchResources scratch;
  scratch.put("data/voxelmoor/tags/block/ice.json", R"({"values":["voxelmoor:ice","voxelmoor:packed_ice"]})");
  scratch.put("data/voxelmoor/tags/block/replaceable.json", R"({"values":["voxelmoor:air","voxelmoor:water"]})");
  return scratch;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input is one JSON value, read as each reader of an enchantment's effects reads its part of the
// document: the whole document's location-changed and tick effects, repair and item-damage effects, and
// the value as one location effect, tick effect, value effect, level-based value, float provider, particle
// position, item-damage requirement and easing. What reads is then applied as a worn enchantment applies
// it, at a few levels and in a few slots.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and kept for the life of the process, so the tag files are not set up
  // again for each input.
  static loam::fuzz::ScratchResources scratch = make_scratch();
  loam::fuzz::begin_input();
  // The final false turns exceptions off: malformed text yields a discarded value, tested next,
  // instead of a throw.
  const auto value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  loam::fuzz::reached_reader();
  const auto& resources = scratch.resources();

  if (const auto effects = loam::enchantment_json::parse_location_effects(resources, value)) {
    for (const auto& entry : effects->effects) {
      for (const std::uint32_t level : kLevels) {
        // Fresh for each level, so actions cannot pile up across levels; the two calls below share
        // it with their flags swapped.
        std::vector<loam::LocationEffectAction> actions;
        (void)loam::location_effects::evaluate(entry.effect, level, loam::EquipmentSlot::Feet, false, true, actions);
        (void)loam::location_effects::evaluate(entry.effect, level, loam::EquipmentSlot::Feet, true, false, actions);
      }
    }
  }
  if (const auto effects = loam::enchantment_json::parse_tick_effects(resources, value)) {
    loam::TickContext context;
    context.y = 64;
    context.velocity_x = 0.2;
    context.width = 0.6f;
    context.height = 1.8f;
    context.location.block = "voxelmoor:ice";
    for (const std::uint32_t level : kLevels) {
      // The level is held in two places, and both must change together or the location part would
      // keep the previous level.
      context.level = level;
      context.location.level = level;
      for (const loam::EquipmentSlot slot : kSlots) {
        // Fixed seeds, renewed for each slot, make a run repeatable and keep one slot's draws from
        // shifting the next one's.
        loam::Lcg48Random requirements(1);
        loam::Lcg48Random draws(2);
        (void)loam::enchantment_effects::evaluate_tick(*effects, slot, context, requirements, draws);
      }
    }
  }
  // Both layers must hold a value before the double dereference below.
  if (const auto repair = loam::enchantment_json::parse_repair_with_xp(value); repair && *repair) {
    for (const loam::ValueEffect& effect : **repair) (void)effect.apply(1, 4.0f);
  }
  (void)loam::enchantment_json::parse_effect_map(value, "item_damage");
  (void)loam::enchantment_json::parse_effect_map(value, "block_experience");

  if (const auto effect = loam::location_effects::parse(resources, value, 0)) {
    for (const std::uint32_t level : kLevels) {
      std::vector<loam::LocationEffectAction> actions;
      if (!loam::location_effects::evaluate(*effect, level, loam::EquipmentSlot::Legs, false, true, actions)) continue;
      for (const auto& action : actions) {
        // get_if gives null for the other action kinds, which are passed over. The second position
        // is extreme on purpose: 1e300 fits no integer type, so an unguarded conversion to a block
        // coordinate would be undefined behaviour.
        if (const auto* disk = std::get_if<loam::ReplaceDiskAction>(&action)) {
          (void)loam::replace_disk::region_at(*disk, {0.5, 64.0, -0.5});
          (void)loam::replace_disk::region_at(*disk, {3.0e7, -2048.0, 1e300});
        }
      }
    }
  }
  (void)loam::tick_effects::parse(value);
  (void)loam::tick_effects::parse_velocity_source(value);
  if (const auto effect = loam::ValueEffect::parse(value, 0)) {
    for (const std::uint32_t level : kLevels) (void)effect->apply(level, 2.5f);
  }
  if (const auto level_value = loam::LevelBasedValue::parse(value, 0)) {
    // Checked before evaluation, so a bad field aborts here and not somewhere in the arithmetic.
    check_value(*level_value);
    for (const std::uint32_t level : kLevels) (void)level_value->evaluate(level);
  }
  if (const auto provider = loam::FloatProvider::parse(value)) {
    loam::Lcg48Random random(3);
    (void)provider->sample(random);
  }
  (void)loam::ParticlePosition::parse(value);
  (void)loam::item_damage_predicate::parse(&value, 0);
  (void)loam::easing::parse(&value);
  return 0;
}
