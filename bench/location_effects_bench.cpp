// The per-tick fast path of the location effects on an unenchanted outfit, beside a bare scan of the
// six equipment patches for the enchantments key in the same run so the figure is a ratio, and one
// equipment-change run with enchanted boots. Allocations per call are counted.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/counting_allocator.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "persistence/snbt.h"
#include "session/items/component_patch.h"
#include "session/items/location_enchantments.h"

namespace loam {
namespace {

// Validation has to come before the return, which moves the components into the stack. A patch
// that is not accepted falls back to a maximum stack size of 1.
ItemStack checked(const std::string& id, const std::string& patch) {
  NbtTag components = snbt::parse_root(tarn::from_str(patch)).value();
  const PatchCheck check = ComponentPatch::validate(id, components);
  return ItemStack::make(id, 1, check.accepted ? check.max_stack_size : 1, std::move(components)).value();
}

// No item here carries the enchantments key. The armor and the sword have a damage component, so
// those patches are not empty, while the shield's is. Armor runs from helmet at 0 to boots at 3,
// and the benchmarks below rely on that order.
PlayerInventory plain_outfit() {
  PlayerInventory inventory = PlayerInventory::make();
  const std::string worn = "{'voxelmoor:damage':5}";
  inventory.armor[0] = checked("voxelmoor:diamond_helmet", worn);
  inventory.armor[1] = checked("voxelmoor:diamond_chestplate", worn);
  inventory.armor[2] = checked("voxelmoor:diamond_leggings", worn);
  inventory.armor[3] = checked("voxelmoor:diamond_boots", worn);
  inventory.main[0] = checked("voxelmoor:diamond_sword", "{'voxelmoor:damage':3}");
  inventory.offhand = checked("voxelmoor:shield", "{}");
  return inventory;
}

// `before` must be read right before the timed loop, so that setup allocations stay out of the
// figure. For example, 3000 allocations over 1000 iterations report 3 per call.
void count_allocations(benchmark::State& state, std::int64_t before) {
  state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(bench::allocations.load() - before) /
                                                         static_cast<double>(state.iterations()));
}

// What the fast path must at least do: look at the six patches for the key.
void BM_BareScanOfSixPatches(benchmark::State& state) {
  const PlayerInventory inventory = plain_outfit();
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    bool found = false;
    // Pointers to the cells, so that no stack is copied and the scan adds no allocations of its
    // own.
    const std::optional<ItemStack>* cells[] = {&inventory.main[inventory.selected_slot],
                                               &inventory.offhand,
                                               &inventory.armor[3],
                                               &inventory.armor[2],
                                               &inventory.armor[1],
                                               &inventory.armor[0]};
    for (const std::optional<ItemStack>* cell : cells) {
      // An empty cell stops at the first test and is never dereferenced. The loop has no early
      // exit, so all six cells are visited whatever is found.
      found |= *cell && (*cell)->components.compound_get("voxelmoor:enchantments") != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  count_allocations(state, before);
}
BENCHMARK(BM_BareScanOfSixPatches);

void BM_AnyEnchantedEquipmentUnenchanted(benchmark::State& state) {
  const PlayerInventory inventory = plain_outfit();
  // A default state, with no effects recorded from an earlier run, so the call has just the plain
  // outfit to judge.
  const LocationEffectState location;
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    bool any = location_enchantments::any_enchanted_equipment(location, inventory);
    benchmark::DoNotOptimize(any);
  }
  count_allocations(state, before);
}
BENCHMARK(BM_AnyEnchantedEquipmentUnenchanted);

// Registers one enchantment, swift, for the feet slot group with a single attribute effect. Both
// maps need an entry under the same id, and the definition is copied into the first before the
// effects are moved into the second.
EnchantmentRegistry swift_registry() {
  EnchantmentRegistry registry;
  LocationEffects effects;
  effects.definition.slot_groups = {"feet"};
  ConditionalLocationEffect effect;
  effect.effect.kind = LocationEffect::Kind::Attribute;
  effect.effect.attribute = ResourceId{"voxelmoor", "movement_speed"};
  effect.effect.id = ResourceId{"voxelmoor", "swift"};
  effect.effect.amount = LevelBasedValue::constant(0.5f);
  effects.effects.push_back(std::move(effect));
  registry.definitions.emplace(ResourceId{"voxelmoor", "swift"}, effects.definition);
  registry.location_effects.emplace(ResourceId{"voxelmoor", "swift"}, std::move(effects));
  return registry;
}

// Boots put on: the run removes nothing, evaluates slot 2 and commits its copies.
void BM_EquipmentChangeRunEnchantedBoots(benchmark::State& state) {
  const EnchantmentRegistry registry = swift_registry();
  PlayerInventory inventory = plain_outfit();
  // Replaces the plain boots with a pair carrying swift at level 2, the one enchanted item in the
  // outfit.
  inventory.armor[3] = checked("voxelmoor:diamond_boots", "{'voxelmoor:enchantments':{'voxelmoor:swift':2}}");
  const location_enchantments::LocationContext context{"voxelmoor:stone", false, true, false, false};
  const LocationEffectState fresh;
  // Seeded once outside the loop, so the generator carries on from pass to pass instead of
  // restarting.
  Lcg48Random random(1);
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    // Starting from a copy of the fresh state makes every pass see the boots as newly put on. With
    // one state kept across passes, later ones could find the effect already applied. The copy is
    // part of the measured time and allocations.
    LocationEffectState location = fresh;
    auto result = location_enchantments::apply_effects(location, inventory, registry, context, random);
    // One swift effect on one pair of boots must touch exactly one modifier; any other count means
    // the run did not do the work being timed.
    if (!result || result->touched_modifiers.size() != 1) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(result);
  }
  count_allocations(state, before);
}
BENCHMARK(BM_EquipmentChangeRunEnchantedBoots);

}  // namespace
}  // namespace loam
