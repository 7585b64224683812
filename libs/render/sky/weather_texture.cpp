/*
 * Finds a weather image by name in the resources and decodes it within fixed limits, reporting an
 * absent, undecodable or empty image as an error.
 */
#include "render/sky/weather_texture.h"

#include <fmt/format.h>

namespace loam::weather_texture {

Result<RgbaImage> load(const GameResources& resources, std::string_view name) {
  const std::string path = fmt::format("assets/voxelmoor/textures/environment/{}.png", name);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_asset(path));
  // An absent asset is an empty optional, not a read error.
  if (!bytes) return fail(fmt::format("missing {}", path));
  RgbaImage image = LOAM_TRY(with_context(png::decode_rgba(*bytes, kMaxSide, kMaxDecodeBytes),
                                          [&] { return fmt::format("invalid {}", path); }));
  if (image.width == 0 || image.height == 0) return fail("empty weather texture");
  return image;
}

}  // namespace loam::weather_texture
