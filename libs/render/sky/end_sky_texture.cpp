/*
 * Loads the End sky image and, where the asset has metadata, the two sampler flags of its
 * "texture" section. A missing image is an error, whereas missing metadata, a missing section or a
 * missing flag leaves the flags false. Whatever is present but malformed fails the whole load.
 */
#include "render/sky/end_sky_texture.h"

#include "gamedata/documents/data_document.h"
#include "render/sky/weather_texture.h"

namespace loam::end_sky_texture {
namespace {

// Absent reads as false, but a value of another type is an error: a number 1 is not taken for
// true.
Result<bool> sampler_setting(const nlohmann::json& section, std::string_view name) {
  const nlohmann::json* value = data_document::member(section, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return fail("invalid End sky sampler setting");
  return value->get<bool>();
}

}  // namespace

Result<EndSkyTexture> load(const GameResources& resources) {
  // Two failures are kept apart: a read error is passed on by LOAM_TRY, while an empty optional
  // means there is no such asset.
  const std::optional<AssetWithMetadata> read = LOAM_TRY(resources.read_asset_metadata(kPath));
  if (!read) return fail("missing End sky texture");
  EndSkyTexture texture;
  // Bounded as the weather textures are: a tiny pack file may declare an image of gigabytes.
  texture.image =
      LOAM_TRY(with_context(png::decode_rgba(read->asset, weather_texture::kMaxSide, weather_texture::kMaxDecodeBytes),
                            "invalid End sky texture"));
  if (!read->metadata) return texture;
  const nlohmann::json metadata =
      LOAM_TRY(with_context(data_document::parse(*read->metadata), "invalid End sky texture metadata"));
  const nlohmann::json* section = data_document::member(metadata, "texture");
  if (section == nullptr) return texture;
  if (!section->is_object()) return fail("invalid End sky texture metadata section");
  texture.blur = LOAM_TRY(sampler_setting(*section, "blur"));
  texture.clamp = LOAM_TRY(sampler_setting(*section, "clamp"));
  return texture;
}

}  // namespace loam::end_sky_texture
