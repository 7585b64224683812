/*
 * Runs the item model cache and its loader in one thread, with the test playing the loader. A
 * resolve puts a key on a bounded request channel; the harness drains it and sends back a model or
 * a failure, which stays out of the cache until poll_loaded takes it in. Definitions arrive on a
 * channel of their own and let several property values share one entry. Frames opened with
 * begin_frame decide what eviction may drop. The last two tests cover the size estimate of a model
 * and the key read from an item stack.
 */
#include "render/items/item_models.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using nlohmann::json;
using testing::Compound;

ItemModelKey item_models_key_of(std::string item, float property = 0.0f) {
  ItemModelKey key;
  key.item = std::move(item);
  key.property = property;
  return key;
}

struct ItemModelsHarness {
  ItemModels models;
  ItemModelLoaderEnds loader;

  ItemModelsHarness() : ItemModelsHarness(ItemModels::create()) {}
  explicit ItemModelsHarness(std::pair<ItemModels, ItemModelLoaderEnds> made)
      : models(std::move(made.first)), loader(std::move(made.second)) {}

  // try_recv does not wait, so an empty channel gives an empty vector. Draining also makes room
  // for later requests.
  std::vector<ItemModelKey> take_requests() {
    std::vector<ItemModelKey> keys;
    while (auto key = loader.requests.try_recv()) keys.push_back(std::move(*key));
    return keys;
  }
  // The size is stated, not measured, so a test can claim hundreds of MiB with an empty model. A
  // failed ASSERT_TRUE leaves this function, not the calling test.
  void answer(const ItemModelKey& key, std::uint64_t bytes = 1) {
    ASSERT_TRUE(loader.results.send(LoadedItemModel{key, std::pair{Shared<ItemModel>::make(), bytes}}));
  }
  void fail(const ItemModelKey& key) { ASSERT_TRUE(loader.results.send(LoadedItemModel{key, std::nullopt})); }
  // Requests and answers `key` at once.
  void load(const ItemModelKey& key, std::uint64_t bytes = 1) {
    // The key must not be loaded yet. The loop answers whatever is waiting, including requests
    // left from earlier resolves.
    EXPECT_FALSE(models.resolve(key));
    for (const auto& k : take_requests()) answer(k, bytes);
    models.poll_loaded();
  }
};

TEST(ItemModels, FirstResolveRequestsOnceThenTheResultIsServed) {
  ItemModelsHarness h;
  const auto stick = item_models_key_of("voxelmoor:stick");
  EXPECT_FALSE(h.models.resolve(stick));
  EXPECT_FALSE(h.models.resolve(stick));
  const auto requests = h.take_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], stick);
  h.answer(stick, 100);
  EXPECT_FALSE(h.models.resolve(stick));  // not before the poll
  EXPECT_TRUE(h.models.poll_loaded());
  EXPECT_TRUE(h.models.resolve(stick));
  EXPECT_EQ(h.models.total_bytes(), 100u);
  EXPECT_FALSE(h.models.poll_loaded());
}

TEST(ItemModels, FullChannelRecordsNothingAndFailedKeysStayFailed) {
  ItemModelsHarness h;
  for (int i = 0; i < 32; ++i) h.models.resolve(item_models_key_of(fmt::format("voxelmoor:item{}", i)));
  const auto extra = item_models_key_of("voxelmoor:extra");
  EXPECT_FALSE(h.models.resolve(extra));
  // An entry recorded without a sent request would look pending for good, and the key would not be
  // asked for again.
  EXPECT_FALSE(h.models.cache().contains(extra));
  auto requests = h.take_requests();
  EXPECT_EQ(requests.size(), 32u);
  h.models.resolve(extra);
  requests = h.take_requests();
  ASSERT_EQ(requests.size(), 1u);
  // A failure counts as an arrival, so the poll returns true. The entry it leaves is what stops
  // further requests.
  h.fail(extra);
  EXPECT_TRUE(h.models.poll_loaded());
  EXPECT_FALSE(h.models.resolve(extra));
  EXPECT_TRUE(h.take_requests().empty());
  EXPECT_EQ(h.models.cache().at(extra).state, ItemModels::EntryState::Failed);
}

TEST(ItemModels, ClosedChannelResolvesNothing) {
  ItemModelsHarness h;
  // Assigning an empty receiver destroys the one the cache sends to and so closes the channel. A
  // pending entry could then never be answered.
  h.loader.requests = Receiver<ItemModelKey>{};
  EXPECT_FALSE(h.models.resolve(item_models_key_of("voxelmoor:stick")));
  EXPECT_TRUE(h.models.cache().empty());
}

