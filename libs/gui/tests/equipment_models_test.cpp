// Equipment models read from a pack folder: layers, tints, the per-model texture budget and the trim
// layer with its overrides and palettes.

#include "gui/equipment_models.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/png.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

constexpr std::string_view kEquipment = "assets/voxelmoor/equipment/";
constexpr std::string_view kLayers = "assets/voxelmoor/textures/entity/equipment/humanoid/";
constexpr std::string_view kTrims = "assets/voxelmoor/textures/trims/entity/humanoid/";
constexpr std::string_view kPalettes = "assets/voxelmoor/textures/palettes/";
// Names the palette a trim texture was painted with; recolouring looks its pixels up there.
constexpr std::string_view kTrimSidecar = R"({"palette":{"base_palette":"voxelmoor:trim_palette"}})";

// Collects pack files in memory, starting with the textures the tests share. The adding methods
// return the folder itself so that calls can be chained.
struct PackFolder {
  testing::TempDir dir;
  testing::PackBuilder pack;

  PackFolder() {
    pack.metadata(R"({"pack":{}})");
    // White, so a layer's tint is the only thing that would colour it.
    pack.file(std::string(kLayers) + "plain.png", testing::solid_png(4, 2, {255, 255, 255, 255}));
    pack.file(std::string(kTrims) + "coast.png", trim_texture());
    pack.file(std::string(kTrims) + "coast.png.tdmeta", kTrimSidecar);
    // Has no sidecar, so it can be drawn as it is but not recoloured.
    pack.file(std::string(kTrims) + "drawn.png", testing::solid_png(2, 1, {7, 7, 7, 255}));
    // This palette and gold have one colour each and can be paired; wide has two and fits neither.
    pack.file(std::string(kPalettes) + "trim_palette.png", testing::solid_png(1, 1, {10, 20, 30, 255}));
    pack.file(std::string(kPalettes) + "gold.png", testing::solid_png(1, 1, {200, 100, 50, 128}));
    pack.file(std::string(kPalettes) + "wide.png", testing::solid_png(2, 1, {1, 2, 3, 255}));
  }
  // The first pixel is the base palette's colour, the second is not in that palette at all.
  static std::vector<std::uint8_t> trim_texture() { return testing::encode_png(2, 1, {10, 20, 30, 255, 1, 1, 1, 255}); }
  PackFolder& model(std::string_view name, std::string_view json) {
    pack.file(fmt::format("{}{}.json", kEquipment, name), json);
    return *this;
  }
  PackFolder& file(std::string path, std::span<const std::uint8_t> bytes) {
    pack.file(std::move(path), bytes);
    return *this;
  }
  PackFolder& file(std::string path, std::string_view text) {
    pack.file(std::move(path), text);
    return *this;
  }
  // Writes the collected files to disk, so add them all before calling this.
  GameResources open() const {
    testing::GameFolderBuilder game;
    return test_support::open_resources(dir, game, {pack.write_folder(dir / "pack")});
  }
};

// The palette here is gold.png and the texture coast.png, both in every PackFolder.
EquipmentTrim gold_coast() {
  return EquipmentTrim{"voxelmoor:gold", "voxelmoor:coast", "voxelmoor:coast", "voxelmoor:gold", false};
}

EquipmentRequest request_for(std::string asset, std::optional<EquipmentTrim> trim = std::nullopt) {
  EquipmentRequest request;
  request.asset = std::move(asset);
  request.trim = std::move(trim);
  return request;
}

// Builds a model with the same entry repeated. Doubled braces are how fmt writes a literal brace.
std::string layers_json(std::size_t count, std::string_view entry = R"({"texture":"voxelmoor:plain"})") {
  std::string entries;
  for (std::size_t i = 0; i < count; ++i) entries += (i == 0 ? "" : ",") + std::string(entry);
  return fmt::format(R"({{"layers":{{"humanoid":[{}]}}}})", entries);
}

// Compares with a small tolerance, since the channels are bytes divided by 255.
void expect_tint(const EquipmentLayer& layer, float r, float g, float b) {
  EXPECT_FLOAT_EQ(layer.tint.red, r);
  EXPECT_FLOAT_EQ(layer.tint.green, g);
  EXPECT_FLOAT_EQ(layer.tint.blue, b);
}

