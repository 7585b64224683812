// The block atlas of 2,000 distinct 16 x 16 textures, split into its stages: decoding the PNGs alone
// beside the whole build and the stitching and composing of the decoded sprites, so that the cost of
// stitching reads as a fraction of the decode time of the same run. Then the animation step of that
// atlas with 40 animated sprites, ten of them interpolated, beside computing their 40 states alone.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <random>

#include "models/sprites.h"
#include "models/texture_source.h"
#include "testing/png.h"

#include "bench/peak_heap.h"

namespace loam {
namespace {

constexpr int kTextures = 2000;
constexpr int kAnimated = 40;
constexpr int kInterpolated = 10;
constexpr std::uint32_t kSide = 16;
constexpr std::uint32_t kSizeLimit = 4096;

// Noise rather than flat colour, so that decoding costs what a real texture costs.
Bytes noisy_png(std::uint32_t width, std::uint32_t height, std::mt19937& random) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
  return testing::encode_png(width, height, rgba);
}

struct Fixture {
  std::vector<ResourceId> ids;
  std::vector<Bytes> pngs;
  TextureSource source;
  // The same textures and 40 animated strips, with their sidecars.
  std::vector<ResourceId> animated_ids;
  std::map<std::string, AssetWithMetadata, std::less<>> animated_files;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    std::mt19937 random(7);
    for (int i = 0; i < kTextures; ++i) {
      ResourceId id{"voxelmoor", fmt::format("block/texture_{:04}", i)};
      f.pngs.push_back(noisy_png(kSide, kSide, random));
      f.source.generated_textures[sprites::texture_path(id)] = f.pngs.back();
      f.animated_files[sprites::texture_path(id)] = AssetWithMetadata{f.pngs.back(), std::nullopt};
      f.ids.push_back(std::move(id));
    }
    f.animated_ids = f.ids;
    for (int i = 0; i < kAnimated; ++i) {
      ResourceId id{"voxelmoor", fmt::format("block/animated_{:02}", i)};
      const std::string sidecar =
          fmt::format(R"({{"animation":{{"frametime":{},"interpolate":{}}}}})", 2 + i % 5, i < kInterpolated);
      f.animated_files[sprites::texture_path(id)] =
          AssetWithMetadata{noisy_png(kSide, kSide * 8, random), Bytes(sidecar.begin(), sidecar.end())};
      f.animated_ids.push_back(std::move(id));
    }
    return f;
  }();
  return f;
}

Atlas animated_atlas() {
  const Fixture& f = fixture();
  const sprites::TextureReader read = [&f](std::string_view path) -> Result<std::optional<AssetWithMetadata>> {
    const auto found = f.animated_files.find(path);
    if (found == f.animated_files.end()) return std::optional<AssetWithMetadata>{};
    return std::optional<AssetWithMetadata>(found->second);
  };
  return sprites::build_atlas(f.animated_ids, read, kSizeLimit).value();
}

// The PNG decoder alone over the same files: the decode part of every build.
void BM_DecodeTextures(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const Bytes& png : f.pngs) {
      auto image = png::decode_rgba(png, sprites::kMaxTextureSide, sprites::kMaxTextureDecodeBytes).value();
      benchmark::DoNotOptimize(image.pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}
BENCHMARK(BM_DecodeTextures)->Unit(benchmark::kMillisecond);

void BM_BuildBlockAtlas(benchmark::State& state) {
  const Fixture& f = fixture();
  TextureSource source = f.source;
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::restart_peak();
    auto atlas = sprites::build_atlas_for_blocks(f.ids, source, kSizeLimit);
    if (!atlas) {
      state.SkipWithError(atlas.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(atlas->pixels.data());
    peak = std::max(peak, bench::peak_bytes.load() - before);
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildBlockAtlas)->Unit(benchmark::kMillisecond);

// What the build does after decoding: the width search over the sorted sprites and the composition of
// every first frame with its border.
void BM_StitchAndCompose(benchmark::State& state) {
  const Fixture& f = fixture();
  TextureSource source = f.source;
  const Atlas built = sprites::build_atlas_for_blocks(f.ids, source, kSizeLimit).value();
  std::vector<const AtlasSprite*> by_id;
  for (const auto& [id, sprite] : built.sprites()) by_id.push_back(&sprite);
  for (auto _ : state) {
    std::vector<const AtlasSprite*> sorted = by_id;
    std::ranges::stable_sort(sorted, [](const AtlasSprite* a, const AtlasSprite* b) {
      return a->height != b->height ? a->height > b->height : a->width > b->width;
    });
    std::vector<FrameSize> sizes;
    sizes.reserve(sorted.size());
    for (const AtlasSprite* sprite : sorted) sizes.push_back({sprite->width, sprite->height});
    std::uint64_t best_area = 0;
    for (std::uint32_t width = sprites::kMinAtlasSizeLimit; width <= kSizeLimit; width *= 2) {
      const auto packing = sprites::shelf_pack(sizes, width, kSizeLimit);
      if (packing && (best_area == 0 || std::uint64_t{width} * packing->height < best_area)) {
        best_area = std::uint64_t{width} * packing->height;
      }
    }
    // The cells are the built atlas's, which the same search found.
    std::vector<std::uint8_t> pixels(std::size_t{built.width} * built.height * 4, 0);
    for (const AtlasSprite* sprite : sorted) Sprite::write_frame(pixels, built.width, *sprite, sprite->state());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::DoNotOptimize(best_area);
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}
BENCHMARK(BM_StitchAndCompose)->Unit(benchmark::kMillisecond);

// A tick that changes nothing: it must write no pixel and cost little more than the 40 states.
void BM_AdvanceUnchanged(benchmark::State& state) {
  Atlas atlas = animated_atlas();
  atlas.advance_animations(1);
  for (auto _ : state) benchmark::DoNotOptimize(atlas.advance_animations(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdvanceUnchanged);

void BM_FrameStatesAlone(benchmark::State& state) {
  const Atlas atlas = animated_atlas();
  std::vector<const AtlasSprite*> animated;
  for (const auto& [id, sprite] : atlas.sprites()) {
    if (sprite.can_change()) animated.push_back(&sprite);
  }
  for (auto _ : state) {
    for (const AtlasSprite* sprite : animated) benchmark::DoNotOptimize(sprite->frame_state_at(1));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["sprites"] = static_cast<double>(animated.size());
}
BENCHMARK(BM_FrameStatesAlone);

// Ticks per second when every tick moves the animations on.
void BM_AdvanceEveryTick(benchmark::State& state) {
  Atlas atlas = animated_atlas();
  std::uint64_t tick = 0;
  for (auto _ : state) benchmark::DoNotOptimize(atlas.advance_animations(++tick));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdvanceEveryTick);

}  // namespace
}  // namespace loam
