/*
 * Checks the End sky and weather texture loaders and the weather tint against resources built in
 * memory. The loader tests make a tiny PNG, register it through with_assets and compare either the
 * decoded image or the error text. Some PNGs are altered or sized to hit a limit, so refusals are
 * covered as well as successes. The tint tests feed white through the weather functions, so an
 * expected channel is simply the factor that was applied to it.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>

#include "render/sky/end_sky_texture.h"
#include "render/sky/weather_texture.h"
#include "render/sky/weather_tint.h"
#include "testing/data_pack_fixture.h"
#include "testing/png.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::DataPackFixture;
using testing::error_of;

constexpr std::string_view kEndSky = "assets/voxelmoor/textures/environment/end_sky.png";
constexpr std::string_view kRain = "assets/voxelmoor/textures/environment/rain.png";

// The view points into `bytes` and owns nothing. Callers that pass a temporary vector copy the
// view into a std::string within the same expression, before the vector is destroyed.
std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The fixture is local and is gone once this returns, so the resources must stay usable without
// it. An empty list yields resources without the asset, which the missing-texture checks rely on.
GameResources with_assets(std::initializer_list<std::pair<std::string, std::string>> files) {
  DataPackFixture data;
  for (const auto& [path, contents] : files) data.client_file(path, contents);
  return data.open();
}

// The sides differ, so a loader that swapped width and height would fail the size checks.
std::string end_sky_png() { return std::string(text_of(testing::solid_png(2, 3, {10, 20, 30, 255}))); }
std::string meta_of(std::string_view json) { return std::string(json); }

TEST(EndSkyTexture, SamplerSettingsFromTheMetadata) {
  const std::string meta = std::string(kEndSky) + ".tdmeta";
  const EndSkyTexture plain = *end_sky_texture::load(with_assets({{std::string(kEndSky), end_sky_png()}}));
  EXPECT_EQ(plain.image.width, 2u);
  EXPECT_EQ(plain.image.height, 3u);
  EXPECT_EQ(plain.image.pixels[0], 10);
  // No metadata file is present here, and that must leave both flags off rather than fail the
  // load.
  EXPECT_FALSE(plain.blur || plain.clamp);

  struct Case {
    std::string_view metadata;
    std::string_view outcome;  // "blur", "clamp", "none" or the error
  };
  const Case cases[] = {
      {R"({"texture":{"blur":true}})", "blur"},
      {R"({"texture":{"clamp":true,"blur":false}})", "clamp"},
      {R"({"animation":{}})", "none"},
      {R"({"texture":{"clamp":1}})", "invalid End sky sampler setting"},
      {R"({"texture":{"blur":"yes","clamp":1}})", "invalid End sky sampler setting"},
      {R"({"texture":[]})", "invalid End sky texture metadata section"},
      {R"({"texture":)", "invalid End sky texture metadata"},
  };
  for (const Case& c : cases) {
    const Result<EndSkyTexture> texture =
        end_sky_texture::load(with_assets({{std::string(kEndSky), end_sky_png()}, {meta, meta_of(c.metadata)}}));
    std::string outcome = error_of(texture);
    // On success the error text is replaced by the flag that was set. Blur is tested first, so a
    // case that set both would report "blur".
    if (texture) outcome = texture->blur ? "blur" : texture->clamp ? "clamp" : "none";
    // Only the start is compared, which lets an error carry further detail after its fixed text.
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << c.metadata << ": " << outcome;
  }
  // The image is decoded before the metadata is looked at.
  const std::string broken =
      error_of(end_sky_texture::load(with_assets({{std::string(kEndSky), "not a png"}, {meta, R"({"texture":[]})"}})));
  EXPECT_TRUE(broken.starts_with("invalid End sky texture: ")) << broken;
  EXPECT_EQ(error_of(end_sky_texture::load(with_assets({}))), "missing End sky texture");
}

// Bitwise CRC-32 as PNG uses it: start with all ones, process the low bit first and invert at the
// end. `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
// is applied without a branch.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small PNG whose header declares `side` x `side` pixels, with a valid header checksum.
std::vector<std::uint8_t> declaring(std::uint32_t side) {
  std::vector<std::uint8_t> png = testing::solid_png(1, 1, {0, 0, 0, 255});
  // Width sits at bytes 16 to 19 and height at 20 to 23, high byte first. A side of 65535 is
  // written as 0, 0, 255, 255 in both.
  for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
  // The checksum covers the chunk type and its 13 data bytes, 17 in all, starting after the 8-byte
  // signature and the 4-byte length. It is stored right behind them, at byte 29, and has to be
  // recomputed because the size fields changed.
  const std::uint32_t crc = crc32_of(std::span(png).subspan(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(EndSkyTexture, HugeDeclaredImageIsRefusedBeforeDecoding) {
  const std::string error =
      error_of(end_sky_texture::load(with_assets({{std::string(kEndSky), std::string(text_of(declaring(65535)))}})));
  EXPECT_TRUE(error.starts_with("invalid End sky texture: ")) << error;
  // Finding the declared side in the message shows that the size was refused, not the checksum or
  // the pixel data.
  EXPECT_NE(error.find("65535"), std::string::npos) << error;
  // Control case: rewriting the true size of 1 must still load, which shows that `declaring`
  // leaves a valid file behind.
  EXPECT_TRUE(end_sky_texture::load(with_assets({{std::string(kEndSky), std::string(text_of(declaring(1)))}})));
}

TEST(WeatherTexture, LimitsAndColourTypes) {
  const auto load = [](std::string_view name, const std::vector<std::uint8_t>& png) {
    return weather_texture::load(
        with_assets({{fmt::format("assets/voxelmoor/textures/environment/{}.png", name), std::string(text_of(png))}}),
        name);
  };
  // One pixel over kMaxSide must fail, while the 4096 wide image below sits exactly on the limit
  // and must load.
  const std::string wide = error_of(load("rain", testing::solid_png(4097, 16, {1, 2, 3, 4})));
  EXPECT_TRUE(wide.starts_with(fmt::format("invalid {}: ", kRain))) << wide;
  EXPECT_TRUE(load("snow", testing::solid_png(4096, 1, {1, 2, 3, 4})));
  EXPECT_EQ(error_of(weather_texture::load(with_assets({}), "snow")),
            "missing assets/voxelmoor/textures/environment/snow.png");

  struct Case {
    std::uint8_t color_type;
    std::uint8_t bit_depth;
    std::vector<std::uint8_t> samples;  // one pixel
    std::array<std::uint8_t, 4> rgba;
  };
  // Each input layout must come out as four 8-bit channels, with alpha 255 where the source has
  // none. In the 16-bit case the bytes 0x34, 0x12 form 0x1234 on a little-endian host, and the
  // high byte 0x12 is kept.
  const Case cases[] = {
      {0, 8, {77}, {77, 77, 77, 255}},                                         // grey
      {4, 8, {77, 9}, {77, 77, 77, 9}},                                        // grey and alpha
      {2, 16, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}, {0x12, 0x56, 0x9A, 255}},  // 16-bit RGB, host order
      {3, 8, {1}, {40, 50, 60, 255}},                                          // palette entry 1
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> png =
        testing::encode_png_samples(1, 1, c.color_type, c.bit_depth, c.samples, {{0, 0, 0}, {40, 50, 60}});
    const Result<RgbaImage> image = load("rain", png);
    // An assertion rather than an expectation, because the next check dereferences the image.
    ASSERT_TRUE(image) << error_of(image);
    EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(c.rgba.begin(), c.rgba.end())) << int(c.color_type);
  }
}

constexpr RgbColor kSkyTexturesWhite{1, 1, 1};

TEST(WeatherTint, RainAndThunderStages) {
  const RgbColor rain_fog = weather_tint::apply_weather_to_fog_color(kSkyTexturesWhite, 1, 0);
  EXPECT_FLOAT_EQ(rain_fog.r, 0.49803922f);
  EXPECT_FLOAT_EQ(rain_fog.g, 0.49803922f);
  EXPECT_FLOAT_EQ(rain_fog.b, 0.6f);
  // White has grey 1, scaled to 0.6; moving 0.75 of the way there gives 1 - 0.4 * 0.75 = 0.7.
  const RgbColor rain_sky = weather_tint::apply_weather_to_sky_color(kSkyTexturesWhite, 1, 0);
  EXPECT_FLOAT_EQ(rain_sky.r, 0.7f);
  EXPECT_FLOAT_EQ(rain_sky.b, 0.7f);
  // With thunder equal to rain the rain-only share is zero, so the thunder factors act alone and
  // are not multiplied by the rain ones.
  const RgbColor storm_fog = weather_tint::apply_weather_to_fog_color(kSkyTexturesWhite, 1, 1);
  EXPECT_FLOAT_EQ(storm_fog.r, 0.24705882f);
  EXPECT_FLOAT_EQ(storm_fog.b, 0.29803923f);
}

// Sunrise alpha, the angle and both fog distances get values of their own, so a tint that touched
// them by mistake would show.
SkyValues white_values() {
  SkyValues values;
  values.skybox_color = kSkyTexturesWhite;
  values.fog_color = kSkyTexturesWhite;
  values.sky_fog = SkyFogValues{kSkyTexturesWhite, 64};
  values.sunrise = SunriseValues{0.5f, {1, 1, 1, 0.25f}};
  values.star_brightness = 1.0f;
  values.fog = FogValues{1, 2};
  return values;
}

TEST(WeatherTint, TintsTheRecordInPlace) {
  SkyValues rain = white_values();
  weather_tint::weather_sky_tint(rain, {.rain = 1, .thunder = 0, .previous_rain = 1, .previous_thunder = 0});
  EXPECT_FLOAT_EQ(rain.skybox_color.r, 0.7f);
  EXPECT_FLOAT_EQ(rain.fog_color->b, 0.6f);
  EXPECT_FLOAT_EQ(rain.sky_fog->color.g, 0.7f);
  EXPECT_EQ(rain.sky_fog->end, 64.0f);
  // The sunrise takes the fog factors, not the sky's 0.7, and its alpha and angle stay as they
  // were.
  EXPECT_FLOAT_EQ(rain.sunrise->color.r, 0.49803922f);
  EXPECT_EQ(rain.sunrise->color.a, 0.25f);
  EXPECT_EQ(rain.sunrise->angle, 0.5f);
  EXPECT_EQ(rain.star_brightness, 0.0f);
  EXPECT_EQ(rain.fog, (FogValues{1, 2}));

  SkyValues storm = white_values();
  weather_tint::weather_sky_tint(storm, {1, 1, 1, 1});
  EXPECT_EQ(storm.star_brightness, 0.0f);
  EXPECT_FLOAT_EQ(storm.fog_color->r, 0.24705882f);

  // With the none skybox the skybox colour is the fog colour and takes the fog tint.
  SkyValues none = white_values();
  none.skybox_none = true;
  weather_tint::weather_sky_tint(none, {.rain = 1, .thunder = 0, .previous_rain = 1, .previous_thunder = 0});
  EXPECT_FLOAT_EQ(none.skybox_color.b, 0.6f);

  // No rain: thunder alone changes nothing, but the star brightness is still clamped.
  SkyValues dry = white_values();
  // Clamping brings 1.5 down to 1, the value white_values sets, so the whole record can be
  // compared at once.
  dry.star_brightness = 1.5f;
  weather_tint::weather_sky_tint(dry, {.rain = 0, .thunder = 1, .previous_rain = 0, .previous_thunder = 1});
  SkyValues expected = white_values();
  EXPECT_EQ(dry, expected);
  dry.star_brightness = -0.5f;
  weather_tint::weather_sky_tint(dry, {});
  EXPECT_EQ(dry.star_brightness, 0.0f);
  SkyValues absent = white_values();
  absent.star_brightness.reset();
  absent.fog_color.reset();
  // Full rain and thunder must not create values that were absent.
  weather_tint::weather_sky_tint(absent, {1, 1, 0, 0});
  EXPECT_FALSE(absent.star_brightness || absent.fog_color);
}

}  // namespace
}  // namespace loam
