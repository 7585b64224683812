// The equipment cache of worn items: which model a stack asks for, the loader round trip and the
// eviction by count and by texture bytes.

#include "gui/equipment_cache.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "testing/png.h"
#include "testing/test_resources.h"
#include "testing/wait.h"

namespace loam {
namespace {

// Game strings are UTF-16, so the literals are converted first.
NbtTag text(std::string_view value) { return NbtTag(tarn::from_str(value)); }

// Values are copied, because an initializer list gives only const access to its elements.
NbtTag compound(std::initializer_list<std::pair<std::string_view, NbtTag>> entries) {
  NbtCompound result;
  for (const auto& [key, value] : entries) result.entries.push_back(NbtEntry{tarn::from_str(key), value});
  return NbtTag(std::move(result));
}

// Holds one material and one pattern, so any other id stands for an unknown trim.
TrimRegistry registry() {
  TrimRegistry trims;
  trims.materials["voxelmoor:gold"] = "voxelmoor:trims/color_palettes/gold";
  trims.patterns["voxelmoor:coast"] = TrimPattern{"voxelmoor:coast", true};
  return trims;
}

TEST(WornEquipment, RequestForItem) {
  const TrimRegistry trims = registry();
  const NbtTag empty = compound({});
  const auto asked = [&](std::string_view id, const NbtTag& patch, std::uint8_t slot) {
    // The patch holds the stack's own components, which are laid over what the item id implies.
    return equipment_cache::request_for_item(trims, id, &patch, slot);
  };
  // No asset means that the stack must not ask for a model in that slot. The slots run 0 head, 1
  // chest, 2 legs, 3 feet.
  struct Case {
    std::string_view id;
    NbtTag patch;
    std::uint8_t slot;
    std::optional<std::string> asset;
  };
  // The first rows use the item id alone: it must name a known armour material in the default
  // namespace and the piece that fits the slot. A key with a leading "!" removes the component, so
  // the helmet is no longer wearable. An equippable component overrides the id in both directions:
  // it makes a stick wearable, and when its slot or asset does not fit, the chestplate does not
  // fall back to iron. The last row's slot text ends in an unpaired surrogate and so is not valid
  // text.
  const std::vector<Case> cases = {
      {"voxelmoor:iron_helmet", empty, 0, "voxelmoor:iron"},
      {"voxelmoor:iron_helmet", compound({{"!voxelmoor:equippable", compound({})}}), 0, std::nullopt},
      {"voxelmoor:iron_helmet", empty, 1, std::nullopt},
      {"voxelmoor:golden_leggings", empty, 2, "voxelmoor:gold"},
      {"voxelmoor:chainmail_boots", empty, 3, "voxelmoor:chainmail"},
      {"voxelmoor:wooden_helmet", empty, 0, std::nullopt},
      {"other:iron_helmet", empty, 0, std::nullopt},
      {"voxelmoor:iron_helmet", empty, 4, std::nullopt},
      {"voxelmoor:turtle_helmet", empty, 0, "voxelmoor:turtle_scute"},
      {"voxelmoor:turtle_helmet", empty, 3, std::nullopt},
      {"voxelmoor:stick",
       compound({{"voxelmoor:equippable", compound({{"slot", text("chest")}, {"asset_id", text("robe")}})}}), 1,
       "voxelmoor:robe"},
      {"voxelmoor:iron_chestplate",
       compound({{"voxelmoor:equippable", compound({{"slot", text("head")}, {"asset_id", text("robe")}})}}), 1,
       std::nullopt},
      {"voxelmoor:iron_chestplate",
       compound({{"voxelmoor:equippable", compound({{"slot", text("chest")}, {"asset_id", text("Bad Id")}})}}), 1,
       std::nullopt},
      {"voxelmoor:iron_chestplate",
       compound({{"voxelmoor:equippable",
                  compound({{"slot", NbtTag(TarnString{u'c', char16_t{0xD800}})}, {"asset_id", text("robe")}})}}),
       1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto request = asked(c.id, c.patch, c.slot);
    // Stops the test on a mismatch, as the asset is dereferenced below whenever there is a
    // request.
    ASSERT_EQ(request.has_value(), c.asset.has_value()) << c.id << " slot " << int{c.slot};
    if (request) {
      EXPECT_EQ(request->asset, *c.asset) << c.id;
      // Only the legs slot uses the separate leggings layers.
      EXPECT_EQ(request->leggings, c.slot == 2) << c.id;
      EXPECT_FALSE(request->dyed || request->trim);
    }
  }

  struct Dye {
    NbtTag value;
    std::optional<std::uint32_t> colour;
  };
  // Just the low 24 bits count: 0x12345678 gives 0x345678. The byte -1 is sign-extended, giving
  // all ones and not 0x0000FF. The double 1e10 is clamped rather than wrapped, since wrapping to
  // 32 bits would leave 0x0BE400. A compound or a text is no colour.
  const std::vector<Dye> dyes = {{NbtTag(std::int32_t{0x12345678}), 0x345678},
                                 {compound({{"rgb", NbtTag(std::int32_t{5})}}), std::nullopt},
                                 {NbtTag(1e10), 0xFFFFFF},
                                 {NbtTag(std::int8_t{-1}), 0xFFFFFF},
                                 {text("red"), std::nullopt}};
  for (const Dye& dye : dyes) {
    const auto request = asked("voxelmoor:leather_helmet", compound({{"voxelmoor:dyed_color", dye.value}}), 0);
    // An unusable dye still leaves a request, just an undyed one.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->dyed, dye.colour.has_value());
    if (dye.colour) {
      EXPECT_EQ(request->dye_color, *dye.colour);
    }
  }

  // The material is written without a namespace and the pattern with one; both must reach the
  // registry's full ids.
  const auto trimmed = asked(
      "voxelmoor:iron_helmet",
      compound({{"voxelmoor:trim", compound({{"material", text("gold")}, {"pattern", text("voxelmoor:coast")}})}}), 0);
  ASSERT_TRUE(trimmed && trimmed->trim);
  // In order: material id, pattern id, the pattern's texture, the material's palette and the decal
  // flag, the last three taken from the registry.
  EXPECT_EQ(*trimmed->trim, (EquipmentTrim{"voxelmoor:gold", "voxelmoor:coast", "voxelmoor:coast",
                                           "voxelmoor:trims/color_palettes/gold", true}));
  const auto unknown =
      asked("voxelmoor:iron_helmet",
            compound({{"voxelmoor:trim", compound({{"material", text("emerald")}, {"pattern", text("coast")}})}}), 0);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->trim);  // still drawn, without its trim
}

// Runs the real loader on its own thread against a small pack. The thread captures this, so a
// fixture must stay where it was built.
struct LoaderFixture {
  testing::TempDir dir;
  GameResources resources;
  EquipmentCache cache;
  std::jthread loader;

