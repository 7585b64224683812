/*
 * Runs the item sprite loader over small synthetic archives and packs. A sprite comes either from
 * its own texture file or, for an id without one, from a paletted permutation in the item atlas
 * definition, which recolours a source texture. Results go into a cache of weak references, so a
 * sprite lives as long as some caller holds it. The helpers build texture paths and atlas JSON,
 * and the last test drives the colour mapping directly on pixels.
 */
#include "models/item_sprites.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

using testing::error_of;

// Dereferences the parse result unchecked, so it is for well-formed ids only. An id without a
// namespace gets the voxelmoor one.
ResourceId id(std::string_view text) { return *ResourceId::parse(text); }

// The same string serves as the archive entry name and as the cache key, which is why tests look
// up cache.entries with it.
std::string texture(std::string_view path) { return fmt::format("assets/voxelmoor/textures/{}.png", path); }

RgbaImage pixels(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  return RgbaImage{width, height, std::move(rgba)};
}

// Source "item/dye" (grey 10 and grey 20 pixels, animated in two 1 x 1 frames) with the key palette
// (10, 20) and target palettes "red" and "blue".
testing::GameFolderBuilder dye_game(std::string_view atlas) {
  testing::GameFolderBuilder game;
  // The sidecar gives no frame size, so the 1 x 2 image splits into square 1 x 1 frames and a
  // loaded sprite shows just the top, grey 10 pixel.
  game.client_entry(texture("item/dye"), testing::encode_png(1, 2, {10, 10, 10, 255, 20, 20, 20, 128}))
      .client_entry(texture("item/dye") + ".tdmeta", R"({"animation":{"frametime":3}})")
      .client_entry(texture("palettes/key"), testing::encode_png(2, 1, {10, 10, 10, 255, 20, 20, 20, 255}))
      .client_entry(texture("palettes/red"), testing::encode_png(2, 1, {200, 0, 0, 255, 100, 0, 0, 128}))
      .client_entry(texture("palettes/blue"), testing::encode_png(2, 1, {0, 0, 200, 255, 0, 0, 100, 255}))
      .client_entry(std::string(item_sprites::kItemAtlasPath), atlas);
  return game;
}

// The key argument is spliced in as raw JSON with its trailing comma. An empty string therefore
// drops the field, and another value can replace it with one of the wrong type.
std::string permutation_source(std::string_view textures, std::string_view permutations,
                               std::string_view key = R"("palette_key":"voxelmoor:key",)") {
  return fmt::format(R"({{"type":"paletted_permutations",{}"textures":{},"permutations":{}}})", key, textures,
                     permutations);
}

// Keeps the sources in the order given, which matters because the last matching one wins.
std::string atlas_of(std::initializer_list<std::string> sources) {
  std::string joined;
  for (const auto& source : sources) joined += (joined.empty() ? "" : ",") + source;
  return fmt::format(R"({{"sources":[{}]}})", joined);
}

TEST(ItemSprites, SharedWhileAliveAndReadAgainAfterwards) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry(texture("item/apple"), testing::solid_png(2, 2, {1, 2, 3, 255}));
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;

  auto first = item_sprites::load_item_sprite(resources, cache, id("item/apple"));
  ASSERT_TRUE(first) << first.error().to_string();
  // The two spellings name the same id once the default namespace is filled in, so this request
  // has to hit the entry made by the first.
  auto second = item_sprites::load_item_sprite(resources, cache, id("voxelmoor:item/apple"));
  ASSERT_TRUE(second);
  EXPECT_TRUE(Shared<Sprite>::same(*first, *second));
  EXPECT_EQ((*first)->image->width, 2u);
  EXPECT_FALSE((*first)->animation);

  // The two results are the only strong owners. Both have to be emptied before the weak reference
  // can expire; with one left, the check below would fail.
  const Weak<Sprite> old(*first);
  *first = Shared<Sprite>();
  *second = Shared<Sprite>();
  EXPECT_TRUE(old.expired());  // the cache kept nothing alive
  auto again = item_sprites::load_item_sprite(resources, cache, id("item/apple"));
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)->image->pixels,
            (std::vector<std::uint8_t>{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}));
  // The reload puts a live reference under the same key, in place of the expired one.
  EXPECT_TRUE(cache.entries.at(texture("item/apple")).lock());
}