TEST(EquipmentModels, ModelReaderCases) {
  PackFolder folder;
  // 32 layers is the most a model may have; 33 is refused as a whole.
  folder.model("full", layers_json(32))
      .model("overfull", layers_json(33))
      .model("undyed", layers_json(1, R"({"texture":"voxelmoor:plain","dyeable":{}})"))
      .model("mixed", R"({"layers":{"humanoid":[
          {"texture":"voxelmoor:plain","dyeable":{"color_when_undyed":255}},
          {"texture":"voxelmoor:plain"},
          {"texture":"voxelmoor:plain","dyeable":{"color_when_undyed":-1}},
          {"texture":"voxelmoor:plain","dyeable":{"color_when_undyed":2.5}},
          {"texture":"voxelmoor:plain","dyeable":{"color_when_undyed":"red"}}]}})")
      .model("legs_only", R"({"layers":{"humanoid_leggings":[{"texture":"voxelmoor:plain"}]}})")
      .model("no_texture", layers_json(1, R"({"dyeable":{}})"))
      .model("bad_texture", layers_json(1, R"({"texture":"Bad Id"})"))
      .model("missing_texture", layers_json(1, R"({"texture":"voxelmoor:gone"})"))
      .file(std::string(kEquipment) + "broken.json", "{not json");
  const GameResources resources = folder.open();

  struct Case {
    std::string asset;
    std::string error;  // empty: loads
    // Layers of the model itself, without the trim.
    std::size_t layers = 0;
  };
  // Of the five layers in mixed, three are drawn undyed: the one with colour 255, the one that is
  // not dyeable and the one with -1. The fraction 2.5 and the text "red" are no usable colours, so
  // those layers are left out without failing the model.
  const std::vector<Case> cases = {
      {"voxelmoor:full", "", 32},
      {"voxelmoor:overfull", "too many equipment layers"},
      {"voxelmoor:undyed", "", 0},
      {"voxelmoor:mixed", "", 3},
      {"voxelmoor:legs_only", "equipment has no humanoid layers"},
      {"voxelmoor:no_texture", "", 0},  // undyed without a colour: left out before its texture counts
      {"voxelmoor:bad_texture", "invalid"},
      {"voxelmoor:missing_texture", "missing assets/voxelmoor/textures/entity/equipment/humanoid/gone.png"},
      {"voxelmoor:absent", "missing assets/voxelmoor/equipment/absent.json"},
      {"voxelmoor:broken", "parse error"},
  };
  for (const Case& c : cases) {
    // A trim is asked for in each case, which also shows that a model left with no layers gets no
    // trim layer.
    const auto layers = load_equipment_models(resources, request_for(c.asset, gold_coast()));
    if (c.error.empty()) {
      ASSERT_TRUE(layers) << c.asset << ": " << layers.error().to_string();
      EXPECT_EQ(layers->size(), c.layers + (c.layers > 0 ? 1 : 0)) << c.asset;  // and the trim layer
    } else {
      ASSERT_FALSE(layers) << c.asset;
      // A part of the message is enough, as parser errors add details of their own.
      EXPECT_NE(layers.error().to_string().find(c.error), std::string::npos)
          << c.asset << ": " << layers.error().to_string();
    }
  }

  const auto mixed = load_equipment_models(resources, request_for("voxelmoor:mixed"));
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->size(), 3u);
  // The number is read as 0xRRGGBB, so 255 is pure blue.
  expect_tint((*mixed)[0], 0, 0, 1);  // 0x0000FF
  expect_tint((*mixed)[1], 1, 1, 1);
  expect_tint((*mixed)[2], 1, 1, 1);  // -1: all ones
  EXPECT_EQ((*mixed)[0].image->width, 4u);

  EquipmentRequest dyed = request_for("voxelmoor:mixed");
  dyed.dyed = true;
  // Gives red 255, green 128 and blue 0.
  dyed.dye_color = 0xFF8000;
  const auto tinted = load_equipment_models(resources, dyed);
  ASSERT_TRUE(tinted);
  // The two layers left out before are back, because the dye supplies the colour that they lacked.
  // Layer 1 is not dyeable and stays white.
  ASSERT_EQ(tinted->size(), 5u);  // a dye colours every dyeable layer, whatever its undyed colour
  for (const std::size_t i : {0, 2, 3, 4}) expect_tint((*tinted)[i], 1, 128 / 255.0f, 0);
  expect_tint((*tinted)[1], 1, 1, 1);

  EquipmentRequest legs = request_for("voxelmoor:legs_only");
  // The layer list is now found, where the same model failed above for lack of humanoid layers,
  // but plain.png exists only in the humanoid folder.
  legs.leggings = true;
  const auto leggings = load_equipment_models(resources, legs);
  ASSERT_FALSE(leggings);  // the layer kind also picks the texture folder
  EXPECT_EQ(leggings.error().to_string(),
            "missing assets/voxelmoor/textures/entity/equipment/humanoid_leggings/plain.png");
}