TEST(ItemModels, CompassAnglesReachingOneLeafShareOneModel) {
  ItemModelsHarness h;
  // Values from 0.5 up reach compass_16, lower ones compass_00.
  const json definition = {
      {"model",
       {{"type", "range_dispatch"},
        {"property", "compass"},
        {"target", "spawn"},
        {"entries",
         {{{"threshold", 0.0}, {"model", {{"type", "model"}, {"model", "voxelmoor:item/compass_00"}}}},
          {{"threshold", 0.5}, {"model", {{"type", "model"}, {"model", "voxelmoor:item/compass_16"}}}}}},
        {"fallback", {{"type", "model"}, {"model", "voxelmoor:item/compass_00"}}}}}};
  // Before the definition arrives every angle is its own key.
  h.models.resolve(item_models_key_of("voxelmoor:compass", 0.1f));
  h.models.resolve(item_models_key_of("voxelmoor:compass", 0.2f));
  EXPECT_EQ(h.take_requests().size(), 2u);

  ASSERT_TRUE(h.loader.definitions.send({"voxelmoor:compass", Shared<json>::make(definition)}));
  h.models.poll_loaded();
  // The property is reset to 0 and the leaf text tells keys apart instead, which is how many
  // angles come to share an entry. The text has model before type because json objects keep their
  // names sorted.
  const auto selection = h.models.select_model(item_models_key_of("voxelmoor:compass", 0.7f));
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->key.property, 0.0f);
  EXPECT_EQ(selection->leaf, R"({"model":"voxelmoor:item/compass_16","type":"model"})");

  h.load(item_models_key_of("voxelmoor:compass", 0.6f));
  EXPECT_TRUE(h.models.resolve(item_models_key_of("voxelmoor:compass", 0.7f)));
  EXPECT_TRUE(h.models.resolve(item_models_key_of("voxelmoor:compass", 0.99f)));
  EXPECT_TRUE(h.take_requests().empty());
  // The low angles reach the other leaf: one more request, shared by the angles after it.
  h.models.resolve(item_models_key_of("voxelmoor:compass", 0.3f));
  h.models.resolve(item_models_key_of("voxelmoor:compass", 0.4f));
  EXPECT_EQ(h.take_requests().size(), 1u);

  // A replacing document is walked afresh: nothing read from the old one's ranges survives it.
  json replaced = definition;
  // 0.7 now lies below the second threshold and reaches the first entry; ranges kept from the old
  // document would still give compass_16.
  replaced["model"]["entries"][1]["threshold"] = 0.9;
  ASSERT_TRUE(h.loader.definitions.send({"voxelmoor:compass", Shared<json>::make(replaced)}));
  h.models.poll_loaded();
  EXPECT_EQ(h.models.select_model(item_models_key_of("voxelmoor:compass", 0.7f))->leaf,
            R"({"model":"voxelmoor:item/compass_00","type":"model"})");
  // 0.95 passes the intact 0.9 entry, yet one unreadable threshold leaves the whole dispatch
  // without a selection, fallback included.
  replaced["model"]["entries"][0]["threshold"] = "broken";
  ASSERT_TRUE(h.loader.definitions.send({"voxelmoor:compass", Shared<json>::make(replaced)}));
  h.models.poll_loaded();
  EXPECT_FALSE(h.models.select_model(item_models_key_of("voxelmoor:compass", 0.95f)));
}

TEST(ItemModels, EvictionByCountSparesTheLastTwoFrames) {
  {
    // Before the first frame the oldest key goes.
    ItemModelsHarness h;
    for (int i = 0; i < 65; ++i) h.load(item_models_key_of(fmt::format("voxelmoor:i{}", i)));
    EXPECT_EQ(h.models.cache().size(), 64u);
    EXPECT_FALSE(h.models.cache().contains(item_models_key_of("voxelmoor:i0")));
  }
  {
    // Keys used in this or the last frame are kept up to 256.
    ItemModelsHarness h;
    h.models.begin_frame();
    // Two batches of 128 make 256 keys, well over 64, and none goes because both frames still
    // count as recent.
    for (int i = 0; i < 128; ++i) h.load(item_models_key_of(fmt::format("voxelmoor:i{}", i)));
    h.models.begin_frame();
    for (int i = 128; i < 256; ++i) h.load(item_models_key_of(fmt::format("voxelmoor:i{}", i)));
    EXPECT_EQ(h.models.cache().size(), 256u);
    // The 257th key meets the upper limit, where recent use no longer protects.
    h.load(item_models_key_of("voxelmoor:last"));
    EXPECT_EQ(h.models.cache().size(), 256u);
    EXPECT_FALSE(h.models.cache().contains(item_models_key_of("voxelmoor:i0")));
    // A frame later the oldest frame's keys are free to go, down to 64.
    h.models.begin_frame();
    // After one new frame the second batch would still belong to the last frame; after two, no key
    // is protected.
    h.models.begin_frame();
    h.models.evict();
    EXPECT_EQ(h.models.cache().size(), 64u);
  }
}