TEST(ItemSprites, DeadEntriesArePrunedPastTheBound) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  for (int i = 0; i <= 257; ++i)
    game.client_entry(texture(fmt::format("item/t{}", i)), testing::solid_png(1, 1, {0, 0, 0, 255}));
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;
  // Held for the whole test so that one early entry is still alive when pruning runs. The sprites
  // loaded in the loop die at the end of their statement.
  const auto kept = item_sprites::load_item_sprite(resources, cache, id("item/t0"));
  ASSERT_TRUE(kept);
  for (int i = 1; i <= 255; ++i)
    ASSERT_TRUE(item_sprites::load_item_sprite(resources, cache, id(fmt::format("item/t{}", i))));
  // One live entry from t0 and 255 dead ones from t1 to t255 make 256, which is the bound itself
  // and not yet past it.
  EXPECT_EQ(cache.entries.size(), 256u);  // dead entries wait until the cache outgrows the bound
  // The 257th entry passes the bound, so the 255 dead ones are dropped and t0 and t256 remain.
  const auto last = item_sprites::load_item_sprite(resources, cache, id("item/t256"));
  ASSERT_TRUE(last);
  EXPECT_EQ(cache.entries.size(), 2u);  // only the two live sprites stay
  EXPECT_TRUE(cache.entries.contains(texture("item/t0")));
  EXPECT_TRUE(cache.entries.contains(texture("item/t256")));
}

TEST(ItemSprites, DecoderSideLimit) {
  // One pixel past the limit of 4096 on one side is enough to be refused, however small the other
  // side is.
  const auto wide = testing::solid_png(4097, 1, {0, 0, 0, 255});
  EXPECT_FALSE(item_sprites::decode_png_limited(wide, item_sprites::kMaxTextureSide));
  const auto fits = item_sprites::decode_png_limited(testing::solid_png(4096, 1, {0, 0, 0, 255}), 4096);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->width, 4096u);
  EXPECT_FALSE(
      item_sprites::decode_png_limited(testing::solid_png(257, 1, {0, 0, 0, 255}), item_sprites::kMaxColormapSide));

  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry(texture("item/wide"), wide);
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;
  // The loader has to apply the same side limit as the direct call, so the two errors are compared
  // with each other and not with a fixed text.
  EXPECT_EQ(error_of(item_sprites::load_item_sprite(resources, cache, id("item/wide"))),
            error_of(item_sprites::decode_png_limited(wide, 4096)));
}

TEST(ItemSprites, PermutationRecoloursTheSourceAndKeepsItsAnimation) {
  testing::TempDir dir;
  // The requested id is the source path, an underscore and the permutation name: item/dye and red
  // give item/dye_red. No texture file has that name, so the sprite can only come from the atlas.
  const auto game = dye_game(atlas_of({permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":"voxelmoor:red"})")}));
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;
  const auto red = item_sprites::load_item_sprite(resources, cache, id("item/dye_red"));
  ASSERT_TRUE(red) << red.error().to_string();
  // The first frame is the top pixel: grey 10 → (200, 0, 0, 255 * 255 / 255).
  EXPECT_EQ((*red)->image->pixels, (std::vector<std::uint8_t>{200, 0, 0, 255}));
  ASSERT_TRUE((*red)->animation);
  EXPECT_EQ((*red)->animation->frametime, 3u);
  // A recoloured sprite is cached under the path of the requested id, not under that of its
  // source.
  EXPECT_TRUE(cache.entries.contains(texture("item/dye_red")));

  // A suffix that no permutation defines ends in the plain missing-texture error for the requested
  // path.
  EXPECT_EQ(error_of(item_sprites::load_item_sprite(resources, cache, id("item/dye_green"))),
            "missing " + texture("item/dye_green"));
  // The namespace takes part in the match: custom:item/dye_red does not fit the source
  // voxelmoor:item/dye although the paths agree.
  EXPECT_EQ(error_of(item_sprites::load_item_sprite(resources, cache, id("custom:item/dye_red"))),
            "missing assets/custom/textures/item/dye_red.png");
}

TEST(ItemSprites, HigherPackAndLaterSourceWin) {
  testing::TempDir dir;
  // Both sources define the permutation x, so order alone decides. Red shows as 200 in byte 0 of
  // the first pixel and blue as 200 in byte 2.
  const std::string red_source = permutation_source(R"(["voxelmoor:item/dye"])", R"({"x":"voxelmoor:red"})");
  const std::string blue_source = permutation_source(R"(["voxelmoor:item/dye"])", R"({"x":"voxelmoor:blue"})");
  // Inside one copy the last matching source wins; sources of other kinds are passed over.
  {
    const auto game = dye_game(atlas_of({blue_source, red_source, R"({"type":"single","textures":[]})"}));
    const GameResources resources = test_support::open_resources(dir, game);
    ItemSpriteCache cache;
    EXPECT_EQ((*item_sprites::load_item_sprite(resources, cache, id("item/dye_x")))->image->pixels[0], 200);
  }
  // A pack's copy is searched before the client archive's.
  const auto pack = testing::PackBuilder()
                        .metadata(R"({"pack":{}})")
                        .file(std::string(item_sprites::kItemAtlasPath), atlas_of({blue_source}))
                        .write_folder(dir / "pack");
  const auto game = dye_game(atlas_of({red_source}));
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  ItemSpriteCache cache;
  EXPECT_EQ((*item_sprites::load_item_sprite(resources, cache, id("item/dye_x")))->image->pixels[2], 200);

  // Broken JSON in the highest copy stops the search though a lower copy has the permutation.
  const auto broken = testing::PackBuilder()
                          .metadata(R"({"pack":{}})")
                          .file(std::string(item_sprites::kItemAtlasPath), "{\"sources\":")
                          .write_folder(dir / "broken");
  // A game folder of its own: the one above is still open, and Windows keeps an open archive from
  // being replaced.
  const testing::TempDir other;
  const GameResources stopped = test_support::open_resources(other, game, {broken});
  // The cache is reused from the load above, but that sprite was a temporary and is gone. The dead
  // entry cannot answer, and the search runs again against the broken copy.
  const std::string error = error_of(item_sprites::load_item_sprite(stopped, cache, id("item/dye_x")));
  EXPECT_TRUE(error.starts_with("invalid item atlas JSON: ")) << error;
}