TEST(EquipmentModels, TextureBudgetCoversTheTrim) {
  PackFolder folder;
  // 2048 by 4096 is 33,554,432 bytes: four fill the budget exactly.
  folder.file(std::string(kLayers) + "big.png", testing::solid_png(2048, 4096, {9, 9, 9, 255}))
      .model("four", layers_json(4, R"({"texture":"voxelmoor:big"})"))
      .model("five", layers_json(5, R"({"texture":"voxelmoor:big"})"));
  const GameResources resources = folder.open();
  // 4 * 33,554,432 = 134,217,728 bytes, which is 128 MiB: reaching the budget is allowed, going
  // past it is not. The same texture used four times counts four times.
  const auto four = load_equipment_models(resources, request_for("voxelmoor:four"));
  ASSERT_TRUE(four) << four.error().to_string();
  EXPECT_EQ(four->size(), 4u);
  const auto five = load_equipment_models(resources, request_for("voxelmoor:five"));
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error().to_string(), "equipment textures exceed cache budget");

  ::testing::internal::CaptureStderr();
  // The 2 by 1 trim needs just 8 bytes more, but the budget is already used up. Only the trim is
  // dropped, with a line on standard error; the model keeps its four layers.
  const auto trimmed = load_equipment_models(resources, request_for("voxelmoor:four", gold_coast()));
  const std::string lines = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(trimmed->size(), 4u);
  EXPECT_NE(lines.find("armor trim voxelmoor:four: texture exceeds cache budget"), std::string::npos) << lines;
}

