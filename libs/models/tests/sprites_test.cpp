/*
 * Tests the path from texture files to an animated atlas. A PNG and its optional sidecar are read,
 * the sidecar is turned into a list of frames, the frames are packed into bordered cells on
 * shelves, and later ticks rewrite the cells whose frame state has changed. Most tests serve
 * textures from memory through a counting reader, with gradient images whose colours tell which
 * source pixel landed where. The rest cover threaded decoding, the alpha classes and the atlas
 * forms that read real game resources.
 */
#include "models/sprites.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "models/texture_source.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

using testing::error_of;

// A view without a copy: the text has to outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An owning copy, for the places that store the bytes or take them as an optional.
Bytes owned(std::string_view text) { return Bytes(text.begin(), text.end()); }

ResourceId sprites_id(std::string_view text) { return *ResourceId::parse(text); }

// Pixel (x, y) is (y, x, 7, alpha): any pixel tells where in the image it came from.
RgbaImage gradient(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255) {
  RgbaImage image = RgbaImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
      // The coordinates are cut to a byte, so colours tell pixels apart only within the first 256
      // rows and columns. Wider gradients here serve for their size alone.
      p[0] = static_cast<std::uint8_t>(y), p[1] = static_cast<std::uint8_t>(x), p[2] = 7, p[3] = alpha;
    }
  }
  return image;
}

