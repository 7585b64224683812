// The armour cache after an inventory change, beside one collection of the same six stacks'
// modifiers in the same run so the figure is a ratio, and the attack cooldown's refresh when nothing
// changed, which must neither collect nor allocate (allocations per call are counted).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/counting_allocator.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "persistence/snbt.h"
#include "session/items/attack_cooldown.h"
#include "session/items/component_patch.h"
#include "session/items/equipment_attributes.h"

namespace loam {
namespace {

// The patch is validated before the last line moves the parsed components into the stack, since
// the check reads them. An accepted patch supplies the stack's size limit; any other falls back to
// a limit of 1, which the count of 1 still fits.
ItemStack checked(const std::string& id, const std::string& patch) {
  NbtTag components = snbt::parse_root(tarn::from_str(patch)).value();
  const PatchCheck check = ComponentPatch::validate(id, components);
  return ItemStack::make(id, 1, check.accepted ? check.max_stack_size : 1, std::move(components)).value();
}

// The ids registered here must match those in the patches that `outfit` writes, because the stacks
// name their enchantments by id only.
Shared<ActiveRegistries> registries() {
  EnchantmentRegistry registry;
  EnchantmentDefinition sturdy;
  sturdy.slot_groups = {"armor"};
  sturdy.attribute_effects.push_back(AttributeEffect{ResourceId{"voxelmoor", "armor"},
                                                     ResourceId{"voxelmoor", "sturdy"}, AttributeOperation::AddValue,
                                                     LevelBasedValue::constant(1.0f)});
  registry.definitions.emplace(ResourceId{"voxelmoor", "sturdy"}, sturdy);
  // This one has no attribute effects, so the sword's enchantment has a definition to be found but
  // none of its own modifiers to contribute.
  EnchantmentDefinition keen;
  keen.slot_groups = {"mainhand"};
  registry.definitions.emplace(ResourceId{"voxelmoor", "keen"}, keen);
  return Shared<ActiveRegistries>::make(Shared<EnchantmentRegistry>::make(std::move(registry)));
}

// Fills four armour slots, one main slot and the offhand. The registries are set as well because
// the benchmarks dereference them without a check.
PlayerInventory outfit() {
  PlayerInventory inventory = PlayerInventory::make();
  const std::string worn = "{'voxelmoor:damage':5,'voxelmoor:enchantments':{'voxelmoor:sturdy':2}}";
  inventory.armor[0] = checked("voxelmoor:diamond_helmet", worn);
  inventory.armor[1] = checked("voxelmoor:diamond_chestplate", worn);
  inventory.armor[2] = checked("voxelmoor:diamond_leggings", worn);
  inventory.armor[3] = checked("voxelmoor:diamond_boots", worn);
  inventory.main[0] = checked("voxelmoor:diamond_sword", "{'voxelmoor:enchantments':{'voxelmoor:keen':3}}");
  inventory.offhand = checked("voxelmoor:shield", "{}");
  inventory.registries = registries();
  return inventory;
}

void BM_CollectSixStacksOnce(benchmark::State& state) {
  const PlayerInventory inventory = outfit();
  const AttributeInstance armor;
  for (auto _ : state) {
    auto collected = inventory::collect_attribute_modifiers(armor, inventory, **inventory.registries, "armor");
    benchmark::DoNotOptimize(collected);
  }
}
BENCHMARK(BM_CollectSixStacksOnce);

void BM_ArmorCacheRefreshChanged(benchmark::State& state) {
  PlayerInventory inventory = outfit();
  ArmorCache cache = ArmorCache::make();
  // The cache starts with the same registries as the inventory, so the revision is what differs
  // from one refresh to the next.
  cache.registries = *inventory.registries;
  for (auto _ : state) {
    // The stacks stay the same; raising the revision alone marks the inventory as changed, so that
    // each pass evaluates the armour again.
    ++inventory.revision;
    if (!cache.refresh(inventory)) state.SkipWithError("armour evaluation failed");
    benchmark::DoNotOptimize(cache.cached_values);
  }
}
BENCHMARK(BM_ArmorCacheRefreshChanged);

void BM_AttackCooldownRefreshUnchanged(benchmark::State& state) {
  const PlayerInventory inventory = outfit();
  const ActiveEffects effects;
  AttackCooldown cooldown;
  AttributeInstance saved;
  saved.base = 4.0;
  if (!attack_cooldown::restore(cooldown, saved, effects)) state.SkipWithError("restore failed");
  // The first evaluation happens here, outside the loop, so the timed calls find the inventory,
  // effects and registries as this one left them.
  if (!attack_cooldown::refresh_player(cooldown, inventory, effects, **inventory.registries, false)) {
    state.SkipWithError("first evaluation failed");
  }
  // Read after the restore and the first refresh, so their allocations stay out of the figure.
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    if (!attack_cooldown::refresh_player(cooldown, inventory, effects, **inventory.registries, false)) {
      state.SkipWithError("refresh failed");
    }
    benchmark::DoNotOptimize(cooldown.value);
  }
  // Dividing as doubles keeps rare allocations visible: 1 allocation over 1000 iterations shows as
  // 0.001, where integer division would give 0.
  state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(bench::allocations.load() - before) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AttackCooldownRefreshUnchanged);

}  // namespace
}  // namespace loam
