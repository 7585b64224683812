// One GUI frame's lookups in the item model cache: 45 cached plain keys beside 2 compass keys whose
// needle angle changes every call, so each compass resolve walks the definition and writes the leaf
// text. The compass resolve should stay within 10x of the plain one in the same run. Also the icon
// rendering of a flat sword and a 3D stone block, per icon.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

#include "render/items/item_gui.h"
#include "render/items/item_models.h"

namespace loam {
namespace {

ItemModelKey key_of(std::string item, float property = 0.0f) {
  ItemModelKey key;
  key.item = std::move(item);
  key.property = property;
  return key;
}

nlohmann::json compass_definition() {
  nlohmann::json entries = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) {
    entries.push_back({{"threshold", i / 20.0},
                       {"model", {{"type", "model"}, {"model", fmt::format("voxelmoor:item/compass_{:02}", i)}}}});
  }
  return {{"model",
           {{"type", "condition"},
            {"property", "has_component"},
            {"component", "lodestone_tracker"},
            {"on_true",
             {{"type", "range_dispatch"},
              {"property", "compass"},
              {"target", "lodestone"},
              {"entries", entries},
              {"fallback", {{"type", "model"}, {"model", "voxelmoor:item/compass_00"}}}}},
            {"on_false",
             {{"type", "range_dispatch"},
              {"property", "compass"},
              {"target", "spawn"},
              {"entries", entries},
              {"fallback", {{"type", "model"}, {"model", "voxelmoor:item/compass_00"}}}}}}}};
}

struct Frame {
  std::pair<ItemModels, ItemModelLoaderEnds> made = ItemModels::create();
  std::vector<ItemModelKey> plain;

  Frame() {
    auto& [models, loader] = made;
    (void)loader.definitions.send({"voxelmoor:compass", Shared<nlohmann::json>::make(compass_definition())});
    models.poll_loaded();
    for (int i = 0; i < 45; ++i) plain.push_back(key_of(fmt::format("voxelmoor:item_{}", i)));
    std::vector<ItemModelKey> all = plain;
    for (int i = 0; i < 20; ++i) all.push_back(key_of("voxelmoor:compass", (static_cast<float>(i) + 0.5f) / 20.0f));
    for (const auto& key : all) {
      models.resolve(key);
      while (auto request = loader.requests.try_recv()) {
        (void)loader.results.send(LoadedItemModel{*request, std::pair{Shared<ItemModel>::make(), 1}});
      }
      models.poll_loaded();
    }
  }
};

void BM_ResolvePlainCached(benchmark::State& state) {
  Frame frame;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.made.first.resolve(frame.plain[i]));
    i = (i + 1) % frame.plain.size();
  }
}
BENCHMARK(BM_ResolvePlainCached);

void BM_ResolveCompass(benchmark::State& state) {
  Frame frame;
  // The key is the caller's, as the plain keys are: only the resolve is timed.
  ItemModelKey key = key_of("voxelmoor:compass");
  for (auto _ : state) {
    key.property += 0.0137f;
    if (key.property >= 1.0f) key.property -= 1.0f;
    benchmark::DoNotOptimize(frame.made.first.resolve(key));
  }
}
BENCHMARK(BM_ResolveCompass);

Shared<RgbaImage> texture(std::uint32_t side) {
  RgbaImage image = RgbaImage::blank(side, side);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 | 3);
  return Shared<RgbaImage>::make(std::move(image));
}

void BM_RenderIconFlat(benchmark::State& state) {
  ItemModel model;
  model.layers.push_back(ItemModelLayer{Shared<Sprite>::make(Sprite{texture(16), std::nullopt}), {}, {}});
  for (auto _ : state) benchmark::DoNotOptimize(item_gui::render_icons(model, false));
}
BENCHMARK(BM_RenderIconFlat);

void BM_RenderIconStone(benchmark::State& state) {
  ItemModel model;
  model.gui_light_side = true;
  model.display[5].rotation = {30, 225, 0};
  model.display[5].scale = {0.625f, 0.625f, 0.625f};
  const auto image = texture(16);
  const std::array<Vec3, 6> normals = {Vec3{0, -1, 0}, Vec3{0, 1, 0},  Vec3{0, 0, -1},
                                       Vec3{0, 0, 1},  Vec3{-1, 0, 0}, Vec3{1, 0, 0}};
  for (const Vec3 n : normals) {
    ItemQuad quad;
    quad.sprite = image;
    quad.normal = n;
    // The face of the unit cube on the side the normal points to.
    const Vec3 c{0.5f + 0.5f * n.x, 0.5f + 0.5f * n.y, 0.5f + 0.5f * n.z};
    const Vec3 a = n.x != 0 ? Vec3{0, 0.5f, 0} : Vec3{0.5f, 0, 0};
    const Vec3 b = n.z != 0 ? Vec3{0, 0.5f, 0} : (n.x != 0 ? Vec3{0, 0, 0.5f} : Vec3{0, 0, 0.5f});
    const std::array<std::pair<float, float>, 4> signs = {{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}};
    for (std::size_t k = 0; k < 4; ++k) {
      const auto [sa, sb] = signs[k];
      quad.corners[k] = ModelVertex{(sa + 1) / 2, (sb + 1) / 2, c.x + sa * a.x + sb * b.x, c.y + sa * a.y + sb * b.y,
                                    c.z + sa * a.z + sb * b.z};
    }
    model.quads.push_back(quad);
  }
  for (auto _ : state) benchmark::DoNotOptimize(item_gui::render_icons(model, false));
}
BENCHMARK(BM_RenderIconStone);

}  // namespace
}  // namespace loam