TEST(ItemModels, EvictionBySize) {
  constexpr std::uint64_t k300MiB = 300ull << 20;
  {
    ItemModelsHarness h;
    h.load(item_models_key_of("voxelmoor:a"), k300MiB);
    EXPECT_EQ(h.models.cache().size(), 1u);
    h.load(item_models_key_of("voxelmoor:b"), k300MiB);
    EXPECT_EQ(h.models.cache().size(), 1u);
    EXPECT_TRUE(h.models.cache().contains(item_models_key_of("voxelmoor:b")));
    EXPECT_EQ(h.models.total_bytes(), k300MiB);
  }
  {
    // Both requested before either arrived; only the older one was used since: the newer one goes.
    ItemModelsHarness h;
    h.models.begin_frame();
    h.models.resolve(item_models_key_of("voxelmoor:a"));
    h.models.resolve(item_models_key_of("voxelmoor:b"));
    h.models.begin_frame();
    h.models.begin_frame();
    // This returns nothing, as the key is still pending, but marks it as used in the third frame;
    // b was last used in the first.
    h.models.resolve(item_models_key_of("voxelmoor:a"));
    for (const auto& k : h.take_requests()) h.answer(k, k300MiB);
    h.models.poll_loaded();
    EXPECT_TRUE(h.models.cache().contains(item_models_key_of("voxelmoor:a")));
    EXPECT_FALSE(h.models.cache().contains(item_models_key_of("voxelmoor:b")));
  }
}

TEST(EstimatedBytes, CountsSharedSpritesOnce) {
  ItemModel model;
  const auto shared = Shared<RgbaImage>::make(RgbaImage::blank(1, 1));
  model.quads.resize(3);
  model.quads[0].sprite = shared;
  model.quads[1].sprite = shared;
  model.quads[2].sprite = Shared<RgbaImage>::make(RgbaImage::blank(2, 2));
  // Three quads at 120 bytes, 4 for the 1 by 1 sprite that two quads share, 16 for the 2 by 2 one:
  // 380.
  EXPECT_EQ(item_models::estimated_bytes(model), 3 * 120 + 4 + 16u);
  model.quad_placements = std::vector<AtlasPlacement>(3);
  model.glint_map = Shared<GlintUvMap>::make();
  model.icon = Shared<GuiImage>::make(GuiImage::blank(16, 16));
  model.layers.resize(2);
  model.glint_sprites.resize(1);
  // Added to the 380: 60 for three placements, 1536 for the glint map, 1024 for the icon at four
  // bytes a pixel, 80 for two layers and 32 for one glint sprite entry, 3112 in all.
  EXPECT_EQ(item_models::estimated_bytes(model), 3 * 120 + 4 + 16 + 3 * 20 + 1536 + 1024 + 2 * 40 + 32u);
}

TEST(StackModelKey, ReadsTheComponentPatch) {
  auto stack_of = [](std::string id, NbtTag components) {
    return *ItemStack::new_unresolved(std::move(id), 1, std::move(components));
  };
  const auto plain = held_items::stack_model_key(stack_of("voxelmoor:stick", Compound{}));
  EXPECT_EQ(plain.item, "voxelmoor:stick");
  EXPECT_FALSE(plain.trim_material);
  EXPECT_FALSE(plain.dyed);
  ASSERT_TRUE(plain.banner_patterns);
  EXPECT_TRUE(plain.banner_patterns->empty());
  EXPECT_FALSE(plain.lodestone);

  const auto trimmed = held_items::stack_model_key(stack_of(
      "voxelmoor:iron_chestplate", Compound{{"voxelmoor:trim", Compound{{"material", testing::str("quartz")}}}}));
  EXPECT_EQ(trimmed.trim_material, "voxelmoor:quartz");
  // An exclamation mark is not allowed in an identifier, so the trim is dropped while the key is
  // still built.
  const auto bad_trim = held_items::stack_model_key(stack_of(
      "voxelmoor:iron_chestplate", Compound{{"voxelmoor:trim", Compound{{"material", testing::str("qu!artz")}}}}));
  EXPECT_FALSE(bad_trim.trim_material);

  // 1e12 is 0xE8D4A51000, whose low 24 bits are 0xA51000. Getting 0xFFFFFF means the number is
  // limited to a range and not just masked.
  const auto dyed =
      held_items::stack_model_key(stack_of("voxelmoor:leather_helmet", Compound{{"voxelmoor:dyed_color", 1e12}}));
  EXPECT_EQ(dyed.dyed, 0xFFFFFFu);

  // A leading exclamation mark marks a component as removed, and that wins over the same component
  // set in the patch.
  const auto both = held_items::stack_model_key(
      stack_of("voxelmoor:compass",
               Compound{{"voxelmoor:lodestone_tracker", Compound{}}, {"!voxelmoor:lodestone_tracker", Compound{}}}));
  EXPECT_FALSE(both.lodestone);
  // The tracker names no target; its presence alone sets lodestone.
  const auto tracked =
      held_items::stack_model_key(stack_of("voxelmoor:compass", Compound{{"voxelmoor:lodestone_tracker", Compound{}}}));
  EXPECT_TRUE(tracked.lodestone);
}

}  // namespace
}  // namespace loam