  // dir is declared before resources and so already exists when open uses it.
  LoaderFixture() : resources(open(dir)) {
    auto [made, ends] = EquipmentCache::make(Shared<TrimRegistry>::make(registry()));
    cache = std::move(made);
    // The lambda owns the loader's channel ends and is mutable so that it can use them as
    // non-const.
    loader = std::jthread([this, ends = std::move(ends)]() mutable {
      equipment_cache::serve_requests(
          ends, [this](const EquipmentRequest& request) { return load_equipment_models(resources, request); });
    });
  }
  ~LoaderFixture() {
    // Has to come before the join: the thread function takes no stop token, so closing the request
    // channel is what lets it return.
    cache.requests = Sender<EquipmentRequest>();  // ends the loader
    loader.join();
  }
  // Static because it runs while the members are still being built. The pack has an iron model and
  // no diamond one, which gives one success and one failure.
  static GameResources open(const testing::TempDir& dir) {
    testing::PackBuilder pack;
    pack.metadata(R"({"pack":{}})")
        .file("assets/voxelmoor/equipment/iron.json", R"({"layers":{"humanoid":[{"texture":"voxelmoor:iron"}]}})")
        .file("assets/voxelmoor/textures/entity/equipment/humanoid/iron.png",
              testing::solid_png(64, 32, {200, 200, 200, 255}));
    testing::GameFolderBuilder game;
    return test_support::open_resources(dir, game, {pack.write_folder(dir / "pack")});
  }
  // Waits for the loader's answers to arrive and takes them in.
  void resolve_until(const std::function<bool()>& done) {
    // Answers are taken in on the test's own thread, so the cache itself is never touched by the
    // loader. A failed assertion here leaves only this helper, not the calling test.
    ASSERT_TRUE(testing::wait_until([&] {
      resolve_worn_equipment(cache);
      return done();
    }));
  }
};

TEST(WornEquipment, LoaderRoundTripAndFailedModels) {
  LoaderFixture f;
  const NbtTag empty = compound({});
  // The first request for a model returns nothing at once; it records a pending entry and sends
  // the request to the loader.
  EXPECT_FALSE(equipment_asset_for_item(f.cache, "voxelmoor:iron_helmet", &empty, 0));
  EXPECT_FALSE(equipment_asset_for_item(f.cache, "voxelmoor:diamond_helmet", &empty, 0));  // no model: fails
  EXPECT_EQ(f.cache.order.size(), 2u);
  f.resolve_until([&] {
    return std::ranges::none_of(f.cache.entries,
                                [](const auto& entry) { return entry.second.state == EquipmentCache::State::Pending; });
  });
  const auto layers = equipment_asset_for_item(f.cache, "voxelmoor:iron_helmet", &empty, 0);
  ASSERT_TRUE(layers);
  ASSERT_EQ((*layers)->size(), 1u);
  EXPECT_EQ((*layers)->front().image->width, 64u);
  // Counted as width * height * 4 bytes, here 8192; the failed model adds nothing.
  EXPECT_EQ(f.cache.total, 64u * 32 * 4);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(equipment_asset_for_item(f.cache, "voxelmoor:diamond_helmet", &empty, 0));
  EXPECT_EQ(f.cache.order.size(), 2u);  // a failed model is not asked for again
  // No answers are left, so nothing changed and the result is false.
  EXPECT_FALSE(resolve_worn_equipment(f.cache));
}

// Equal to the request the cache builds for a head or feet item with this asset: undyed, untrimmed
// and not leggings. That is why find works with it.
EquipmentRequest numbered(std::size_t i) {
  EquipmentRequest request;
  request.asset = fmt::format("voxelmoor:model_{}", i);
  return request;
}

std::optional<Shared<EquipmentLayers>> layers_of(std::uint64_t bytes) {
  // Only the declared size counts towards the budget.
  GuiImage image;
  // Four bytes per pixel in a single row: 60 MiB becomes a width of 15,728,640, with no pixels
  // allocated.
  image.width = static_cast<std::uint32_t>(bytes / 4);
  image.height = 1;
  return Shared<EquipmentLayers>::make(EquipmentLayers{EquipmentLayer{Shared<GuiImage>::make(image), Tint{}}});
}

// No loader runs here; the test holds the other channel ends and decides when requests are read
// and answers arrive.
TEST(WornEquipment, FullChannelAndEviction) {
  auto [cache, ends] = EquipmentCache::make(Shared<TrimRegistry>::make());
  const auto ask = [&](std::size_t i) {
    const NbtTag patch =
        compound({{"voxelmoor:equippable", compound({{"slot", text("head")}, {"asset_id", text(numbered(i).asset)}})}});
    return equipment_asset_for_item(cache, "voxelmoor:stick", &patch, 0);
  };
  // The channel takes 32 requests, so the 33rd does not fit.
  for (std::size_t i = 0; i < 33; ++i) EXPECT_FALSE(ask(i));
  EXPECT_EQ(cache.order.size(), 32u);
  EXPECT_FALSE(cache.find(numbered(32)));  // not recorded while the channel is full
  for (std::size_t i = 0; i < 32; ++i) ASSERT_TRUE(ends.requests.try_recv());
  // With room in the channel, asking again is enough to get the dropped request recorded.
  EXPECT_FALSE(ask(32));
  EXPECT_TRUE(cache.find(numbered(32)));

  // Model 0 loaded, the rest pending: the 65th request evicts model 0, loaded or not, then model 1.
  ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(0), layers_of(1024)}));
  ASSERT_TRUE(resolve_worn_equipment(cache));
  EXPECT_EQ(cache.total, 1024u);
  for (std::size_t i = 33; i < 64; ++i) {
    // Empties the channel before each request, so that the entry limit is what is tested and not
    // the channel's size.
    while (ends.requests.try_recv()) {
    }
    EXPECT_FALSE(ask(i));
  }
  EXPECT_EQ(cache.order.size(), 64u);
  while (ends.requests.try_recv()) {
  }
  // Entry 65 pushes out the oldest. Model 0 was the only loaded one, so the byte total falls from
  // 1024 to 0.
  EXPECT_FALSE(ask(64));
  EXPECT_FALSE(cache.find(numbered(0)));
  EXPECT_EQ(cache.total, 0u);
  while (ends.requests.try_recv()) {
  }
  // Model 1 is still pending, which does not protect it from eviction.
  EXPECT_FALSE(ask(65));
  EXPECT_FALSE(cache.find(numbered(1)));
  EXPECT_EQ(cache.order.size(), 64u);
  // A late answer for an evicted request is dropped.
  ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(1), layers_of(1024)}));
  // False, because the dropped answer neither changed the cache nor brought the entry back.
  EXPECT_FALSE(resolve_worn_equipment(cache));
  EXPECT_FALSE(cache.find(numbered(1)));
}

