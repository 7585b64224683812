// Tag resolution at world opening: 1,100 block ids and 700 block tags nested up to 6 levels with shared
// children, every tag resolver run in the world opener's order through the opening's one set of tag files
// (and once more with each resolver reading alone), beside reading and parsing the same tag files once in
// the same run, which is the floor any resolution must pay.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/blocks/block_transformer_files.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/single_tag.h"
#include "testing/data_pack_fixture.h"

namespace loam {
namespace {

constexpr int kBlocks = 1100;
constexpr int kTags = 700;
constexpr int kLevels = 6;
constexpr int kBlocksPerTag = 6;
// Every tag above the last level names one tag of the next level, every third a second one; children
// are picked so that neighbouring tags share them.
constexpr int kSecondChildEvery = 3;

// The tags the resolvers ask for by name; the rest of the 700 are nested below them.
const std::vector<std::string> kNamedTags = [] {
  std::vector<std::string> named = {"blocks_motion_in_heightmap",
                                    "blocks_motion_in_heightmap_no_leaves",
                                    "climbable",
                                    "occludes_vibration_signals",
                                    "dampens_vibrations",
                                    "vibration_resonators",
                                    "washed_away_by_fluids",
                                    "fire",
                                    "prevents_nearby_leaf_decay",
                                    "fences",
                                    "wooden_fences",
                                    "shulker_boxes",
                                    "suppresses_bounce",
                                    "maintains_farmland",
                                    "grows_crops",
                                    "supports_crops",
                                    "cannot_support_snow_layer",
                                    "support_override_snow_layer",
                                    "snow",
                                    "enables_bubble_column_drag_down",
                                    "enables_bubble_column_push_up",
                                    "invalid_spawn_inside",
                                    "default_immune_to",
                                    "logs"};
  for (std::string_view row : mining_tags::kRows) named.emplace_back(row);
  return named;
}();

struct Fixture {
  testing::DataPackFixture data;
  std::unique_ptr<GameResources> resources;
  IdTextSet blocks;
  std::vector<std::string> tag_paths;  // every tag file, for the baseline
};

std::string tag_name(int index) {
  return index < static_cast<int>(kNamedTags.size()) ? kNamedTags[index] : fmt::format("generated/t{}", index);
}

const Fixture& fixture() {
  static const std::unique_ptr<Fixture> f = [] {
    auto made = std::make_unique<Fixture>();
    for (int b = 0; b < kBlocks; ++b) {
      made->data.client_file(fmt::format("assets/voxelmoor/blockstates/b{}.json", b), "{}");
      made->blocks.insert(fmt::format("voxelmoor:b{}", b));
    }
    // Tag i sits at level i * kLevels / kTags; its children come from the next level, chosen so that
    // neighbouring tags share them.
    const int per_level = kTags / kLevels;
    for (int i = 0; i < kTags; ++i) {
      const int level = std::min(i / per_level, kLevels - 1);
      std::string values;
      for (int k = 0; k < kBlocksPerTag; ++k) {
        values += fmt::format(R"({}"b{}")", values.empty() ? "" : ",", (i * 37 + k * 101) % kBlocks);
      }
      if (level + 1 < kLevels) {
        const int children = i % kSecondChildEvery == 0 ? 2 : 1;
        for (int c = 0; c < children; ++c) {
          const int child = (level + 1) * per_level + (i / 2 + c * 17) % per_level;
          values += fmt::format(R"(,"#{}")", tag_name(child));
        }
      }
      const std::string path = fmt::format("data/voxelmoor/tags/block/{}.json", tag_name(i));
      made->data.file(path, fmt::format(R"({{"values":[{}]}})", values));
      made->tag_paths.push_back(path);
    }
    for (std::string_view fluid : {"water", "bubble_column_can_occupy"}) {
      const std::string path = fmt::format("data/voxelmoor/tags/fluid/{}.json", fluid);
      made->data.file(path, R"({"values":["water","flowing_water"]})");
      made->tag_paths.push_back(path);
    }
    for (std::string_view event : {"vibrations", "ignore_vibrations_sneaking"}) {
      const std::string path = fmt::format("data/voxelmoor/tags/game_event/{}.json", event);
      made->data.file(path, R"({"values":["voxelmoor:step"]})");
      made->tag_paths.push_back(path);
    }
    for (std::string_view kind : {"axe", "shovel", "hoe"}) {
      made->data.file(fmt::format("data/voxelmoor/block_transformer/{}.json", kind),
                      R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
                          {"if_true":{"type":"voxelmoor:matching_block_tag","tag":"logs"},"then":{"id":"b1"}}]}}])");
    }
    made->resources = std::make_unique<GameResources>(made->data.open());
    return made;
  }();
  return *f;
}

