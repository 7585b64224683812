// Reading the item and block registries from a miniature client archive of about 1,500 items and
// 1,100 blocks: archive entry reads, class parsing, initialiser walks and block classification.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "resources/block_registry.h"
#include "resources/item_registry.h"
#include "testing/registry_archive.h"
#include "testing/temp_dir.h"

namespace {

using namespace loam;

// Written once; the temporary folder lives until the program ends.
const ClientArchive& scaled_archive() {
  static const auto dir = std::make_unique<testing::TempDir>();
  static const ClientArchive archive = [] {
    testing::GameFolderBuilder game;
    testing::RegistryArchive(testing::RegistryTables::scaled(1470, 1070)).add_to(game);
    game.write(dir->path());
    auto opened = ClientArchive::open(GameFolder{dir->path()});
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  return archive;
}

void BM_ItemAndBlockRegistries(benchmark::State& state) {
  const ClientArchive& archive = scaled_archive();
  for (auto _ : state) {
    auto items = ItemRegistry::from_archive(archive);
    auto blocks = BlockRegistry::from_archive(archive);
    if (!items || !blocks) {
      state.SkipWithError("registry build failed");
      break;
    }
    benchmark::DoNotOptimize(items->size());
    benchmark::DoNotOptimize(blocks->templates.size());
  }
}
BENCHMARK(BM_ItemAndBlockRegistries)->Unit(benchmark::kMillisecond);

}  // namespace
