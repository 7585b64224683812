// Loading a full-size enchantment set (45 enchantments, 50 damage types, 30 damage-type tags in two
// layers) beside reading and parsing the same files bare in the same run: the load should stay within
// twice the baseline, as the alternating benchmark's median ratio reports. Then the protection of four armour pieces of
// three enchantments each, counted in hurts per second (target: at least a million).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_effects.h"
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
  std::vector<std::string> tag_paths;      // read over both layers, as the load merges them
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
      made->tag_paths.push_back(fmt::format("data/voxelmoor/tags/damage_type/tag_{}.json", i));
      made->data.file(made->tag_paths.back(),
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

// The bare work of the same load: every enchantment and damage type file read and parsed once, and every
// layer of the damage-type tag files.
void read_and_parse_documents(const Fixture& f) {
  for (const std::string& path : f.paths) {
    const auto bytes = f.resources->read_data(path).value().value();
    benchmark::DoNotOptimize(data_document::parse(std::span<const std::uint8_t>(bytes)).value());
  }
}

void read_and_parse_tags(const Fixture& f) {
  for (const std::string& path : f.tag_paths) {
    const auto layers = f.resources->read_data_layers(path).value();
    for (const Bytes& layer : layers) {
      benchmark::DoNotOptimize(data_document::parse(std::span<const std::uint8_t>(layer)).value());
    }
  }
}

void read_and_parse_once(const Fixture& f) {
  read_and_parse_documents(f);
  read_and_parse_tags(f);
}

void BM_ReadAndParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) read_and_parse_once(f);
}
BENCHMARK(BM_ReadAndParseBaseline)->Unit(benchmark::kMillisecond);

// The bar's figure: the load and its baseline timed in turn within one loop, so that the machine's load
// swings reach both alike, and compared by their medians.
void BM_LoadAllOverBaseline(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Fixture& f = fixture();
  std::vector<double> load;
  std::vector<double> bare;
  std::vector<double> documents;  // the bare reads without the tag files, for comparison
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (auto _ : state) {
    const auto start = Clock::now();
    read_and_parse_documents(f);
    const auto documents_read = Clock::now();
    read_and_parse_tags(f);
    const auto between = Clock::now();
    benchmark::DoNotOptimize(enchantment_json::load_all(*f.resources).value());
    const auto end = Clock::now();
    documents.push_back(ms(documents_read - start));
    bare.push_back(ms(between - start));
    load.push_back(ms(end - between));
  }
  auto median = [](std::vector<double>& samples) {
    std::ranges::sort(samples);
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
  };
  const double load_ms = median(load);
  const double bare_ms = median(bare);
  state.counters["load_ms"] = load_ms;
  state.counters["bare_ms"] = bare_ms;
  state.counters["ratio"] = bare_ms > 0 ? load_ms / bare_ms : 0.0;
  const double documents_ms = median(documents);
  state.counters["documents_ms"] = documents_ms;
}
BENCHMARK(BM_LoadAllOverBaseline)->Unit(benchmark::kMillisecond);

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
