/*
 * Checks how biome colours and climates are read from JSON, how grass colours are modified, and
 * which temperature and precipitation result at a position. Most tests run a table of inputs
 * against the expected value or the exact error message, so rewording a message breaks them.
 * color_of and gradient_map make results readable: one turns each outcome of parse_color into
 * text, the other makes a looked-up colour reveal its pixel. The last test compares values
 * computed by many threads with values computed by one.
 */
#include "gamedata/dimensions/biomes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>

#include "platform/testing/latch.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

// Folds three outcomes into one string: the error text, "none" for an absent member, or six
// upper-case hexadecimal digits, so that 1 reads "000001". The doubled braces in the pattern are
// fmt escapes for single ones.
std::string color_of(std::string_view member_json) {
  const auto effects = nlohmann::json::parse(fmt::format(R"({{"c":{}}})", member_json));
  auto color = biome_json::parse_color(effects, "c");
  if (!color) return color.error().to_string();
  return *color ? fmt::format("{:06X}", **color) : "none";
}

// A colour map whose pixel at (column, row) is column * 65536 + row.
Colormap gradient_map() {
  RgbaImage image = RgbaImage::blank(256, 256);
  for (std::uint32_t row = 0; row < 256; ++row) {
    for (std::uint32_t column = 0; column < 256; ++column) {
      // Pixels lie row by row with four bytes each: row 1, column 2 starts at byte (256 + 2) * 4 =
      // 1032. Red takes the column and blue the row, while green keeps its blank value.
      std::uint8_t* pixel = &image.pixels[(row * 256 + column) * 4];
      pixel[0] = static_cast<std::uint8_t>(column);
      pixel[2] = static_cast<std::uint8_t>(row);
    }
  }
  return *colormap::check_size(std::move(image));
}

