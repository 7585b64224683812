// The tooltip of a netherite sword with ten enchantments (one of them adding an attribute
// modifier), 256 lore lines and its built-in attack modifiers, built the way the container screens
// build it on every GUI frame. Bar: under 167 microseconds a call, a hundredth of a 60 fps frame.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "render/items/attribute_tooltip.h"
#include "resources/item_registry.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

// The position in this list sets an enchantment's level, its text and whether it enters the
// tooltip order, so reordering the names changes the fixture.
constexpr std::array<std::string_view, 10> kEnchantments = {"sharpness",       "unbreaking", "mending",       "looting",
                                                            "fire_aspect",     "knockback",  "sweeping_edge", "smite",
                                                            "vanishing_curse", "swiftness"};

// Gathers the tables and the stack that build_item_tooltip reads. The constructor does the JSON
// parsing and id formatting, which keeps both out of the timed loop.
struct Setup {
  GuiAssets assets;
  EnchantmentTooltips enchantments;
  ItemStack stack;

  Setup() {
    assets.language_table = {{"item.voxelmoor.netherite_sword", "Netherite Sword"},
                             {"attribute.modifier.equals.0", "%s %s"},
                             {"attribute.modifier.plus.0", "+%s %s"},
                             {"attribute.modifier.plus.1", "+%s%% %s"},
                             {"attribute.name.attack_damage", "Attack Damage"},
                             {"attribute.name.attack_speed", "Attack Speed"},
                             {"item.modifiers.mainhand", "When in Main Hand:"}};
    // Covers levels 1 to 10, although the stack below only uses 1 to 5.
    for (int level = 1; level <= 10; ++level) {
      assets.language_table.emplace(fmt::format("enchantment.level.{}", level), fmt::format("L{}", level));
    }
    ItemRegistry registry;
    std::int32_t next = 0;
    (void)ItemRegistry::insert_id(registry, next, "netherite_sword", false, kRarityCommon);
    assets.item_registry = Shared<ItemRegistry>::make(std::move(registry));

    testing::Compound levels;
    // For i = 6, sweeping_edge gets the text "Enchantment 6", level 6 % 5 + 1 = 2 and a place in
    // the tooltip order. For i = 9, swiftness gets level 5 and no place in it.
    for (std::size_t i = 0; i < kEnchantments.size(); ++i) {
      const std::string id = fmt::format("voxelmoor:{}", kEnchantments[i]);
      const std::string key = fmt::format("enchantment.voxelmoor.{}", kEnchantments[i]);
      assets.language_table.emplace(key, fmt::format("Enchantment {}", i));
      EnchantmentTooltipEntry entry{testing::Compound{{"translate", testing::str(key)}}, 5, std::nullopt};
      if (kEnchantments[i] == "swiftness") {
        entry.attributes = enchantment_json::parse_attributes(nlohmann::json::parse(R"({"slots": ["mainhand"],
            "effects": {"attributes": [{"attribute": "voxelmoor:movement_speed", "id": "voxelmoor:swift",
            "operation": "add_multiplied_base", "amount": {"type": "linear", "base": 0.1,
            "per_level_above_first": 0.1}}]}})"))
                               .value();
      }
      // The entry is moved in only after its attributes are set, while the id is copied because
      // the next line may still need it.
      enchantments.entries.emplace(id, std::move(entry));
      // Only even positions are listed, so five enchantments have an entry but no place in the
      // order, and the builder is given both cases.
      if (i % 2 == 0) enchantments.tooltip_order.push_back(id);
      levels.put(kEnchantments[i], NbtTag(static_cast<std::int32_t>(i % 5 + 1)));
    }
    enchantments.curses.insert("voxelmoor:vanishing_curse");

    std::vector<NbtTag> lore;
    // Each line carries its own number, so no two lore texts are equal.
    for (int i = 0; i < 256; ++i) {
      lore.push_back(testing::Compound{{"text", testing::str(fmt::format("Line {} of the old tale", i))}});
    }
    testing::Compound components;
    components.put("voxelmoor:enchantments", levels);
    components.put("voxelmoor:lore", testing::list(TagId::Compound, std::move(lore)));
    stack.id = "voxelmoor:netherite_sword";
    stack.components = components.build();
  }
};

void BM_BuildItemTooltip(benchmark::State& state) {
  // Built once and const, so each iteration gets the same input.
  const Setup setup;
  const PlayerAttackBase base{true, 1.0, 4.0};
  std::size_t lines = 0;
  for (auto _ : state) {
    // The tooltip is a fresh local on each pass, so the time includes destroying it as well as
    // building it.
    auto tooltip = attribute_tooltip::build_item_tooltip(setup.stack, setup.assets, setup.enchantments, base);
    lines = tooltip.size();
    benchmark::DoNotOptimize(tooltip.data());
  }
  // The size of the last tooltip stands for all of them, as the input never changes.
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_BuildItemTooltip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