TEST(ItemSprites, PermutationFailures) {
  const struct {
    std::string source;
    std::string error;
    // Most rows ask for the recoloured dye. The row with the source item/gone needs its own
    // request, because the id has to match that source before its absence can be noticed.
    std::string_view request = "item/dye_red";
  } cases[] = {
      {permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":"voxelmoor:red"})", ""), "missing palette key"},
      {permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":"voxelmoor:red"})", R"("palette_key":7,)"),
       "missing palette key"},
      {permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":5})"), "invalid palette id"},
      {permutation_source(R"(["voxelmoor:item/gone"])", R"({"red":"voxelmoor:red"})"), "missing uncolored item sprite",
       "item/gone_red"},
      {permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":"voxelmoor:none"})"),
       "missing palette assets/voxelmoor/textures/palettes/none.png"},
      {permutation_source(R"(["voxelmoor:item/dye"])", R"({"red":"voxelmoor:bad id"})"),
       error_of(ResourceId::parse("voxelmoor:bad id"))},
      // A texture entry that is no id fails the load even before a match.
      {permutation_source(R"([3, "Bad", "voxelmoor:item/dye"])", R"({"red":"voxelmoor:red"})"),
       error_of(ResourceId::parse("Bad"))},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const GameResources resources = test_support::open_resources(dir, dye_game(atlas_of({c.source})));
    ItemSpriteCache cache;
    // The source JSON is printed on a mismatch, since the rows have no names.
    EXPECT_EQ(error_of(item_sprites::load_item_sprite(resources, cache, id(c.request))), c.error) << c.source;
  }
}

TEST(PaletteColorMap, SizesAlphaAndUnmappedPixels) {
  const RgbaImage key8 = pixels(8, 1, std::vector<std::uint8_t>(32, 255));
  // Palettes are matched by pixel count and not by shape: 8 x 1 and 2 x 4 both hold eight colours
  // and go together, while nine colours against eight are refused.
  const RgbaImage target2x4 = pixels(2, 4, std::vector<std::uint8_t>(32, 255));
  EXPECT_TRUE(item_sprites::palette_color_map(pixels(1, 1, {1, 1, 1, 1}), key8, target2x4));
  EXPECT_EQ(error_of(item_sprites::palette_color_map(pixels(1, 1, {1, 1, 1, 1}), key8,
                                                     pixels(9, 1, std::vector<std::uint8_t>(36, 255)))),
            "palette sizes do not match");

  // Key: (1,1,1) → opaque red, (2,2,2) → half-transparent green, (3,3,3) with alpha 0 takes no part,
  // and a later (1,1,1) replaces the first mapping with blue.
  const RgbaImage key = pixels(4, 1, {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 0, 1, 1, 1, 9});
  const RgbaImage target = pixels(4, 1, {255, 0, 0, 255, 0, 255, 0, 128, 9, 9, 9, 255, 0, 0, 255, 255});
  // The pixels in turn: (1,1,1) turns blue with alpha 128 * 255 / 255 = 128; (2,2,2) turns green
  // with alpha 128 * 128 / 255 = 64; (3,3,3) stays, as its key entry is transparent; the (1,1,1)
  // with alpha 0 stays, as transparent pixels are not mapped; (7,7,7) stays, as it is not in the
  // key.
  const RgbaImage image = pixels(5, 1, {1, 1, 1, 128, 2, 2, 2, 128, 3, 3, 3, 255, 1, 1, 1, 0, 7, 7, 7, 255});
  const auto mapped = item_sprites::palette_color_map(image, key, target);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->pixels,
            (std::vector<std::uint8_t>{0, 0, 255, 128, 0, 255, 0, 64, 3, 3, 3, 255, 1, 1, 1, 0, 7, 7, 7, 255}));
  // A key of transparent pixels only maps nothing.
  const RgbaImage clear = pixels(1, 1, {1, 1, 1, 0});
  EXPECT_EQ(*item_sprites::palette_color_map(image, clear, pixels(1, 1, {5, 5, 5, 5})), image);
}

}  // namespace
}  // namespace loam