TEST(BiomeColorTest, IntegersAndHexadecimalStrings) {
  // Eight digits start with an alpha pair that is dropped, and a leading plus counts as one of the
  // six characters. Integers may run from -2147483648 to 4294967295 and keep their low 24 bits: -1
  // gives FFFFFF, and 16777217, which is 0x1000001, gives 000001.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("#FF00FF00")", "00FF00"},
      {R"("#a0b0c0")", "A0B0C0"},
      {R"("#+ABCDE")", "0ABCDE"},
      {"-1", "FFFFFF"},
      {"-2147483648", "000000"},
      {"4294967295", "FFFFFF"},
      {"16777217", "000001"},
      {"4294967296", "color integer is out of range"},
      {"-2147483649", "color integer is out of range"},
      {"1.5", "color must be a hexadecimal string or integer"},
      {"true", "color must be a hexadecimal string or integer"},
      {R"("00FF00")", "color must begin with #"},
      {R"("")", "color must begin with #"},
      {R"("#00FF0")", "color must have six or eight hexadecimal digits"},
      {R"("#00FF0000F")", "color must have six or eight hexadecimal digits"},
      {R"("#00FG00")", "invalid color"},
      {R"("#-00F00")", "invalid color"},
      {R"("#++0F00")", "invalid color"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(color_of(json), expected) << json;
  // An absent member is a success without a value, so the caller can tell it from a malformed
  // colour.
  EXPECT_EQ(*biome_json::parse_color(nlohmann::json::object(), "c"), std::nullopt);
}

TEST(BiomeColorTest, DocumentsColormapsAndDefaults) {
  const Colormap map = gradient_map();
  // The middle colormap is null, which is no problem because foliage_color is given outright.
  // Temperature 2 is held to 1 and selects column 0; downfall 0.5 selects row 127, as 127.5 is cut
  // down.
  auto colors = biome_json::parse(R"({"temperature":2,"downfall":0.5,"effects":{"water_color":1,
      "grass_color_modifier":"swamp","foliage_color":"#123456"}})",
                                  {&map, nullptr, &map});
  ASSERT_TRUE(colors) << colors.error().to_string();
  EXPECT_EQ(colors->grass, 127u);  // column 0, row 127
  EXPECT_EQ(colors->foliage, 0x123456u);
  EXPECT_EQ(colors->dry_foliage, 127u);
  EXPECT_EQ(colors->water, 1u);
  EXPECT_EQ(colors->grass_color_modifier.kind, GrassColorModifier::Kind::Swamp);
  // With no colormaps and no explicit colours, the built-in defaults are used; water_color has no
  // default and must be present.
  auto defaults = biome_json::parse(R"({"temperature":0.5,"downfall":1,"effects":{"water_color":"#000001"}})", {});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(
      *defaults,
      (BiomeColors{biome_json::kDefaultGrass, biome_json::kDefaultFoliage, biome_json::kDefaultDryFoliage, 1, {}}));
  // Downfall counts in proportion to temperature: at temperature 0.5 a downfall of 1 acts as 0.5
  // and gives row 127, not row 0. The next line shows both inputs being limited, since temperature
  // 0 leaves no downfall and selects the last column and row.
  EXPECT_EQ(Biome::colormap_index(map, 0.5f, 1.0f), 127u * 65536 + 127);
  EXPECT_EQ(Biome::colormap_index(map, -3.0f, 2.0f), 255u * 65536 + 255);
  EXPECT_EQ(Biome::colormap_index(map, std::numeric_limits<float>::quiet_NaN(), 0.0f), 0u);

  // 1e300 and -1e39 are valid JSON numbers but exceed the range of a float, hence "invalid" and
  // not "missing". The two bad modifier cases also lack water_color, so they fix the order too:
  // the modifier is reported first.
  const std::pair<std::string_view, std::string_view> errors[] = {
      {"{", "invalid biome JSON"},
      {R"({"downfall":0,"effects":{}})", "missing temperature"},
      {R"({"temperature":"1","downfall":0,"effects":{}})", "missing temperature"},
      {R"({"temperature":1e300,"downfall":0,"effects":{}})", "invalid biome temperature"},
      {R"({"temperature":0,"effects":{}})", "missing downfall"},
      {R"({"temperature":0,"downfall":-1e39,"effects":{}})", "invalid biome downfall"},
      {R"({"temperature":0,"downfall":0})", "missing biome effects"},
      {R"({"temperature":0,"downfall":0,"effects":{"grass_color_modifier":1}})",
       "grass_color_modifier must be a string"},
      {R"({"temperature":0,"downfall":0,"effects":{"grass_color_modifier":"lush"}})",
       "unsupported grass color modifier lush"},
      {R"({"temperature":0,"downfall":0,"effects":{}})", "missing biome water_color"},
      {R"({"temperature":0,"downfall":0,"effects":{"grass_color":"#1","water_color":1}})",
       "color must have six or eight hexadecimal digits"},
  };
  for (const auto& [text, message] : errors) {
    auto parsed = biome_json::parse(text, {});
    // ASSERT stops the test here, because error() below may be read only from a failed result.
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message(), message) << text;
  }
  EXPECT_EQ(error_of(colormap::check_size(RgbaImage::blank(256, 255))), "colormap must be 256 by 256 pixels");
}

TEST(BiomeClimateTest, ReadingTheClimate) {
  auto climate = biome_json::parse_precipitation(R"({"has_precipitation":true,"temperature":-0.5,
                                                    "temperature_modifier":"frozen"})");
  ASSERT_TRUE(climate) << climate.error().to_string();
  EXPECT_EQ(*climate, (BiomeClimate{-0.5f, true, BiomeClimate::TemperatureModifier::Frozen}));
  // A member of the wrong type gives the same message as an absent one, while a temperature too
  // large for a float has its own.
  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"temperature":1})", "missing or invalid has_precipitation"},
      {R"({"has_precipitation":1,"temperature":1})", "missing or invalid has_precipitation"},
      {R"({"has_precipitation":false})", "missing or invalid temperature"},
      {R"({"has_precipitation":false,"temperature":1e39})", "invalid biome temperature"},
      {R"({"has_precipitation":false,"temperature":1,"temperature_modifier":"icy"})",
       "invalid or unsupported temperature_modifier"},
      {R"({"has_precipitation":false,"temperature":1,"temperature_modifier":0})",
       "invalid or unsupported temperature_modifier"},
  };
  for (const auto& [text, message] : errors) EXPECT_EQ(error_of(biome_json::parse_precipitation(text)), message);
  EXPECT_EQ(
      biome_json::parse_precipitation(R"({"has_precipitation":false,"temperature":1,"temperature_modifier":"none"})")
          ->temperature_modifier,
      BiomeClimate::TemperatureModifier::None);
}

