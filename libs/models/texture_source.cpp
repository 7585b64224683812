/*
 * Finds the bytes of a texture by path, alone or with metadata, in three stages common to both
 * lookups: memory, then the resources, then the fallback for an absent file. Only the last stage
 * changes the TextureSource. Nothing here fills missing_png, so it must be set before a lookup.
 */
#include "models/texture_source.h"

#include <cstdlib>
#include <memory>

#include "resources/png.h"

namespace loam {

namespace {

constexpr std::uint32_t kMissingSide = 16;
constexpr std::uint32_t kMissingQuadrant = 8;

// Textures that never reach the resources: generated ones and the missing texture itself.
const Bytes* served_in_memory(const TextureSource& source, std::string_view path) {
  // A texture generated under kMissingTexturePath wins over missing_png. The returned pointer
  // reaches into `source`, so both callers copy the bytes at once.
  if (auto generated = source.generated_textures.find(path); generated != source.generated_textures.end()) {
    return &generated->second;
  }
  if (path == kMissingTexturePath) return &source.missing_png;
  return nullptr;
}

// An absent file: the missing texture for a model texture path, which is recorded; nothing otherwise.
std::optional<Bytes> answer_absent(TextureSource& source, std::string_view path) {
  if (!is_model_texture_path(path)) return std::nullopt;
  // A path asked for again is recorded once, as the set drops duplicates.
  source.missing_paths.emplace(path);
  return source.missing_png;
}

}  // namespace

std::vector<std::uint8_t> missing_texture_png() {
  std::vector<std::uint8_t> pixels(std::size_t{kMissingSide} * kMissingSide * 4);
  for (std::uint32_t y = 0; y < kMissingSide; ++y) {
    for (std::uint32_t x = 0; x < kMissingSide; ++x) {
      // Magenta where x and y fall in the same half: (3, 3) and (12, 12) are magenta, (12, 3) is
      // black.
      const bool magenta = (x < kMissingQuadrant) == (y < kMissingQuadrant);
      std::uint8_t* pixel = &pixels[(std::size_t{y} * kMissingSide + x) * 4];
      pixel[0] = magenta ? 255 : 0;
      pixel[1] = 0;
      pixel[2] = magenta ? 255 : 0;
      pixel[3] = 255;
    }
  }
  auto png = png::encode_rgba(kMissingSide, kMissingSide, pixels);
  if (!png) fatal("cannot encode the missing texture");
  return std::move(*png);
}

bool is_model_texture_path(std::string_view path) {
  // The search may reuse the slash that ends the prefix, so assets/textures/a.png passes too.
  return path.size() >= 7 && path.starts_with("assets/") && path.find("/textures/") != std::string_view::npos &&
         path.ends_with(".png");
}

ReadResult texture_or_missing(TextureSource& source, std::string_view path) {
  if (const Bytes* bytes = served_in_memory(source, path)) return std::optional<Bytes>(*bytes);
  // A failed read leaves here as an error; only a read that succeeds without finding a file goes
  // on to the fallback.
  auto read = LOAM_TRY(source.resources->read_asset(path));
  if (read) return read;
  return answer_absent(source, path);
}

Result<std::optional<AssetWithMetadata>> texture_or_missing_for_atlas(TextureSource& source, std::string_view path) {
  auto bare = [](std::optional<Bytes> bytes) {
    if (!bytes) return std::optional<AssetWithMetadata>{};
    return std::optional<AssetWithMetadata>(AssetWithMetadata{std::move(*bytes), std::nullopt});
  };
  if (const Bytes* bytes = served_in_memory(source, path)) return bare(*bytes);
  auto read = LOAM_TRY(source.resources->read_asset_metadata(path));
  if (read) return read;
  return bare(answer_absent(source, path));
}

}  // namespace loam
