// Loading a full-size enchantment set (45 enchantments, 50 damage types, 30 damage-type tags in two
// layers) beside reading and parsing the same files bare in the same run: the load should stay within
// twice the baseline. Then the protection of four armour pieces of three enchantments each, counted in
// hurts per second (target: at least a million).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <optional>

#include "gamedata/data_document.h"
#include "gamedata/enchantment_effects.h"
#include "testing/data_pack_fixture.h"

namespace {

using namespace loam;

constexpr int kEnchantments = 45;
constexpr int kDamageTypes = 50;
constexpr int kDamageTypeTags = 30;

std::string enchantment_document(int i) {
  return fmt::format(R"({{"slots": ["armor"], "effects": {{
      "voxelmoor:damage_protection": [{{"effect": {{"type": "add", "value": {{"type": "linear", "base": 1,
        "per_level_above_first": 1}}}}, "requirements": {{"type": "damage_source_properties",
        "predicate": {{"tags": [{{"id": "#voxelmoor:tag_{}", "expected": false}}]}}}}}},
        {{"effect": {{"type": "multiply", "factor": 0.9}}}}],
      "damage_immunity": [{{"effect": {{}}, "requirements": {{"type": "any_of", "terms": []}}}}],
      "repair_with_xp": [{{"effect": {{"type": "multiply", "factor": 2}}}}],
      "item_damage": [{{"effect": {{"type": "remove_binomial", "chance": 0.5}}}}],
      "voxelmoor:attributes": [{{"attribute": "armor", "id": "voxelmoor:bonus_{}", "operation": "add_value",
        "amount": 1}}]}}}})",
                     i % kDamageTypeTags, i);
}

struct Fixture {
  testing::DataPackFixture data;
  std::vector<std::string> paths;
  std::optional<GameResources> resources;  // opened once every file is written
};

Fixture& fixture() {
  static Fixture* f = [] {
    auto* made = new Fixture;
    for (int i = 0; i < kDamageTypes; ++i) {
      made->paths.push_back(fmt::format("data/voxelmoor/damage_type/type_{}.json", i));
      made->data.file(made->paths.back(), R"({"exhaustion": 0.1, "effects": "hurt"})");
    }
    for (int i = 0; i < kDamageTypeTags; ++i) {
      made->data.file(fmt::format("data/voxelmoor/tags/damage_type/tag_{}.json", i),
                      fmt::format(R"({{"values": ["voxelmoor:type_{}", "voxelmoor:type_{}"]}})", i, i + 1));
    }
    made->data.pack("world");
    for (int i = 0; i < kDamageTypeTags; ++i) {
      made->data.file(fmt::format("data/voxelmoor/tags/damage_type/tag_{}.json", i),
                      fmt::format(R"({{"values": ["voxelmoor:type_{}"]}})", i + 2));
    }
    for (int i = 0; i < kEnchantments; ++i) {
      made->paths.push_back(fmt::format("data/voxelmoor/enchantment/e_{}.json", i));
      made->data.file(made->paths.back(), enchantment_document(i));
    }
    made->resources.emplace(made->data.open());
    return made;
  }();
  return *f;
}

void BM_LoadAll(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(enchantment_json::load_all(*f.resources).value());
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

// The bare work of the same load: every enchantment and damage type file read and parsed once.
void BM_ReadAndParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const std::string& path : f.paths) {
      const auto bytes = f.resources->read_data(path).value().value();
      benchmark::DoNotOptimize(data_document::parse(std::span<const std::uint8_t>(bytes)).value());
    }
  }
}
BENCHMARK(BM_ReadAndParseBaseline)->Unit(benchmark::kMillisecond);

void BM_ProtectionPerHurt(benchmark::State& state) {
  static const EnchantmentRegistry registry = enchantment_json::load_all(*fixture().resources).value();
  const std::array<EquipmentSlot, 4> armour = {EquipmentSlot::Feet, EquipmentSlot::Legs, EquipmentSlot::Chest,
                                               EquipmentSlot::Head};
  std::array<ResourceId, 3> worn;
  for (int i = 0; i < 3; ++i) worn[i] = ResourceId{"voxelmoor", fmt::format("e_{}", i)};
  for (auto _ : state) {
    float total = 0;
    for (const EquipmentSlot slot : armour) {
      for (const ResourceId& enchantment : worn) {
        total = enchantment_effects::protection(registry, enchantment, 4, slot, "voxelmoor:type_5", total).value();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProtectionPerHurt);

}  // namespace
