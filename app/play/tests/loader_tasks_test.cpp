// The loader bodies the play applications hand to the session loaders, and the menu's file choosers.

#include "app/play/loader_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/menu_app.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

EquipmentRequest request_for(std::string asset) {
  EquipmentRequest request;
  request.asset = std::move(asset);
  return request;
}

TEST(LoaderTasks, TheEquipmentLoaderAnswersNoneForFailuresAndForABrokenLockAndKeepsServing) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // One layer with one texture, so a successful load is seen as a count of 1.
  game.client_entry("assets/voxelmoor/equipment/plain.json",
                    R"({"layers":{"humanoid":[{"texture":"voxelmoor:plain"}]}})");
  game.client_entry("assets/voxelmoor/textures/entity/equipment/humanoid/plain.png",
                    testing::solid_png(4, 2, {255, 255, 255, 255}));
  // The test keeps its own handle to the lock that the loader uses, so it can break the lock while
  // the loader is running.
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(
      ItemModelLoader::create(test_support::open_resources(dir, game)));
  EquipmentCache cache =
      spawn_equipment_loader(Shared<TrimRegistry>::make(), loader_tasks::equipment_model_loader(state));

  // Sends one request and blocks until its result arrives. A load without layers and an ended
  // loader both return nullopt, so the expectation on result is what tells them apart.
  const auto answer = [&](std::string asset) {
    EXPECT_TRUE(cache.requests.send(request_for(asset)));
    std::optional<EquipmentResult> result = cache.results.recv();
    EXPECT_TRUE(result) << "the loader ended";
    if (!result) return std::optional<std::size_t>();
    EXPECT_EQ(result->request.asset, asset);
    return result->layers ? std::optional<std::size_t>((*result->layers)->size()) : std::nullopt;
  };
  EXPECT_EQ(answer("voxelmoor:plain"), 1u);
  EXPECT_EQ(answer("voxelmoor:missing"), std::nullopt);
  state->mark_broken_for_testing();
  // The asset that loaded before now answers none, so the broken lock is the cause. Asking twice
  // shows that the loader outlives the first failure.
  EXPECT_EQ(answer("voxelmoor:plain"), std::nullopt);
  EXPECT_EQ(answer("voxelmoor:plain"), std::nullopt);
}

}  // namespace
}  // namespace loam
