/*
 * Exercises how a dimension's generator kind, sea level and precipitation biomes are read, using
 * small data packs built on the fly. Generator facts can come from a pack's dimension document,
 * written as JSON by dimension_document, or from a SavedGenerators map whose NBT is built by
 * generator and sea_level. Each test writes its files into a DataPackFixture first, opens it, and
 * passes the opened resources to the loader. Results are mostly folded into text, so one
 * comparison covers a value, an absent value or an exact error message.
 */
#include "gamedata/dimensions/dimension_preset.h"

#include <gtest/gtest.h>

#include <limits>

#include "gamedata/dimensions/biome_list.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::DataPackFixture;
using testing::error_of;

// Dereferences the parse result without a check, so pass only well-formed identifiers. A bare name
// works as well as a namespaced one.
DimensionId dim(std::string_view text) { return *DimensionId::parse(text); }

// Leaving settings out omits the key altogether, which the loader reports differently from a
// settings tag of the wrong type: "noise generator has no settings" against "invalid generator
// settings".
NbtTag generator(std::string_view type, std::optional<NbtTag> settings = std::nullopt) {
  NbtCompound result;
  result.entries.push_back({tarn::from_str("type"), tarn::from_str(type)});
  if (settings) result.entries.push_back({tarn::from_str("settings"), *settings});
  return result;
}

NbtTag sea_level(NbtTag value) { return NbtCompound{{NbtEntry{tarn::from_str("sea_level"), std::move(value)}}}; }

// The doubled braces are literal braces to fmt. The generator text is pasted in as raw JSON, so a
// case can supply an object, a bare string or any other value.
std::string dimension_document(std::string_view generator) {
  return fmt::format(R"({{"type":"overworld","generator":{}}})", generator);
}

TEST(DimensionPresetTest, OverworldGeneratorKind) {
  DataPackFixture empty;
  // These resources hold no dimension document, so the saved map alone decides in the later checks
  // that reuse them.
  const GameResources nothing = empty.open();
  EXPECT_EQ(dimension_preset::load_overworld(nothing, nullptr), GeneratorKind::Other);
  EXPECT_EQ(static_cast<int>(GeneratorKind::Flat), 1);
  // A bare type and one in the voxelmoor namespace are treated alike, while the same path in
  // another namespace is not: "noise" is normal but "other:noise" is other. An unknown type is a
  // valid answer, whereas a non-string type, a generator that is no object and an uppercase path
  // are errors.
  const std::pair<std::string_view, std::string_view> documents[] = {
      {R"({"type":"flat"})", "flat"},
      {R"({"type":"voxelmoor:debug"})", "normal"},
      {R"({"type":"noise"})", "normal"},
      {R"({"type":"other:noise"})", "other"},
      {R"({"type":"voxelmoor:caves"})", "other"},
      {R"({"type":3})", "overworld generator type is missing"},
      {R"("noise")", "overworld generator type is missing"},
      {R"({"type":"Noise"})", "invalid resource path: Noise"},
  };
  // Turns success and failure into one string, so the table can hold both kinds of outcome.
  const auto name = [](const Result<GeneratorKind>& kind) -> std::string {
    if (!kind) return kind.error().to_string();
    return *kind == GeneratorKind::Normal ? "normal" : *kind == GeneratorKind::Flat ? "flat" : "other";
  };
  for (const auto& [generator, expected] : documents) {
    // A new fixture for every case, because each one writes the same overworld.json path.
    DataPackFixture data;
    data.file("data/voxelmoor/dimension/overworld.json", dimension_document(generator));
    const GameResources resources = data.open();
    EXPECT_EQ(name(dimension_preset::load_overworld(resources, nullptr)), expected) << generator;
  }
  SavedGenerators saved{{dim("overworld"), generator("voxelmoor:flat")}};
  EXPECT_EQ(name(dimension_preset::load_overworld(nothing, &saved)), "flat");
  // A saved type tag that is a number gives the same message as a numeric type in a pack document.
  saved[dim("overworld")] = NbtCompound{{NbtEntry{tarn::from_str("type"), std::int32_t{3}}}};
  EXPECT_EQ(name(dimension_preset::load_overworld(nothing, &saved)), "overworld generator type is missing");
  // An empty map must behave like a null pointer: no generator is known and the kind is Other.
  const SavedGenerators none;
  EXPECT_EQ(name(dimension_preset::load_overworld(nothing, &none)), "other");
}

