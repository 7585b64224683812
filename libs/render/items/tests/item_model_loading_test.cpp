#include "render/items/item_model_loading.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/thread.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

constexpr std::string_view kCompassDefinition = R"({"model":{"type":"condition","property":"has_component",
  "component":"lodestone_tracker","on_true":{"type":"model","model":"item/sword"},
  "on_false":{"type":"range_dispatch","property":"compass","target":"spawn",
    "entries":[{"threshold":0,"model":{"type":"model","model":"item/sword"}}],
    "fallback":{"type":"model","model":"item/sword"}}}})";

std::vector<std::uint8_t> sword_texels() {
  std::vector<std::uint8_t> rgba(16 * 16 * 4, 0);
  for (std::uint32_t i = 0; i < 16; ++i) {
    const std::size_t at = (static_cast<std::size_t>(i) * 16 + (15 - i)) * 4;
    rgba[at] = static_cast<std::uint8_t>(10 * i);
    rgba[at + 1] = 200;
    rgba[at + 2] = 50;
    rgba[at + 3] = 255;
  }
  return rgba;
}

testing::GameFolderBuilder fixture() {
  testing::GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/items/sword.json", R"({"model":{"type":"model","model":"item/sword"}})")
      .client_entry("assets/voxelmoor/models/item/sword.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/sword","layer2":"item/none"}})")
      .client_entry("assets/voxelmoor/textures/item/sword.png", testing::encode_png(16, 16, sword_texels()))
      .client_entry("assets/voxelmoor/items/stone.json", R"({"model":{"type":"model","model":"block/stone"}})")
      .client_entry("assets/voxelmoor/models/block/stone.json",
                    R"({"textures":{"all":"block/stone","particle":"block/stone"},"elements":[{"from":[0,0,0],
                        "to":[16,16,16],"faces":{"down":{"texture":"#all"},"up":{"texture":"#all"},
                        "north":{"texture":"#all"},"south":{"texture":"#all"},"west":{"texture":"#all"},
                        "east":{"texture":"#all"}}}],
                        "display":{"gui":{"rotation":[30,225,0],"scale":[0.625,0.625,0.625]}}})")
      .client_entry("assets/voxelmoor/textures/block/stone.png", testing::solid_png(16, 16, {100, 100, 100, 255}))
      .client_entry("assets/voxelmoor/items/empty.json", R"({"model":{"type":"model","model":"block/empty"}})")
      .client_entry("assets/voxelmoor/models/block/empty.json", R"({"textures":{}})")
      .client_entry("assets/voxelmoor/items/compass.json", std::string(kCompassDefinition))
      .client_entry("assets/voxelmoor/items/bad_banner.json",
                    R"({"model":{"type":"special","base":"item/sword","model":{"type":"banner","color":"Red"}}})");
  return game;
}

ItemModelKey key_of(std::string item) {
  ItemModelKey key;
  key.item = std::move(item);
  return key;
}

TEST(LoadItemModels, GeneratedAndElementModelsAndTheirErrors) {
  testing::TempDir dir;
  auto loader = ItemModelLoader::create(test_support::open_resources(dir, fixture()));
  const auto sword = load_item_models(loader, key_of("voxelmoor:sword"));
  ASSERT_TRUE(sword) << sword.error().to_string();
  EXPECT_EQ(sword->layers.size(), 1u);  // layer2 without layer1 is not read
  EXPECT_FALSE(sword->quads.empty());
  EXPECT_FALSE(sword->item_known);
  ASSERT_TRUE(sword->particle);
  EXPECT_TRUE(Shared<Sprite>::same(*sword->particle, sword->layers[0].sprite));

  const auto stone = load_item_models(loader, key_of("voxelmoor:stone"));
  ASSERT_TRUE(stone) << stone.error().to_string();
  EXPECT_EQ(stone->quads.size(), 6u);
  EXPECT_TRUE(stone->layers.empty());
  EXPECT_TRUE(stone->gui_light_side);

  ItemModelKey glinting = key_of("voxelmoor:sword");
  glinting.glint = true;
  const auto flat = load_item_models(loader, glinting);
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->quad_placements);
  EXPECT_TRUE(flat->glint);
  EXPECT_EQ(flat->glint_sprites.size(), 1u);

  struct Case {
    const char* item;
    std::string message;
  };
  for (const Case& c : {Case{"voxelmoor:stick", "missing assets/voxelmoor/items/stick.json"},
                        Case{"voxelmoor:empty", "item uses an unsupported or empty model"},
                        Case{"voxelmoor:bad_banner", "invalid banner color"}}) {
    const auto failed = load_item_models(loader, key_of(c.item));
    ASSERT_FALSE(failed) << c.item;
    EXPECT_EQ(failed.error().to_string(), c.message);
  }
}