// Each stage reads its block tags through `files`: one per world opening, as the opener holds it.
using Stage = std::pair<std::string_view, std::function<bool(const Fixture&, const BlockTagFiles&)>>;

template <typename T>
bool ok(const Result<T>& result) {
  benchmark::DoNotOptimize(result);
  return result.has_value();
}

ResourceId id(std::string_view text) { return *ResourceId::parse(text); }

// The tag resolvers in the order the world opener runs them.
const std::vector<Stage> kStages = {
    {"heightmaps",
     [](const Fixture& f, const BlockTagFiles& files) {
       return ok(block_tags::check_registry_and_heightmaps(files, f.blocks));
     }},
    {"farmland_water",
     [](const Fixture& f, const BlockTagFiles&) {
       return ok(tags::require_fluid_tag(*f.resources, "voxelmoor:water"));
     }},
    {"climbable",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(single_tag::resolve_climbable(files, f.blocks)); }},
    {"vibration_events",
     [](const Fixture& f, const BlockTagFiles&) {
       return ok(vibration_tags::resolve_game_events(*f.resources, {"voxelmoor:step"}));
     }},
    {"vibration_blocks",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(vibration_tags::resolve(files, f.blocks)); }},
    {"washed_away",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(fluid_tags::resolve_washed_away(files, f.blocks)); }},
    {"mining", [](const Fixture& f, const BlockTagFiles& files) { return ok(mining_tags::resolve(files, f.blocks)); }},
    {"fire", [](const Fixture& f, const BlockTagFiles& files) { return ok(fire_tags::resolve(files, f.blocks)); }},
    {"leaf_support",
     [](const Fixture& f, const BlockTagFiles& files) {
       return ok(block_tags::check_registry_ids(files, f.blocks, {id("prevents_nearby_leaf_decay")}));
     }},
    {"fences",
     [](const Fixture& f, const BlockTagFiles& files) {
       return ok(
           block_tags::check_registry_ids(files, f.blocks, {id("fences"), id("wooden_fences"), id("shulker_boxes")}));
     }},
    {"bounce", [](const Fixture& f,
                  const BlockTagFiles& files) { return ok(single_tag::resolve_suppresses_bounce(files, f.blocks)); }},
    {"farmland",
     [](const Fixture& f, const BlockTagFiles& files) {
       return ok(single_tag::resolve_maintains_farmland(files, f.blocks));
     }},
    {"crop_soil",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(single_tag::resolve_grows_crops(files, f.blocks)); }},
    {"crop_support",
     [](const Fixture& f, const BlockTagFiles& files) {
       return ok(single_tag::resolve_supports_crops(files, f.blocks));
     }},
    {"snow_support",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(snow_tags::resolve(files, f.blocks)); }},
    {"snowy",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(snow_tags::resolve_snowy(files, f.blocks)); }},
    {"bubble_columns",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(BubbleColumnTags::resolve(files, f.blocks)); }},
    {"respawn",
     [](const Fixture& f, const BlockTagFiles& files) { return ok(respawn_tags::resolve(files, f.blocks)); }},
    {"transformers",
     [](const Fixture&, const BlockTagFiles& files) {
       bool all = true;
       for (auto kind : {BlockTransformerKind::Axe, BlockTransformerKind::Shovel, BlockTransformerKind::Hoe}) {
         all = ok(block_transformers::load(files, kind)) && all;
       }
       return all;
     }},
};

void BM_ResolveEveryTagSetInOpenerOrder(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    const BlockTagFiles files(*f.resources);
    for (const auto& [name, run] : kStages) {
      if (!run(f, files)) state.SkipWithError(std::string(name).c_str());
    }
  }
}

// The same resolvers each reading their tags afresh, as they do when handed the resources alone.
void BM_ResolveEveryTagSetReadingAfresh(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const auto& [name, run] : kStages) {
      if (!run(f, BlockTagFiles(*f.resources))) state.SkipWithError(std::string(name).c_str());
    }
  }
}

// One resolver alone, to see where the time of the whole goes.
void BM_ResolveStage(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto& [name, run] = kStages[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(name));
  for (auto _ : state) {
    if (!run(f, BlockTagFiles(*f.resources))) state.SkipWithError(std::string(name).c_str());
  }
}

// The floor: every tag file read through the layers and parsed once.
void BM_ReadAndParseTagFilesOnce(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const std::string& path : f.tag_paths) {
      auto layers = f.resources->read_data_layers(path);
      if (!layers) state.SkipWithError(layers.error().to_string().c_str());
      for (const Bytes& layer : *layers) {
        auto file = tags::parse_tag_file(layer);
        benchmark::DoNotOptimize(file);
      }
    }
  }
}

BENCHMARK(BM_ResolveEveryTagSetInOpenerOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveEveryTagSetReadingAfresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveStage)->DenseRange(0, 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndParseTagFilesOnce)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