// The width is that of the whole image the pixels belong to, since it sets the row stride; for a
// sprite in an atlas that is the atlas width.
std::array<std::uint8_t, 4> sprites_pixel(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t x,
                                          std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Textures served from memory by texture path, with optional sidecars.
struct FakeTextures {
  std::map<std::string, AssetWithMetadata, std::less<>> files;
  // Lets a test tell whether a refusal came before or after the textures were read.
  int reads = 0;

  FakeTextures& add(std::string_view texture, const RgbaImage& image, std::optional<std::string> sidecar = {}) {
    return add_png(texture, testing::encode_png(image.width, image.height, image.pixels), std::move(sidecar));
  }
  // Takes raw bytes so that broken files can be planted. An entry already stored for the texture
  // is replaced together with its sidecar.
  FakeTextures& add_png(std::string_view texture, Bytes png, std::optional<std::string> sidecar = {}) {
    std::optional<Bytes> metadata;
    if (sidecar) metadata = owned(*sidecar);
    files[sprites::texture_path(sprites_id(texture))] = AssetWithMetadata{std::move(png), std::move(metadata)};
    return *this;
  }
  // The reader points back at this object and must not outlive it.
  sprites::TextureReader reader() {
    return [this](std::string_view path) -> Result<std::optional<AssetWithMetadata>> {
      ++reads;
      const auto found = files.find(path);
      if (found == files.end()) return std::optional<AssetWithMetadata>{};
      // Hands out a copy, so the same object can serve several builds.
      return std::optional<AssetWithMetadata>(found->second);
    };
  }
  // Uses one worker unless told otherwise, so the tests that are not about threads run on a single
  // one.
  Result<Atlas> build(std::vector<std::string_view> texts, std::uint32_t limit = 4096, std::size_t workers = 1) {
    std::vector<ResourceId> ids;
    for (auto text : texts) ids.push_back(sprites_id(text));
    return sprites::build_atlas(ids, reader(), limit, workers);
  }
};

// ---- Sidecars ---------------------------------------------------------------------------------------

Result<FrameSpec> frame_spec(std::string_view text) {
  // Reads a single frame entry outside any sidecar. The entry reader needs the document as well as
  // the value, so the parsed document is kept until it returns.
  auto document = json_record::parse(bytes_of(text));
  if (!document) return std::unexpected(document.error());
  return read_frame_spec(*document, document->value);
}

TEST(FrameSpec, BareIndicesAndTimedObjects) {
  struct Case {
    std::string text;
    // Empty means that the text must be refused.
    std::optional<FrameSpec> expected;
  };
  // An index has to be an integer that fits 32 unsigned bits, so 4294967295 passes and 4294967296
  // and 2.0 do not. A null time counts as no time. Unknown fields may even repeat, while a second
  // index or time is an error.
  const std::vector<Case> cases = {
      {"0", FrameIndex{0}},
      {"4294967295", FrameIndex{4294967295u}},
      {"-1", std::nullopt},
      {"4294967296", std::nullopt},
      {"2.0", std::nullopt},
      {"\"2\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {R"({"index":3})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":null})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":5,"other":[1]})", TimedFrame{3, 5u}},
      {R"({"index":3,"time":5,"other":1,"other":2})", TimedFrame{3, 5u}},
      {R"({"index":3,"time":-5})", std::nullopt},
      {R"({"index":3.0})", std::nullopt},
      {R"({"time":5})", std::nullopt},
      {R"({"index":3,"index":4})", std::nullopt},
      {R"({"index":3,"time":1,"time":2})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto spec = frame_spec(c.text);
    if (c.expected) {
      ASSERT_TRUE(spec) << c.text;
      EXPECT_EQ(*spec, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(spec) << c.text;
      // Every refusal gives the same text, whatever was wrong with the entry.
      EXPECT_EQ(spec.error().to_string(), kFrameSpecError) << c.text;
    }
  }
}

// The frames of a sidecar on an image of the given size, as "index:time" words, or the error.
std::string frames_of(std::uint32_t width, std::uint32_t height, std::string_view sidecar) {
  // The sidecar can fail at two stages: while its text is read, and later when the frames are
  // checked against the image size. Either error is returned as it stands.
  auto metadata = Metadata::parse(bytes_of(sidecar));
  if (!metadata) return metadata.error().to_string();
  auto frames = Animation::build_frames(width, height, metadata->animation);
  if (!frames) return frames.error().to_string();
  // A tilde after the size marks interpolation, so "8x16~ 0:2 1:2" means blended frames of 8 x 16,
  // two ticks each.
  std::string text = fmt::format("{}x{}{}", frames->frame_width, frames->frame_height, frames->interpolate ? "~" : "");
  for (const AnimationFrame& frame : frames->frames) text += fmt::format(" {}:{}", frame.index, frame.time);
  return text;
}

TEST(Animation, FrameListsAndSizesFromTheSidecar) {
  struct Case {
    std::uint32_t width, height;
    std::string sidecar, expected;
  };
  // Without a frame size, frames are squares of the shorter side: 16 x 64 gives four of 16 x 16.
  // With one side given, the other is the image's: width 8 on 16 x 32 gives two frames of 8 x 32.
  // With both given, the frames form a grid: 8 x 16 on 16 x 32 gives four. A 16 x 48 strip holds
  // frames 0 to 2, so index 3 is refused. A frame without a time takes the frametime, which is 1
  // by default.
  const std::vector<Case> cases = {
      {16, 64, "{}", "16x64 0:1"},
      {16, 64, R"({"animation":null,"other":1})", "16x64 0:1"},
      {16, 64, R"({"animation":{}})", "16x16 0:1 1:1 2:1 3:1"},
      {64, 16, R"({"animation":{}})", "16x16 0:1 1:1 2:1 3:1"},
      {32, 32, R"({"animation":{}})", "32x32 0:1"},
      {16, 32, R"({"animation":{"width":8}})", "8x32 0:1 1:1"},
      {16, 32, R"({"animation":{"height":8}})", "16x8 0:1 1:1 2:1 3:1"},
      {16, 32, R"({"animation":{"width":8,"height":16,"frametime":2,"interpolate":true}})", "8x16~ 0:2 1:2 2:2 3:2"},
      {16, 48, R"({"animation":{"frametime":3,"frames":[2,{"index":0,"time":7},{"index":1,"time":null}]}})",
       "16x16 2:3 0:7 1:3"},
      {16, 48, R"({"animation":{"frames":[1],"unknown":[1,2],"unknown":3},"gui":{}})", "16x16 1:1"},
      // The array forms: every field but "interpolate" present.
      {16, 32, R"([[null,null,2,[1,0]]])", "16x16 1:2 0:2"},
      {16, 32, R"([[8,null,1,null,true]])", "8x32~ 0:1 1:1"},
      {16, 32, R"([[8,null,1]])", "invalid length 3, expected an animation of 4 or 5 fields"},
      {16, 16, R"({"animation":{"width":0}})", "animation frame dimensions do not divide the image"},
      {16, 16, R"({"animation":{"width":5}})", "animation frame dimensions do not divide the image"},
      {16, 16, R"({"animation":{"frametime":0}})", "animation frametime must be positive"},
      {16, 16, R"({"animation":{"frames":[]}})", "animation frame list is empty"},
      {16, 48, R"({"animation":{"frames":[{"index":0,"time":0}]}})", "invalid animation frame index or duration"},
      {16, 48, R"({"animation":{"frames":[0,3]}})", "invalid animation frame index or duration"},
      {16, 48, R"({"animation":{"frames":[0,1.5]}})", std::string(kFrameSpecError)},
      {16, 48, R"({"animation":{"frames":[-1]}})", std::string(kFrameSpecError)},
      {16, 48, R"({"animation":{"frames":["0"]}})", std::string(kFrameSpecError)},
      {16, 48, R"({"animation":{"frametime":null}})", "invalid type: null, expected u32 for field `frametime`"},
      {16, 48, R"({"animation":{"frametime":1e0}})",
       "invalid type: floating point, expected u32 for field `frametime`"},
      {16, 48, R"({"animation":{"interpolate":null}})",
       "invalid type: null, expected a boolean for field `interpolate`"},
      {16, 48, R"({"animation":{"width":-16}})", "invalid value: integer `-16`, expected u32 for field `width`"},
      {16, 16, R"({"animation":{"width":-0}})", "animation frame dimensions do not divide the image"},
      {16, 48, R"({"animation":{"width":16,"width":16}})", "duplicate field `width`"},
      {16, 48, R"({"animation":{},"animation":{}})", "duplicate field `animation`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frames_of(c.width, c.height, c.sidecar), c.expected) << c.sidecar;
  }
  // Text after the closing brace must not be passed over. Which error it gives is left open.
  EXPECT_NE(frames_of(16, 16, "{} x"), "16x16 0:1");
}

TEST(Animation, CheckForAtlasRunsItsOwnOrder) {
  // Gives the frame size as text, or the error. An empty optional stands for a texture without a
  // sidecar, which is not the same as the sidecar "{}".
  const auto check = [](std::uint32_t width, std::uint32_t height, std::optional<std::string_view> sidecar) {
    std::optional<Bytes> bytes;
    if (sidecar) bytes = owned(*sidecar);
    auto size = Animation::check_for_atlas(width, height, bytes);
    return size ? fmt::format("{}x{}", size->width, size->height) : size.error().to_string();
  };
  EXPECT_EQ(check(16, 64, std::nullopt), "16x64");
  EXPECT_EQ(check(16, 64, "{}"), "16x64");
  // The answer is the size of one frame and not of the image; the order in the frame list has no
  // bearing on it.
  EXPECT_EQ(check(16, 64, R"({"animation":{"frames":[3,0]}})"), "16x16");
  // The empty image is refused with and without an animation.
  EXPECT_EQ(check(0, 16, std::nullopt), "empty sprite image");
  EXPECT_EQ(check(16, 0, R"({"animation":{}})"), "empty sprite image");
  // A zero frametime together with a bad frame size: the size is found first here, the frametime first when
  // the frames are built.
  const std::string both = R"({"animation":{"frametime":0,"width":5}})";
  EXPECT_EQ(check(16, 16, both), "animation frame dimensions do not divide the image");
  EXPECT_EQ(frames_of(16, 16, both), "animation frametime must be positive");
  EXPECT_EQ(check(16, 48, R"({"animation":{"frames":[3]}})"), "invalid animation frame index or duration");
  // Without an animation nothing is checked, not even the size.
  const auto unchecked = Animation::build_frames(0, 16, std::nullopt);
  ASSERT_TRUE(unchecked);
  // An image without an animation is treated as one frame, index 0, lasting one tick.
  EXPECT_EQ(unchecked->frames, (std::vector<AnimationFrame>{{0, 1}}));
}

TEST(Sprite, FromImageCutsTheFirstListedFrame) {
  // Three 16 x 16 frames on top of each other, starting at rows 0, 16 and 32.
  const RgbaImage strip = gradient(16, 48);
  const auto frame = Sprite::from_image(strip, owned(R"({"animation":{"frames":[2,{"index":0,"time":4}]}})"));
  ASSERT_TRUE(frame) << frame.error().to_string();
  ASSERT_EQ(frame->width, 16u);
  ASSERT_EQ(frame->height, 16u);
  // Red holds the source row, so 32 proves that the cut began at frame 2, the first one listed,
  // and not at frame 0.
  EXPECT_EQ(sprites_pixel(frame->pixels, 16, 0, 0), (std::array<std::uint8_t, 4>{32, 0, 7, 255}));
  EXPECT_EQ(sprites_pixel(frame->pixels, 16, 15, 15), (std::array<std::uint8_t, 4>{47, 15, 7, 255}));

  const RgbaImage grid = gradient(32, 32);
  // Frames are numbered row by row. In a 2 x 2 grid index 3 is the lower right one, whose corner
  // lies at (16, 16) in the image.
  const auto third = Sprite::from_image(grid, owned(R"({"animation":{"width":16,"height":16,"frames":[3,0]}})"));
  ASSERT_TRUE(third);
  EXPECT_EQ(sprites_pixel(third->pixels, 16, 0, 0), (std::array<std::uint8_t, 4>{16, 16, 7, 255}));
  EXPECT_EQ(*Sprite::from_image(grid, std::nullopt), grid);

  // The sidecar is not JSON either, yet the empty image is what gets reported, so the size is
  // tested before the sidecar is parsed.
  EXPECT_EQ(error_of(Sprite::from_image(RgbaImage::blank(0, 16), owned("not json"))), "empty sprite image");
  EXPECT_EQ(error_of(Sprite::from_image(strip, owned(R"({"animation":{"frames":[]}})"))),
            "animation frame list is empty");
}

// ---- The builder ------------------------------------------------------------------------------------

std::vector<std::pair<std::string, SpriteRect>> placements(const Atlas& atlas) {
  std::vector<std::pair<std::string, SpriteRect>> list;
  // Follows the atlas's own order of sprites, which does not depend on the order of the request.
  // Only paths are kept, as these textures share one namespace.
  for (const auto& [sprite_id, sprite] : atlas.sprites())
    list.emplace_back(sprite_id.path, *atlas.sprite_uv(sprite_id));
  return list;
}

TEST(BuildAtlas, KeepsTheSmallestAtlasWithTiesToTheNarrower) {
  FakeTextures textures;
  for (auto name : {"a", "b", "c", "d"}) textures.add(name, gradient(16, 16));
  textures.add("small", gradient(8, 8)).add("tall", gradient(16, 32));

  // With borders each cell is 18 x 18. Width 32 takes one per row: 4 * 18 = 72 rows, rounded up to
  // 128. Width 64 takes three per row: 36 rows, rounded up to 64. Both come to 4096 pixels, and
  // the tie goes to the narrower one. The cells are filled in id order though the ids came
  // reversed.
  auto four = textures.build({"d", "c", "b", "a"});
  ASSERT_TRUE(four) << four.error().to_string();
  EXPECT_EQ(four->width, 32u);
  EXPECT_EQ(four->height, 128u);
  EXPECT_EQ(placements(*four),
            (std::vector<std::pair<std::string, SpriteRect>>{
                {"a", {1, 1, 16, 16}}, {"b", {1, 19, 16, 16}}, {"c", {1, 37, 16, 16}}, {"d", {1, 55, 16, 16}}}));

  // The taller sprites a and b go first, one per row at width 32. The 10 x 10 cell of "small"
  // still fits beside b, since 18 + 10 = 28, so its pixels start at (19, 19) inside the border.
  auto mixed = textures.build({"small", "b", "a"});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(std::pair(mixed->width, mixed->height), std::pair(32u, 64u));
  EXPECT_EQ(*mixed->sprite_uv(sprites_id("small")), (SpriteRect{19, 19, 8, 8}));

  // Height comes before id in the packing order: "tall" takes rows 0 to 33 and the cell of "a"
  // starts at row 34, which puts its pixels at row 35.
  auto tall = textures.build({"a", "tall"});
  ASSERT_TRUE(tall);
  EXPECT_EQ(std::pair(tall->width, tall->height), std::pair(32u, 64u));
  EXPECT_EQ(*tall->sprite_uv(sprites_id("tall")), (SpriteRect{1, 1, 16, 32}));
  EXPECT_EQ(*tall->sprite_uv(sprites_id("a")), (SpriteRect{1, 35, 16, 16}));

  // One sprite: its border repeats the edge pixels, and nothing outside the cell is written.
  auto one = textures.build({"b", "b"});
  ASSERT_TRUE(one);
  EXPECT_EQ(std::pair(one->width, one->height), std::pair(32u, 32u));
  // The id was asked for twice and is placed once.
  ASSERT_EQ(one->sprites().size(), 1u);
  const AtlasSprite& sprite = one->sprites().begin()->second;
  EXPECT_EQ(sprite.frames, (std::vector<AnimationFrame>{{0, 1}}));
  EXPECT_EQ(sprite.period, 1u);
  EXPECT_EQ(sprites_pixel(one->pixels, 32, 0, 0), sprites_pixel(one->pixels, 32, 1, 1));
  // Pixels 1 to 16 hold the sprite and 17 is the far border, which repeats source pixel 15. At
  // (17, 5) that gives source column 15 and row 5 - 1 = 4.
  EXPECT_EQ(sprites_pixel(one->pixels, 32, 17, 17), (std::array<std::uint8_t, 4>{15, 15, 7, 255}));
  EXPECT_EQ(sprites_pixel(one->pixels, 32, 17, 5), (std::array<std::uint8_t, 4>{4, 15, 7, 255}));
  // The cell ends at 17, so 18 is the first pixel outside it and keeps the zeros of a blank atlas.
  EXPECT_EQ(sprites_pixel(one->pixels, 32, 18, 5), (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(sprites_pixel(one->pixels, 32, 5, 18), (std::array<std::uint8_t, 4>{}));
}

TEST(BuildAtlas, RefusesBadLimitsTexturesAndSidecars) {
  const std::string t = "assets/voxelmoor/textures/t.png";
  struct Case {
    std::string name;
    std::uint32_t limit;
    std::function<void(FakeTextures&)> setup;
    std::string expected;
  };
  const auto plain = [](FakeTextures& f) { f.add("t", gradient(16, 16)); };
  // The border adds 2 to each side. At a limit of 4096 a frame 4094 wide just fits and 4095 does
  // not, while 4097 is already refused by the decoder. At a limit of 4 a 2 x 2 frame fits, and at
  // 16 a 16 x 16 frame needs 18.
  const std::vector<Case> cases = {
      {"limit 3", 3, plain, "invalid atlas size limit"},
      {"limit 4097", 4097, plain, "invalid atlas size limit"},
      {"limit 4", 4, [](FakeTextures& f) { f.add("t", gradient(2, 2)); }, testing::kSuccess},
      {"missing", 4096, [](FakeTextures&) {}, "missing texture " + t},
      {"not a png", 4096, [](FakeTextures& f) { f.add_png("t", owned("text")); }, "invalid PNG texture " + t + ": "},
      {"too wide to decode", 4096, [](FakeTextures& f) { f.add("t", gradient(4097, 1)); },
       "invalid PNG texture " + t + ": image of 4097x1 pixels is larger than 4096 pixels a side"},
      {"frame too wide", 4096, [](FakeTextures& f) { f.add("t", gradient(4095, 1)); },
       "texture " + t + " exceeds atlas size limit"},
      {"widest frame", 4096, [](FakeTextures& f) { f.add("t", gradient(4094, 1)); }, testing::kSuccess},
      {"frame over a small limit", 16, plain, "texture " + t + " exceeds atlas size limit"},
      {"sidecar", 4096, [](FakeTextures& f) { f.add("t", gradient(16, 48), R"({"animation":{"frames":[2,-1]}})"); },
       "invalid texture metadata " + t + ".tdmeta: " + std::string(kFrameSpecError)},
      {"animation", 4096, [](FakeTextures& f) { f.add("t", gradient(16, 48), R"({"animation":{"width":5}})"); },
       "invalid animation for " + t + ": animation frame dimensions do not divide the image"},
  };
  for (const Case& c : cases) {
    FakeTextures textures;
    c.setup(textures);
    const std::string error = error_of(textures.build({"t"}, c.limit));
    // Only the start is compared, because the text that the PNG decoder adds after the colon is
    // left open.
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.name;
  }
  FakeTextures none;
  EXPECT_EQ(error_of(none.build({})), "cannot build an empty texture atlas");
  std::vector<ResourceId> many;
  // The loop is inclusive and makes 16385 ids. The count is checked first, which the zero reads
  // below confirm: the textures do not exist, and that is not what gets reported.
  for (int i = 0; i <= 16384; ++i) many.push_back(sprites_id(fmt::format("t{}", i)));
  EXPECT_EQ(error_of(sprites::build_atlas(many, none.reader(), 4096)), "too many atlas sprites");
  EXPECT_EQ(none.reads, 0);
  // 17 textures of 2048 x 2048 decode to 272 MiB.
  FakeTextures huge;
  // One encoded image serves all names. Decoded it takes 2048 * 2048 * 4 bytes = 16 MiB, so a test
  // can reach the memory limit with small files.
  const Bytes big = testing::solid_png(2048, 2048, {1, 2, 3, 255});
  std::vector<std::string> names;
  for (int i = 0; i < 17; ++i) huge.add_png(names.emplace_back(fmt::format("big{:02}", i)), big);
  // The views are made only after the list has stopped growing, because a growing vector moves its
  // strings and would leave earlier views dangling.
  std::vector<std::string_view> views(names.begin(), names.end());
  EXPECT_EQ(error_of(huge.build(views)), "sprite images exceed memory limit");
  EXPECT_EQ(huge.reads, 17);
  // Sprites that fit no width within the limit.
  FakeTextures crowded;
  // A cell is 16 x 16 with its border, so a 32 x 32 atlas holds exactly four and the fifth has no
  // place. Width 16 would need 80 rows.
  for (auto name : {"a", "b", "c", "d", "e"}) crowded.add(name, gradient(14, 14));
  EXPECT_EQ(error_of(crowded.build({"a", "b", "c", "d", "e"}, 32)), "textures do not fit in the atlas size limit");
}

// Decoding side by side gives the atlas, or the first failure in id order, that one thread gives, and
// decodes no more than one thread holds.
TEST(BuildAtlas, ThreadsBuildWhatOneThreadBuilds) {
  // Shared by the two helpers below: textures_with fills it and build reads it, so a build has to
  // come after a call of textures_with.
  std::vector<std::string> names;
  const auto textures_with = [&](const std::function<void(FakeTextures&)>& edit) {
    FakeTextures textures;
    names.clear();
    for (int i = 0; i < 40; ++i) {
      names.push_back(fmt::format("t{:02}", i));
      // Widths of 8, 16 and 24 and an alpha of 128 in every fifth texture give the packing and the
      // classes something to differ in. t05 is among the translucent ones.
      textures.add(names.back(), gradient(8 + static_cast<std::uint32_t>(i % 3) * 8, 16, i % 5 == 0 ? 128 : 255));
    }
    names.push_back("animated");
    textures.add("animated", gradient(16, 48), R"({"animation":{"frametime":2}})");
    // The edit comes last so that it can replace or erase textures of the regular set.
    edit(textures);
    return textures;
  };
  const auto build = [&](FakeTextures& textures, std::size_t workers) {
    return textures.build(std::vector<std::string_view>(names.begin(), names.end()), 4096, workers);
  };

  FakeTextures whole = textures_with([](FakeTextures&) {});
  // The result of one worker is the reference for the others. The pixels are compared whole, so
  // one misplaced sprite would show.
  const Result<Atlas> one = build(whole, 1);
  ASSERT_TRUE(one) << one.error().to_string();
  for (const std::size_t workers : {2u, 8u}) {
    const Result<Atlas> threaded = build(whole, workers);
    ASSERT_TRUE(threaded) << threaded.error().to_string();
    EXPECT_EQ(std::pair(threaded->width, threaded->height), std::pair(one->width, one->height));
    EXPECT_EQ(threaded->pixels, one->pixels);
    EXPECT_EQ(placements(*threaded), placements(*one));
    EXPECT_EQ(threaded->sprite_class(sprites_id("t05")), one->sprite_class(sprites_id("t05")));
    EXPECT_EQ(threaded->sprites().at(sprites_id("animated")).frames, one->sprites().at(sprites_id("animated")).frames);
  }

  const std::string t05 = "assets/voxelmoor/textures/t05.png";
  // Each edit damages t05, and a second fault sits later in id order. Whichever worker finishes
  // first, the error for t05 has to be the one reported.
  const std::vector<std::pair<std::string, std::function<void(FakeTextures&)>>> broken = {
      {"missing before a bad PNG",
       [](FakeTextures& f) {
         f.files.erase(sprites::texture_path(sprites_id("t05")));
         f.add_png("t20", owned("text"));
       }},
      {"a bad PNG before a missing one",
       [](FakeTextures& f) {
         f.add_png("t05", owned("text"));
         f.files.erase(sprites::texture_path(sprites_id("t20")));
       }},
      {"a bad animation before a bad PNG",
       [](FakeTextures& f) {
         f.add("t05", gradient(16, 48), R"({"animation":{"width":5}})");
         f.add_png("t06", owned("text"));
       }},
      {"a truncated PNG whose header reads",
       [](FakeTextures& f) {
         Bytes cut = testing::encode_png(16, 16, gradient(16, 16).pixels);
         // Cutting 20 bytes removes the end chunk of 12 bytes and damages the chunk before it. The
         // size can still be read from the header, but the decoding fails.
         cut.resize(cut.size() - 20);
         f.add_png("t05", std::move(cut));
         // t30 is too wide once its border is added. That fault comes later in id order and must
         // not be reported in place of the one in t05.
         f.add("t30", gradient(4095, 1));
       }},
  };
  for (const auto& [name, edit] : broken) {
    SCOPED_TRACE(name);
    FakeTextures alone = textures_with(edit);
    const std::string expected = error_of(build(alone, 1));
    ASSERT_NE(expected, testing::kSuccess);
    // Makes sure that the reference itself names t05; otherwise both builds could agree on the
    // wrong texture.
    EXPECT_NE(expected.find(t05), std::string::npos) << expected;
    // Built afresh by the same edit, so the threaded run starts from the same files.
    FakeTextures threaded = textures_with(edit);
    EXPECT_EQ(error_of(build(threaded, 4)), expected);
  }

  // 17 textures of 2048 x 2048 decode to 272 MiB: the seventeenth is never decoded beside the others.
  FakeTextures huge;
  const Bytes big = testing::solid_png(2048, 2048, {1, 2, 3, 255});
  std::vector<std::string> bigs;
  for (int i = 0; i < 17; ++i) huge.add_png(bigs.emplace_back(fmt::format("big{:02}", i)), big);
  EXPECT_EQ(error_of(huge.build(std::vector<std::string_view>(bigs.begin(), bigs.end()), 4096, 4)),
            "sprite images exceed memory limit");
  // The count equals that of a single worker, so threads cause no second read of a texture.
  EXPECT_EQ(huge.reads, 17);
}

TEST(BuildAtlas, AlphaClassesCoverEveryFrame) {
  RgbaImage cutout = gradient(16, 16);
  // Byte 3 is the alpha of the first pixel. One fully transparent pixel among opaque ones makes
  // the image a cutout.
  cutout.pixels[3] = 0;
  RgbaImage hidden = gradient(16, 32);
  hidden.pixels.back() = 128;  // in frame 1, which the play order never shows
  FakeTextures textures;
  textures.add("opaque", gradient(16, 16))
      .add("cutout", cutout)
      .add("blended", cutout, R"({"animation":{"interpolate":true}})")
      .add("glass", gradient(16, 16, 128))
      .add("hidden", hidden, R"({"animation":{"frames":[0]}})");
  auto atlas = textures.build({"opaque", "cutout", "blended", "glass", "hidden"});
  ASSERT_TRUE(atlas) << atlas.error().to_string();
  EXPECT_EQ(atlas->sprite_class(sprites_id("opaque")), kOpaqueSprite);
  EXPECT_EQ(atlas->sprite_class(sprites_id("cutout")), kCutoutSprite);
  // These are the same pixels as the cutout. The interpolate flag alone makes the class
  // translucent, since blending can produce alphas between 0 and 255.
  EXPECT_EQ(atlas->sprite_class(sprites_id("blended")), kTranslucentSprite);
  EXPECT_EQ(atlas->sprite_class(sprites_id("glass")), kTranslucentSprite);
  // The class covers the whole image and not just the frames in the play order, so the
  // half-transparent pixel in frame 1 counts.
  EXPECT_EQ(atlas->sprite_class(sprites_id("hidden")), kTranslucentSprite);
  EXPECT_EQ(atlas->sprite_class(sprites_id("absent")), kAbsentSpriteClass);
  EXPECT_EQ(atlas->sprite_uv(sprites_id("absent")), std::nullopt);
  // An image without pixels has nothing transparent in it, so it is opaque even with the
  // interpolate flag set.
  EXPECT_EQ(Sprite::alpha_class(RgbaImage{}, true), kOpaqueSprite);
}

TEST(ShelfPack, RowsOfBorderedCells) {
  // Gives the packed height and then the corner of each cell with its border, in the order of the
  // input, or "none" when the sizes do not fit.
  const auto pack = [](std::vector<FrameSize> sizes, std::uint32_t width, std::uint32_t limit) {
    auto packing = sprites::shelf_pack(sizes, width, limit);
    if (!packing) return std::string("none");
    std::string text = std::to_string(packing->height);
    for (const auto& cell : packing->cells) text += fmt::format(" ({},{})", cell.x, cell.y);
    return text;
  };
  // A 14 x 14 frame makes a 16 x 16 cell. Two fill a row of 32 exactly and the third opens a row
  // at 16.
  EXPECT_EQ(pack({{14, 14}, {14, 14}, {14, 14}}, 32, 4096), "32 (0,0) (16,0) (0,16)");
  EXPECT_EQ(pack({{14, 14}}, 16, 4096), "16 (0,0)");
  EXPECT_EQ(pack({{15, 15}}, 16, 4096), "none");
  // Three cells of 17 rows need 51, which is rounded up to the next power of two, 64.
  EXPECT_EQ(pack({{14, 15}, {14, 15}, {14, 15}}, 16, 4096), "64 (0,0) (0,17) (0,34)");
  // The rounded height is what counts against the limit: 51 rows would fit in 60, but 64 do not.
  EXPECT_EQ(pack({{14, 15}, {14, 15}, {14, 15}}, 16, 60), "none");
  // A row is as high as its highest cell.
  EXPECT_EQ(pack({{6, 30}, {6, 6}, {6, 6}}, 16, 4096), "64 (0,0) (8,0) (0,32)");
  // Nothing to pack still has a height of 1, the smallest power of two, so a limit of 0 refuses
  // it.
  EXPECT_EQ(pack({}, 16, 1), "1");
  EXPECT_EQ(pack({}, 16, 0), "none");
  // Adding the border to the largest 32-bit width would wrap round to 1 and seem to fit, so this
  // has to be refused.
  EXPECT_EQ(pack({{0xFFFF'FFFF, 1}}, 0xFFFF'FFFF, 4096), "none");
}

// ---- Animation in the atlas -------------------------------------------------------------------------

std::string state_text(FrameState state) { return fmt::format("({}, {}, {})", state.current, state.next, state.blend); }

AtlasSprite timed_sprite(std::vector<AnimationFrame> frames, bool interpolate) {
  AtlasSprite sprite;
  // The period is summed here, before the list is moved into the sprite and left empty.
  for (const auto& frame : frames) sprite.period += frame.time;
  sprite.frames = std::move(frames);
  sprite.interpolate = interpolate;
  return sprite;
}

TEST(AtlasSprite, FrameStateFollowsTheTick) {
  // The times add up to a period of 10: frame 1 shows in ticks 0 and 1, frame 2 in 2 to 4 and
  // frame 3 in 5 to 9. Tick 13 wraps to 3 and shows frame 2.
  const AtlasSprite plain = timed_sprite({{1, 2}, {2, 3}, {3, 5}}, false);
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> shown = {{0, 1}, {1, 1}, {2, 2},  {4, 2},
                                                                      {5, 3}, {9, 3}, {10, 1}, {13, 2}};
  for (const auto& [tick, frame] : shown) {
    // Without interpolation the next frame is given as the current one with weight 0, so the state
    // does not change while a frame lasts and no redraw is asked for.
    EXPECT_EQ(plain.frame_state_at(tick), (FrameState{frame, frame, 0})) << tick;
  }
  // The weight is the elapsed part of the frame in thousandths, rounded down: 1 of 3 ticks is 333
  // and 2 of 3 is 666. The last frame blends back into the first.
  const AtlasSprite blended = timed_sprite({{0, 3}, {1, 3}}, true);
  std::vector<std::string> states;
  for (std::uint64_t tick = 0; tick < 5; ++tick) states.push_back(state_text(blended.frame_state_at(tick)));
  EXPECT_EQ(states, (std::vector<std::string>{"(0, 0, 0)", "(0, 1, 333)", "(0, 1, 666)", "(1, 1, 0)", "(1, 0, 333)"}));
  // When the next frame has the same index, as with a single frame or two equal neighbours, the
  // weight is 0, since the blend would not alter a pixel.
  EXPECT_EQ(timed_sprite({{4, 3}}, true).frame_state_at(1), (FrameState{4, 4, 0}));
  EXPECT_EQ(timed_sprite({{4, 3}, {4, 3}, {5, 1}}, true).frame_state_at(1), (FrameState{4, 4, 0}));
  // Times beyond single precision's whole numbers may round the weight up to 1000.
  EXPECT_EQ(timed_sprite({{0, 4294967295u}, {1, 1}}, true).frame_state_at(4294967294u), (FrameState{0, 1, 1000}));
}

TEST(AtlasAnimation, AdvancesOnlyWhatChanges) {
  FakeTextures textures;
  textures
      .add("lava", gradient(16, 48),
           R"({"animation": {"frametime": 2, "interpolate": true, "frames": [2, {"index": 0, "time": 4}]}})")
      .add("stone", gradient(16, 16));
  auto built = textures.build({"lava", "stone"});
  ASSERT_TRUE(built) << built.error().to_string();
  Atlas& atlas = *built;
  EXPECT_TRUE(atlas.has_animations());
  const AtlasSprite& lava = atlas.sprites().at(sprites_id("lava"));
  // Frame 2 has no time of its own and takes the frametime of 2, while frame 0 keeps its 4.
  // Together they make the period of 6.
  EXPECT_EQ(lava.frames, (std::vector<AnimationFrame>{{2, 2}, {0, 4}}));
  EXPECT_EQ(std::pair(lava.width, lava.height), std::pair(16u, 16u));
  EXPECT_EQ(lava.period, 6u);
  EXPECT_EQ(lava.state(), (FrameState{2, 2, 0}));
  std::vector<std::string> states;
  // Tick 1 is half way through the 2 ticks of frame 2, tick 3 is one quarter into the 4 ticks of
  // frame 0, and tick 7 is tick 1 of the next period.
  for (std::uint64_t tick : {0, 1, 2, 3, 7}) states.push_back(state_text(lava.frame_state_at(tick)));
  EXPECT_EQ(states, (std::vector<std::string>{"(2, 2, 0)", "(2, 0, 500)", "(0, 0, 0)", "(0, 2, 250)", "(2, 0, 500)"}));
  // One state for each sprite in the atlas's order. The still one has its single frame and weight
  // 0.
  EXPECT_EQ(atlas.frame_states(3), (std::vector<FrameState>{{0, 2, 250}, {0, 0, 0}}));

  const SpriteRect rect = *atlas.sprite_uv(sprites_id("lava"));
  EXPECT_EQ(sprites_pixel(atlas.pixels, atlas.width, rect.x, rect.y), (std::array<std::uint8_t, 4>{32, 0, 7, 255}));
  EXPECT_FALSE(atlas.has_animation_changes(0));
  // Tick 6 is one full period, so the state is that of the start and nothing is drawn.
  EXPECT_FALSE(atlas.advance_animations(6));

  // Taken before any change, as the reference for the pixels and to show that a copy does not
  // follow the original.
  const Atlas before = atlas;
  EXPECT_TRUE(atlas.has_animation_changes(3));
  EXPECT_TRUE(atlas.advance_animations(3));
  // Advancing records the new state, so the same tick asked for again is no change.
  EXPECT_FALSE(atlas.has_animation_changes(3));
  EXPECT_FALSE(atlas.advance_animations(3));
  EXPECT_EQ(atlas.sprites().at(sprites_id("lava")).state(), (FrameState{0, 2, 250}));
  // Frame 0 blended a quarter into frame 2: row 0 turns (0 * 750 + 32 * 250 + 500) / 1000 = 8 red.
  EXPECT_EQ(sprites_pixel(atlas.pixels, atlas.width, rect.x, rect.y), (std::array<std::uint8_t, 4>{8, 0, 7, 255}));
  // The border is blended like the rest; the copy taken before keeps its pixels and its state.
  EXPECT_EQ(sprites_pixel(atlas.pixels, atlas.width, rect.x - 1, rect.y - 1),
            (std::array<std::uint8_t, 4>{8, 0, 7, 255}));
  EXPECT_EQ(before.sprites().at(sprites_id("lava")).state(), (FrameState{2, 2, 0}));
  EXPECT_TRUE(before.has_animation_changes(3));
  // The source frames are shared between the copies; the atlas pixels and the states are each
  // copy's own.
  EXPECT_TRUE(Shared<RgbaImage>::same(before.sprites().at(sprites_id("lava")).image,
                                      atlas.sprites().at(sprites_id("lava")).image));
  // Only the lava cell changed.
  const SpriteRect stone = *atlas.sprite_uv(sprites_id("stone"));
  for (std::uint32_t y = 0; y < atlas.height; ++y) {
    for (std::uint32_t x = 0; x < atlas.width; ++x) {
      // Covers the cell with its border, from rect.x - 1 to rect.x + rect.width. The 1 is added on
      // the left side of the comparison so that no unsigned value is subtracted from.
      const bool in_lava = x + 1 >= rect.x && x <= rect.x + rect.width && y + 1 >= rect.y && y <= rect.y + rect.height;
      if (in_lava) continue;
      ASSERT_EQ(sprites_pixel(atlas.pixels, atlas.width, x, y), sprites_pixel(before.pixels, before.width, x, y))
          << x << "," << y;
    }
  }
  EXPECT_EQ(stone.width, 16u);

  // Copies and moves keep their own index of the sprites that change.
  Atlas assigned;
  // Assignment to an existing atlas and then a move, so both ways of passing an atlas on are
  // covered before it is advanced.
  assigned = before;
  Atlas moved = std::move(assigned);
  EXPECT_TRUE(moved.advance_animations(1));
  // The moved atlas advances on its own states, and the copy it came from still shows its first
  // frame.
  EXPECT_EQ(moved.sprites().at(sprites_id("lava")).state(), (FrameState{2, 0, 500}));
  EXPECT_EQ(before.sprites().at(sprites_id("lava")).state(), (FrameState{2, 2, 0}));

  // An atlas without sprites has to answer these questions as well, here with no animation and no
  // change.
  const Atlas empty;
  EXPECT_FALSE(empty.has_animations());
  EXPECT_FALSE(empty.has_animation_changes(5));
  Atlas still = *textures.build({"stone"});
  EXPECT_FALSE(still.has_animations());
  EXPECT_FALSE(still.advance_animations(5));
}

TEST(SpriteWriteFrame, BlendsEachChannelWithRounding) {
  AtlasSprite sprite = timed_sprite({{0, 1}, {1, 1}}, true);
  RgbaImage image = RgbaImage::blank(1, 2);
  // Two frames of one pixel on top of each other: (200, 0, 255, 10) above (100, 255, 0, 11).
  image.pixels = {200, 0, 255, 10, 100, 255, 0, 11};
  sprite.image = Shared<RgbaImage>::make(image);
  // The place is that of the sprite inside its border, so the cell covers the whole 3 x 3 target.
  sprite.x = sprite.y = 1;
  sprite.width = sprite.height = 1;
  std::vector<std::uint8_t> pixels(3 * 3 * 4);
  Sprite::write_frame(pixels, 3, sprite, {0, 1, 333});
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) {
      // Red is (200 * 667 + 100 * 333 + 500) / 1000 = 167, and the added 500 rounds to the
      // nearest. Alpha is blended the same way: 10 and 11 give 10. The border repeats the only
      // pixel, so all nine are equal.
      EXPECT_EQ(sprites_pixel(pixels, 3, x, y), (std::array<std::uint8_t, 4>{167, 85, 170, 10}));
    }
  }
}

// ---- The three forms and particle atlases -----------------------------------------------------------

TEST(BuildAtlas, FormsReadTheirOwnSources) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/textures/block/fire_1.png", testing::solid_png(16, 16, {9, 9, 9, 255}));
  const GameResources resources = test_support::open_resources(dir, game);
  auto fire = sprites::build_atlas_for_environment(sprites_id("block/fire_1"), resources, 4096);
  ASSERT_TRUE(fire) << fire.error().to_string();
  EXPECT_EQ(fire->sprites().size(), 1u);
  // For an environment atlas an absent texture is an error, unlike for the block atlas below.
  EXPECT_EQ(error_of(sprites::build_atlas_for_environment(sprites_id("environment/celestial/sun"), resources, 4096)),
            "missing texture assets/voxelmoor/textures/environment/celestial/sun.png");

  // The block texture source answers an absent texture with its missing texture.
  TextureSource source{missing_texture_png(), &resources, {}, {}};
  const std::vector<ResourceId> blocks = {sprites_id("block/fire_1"), sprites_id("block/absent")};
  auto atlas = sprites::build_atlas_for_blocks(blocks, source, 4096);
  ASSERT_TRUE(atlas) << atlas.error().to_string();
  // The absent texture still gets a sprite under its own id, and its path is noted in the source
  // for later reporting.
  EXPECT_EQ(atlas->sprites().size(), 2u);
  EXPECT_EQ(source.missing_paths, std::set<std::string>{"assets/voxelmoor/textures/block/absent.png"});
}

TEST(ParticleAtlas, DefinitionUvsAndCache) {
  // Writes textures p0, p1 and so on with one definition. The temporary folder is gone when the
  // call returns, so what the checks look at has to be held by the result itself.
  const auto load = [](std::string_view definition, int textures = 1, std::uint32_t side = 8) {
    testing::TempDir dir;
    testing::GameFolderBuilder game;
    for (int i = 0; i < textures; ++i) {
      game.client_entry(fmt::format("assets/voxelmoor/textures/particle/p{}.png", i),
                        testing::solid_png(side, side, {1, 2, 3, 255}));
    }
    // An empty definition leaves the file out, which is how the missing definition is tested.
    if (!definition.empty()) game.client_entry("assets/voxelmoor/particles/smoke.json", definition);
    return sprites::build_particle_atlas(test_support::open_resources(dir, game), "smoke");
  };
  // Two spellings of one texture: the atlas holds it once, but the definition keeps two entries
  // and so gets two equal sets of coordinates.
  auto smoke = load(R"({"textures":["p0","voxelmoor:p0"]})");
  ASSERT_TRUE(smoke) << smoke.error().to_string();
  EXPECT_EQ(std::pair(smoke->atlas.width, smoke->atlas.height), std::pair(16u, 16u));
  // An 8 x 8 sprite with its border takes 10 x 10, rounded up to 16 x 16. Its pixels run from 1 to
  // 9, and 1 / 16 = 0.0625 and 9 / 16 = 0.5625.
  const std::array<float, 4> uv = {0.0625f, 0.0625f, 0.5625f, 0.5625f};
  EXPECT_EQ(smoke->uvs, (std::vector<std::array<float, 4>>{uv, uv}));
  EXPECT_EQ(smoke->states, (std::vector<FrameState>{{0, 0, 0}}));
  ASSERT_EQ(smoke->cache.size(), 1u);
  // The cache starts out with the image of the first state and shares it instead of holding a
  // second copy.
  EXPECT_TRUE(Shared<RgbaImage>::same(smoke->cache.front().second, smoke->image));
  EXPECT_EQ(smoke->image->pixels, smoke->atlas.pixels);
  EXPECT_EQ(smoke->cached_bytes, 16u * 16u * 4u);
  EXPECT_EQ(smoke->tick, 0u);
  // A 4096 x 4096 atlas image (64 MiB) is not cached.
  auto large = load(R"({"textures":["p0"]})", 1, 2048);
  ASSERT_TRUE(large) << large.error().to_string();
  // The border takes 2048 to 2050, and the next power of two is 4096.
  EXPECT_EQ(large->atlas.width, 4096u);
  EXPECT_TRUE(large->cache.empty());
  EXPECT_EQ(large->cached_bytes, 0u);
  EXPECT_EQ(large->image->pixels.size(), 4096u * 4096u * 4u);

  std::string all;
  // 256 entries are the most that is accepted. The next check adds p0 once more and is refused, so
  // entries are counted and not distinct textures.
  for (int i = 0; i < 256; ++i) all += fmt::format("{}\"p{}\"", i == 0 ? "" : ",", i);
  EXPECT_EQ(error_of(load(R"({"textures":[)" + all + "]}", 256)), testing::kSuccess);
  EXPECT_EQ(error_of(load(R"({"textures":[)" + all + R"(,"p0"]})", 256)), "invalid smoke texture count");
  EXPECT_EQ(error_of(load(R"({"textures":[]})")), "invalid smoke texture count");
  EXPECT_EQ(error_of(load(R"({"textures":[5]})")), "invalid particle texture ID");
  EXPECT_EQ(error_of(load(R"({"textures":{}})")), "missing smoke textures");
  EXPECT_EQ(error_of(load("")), "missing smoke particle definition");
  EXPECT_TRUE(error_of(load("[")).starts_with("invalid smoke particle definition: ")) << error_of(load("["));
  // Only p0 exists in this folder. The definition itself is good, so the failure comes from
  // building the atlas.
  EXPECT_EQ(error_of(load(R"({"textures":["p1"]})")), "missing texture assets/voxelmoor/textures/particle/p1.png");
}

}  // namespace
}  // namespace loam