TEST(WornEquipment, ByteBudgetKeepsTheNewest) {
  auto [cache, ends] = EquipmentCache::make(Shared<TrimRegistry>::make());
  constexpr std::uint64_t kMiB = 1024 * 1024;
  for (std::size_t i = 0; i < 3; ++i) {
    const NbtTag patch =
        compound({{"voxelmoor:equippable", compound({{"slot", text("feet")}, {"asset_id", text(numbered(i).asset)}})}});
    EXPECT_FALSE(equipment_asset_for_item(cache, "voxelmoor:stick", &patch, 3));
  }
  for (std::size_t i = 0; i < 2; ++i)
    ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(i), layers_of(60 * kMiB)}));
  // One call takes in both waiting answers.
  ASSERT_TRUE(resolve_worn_equipment(cache));
  EXPECT_EQ(cache.total, 120 * kMiB);
  ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(2), layers_of(60 * kMiB)}));
  // The third model would raise the total to 180 MiB, over the budget, so the oldest goes and 120
  // MiB remain.
  ASSERT_TRUE(resolve_worn_equipment(cache));
  EXPECT_EQ(cache.total, 120 * kMiB);
  EXPECT_FALSE(cache.find(numbered(0)));
  EXPECT_TRUE(cache.find(numbered(1)) && cache.find(numbered(2)));

  // One model over the whole budget stays: the newest is never evicted for size alone.
  ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(1), std::nullopt}));
  ASSERT_TRUE(ends.results.send(EquipmentResult{numbered(2), layers_of(200 * kMiB)}));
  // Model 1 now counts 0 bytes and model 2 goes from 60 to 200 MiB. The old size is taken off, so
  // the total is 200 and not 260. Model 1 is evicted for being older, and eviction stops at the
  // last entry.
  ASSERT_TRUE(resolve_worn_equipment(cache));
  EXPECT_EQ(cache.order.size(), 1u);
  EXPECT_EQ(cache.total, 200 * kMiB);
}

}  // namespace
}  // namespace loam