struct LoaderThread {
  BreakableLock<ItemModelLoader> state;
  // Joined after the cache below is dropped, which closes the request channel and ends the body.
  std::jthread thread;
  std::pair<ItemModels, ItemModelLoaderEnds> made = ItemModels::create();
  ItemModels& models = made.first;

  explicit LoaderThread(ItemModelLoader loader) : state(std::move(loader)) {}
  void start() {
    thread = platform::spawn_named("item models",
                                   [this](std::stop_token) { item_model_loader_main(state, std::move(made.second)); });
  }
  // Polls until `key` has a settled entry.
  const ItemModels::Entry& settle(const ItemModelKey& key) {
    for (int i = 0; i < 2000; ++i) {
      models.poll_loaded();
      const auto it = models.cache().find(key);
      if (it != models.cache().end() && it->second.state != ItemModels::EntryState::Pending) return it->second;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no answer for " << key.item;
    return models.cache().at(key);
  }
};

TEST(ItemModelLoaderThread, AnswersRequestsWithIconsAndCompassDefinitions) {
  testing::TempDir dir;
  LoaderThread loader(ItemModelLoader::create(test_support::open_resources(dir, fixture())));
  loader.start();
  const auto sword = key_of("voxelmoor:sword");
  EXPECT_FALSE(loader.models.resolve(sword));
  const auto& entry = loader.settle(sword);
  ASSERT_EQ(entry.state, ItemModels::EntryState::Loaded);
  ASSERT_TRUE(entry.model && (**entry.model).icon);
  EXPECT_EQ((**(**entry.model).icon).pixels, sword_texels());
  EXPECT_EQ(loader.models.definition("voxelmoor:sword"), nullptr);

  const auto stone = key_of("voxelmoor:stone");
  loader.models.resolve(stone);
  const auto& stone_entry = loader.settle(stone);
  ASSERT_EQ(stone_entry.state, ItemModels::EntryState::Loaded);
  ASSERT_TRUE((**stone_entry.model).icon);
  EXPECT_EQ((**(**stone_entry.model).icon).alpha_at(8, 8), 255);

  const auto compass = key_of("voxelmoor:compass");
  loader.models.resolve(compass);
  EXPECT_EQ(loader.settle(compass).state, ItemModels::EntryState::Loaded);
  EXPECT_NE(loader.models.definition("voxelmoor:compass"), nullptr);

  const auto missing = key_of("voxelmoor:stick");
  loader.models.resolve(missing);
  EXPECT_EQ(loader.settle(missing).state, ItemModels::EntryState::Failed);
}

TEST(ItemModelLoaderThread, BrokenLockFailsEveryKey) {
  testing::TempDir dir;
  LoaderThread loader(ItemModelLoader::create(test_support::open_resources(dir, fixture())));
  loader.state.mark_broken_for_testing();
  loader.start();
  const auto sword = key_of("voxelmoor:sword");
  loader.models.resolve(sword);
  EXPECT_EQ(loader.settle(sword).state, ItemModels::EntryState::Failed);
}

}  // namespace
}  // namespace loam
