// The whole GUI asset load, as the menu runs it at start-up and on every language, font or pack
// change: every image of the set and a unihex font of 2 MiB.

#include <benchmark/benchmark.h>

#include "gui/menu_assets.h"
#include "testing/gui_asset_fixture.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

constexpr std::size_t kUnihexBytes = 2 * 1024 * 1024;

const std::filesystem::path& game_folder() {
  static testing::TempDir dir;
  static const std::filesystem::path root = [] {
    testing::GuiAssetFixture fixture;
    fixture.asset("voxelmoor/font/unifont.zip",
                  testing::unifont_zip({{"font/unifont.hex", testing::unihex_text(kUnihexBytes)}}));
    return fixture.write(dir / "game");
  }();
  return root;
}

void BM_LoadMenuAssets(benchmark::State& state) {
  const bool force_unicode = state.range(0) != 0;
  const auto& root = game_folder();
  for (auto _ : state) {
    auto assets = load_menu_assets(root, {}, std::string("en_us"), force_unicode, false);
    if (!assets) {
      state.SkipWithError(assets.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(assets->unifont.size());
  }
}
BENCHMARK(BM_LoadMenuAssets)->ArgName("force_unicode")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseUnihex(benchmark::State& state) {
  const std::string text = testing::unihex_text(kUnihexBytes);
  for (auto _ : state) benchmark::DoNotOptimize(parse_unihex(text, {}).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseUnihex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