TEST(EquipmentModels, TrimOverridesAndPalettes) {
  PackFolder folder;
  const std::string one_layer = R"("layers":{"humanoid":[{"texture":"voxelmoor:plain"}]})";
  // In texture_only the first override is skipped for its malformed condition and the second
  // because iron is not gold. The third matches, with short ids meaning the default namespace, and
  // ends the search, so the fourth never brings in its palette. An empty condition, as in the
  // other models, matches any trim.
  folder.model("plain", "{" + one_layer + "}")
      .model("texture_only", fmt::format(R"({{{},"trim_overrides":[
          {{"when":"not an object","texture":"voxelmoor:coast"}},
          {{"when":{{"material":"voxelmoor:iron"}},"texture":"voxelmoor:coast","palette":"voxelmoor:gold"}},
          {{"when":{{"material":"gold","pattern":"coast"}},"texture":"voxelmoor:drawn"}},
          {{"when":{{}},"palette":"voxelmoor:wide"}}]}})",
                                         one_layer))
      .model("palette_only",
             fmt::format(R"({{{},"trim_overrides":[{{"when":{{}},"palette":"voxelmoor:gold"}}]}})", one_layer))
      .model("bad_palette",
             fmt::format(R"({{{},"trim_overrides":[{{"when":{{}},"palette":"Not An Id"}}]}})", one_layer))
      .model("wide", fmt::format(R"({{{},"trim_overrides":[{{"when":{{}},"palette":"voxelmoor:wide"}}]}})", one_layer))
      .model("no_base", fmt::format(R"({{{},"trim_overrides":[{{"when":{{}},"texture":"voxelmoor:bare",
             "palette":"voxelmoor:gold"}}]}})",
                                    one_layer))
      .model("bad_sidecar",
             fmt::format(R"({{{},"trim_overrides":[{{"when":{{}},"texture":"voxelmoor:odd"}}]}})", one_layer))
      .file(std::string(kTrims) + "bare.png", PackFolder::trim_texture())
      .file(std::string(kTrims) + "odd.png", PackFolder::trim_texture())
      .file(std::string(kTrims) + "odd.png.tdmeta", "{broken");
  const GameResources resources = folder.open();

  struct Case {
    std::string asset;
    std::uint32_t first_pixel;  // of the trim layer, red in bits 0-7; 0: no trim layer
    std::string line;           // expected on standard error
  };
  // The texture's first pixel is colour 0 of the base palette and becomes colour 0 of gold, with
  // the two alphas multiplied.
  const std::uint32_t recoloured = 200 | 100 << 8 | 50 << 16 | 128u << 24;  // alpha 255 * 128 / 255
  const std::uint32_t original = 10 | 20 << 8 | 30 << 16 | 255u << 24;
  // An override that gives a texture without a valid palette draws it unchanged, which is why
  // bad_palette shows the original colours. Recolouring needs palettes of equal length and a base
  // palette from the sidecar. A sidecar that cannot be parsed drops the trim even when no palette
  // was asked for.
  const std::vector<Case> cases = {
      {"plain", recoloured, ""},
      {"texture_only", 7 | 7 << 8 | 7 << 16 | 255u << 24, ""},  // drawn as it is, no base palette needed
      {"palette_only", recoloured, ""},
      {"bad_palette", original, ""},
      {"wide", 0, "armor trim voxelmoor:wide: palette sizes do not match"},
      {"no_base", 0, "armor trim voxelmoor:no_base: trim texture has no base palette"},
      {"bad_sidecar", 0, "armor trim voxelmoor:bad_sidecar: "},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const auto layers = load_equipment_models(resources, request_for("voxelmoor:" + c.asset, gold_coast()));
    const std::string lines = ::testing::internal::GetCapturedStderr();
    // A broken trim must never fail the model it sits on.
    ASSERT_TRUE(layers) << c.asset << ": " << layers.error().to_string();
    // Zero can stand for "no trim layer" because each expected trim pixel has a non-zero alpha.
    if (c.first_pixel == 0) {
      EXPECT_EQ(layers->size(), 1u) << c.asset;
      EXPECT_NE(lines.find(c.line), std::string::npos) << c.asset << ": " << lines;
      // Guards the table: an empty text would be found in any output and the check above would
      // prove nothing.
      EXPECT_FALSE(c.line.empty());
    } else {
      ASSERT_EQ(layers->size(), 2u) << c.asset;
      EXPECT_TRUE(lines.empty()) << c.asset << ": " << lines;
      expect_tint(layers->back(), 1, 1, 1);
      EXPECT_EQ(layers->back().image->rgba_at(0, 0), c.first_pixel) << c.asset;
      // The second pixel is not in the base palette, so recolouring leaves its alpha at 255 and
      // does not apply gold's 128.
      EXPECT_EQ(layers->back().image->rgba_at(1, 0) >> 24, 255u) << c.asset;
    }
  }
}

// Requests identify cache entries, so equality must cover whatever changes the loaded layers, and
// equal requests must hash alike. Differing hashes are not demanded of unequal ones, since
// collisions are allowed.
TEST(EquipmentModels, RequestIdentity) {
  EquipmentRequest a = request_for("voxelmoor:leather");
  EquipmentRequest b = a;
  b.dye_color = 0x123456;  // ignored while undyed
  EXPECT_EQ(a, b);
  EXPECT_EQ(EquipmentRequestHash{}(a), EquipmentRequestHash{}(b));
  // The same colour difference counts as soon as both are dyed.
  a.dyed = b.dyed = true;
  EXPECT_NE(a, b);
  b.dye_color = a.dye_color;
  a.trim = gold_coast();
  EXPECT_NE(a, b);
  b.trim = gold_coast();
  // The decal flag alone makes two trims, and so two requests, different.
  b.trim->decal = true;
  EXPECT_NE(a, b);
  b.trim->decal = false;
  EXPECT_EQ(a, b);
  EXPECT_EQ(EquipmentRequestHash{}(a), EquipmentRequestHash{}(b));
}

}  // namespace
}  // namespace loam
