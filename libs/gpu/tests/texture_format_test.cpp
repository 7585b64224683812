/*
 * Checks texture formats against fixed names and properties. Two loops turn each index below
 * kTextureFormatCount into a format, so names and the sRGB flag are tested for the whole range,
 * while block size, sample type, blending and rendering are checked on chosen examples.
 */
#include "gpu/texture_format.h"

#include <gtest/gtest.h>

#include <set>

namespace loam::gpu {
namespace {

TEST(TextureFormat, NamesAreCanonicalAndRoundTrip) {
  EXPECT_EQ(texture_format_name(TextureFormat::Bgra8UnormSrgb), "bgra8unorm-srgb");
  EXPECT_EQ(texture_format_name(TextureFormat::Rgba16Uint), "rgba16uint");
  EXPECT_EQ(texture_format_name(TextureFormat::Depth24PlusStencil8), "depth24plus-stencil8");
  EXPECT_EQ(texture_format_name(TextureFormat::Etc2Rgb8a1UnormSrgb), "etc2-rgb8a1unorm-srgb");
  EXPECT_EQ(texture_format_name(TextureFormat::Astc10x6Unorm), "astc-10x6-unorm");
  std::set<std::string_view> names;
  // The cast relies on the enum running from 0 to kTextureFormatCount - 1 without gaps. insert
  // reports false for a name already in the set, so two formats sharing a name fail here.
  for (std::size_t i = 0; i < kTextureFormatCount; ++i) {
    const auto format = static_cast<TextureFormat>(i);
    EXPECT_TRUE(names.insert(texture_format_name(format)).second) << texture_format_name(format);
    EXPECT_EQ(texture_format_from_name(texture_format_name(format)), format);
  }
  // Only full names are found; a prefix of rgba8unorm is not enough.
  EXPECT_EQ(texture_format_from_name("rgba8"), std::nullopt);
}

TEST(TextureFormat, SrgbFormatsAreExactlyTheEncodedOnes) {
  std::set<std::string_view> srgb;
  for (std::size_t i = 0; i < kTextureFormatCount; ++i) {
    const auto format = static_cast<TextureFormat>(i);
    if (texture_format_is_srgb(format)) srgb.insert(texture_format_name(format));
  }
  std::set<std::string_view> expected{"rgba8unorm-srgb",     "bgra8unorm-srgb",       "bc1-rgba-unorm-srgb",
                                      "bc2-rgba-unorm-srgb", "bc3-rgba-unorm-srgb",   "bc7-rgba-unorm-srgb",
                                      "etc2-rgb8unorm-srgb", "etc2-rgb8a1unorm-srgb", "etc2-rgba8unorm-srgb"};
  for (std::string_view block :
       {"4x4", "5x4", "5x5", "6x5", "6x6", "8x5", "8x6", "8x8", "10x5", "10x6", "10x8", "10x10", "12x10", "12x12"}) {
    // The name is looked up and taken back from the format, because the set holds views and a view
    // of the string built here would dangle after this statement.
    expected.insert(*texture_format_from_name(std::string("astc-") + std::string(block) + "-unorm-srgb")
                         .transform(texture_format_name));
  }
  // Comparing whole sets catches both a format wrongly counted as sRGB and one left out.
  EXPECT_EQ(srgb, expected);
  EXPECT_FALSE(texture_format_is_srgb(TextureFormat::Depth32Float));
  EXPECT_FALSE(texture_format_is_srgb(TextureFormat::Stencil8));
  EXPECT_FALSE(texture_format_is_srgb(TextureFormat::Bgra8Unorm));
}

TEST(TextureFormat, SrgbPairsAndProperties) {
  // The pairing works in both directions, and a format without a counterpart gives nullopt.
  EXPECT_EQ(texture_format_srgb_pair(TextureFormat::Bgra8Unorm), TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(texture_format_srgb_pair(TextureFormat::Rgba8UnormSrgb), TextureFormat::Rgba8Unorm);
  EXPECT_EQ(texture_format_srgb_pair(TextureFormat::Rgba8Snorm), std::nullopt);
  EXPECT_EQ(texture_format_srgb_pair(TextureFormat::Bc4RUnorm), std::nullopt);
  EXPECT_EQ(texture_format_sample_type(TextureFormat::Rgba16Uint), TextureSampleType::Uint);
  EXPECT_EQ(texture_format_sample_type(TextureFormat::R32Float), TextureSampleType::UnfilterableFloat);
  EXPECT_TRUE(texture_format_is_blendable(TextureFormat::Bgra8UnormSrgb));
  EXPECT_FALSE(texture_format_is_blendable(TextureFormat::Rgba16Uint));
  EXPECT_FALSE(texture_format_is_blendable(TextureFormat::R32Float));
  // Rendering and blending are separate properties: Rgba16Uint can be a colour target but cannot
  // be blended.
  EXPECT_TRUE(texture_format_is_color_renderable(TextureFormat::Rgba16Uint));
  EXPECT_FALSE(texture_format_is_color_renderable(TextureFormat::Depth32Float));
  EXPECT_EQ(texture_format_block(TextureFormat::Astc12x10Unorm).width, 12u);
  // Four channels of 16 bits make 8 bytes.
  EXPECT_EQ(texture_format_block(TextureFormat::Rgba16Uint).bytes, 8u);
}

}  // namespace
}  // namespace loam::gpu
