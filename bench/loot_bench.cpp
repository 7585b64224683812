// Loot tables and recipes at world opening and in play: loading the 355 block tables and a full recipe
// set (1,300 recipes, 1,200 advancements, 200 item tags) beside reading and parsing the same files once
// in the same run, which is the floor any loader must pay; the chest loot (50 chest tables beside the
// block tables) loaded on its own and after the block loot, as the opening loads it; rolling an ore
// table; matching a full 3×3 grid.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/loot/loot_json.h"
#include "gamedata/loot/loot_tables.h"
#include "gamedata/recipes/recipes.h"
#include "testing/data_pack_fixture.h"

namespace loam {
namespace {

constexpr int kRecipes = 1300;
constexpr int kAdvancements = 1200;
constexpr int kItemTags = 200;
constexpr int kChestTables = 50;

constexpr std::string_view kOreTable =
    R"({"type":"voxelmoor:block","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:alternatives","children":[
  {"type":"voxelmoor:item","name":"diamond_ore","condition":{"type":"voxelmoor:match_tool","predicate":{"predicates":{"voxelmoor:enchantments":[{"enchantments":"silk_touch","levels":{"min":1}}]}}}},
  {"type":"voxelmoor:item","name":"diamond","modifier":[{"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:ore_drops"},{"type":"voxelmoor:explosion_decay"}]}]}]}]})";

struct Fixture {
  testing::DataPackFixture data;
  std::unique_ptr<GameResources> resources;
  std::vector<std::string> paths;  // every file the loaders read
};

const Fixture& fixture() {
  static const std::unique_ptr<Fixture> f = [] {
    auto made = std::make_unique<Fixture>();
    auto add = [&](std::string path, std::string_view text) {
      made->data.file(path, text);
      made->paths.push_back(std::move(path));
    };
    for (const std::string& name : loot_json::block_table_names()) {
      add(fmt::format("data/voxelmoor/loot_table/blocks/{}.json", name), kOreTable);
    }
    for (int i = 0; i < kItemTags; ++i) {
      add(fmt::format("data/voxelmoor/tags/item/t{}.json", i),
          i % 4 == 0 && i > 0 ? fmt::format(R"({{"values":["item{}","#t{}"]}})", i, i - 1)
                              : fmt::format(R"({{"values":["item{}","item{}"]}})", i, i + 1));
    }
    for (int i = 0; i < kRecipes; ++i) {
      add(fmt::format("data/voxelmoor/recipe/r{}.json", i),
          i % 2 == 0 ? fmt::format(R"({{"type":"voxelmoor:crafting_shaped","pattern":["#x#","x#x","#x#"],
              "key":{{"#":"#t{}","x":"item{}"}},"result":{{"id":"out{}"}}}})",
                                   i % kItemTags, i, i)
                     : fmt::format(R"({{"type":"voxelmoor:crafting_shapeless","ingredients":["item{}","#t{}","item{}"],
              "result":{{"id":"out{}","count":2}}}})",
                                   i, i % kItemTags, i + 1, i));
    }
    for (int i = 0; i < kAdvancements; ++i) {
      add(fmt::format("data/voxelmoor/advancement/a{}.json", i),
          fmt::format(R"({{"rewards":{{"recipes":["r{}"]}},"criteria":{{"has":{{"trigger":"voxelmoor:inventory_changed",
              "conditions":{{"items":[{{"items":"#t{}"}}]}}}}}}}})",
                      i, i % kItemTags));
    }
    // Not among the files the loaders of the rows above read.
    for (int i = 0; i < kChestTables; ++i) {
      made->data.file(
          fmt::format("data/voxelmoor/loot_table/chests/c{}.json", i),
          fmt::format(R"({{"type":"voxelmoor:chest","pools":[{{"rolls":{{"type":"voxelmoor:uniform","min":1,"max":4}},
              "entries":[{{"type":"voxelmoor:item","name":"item{}","weight":3}},{{"type":"voxelmoor:item","name":"item{}"}}]}}]}})",
                      i, i + 1));
    }
    made->resources = std::make_unique<GameResources>(made->data.open());
    return made;
  }();
  return *f;
}

void BM_ReadAndParseBaseline(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const std::string& path : f.paths) {
      auto bytes = f.resources->read_data(path);
      benchmark::DoNotOptimize(data_document::parse(**bytes));
    }
  }
}
BENCHMARK(BM_ReadAndParseBaseline)->Unit(benchmark::kMillisecond);

void BM_LoadTablesAndRecipes(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto tables = loot_json::block_tables(*f.resources);
    auto recipes = recipes::load_all(*f.resources);
    if (!tables || !recipes || recipes->recipes.size() != kRecipes) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(tables);
    benchmark::DoNotOptimize(recipes);
  }
}
BENCHMARK(BM_LoadTablesAndRecipes)->Unit(benchmark::kMillisecond);

// after_block_loot:0 reads every loot table, the block tables too; :1 passes over those the block
// loot loaded, as the opening does.
void BM_ChestLootForSession(benchmark::State& state) {
  const Fixture& f = fixture();
  const bool after_block_loot = state.range(0) != 0;
  const Result<BlockLootTables> blocks = loot_json::block_tables(*f.resources);
  if (!blocks) state.SkipWithError("block loot failed");
  for (auto _ : state) {
    auto chests = after_block_loot ? loot_tables::load_for_session(*f.resources, *blocks)
                                   : loot_tables::load_for_session(*f.resources);
    if (!chests || chests->tables.size() != kChestTables) state.SkipWithError("chest loot failed");
    benchmark::DoNotOptimize(chests);
  }
}
BENCHMARK(BM_ChestLootForSession)->ArgName("after_block_loot")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RollOreTable(benchmark::State& state) {
  const Fixture& f = fixture();
  const LootTable table = *LootTable::parse(*data_document::parse(kOreTable), *f.resources, "voxelmoor:block");
  const ToolContext tool{"voxelmoor:iron_pickaxe", 1, {{*ResourceId::parse("fortune"), 3}}};
  Lcg48Random lcg(1);
  RandomSourceOf random(lcg);
  for (auto _ : state) {
    auto drops = table.roll(tool, &random, {});
    benchmark::DoNotOptimize(drops);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RollOreTable);

void BM_MatchFullGrid(benchmark::State& state) {
  const Fixture& f = fixture();
  const RecipeSet set = *recipes::load_all(*f.resources);
  // The last shaped recipe, so every nine-cell recipe before it is tried.
  const int last = kRecipes - 2;
  const std::string tag_item = fmt::format("voxelmoor:item{}", last % kItemTags);
  const std::string plain = fmt::format("voxelmoor:item{}", last);
  std::vector<std::optional<std::string>> grid;
  for (int cell = 0; cell < 9; ++cell) grid.emplace_back(cell % 2 == 0 ? tag_item : plain);
  for (auto _ : state) {
    const Recipe* found = set.matching_recipe(3, 3, grid);
    if (!found) state.SkipWithError("no match");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchFullGrid);

}  // namespace
}  // namespace loam
