#include <array>
#include <cstdlib>
#include <string>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "fuzz/synthetic_image.h"
#include "models/sprites.h"
#include "models/texture_source.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("--j"))

// The input's parts (cut at the seed separator) stand as two block textures of the resource pack (image
// parts, synthetic_image.h) and the animation sidecar of the first; the blocks atlas is built from them as the chunk
// renderer builds it, beside a texture the pack lacks, through the texture source that answers an absent texture with
// the missing one. Every sprite the atlas places lies inside it, the absent texture is named as missing
// and the present ones are not, and the atlas is stepped through its animations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static const std::vector<std::uint8_t> kMissing = loam::missing_texture_png();
  static constexpr std::array<std::string_view, 3> kPaths = {"assets/voxelmoor/textures/block/a.png",
                                                             "assets/voxelmoor/textures/block/b.png",
                                                             "assets/voxelmoor/textures/block/a.png.tdmeta"};
  static const std::array<loam::ResourceId, 4> kIds = {
      loam::ResourceId::parse("voxelmoor:block/a").value(), loam::ResourceId::parse("voxelmoor:block/b").value(),
      loam::ResourceId::parse("voxelmoor:block/absent").value(), loam::ResourceId::parse("voxelmoor:block/a").value()};
  loam::fuzz::begin_input();
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  for (std::size_t i = 0; i < 2 && i < parts.size(); ++i) scratch.put(kPaths[i], loam::fuzz::image_part(parts[i]));
  loam::TextureSource source{kMissing, &scratch.resources(), {}, {}};
  auto atlas = loam::sprites::build_atlas_for_blocks(kIds, source, 4096);
  if (source.missing_paths.contains(std::string(kPaths[0]))) std::abort();
  if (!atlas) return 0;
  loam::fuzz::reached_reader();
  if (!source.missing_paths.contains("assets/voxelmoor/textures/block/absent.png")) std::abort();
  for (const auto& [id, sprite] : atlas->sprites()) {
    if (sprite.x + sprite.width > atlas->width || sprite.y + sprite.height > atlas->height) std::abort();
  }
  if (atlas->pixels.size() != std::size_t{atlas->width} * atlas->height * 4) std::abort();
  for (const std::uint64_t tick : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 40, UINT64_MAX}) {
    if (atlas->has_animation_changes(tick)) (void)atlas->advance_animations(tick);
  }
  return 0;
}