TEST(DimensionPresetTest, SavedSeaLevels) {
  DataPackFixture data;
  data.file("data/voxelmoor/worldgen/noise_settings/overworld.json", R"({"sea_level":62})")
      .file("data/voxelmoor/worldgen/noise_settings/huge.json", R"({"sea_level":3000000000})")
      .file("data/voxelmoor/worldgen/noise_settings/none.json", R"({"sea_level":1.5})");
  const GameResources resources = data.open();
  // Every return must have the same type for the lambda's return type to be deduced, hence the
  // explicit std::string around "none". That text means success without a sea level, not a
  // failure.
  const auto level = [&](NbtTag saved_generator) {
    SavedGenerators saved{{dim("overworld"), std::move(saved_generator)}};
    Result<std::optional<std::int32_t>> result = dimension_preset::generator_settings(resources, dim("overworld"), &saved);
    if (!result) return result.error().to_string();
    return *result ? std::to_string(**result) : std::string("none");
  };
  // Inline NBT numbers are converted to 32 bits rather than rejected. A long keeps its low 32
  // bits, so (5 << 32) | 63 becomes 63; the double 1e10 is clamped to 2147483647; NaN becomes 0.
  EXPECT_EQ(level(generator("noise", sea_level(std::int64_t{(std::int64_t{5} << 32) | 63}))), "63");
  EXPECT_EQ(level(generator("noise", sea_level(1e10))), "2147483647");
  EXPECT_EQ(level(generator("noise", sea_level(std::numeric_limits<float>::quiet_NaN()))), "0");
  EXPECT_EQ(level(generator("noise", sea_level(tarn::from_str("63")))), "inline noise settings have no sea level");
  EXPECT_EQ(level(generator("noise", NbtTag(std::int8_t{1}))), "invalid generator settings");
  // A string in settings names a noise settings file in the pack, here the one holding 62.
  EXPECT_EQ(level(generator("voxelmoor:noise", tarn::from_str("overworld"))), "62");
  // Numbers from a JSON file are checked, not clamped: 3000000000 exceeds the 32-bit maximum of
  // 2147483647 and is an error, unlike the inline 1e10 above.
  EXPECT_EQ(level(generator("noise", tarn::from_str("huge"))), "number too large to fit in target type");
  EXPECT_EQ(level(generator("noise", tarn::from_str("none"))), "noise settings have no sea level");
  EXPECT_EQ(level(generator("noise", tarn::from_str("absent"))),
            "missing data/voxelmoor/worldgen/noise_settings/absent.json");
  EXPECT_EQ(level(generator("noise")), "noise generator has no settings");
  // Only a noise generator's settings are read.
  EXPECT_EQ(level(generator("flat", NbtTag(std::int8_t{1}))), "-63");
  // Flat and debug generators have fixed levels of -63 and 63 that need no settings. An unknown
  // generator yields no level without failing.
  EXPECT_EQ(level(generator("debug")), "63");
  EXPECT_EQ(level(generator("other:flat")), "none");
  EXPECT_EQ(level(NbtCompound{}), "missing generator type");
  // With neither a pack document nor a saved map the call succeeds and holds an empty optional.
  EXPECT_EQ(dimension_preset::generator_settings(resources, dim("overworld"), nullptr), std::nullopt);
}

TEST(DimensionPresetTest, DocumentSeaLevels) {
  // Inline JSON settings accept only an integer sea_level that fits in 32 bits; both ends of the
  // range have their own message, and 62.5 makes the settings unsupported. The type is looked at
  // before the settings, so a bad settings value of 5 does no harm to a flat or custom generator,
  // and without a type the missing type is what gets reported.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"type":"noise","settings":{"sea_level":40}})", "40"},
      {R"({"type":"noise","settings":{"sea_level":3000000000}})", "number too large to fit in target type"},
      {R"({"type":"noise","settings":{"sea_level":-3000000000}})", "number too small to fit in target type"},
      {R"({"type":"noise","settings":{"sea_level":62.5}})", "unsupported inline noise settings"},
      {R"({"type":"noise","settings":5})", "unsupported inline noise settings"},
      {R"({"type":"noise","settings":"missing"})", "missing data/voxelmoor/worldgen/noise_settings/missing.json"},
      {R"({"type":"flat","settings":5})", "-63"},
      {R"({"type":"noise"})", "noise generator has no settings"},
      {R"({"settings":5})", "missing generator type"},
      {R"({"type":"custom:noise","settings":5})", "none"},
  };
  // The binding named generator hides the helper function of that name inside this loop.
  for (const auto& [generator, expected] : cases) {
    DataPackFixture data;
    data.file("data/custom/dimension/sky.json", dimension_document(generator));
    const GameResources resources = data.open();
    Result<std::optional<std::int32_t>> result = dimension_preset::generator_settings(resources, dim("custom:sky"), nullptr);
    const std::string text = !result ? result.error().to_string() : *result ? std::to_string(**result) : "none";
    EXPECT_EQ(text, expected) << generator;
  }
  // A document without any generator has its own message, distinct from a generator that lacks a
  // type.
  DataPackFixture data;
  data.file("data/custom/dimension/sky.json", R"({"type":"x"})");
  const GameResources resources = data.open();
  EXPECT_EQ(error_of(dimension_preset::generator_settings(resources, dim("custom:sky"), nullptr)), "missing generator");
}

TEST(DimensionPresetTest, PrecipitationBiomesLeaveBrokenOnesOut) {
  DataPackFixture data;
  // The dry biome has no has_precipitation and must be absent from the result without making the
  // load fail. Plains gives no temperature_modifier and so gets None.
  data.file("data/voxelmoor/worldgen/biome/plains.json", R"({"has_precipitation":true,"temperature":0.8})")
      .file("data/custom/worldgen/biome/dry.json", R"({"temperature":2})")
      .file("data/custom/worldgen/biome/ice.json",
            R"({"has_precipitation":true,"temperature":-0.5,"temperature_modifier":"frozen"})");
  const GameResources resources = data.open();
  const PrecipitationBiomes biomes = *biome_list::load(resources);
  EXPECT_EQ(biomes, (PrecipitationBiomes{
                        {"custom:ice", {-0.5f, true, BiomeClimate::TemperatureModifier::Frozen}},
                        {"voxelmoor:plains", {0.8f, true, BiomeClimate::TemperatureModifier::None}},
                    }));
}

}  // namespace
}  // namespace loam