TEST(GrassColorModifierTest, DarkForestAndSwamp) {
  const GrassColorModifier dark{GrassColorModifier::Kind::DarkForest};
  // Each channel's lowest bit is cleared first, so 0x01 channels add no carry.
  EXPECT_EQ(dark.apply(0x010101, 0, 0), 0x28340Au >> 1);
  // The sum is 0x1273308, one bit wider than a colour; the shift brings it back to 0x939984, the
  // average of each channel pair.
  EXPECT_EQ(dark.apply(0xFFFFFF, 0, 0), (0xFEFEFEu + 0x28340A) >> 1);
  EXPECT_EQ(GrassColorModifier{}.apply(0x123456, 5, 5), 0x123456u);
  const GrassColorModifier swamp{GrassColorModifier::Kind::Swamp};
  std::set<std::uint32_t> seen;
  // The 101 sampled positions must produce both swamp colours and nothing else; a noise that never
  // crossed its threshold would leave one missing.
  for (std::int32_t x = -400; x <= 400; x += 8) seen.insert(swamp.apply(0, x, 3 * x));
  EXPECT_EQ(seen, (std::set<std::uint32_t>{0x4C763C, 0x6A7039}));
}

TEST(BiomeClimateTest, TemperatureAndPrecipitationAtAPosition) {
  const BiomeClimate plain{0.8f, true, BiomeClimate::TemperatureModifier::None};
  // With sea level 63, cooling starts only above y 80.
  EXPECT_EQ(Biome::temperature_at(plain, 10, 80, 10, 63), 0.8f);  // y = s + 17: no cooling
  EXPECT_LT(Biome::temperature_at(plain, 10, 200, 10, 63), 0.8f);
  // With the sea level near the top of the range, s + 17 is formed without overflow.
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(Biome::temperature_at(plain, 0, top, 0, top - 10), 0.8f);

  // 0.15 is the lowest temperature that still rains. At y 0 height has no effect, so the given
  // temperature is compared as it stands.
  EXPECT_EQ(Biome::precipitation_at({0.15f, true, {}}, 0, 0, 0, 63), Precipitation::Rain);
  EXPECT_EQ(Biome::precipitation_at({0.14f, true, {}}, 0, 0, 0, 63), Precipitation::Snow);
  EXPECT_EQ(Biome::precipitation_at({-1.0f, false, {}}, 0, 0, 0, 63), Precipitation::None);

  // The frozen replacement comes first and the height cooling after it, so the result can fall below 0.2.
  const BiomeClimate frozen{0.5f, true, BiomeClimate::TemperatureModifier::Frozen};
  std::optional<std::int32_t> cold_x;
  // The frozen modifier changes the temperature only at some positions, so the first such x is
  // searched for. Comparing with 0.2f exactly works because y 0 adds no cooling.
  for (std::int32_t x = 0; x < 4000 && !cold_x; ++x) {
    if (Biome::temperature_at(frozen, x, 0, 0, 63) == 0.2f) cold_x = x;
  }
  ASSERT_TRUE(cold_x);
  EXPECT_LT(Biome::temperature_at(frozen, *cold_x, 300, 0, 63), 0.2f);
  EXPECT_EQ(Biome::precipitation_at(frozen, *cold_x, 0, 0, 63), Precipitation::Rain);  // 0.2 still rains
}

TEST(BiomeClimateTest, NoisesBuiltOnceForManyThreads) {
  // Eight threads reach the noises at once, before any other call in this process.
  constexpr int kThreads = 8;
  const BiomeClimate frozen{0.5f, true, BiomeClimate::TemperatureModifier::Frozen};
  // The latch holds each thread until all eight have arrived, so that their first calls overlap as
  // closely as possible.
  testing::Latch start(kThreads);
  // Both vectors get their full size before the threads start, and each thread writes only its own
  // index, so no lock is needed and nothing is reallocated.
  std::vector<std::vector<float>> results(kThreads);
  std::vector<std::uint32_t> swamp(kThreads);
  {
    // The inner scope ends by joining the threads, so every result is complete before it is
    // compared. The latch and the vectors are declared outside and outlive them.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // i is captured by value; by reference, a thread could see the index of a later turn of the
      // loop.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        swamp[i] = GrassColorModifier{GrassColorModifier::Kind::Swamp}.apply(0, 17, -29);
        for (std::int32_t x = -64; x < 64; ++x) results[i].push_back(Biome::temperature_at(frozen, x * 7, 120, x, 63));
      });
    }
  }
  // The same 128 positions on one thread serve as the reference. Height 120 is above the cooling
  // limit of 80, so the height adjustment is compared along with the frozen one.
  std::vector<float> single;
  for (std::int32_t x = -64; x < 64; ++x) single.push_back(Biome::temperature_at(frozen, x * 7, 120, x, 63));
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], single) << i;
    EXPECT_EQ(swamp[i], GrassColorModifier{GrassColorModifier::Kind::Swamp}.apply(0, 17, -29));
  }
}

}  // namespace
}  // namespace loam
