/*
 * Round-trips a small image through the PNG encoder and decoder, then checks that the decoder
 * applies its two limits, pixels a side and decoded bytes, to the size an image declares.
 */
#include "resources/png.h"

#include <gtest/gtest.h>

#include "testing/png.h"

namespace loam {
namespace {

TEST(Png, EncodedPixelsDecodeUnchanged) {
  RgbaImage image = RgbaImage::blank(3, 2);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 37);
  auto encoded = png::encode_rgba(image.width, image.height, image.pixels);
  ASSERT_TRUE(encoded) << encoded.error().to_string();
  auto decoded = png::decode_rgba(*encoded, 16, 1024);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  EXPECT_EQ(*decoded, image);
  EXPECT_FALSE(png::encode_rgba(3, 3, image.pixels));  // the pixels must match the size
}

TEST(Png, DeclaredSizesAreRefusedBeforeDecoding) {
  const auto wide = testing::solid_png(40, 1, {1, 2, 3, 255});
  EXPECT_EQ(png::decode_rgba(wide, 32, 1 << 20).error().message(),
            "image of 40x1 pixels is larger than 32 pixels a side");
  // At four bytes a pixel, 40x1 needs 160 bytes, so 100 is too few. The call below passes exactly
  // 40 and 160, which shows that both limits are inclusive.
  EXPECT_EQ(png::decode_rgba(wide, 64, 100).error().message(), "image of 40x1 pixels exceeds 100 decoded bytes");
  EXPECT_TRUE(png::decode_rgba(wide, 40, 160));
}

}  // namespace
}  // namespace loam
