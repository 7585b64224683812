// Composing one placed banner's picture from its two base textures and 16 pattern masks, at 64 x 64 and
// at 512 x 512, beside the 18 bare PNG decodes of the same files in the same run: the blend should cost
// little next to the decoding. The peak heap bytes of one composition are reported as a counter.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "models/item_sprites.h"
#include "render/items/banner_block_entities.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

namespace {
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};

void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::int64_t now = live_bytes += static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}
void* counted_alloc_or_null(std::size_t size) noexcept {
  try {
    return counted_alloc(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void counted_free(void* p) {
  if (p == nullptr) return;
  live_bytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc_or_null(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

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
    const std::int64_t before = live_bytes.load();
    peak_bytes = before;
    auto picture = banner_block_entities::compose_banner_texture(*t.resources, t.banner);
    if (!picture) state.SkipWithError(picture.error().to_string().c_str());
    benchmark::DoNotOptimize(picture);
    peak = std::max(peak, peak_bytes.load() - before);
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
