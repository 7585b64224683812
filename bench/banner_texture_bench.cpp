// Composing one placed banner's picture from its two base textures and 16 pattern masks, at 64 x 64 and
// at 512 x 512, beside the 18 bare PNG decodes of the same files in the same run: the blend should cost
// little next to the decoding. The peak heap bytes of one composition are reported as a counter.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/item_sprites.h"
#include "render/items/banner_block_entities.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

#include "bench/peak_heap.h"

namespace loam {
namespace {

// A mask of soft stripes, so that every pixel takes the blend's arithmetic rather than its early exit.
std::vector<std::uint8_t> mask_png(std::uint32_t side, std::uint32_t seed) {
  std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * side + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>((x * 7 + y * 3 + seed * 29) & 0xFF);
    }
  }
  return testing::encode_png(side, side, rgba);
}

struct Textures {
  testing::TempDir dir;
  std::optional<GameResources> resources;
  std::vector<std::vector<std::uint8_t>> files;  // the 18 PNGs, as read
  BannerEntity banner;
};

Textures& textures(std::uint32_t side) {
  static std::map<std::uint32_t, std::unique_ptr<Textures>> cache;
  auto& slot = cache[side];
  if (slot) return *slot;
  slot = std::make_unique<Textures>();
  testing::GameFolderBuilder game;
  const auto add = [&](const std::string& name, std::vector<std::uint8_t> png) {
    game.client_entry(fmt::format("assets/voxelmoor/textures/entity/banner/{}.png", name), png);
    slot->files.push_back(std::move(png));
  };
  add("banner_base", testing::solid_png(side, side, {90, 80, 70, 255}));
  add("base", mask_png(side, 0));
  for (std::uint32_t i = 0; i < 16; ++i) {
    add(fmt::format("pattern_{}", i), mask_png(side, i + 1));
    slot->banner.patterns.push_back({true, fmt::format("voxelmoor:pattern_{}", i), 0x3C44AA + i});
  }
  slot->banner.base_color = 0xB02E26;
  auto opened = GameResources::open(GameFolder{game.write(slot->dir / "game")});
  if (!opened) fmt::print(stderr, "cannot open the benchmark resources: {}\n", opened.error().to_string());
  slot->resources = std::move(*opened);
  return *slot;
}

void BM_ComposeBannerTexture(benchmark::State& state) {
  Textures& t = textures(static_cast<std::uint32_t>(state.range(0)));
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::restart_peak();
    auto picture = banner_block_entities::compose_banner_texture(*t.resources, t.banner);
    if (!picture) state.SkipWithError(picture.error().to_string().c_str());
    benchmark::DoNotOptimize(picture);
    peak = std::max(peak, bench::peak_bytes.load() - before);
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_ComposeBannerTexture)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// The baseline: the same 18 files decoded, without reading or blending.
void BM_DecodeBannerTextures(benchmark::State& state) {
  Textures& t = textures(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& file : t.files) {
      auto image = item_sprites::decode_png_limited(file, item_sprites::kMaxTextureSide);
      benchmark::DoNotOptimize(image);
    }
  }
}
BENCHMARK(BM_DecodeBannerTextures)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
