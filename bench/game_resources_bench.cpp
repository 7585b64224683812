// Listing and reading 10,000 small JSON data files through GameResources with two data packs (a folder
// and a ZIP) layered over the vanilla data.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace {

// Builds one installation of vanilla data, a folder pack and a ZIP pack in a temporary directory,
// then times listing the recipes and reading each of them back. The setup runs once, when the
// benchmark is first entered, and reports its failures as exceptions. The timed loop covers the
// listing and the reads together, and the byte total is kept so that the reads have a used result.
constexpr int kFiles = 10000;
constexpr std::string_view kMeta = R"({"pack":{"description":"bench"}})";

struct Installation {
  loam::testing::TempDir dir;
  // Initialised by open(), which writes its files under dir, so dir must stay declared first. It
  // is then also destroyed last.
  loam::GameResources resources = open();

  loam::GameResources open() {
    loam::testing::GameFolderBuilder game;
    loam::testing::PackBuilder folder_pack, zip_pack;
    folder_pack.metadata(kMeta);
    zip_pack.metadata(kMeta);
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = fmt::format("data/voxelmoor/recipe/r{}.json", i);
      const std::string body = fmt::format(R"({{"type":"voxelmoor:crafting_shaped","n":{}}})", i);
      game.client_entry(name, body);
      // The packs repeat vanilla names: r0 goes to the folder, r1 to the ZIP, while r2 and r3 stay
      // vanilla only. Each pack holds 2,500 files, yet the listing must still give 10,000 ids, not
      // 15,000.
      if (i % 4 == 0) folder_pack.file(name, body);
      if (i % 4 == 1) zip_pack.file(name, body);
    }
    game.write(dir / "game");
    folder_pack.write_folder(dir / "world/datapacks/folder");
    zip_pack.write_zip(dir / "world/datapacks/zipped.zip");
    auto opened = loam::GameResources::open(loam::GameFolder{dir / "game"});
    if (!opened) throw std::runtime_error(opened.error().to_string());
    auto warnings = opened->install_data_packs(dir / "world", {{"vanilla"}, {}, {"voxelmoor:vanilla"}});
    if (!warnings || !warnings->empty()) throw std::runtime_error("cannot install the bench data packs");
    return std::move(*opened);
  }
};

void BM_ListAndReadLayeredData(benchmark::State& state) {
  static Installation installation;
  for (auto _ : state) {
    auto ids = installation.resources.list_data("recipe");
    if (!ids || ids->size() != kFiles) state.SkipWithError("listing failed");
    std::size_t bytes = 0;
    for (const auto& id : *ids) {
      auto read = installation.resources.read_data(fmt::format("data/{}/recipe/{}.json", id.ns, id.path));
      if (!read || !*read) state.SkipWithError("read failed");
      bytes += (*read)->size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListAndReadLayeredData)->Unit(benchmark::kMillisecond);

}  // namespace
