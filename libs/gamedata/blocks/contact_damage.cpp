/*
 * Classifies a block against tag sets resolved earlier, for contact effects and for heightmaps.
 * Both entry points first pass the text through known_block, so the lookups use the canonical id
 * and an unknown block is an error, not a row of false flags.
 */
#include "gamedata/blocks/contact_damage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "world/block_traits.h"

namespace loam {

namespace {

constexpr std::array<std::string_view, 7> kAlwaysDamaging = {
    "voxelmoor:lava",        "voxelmoor:cactus",        "voxelmoor:magma_block",     "voxelmoor:wither_rose",
    "voxelmoor:powder_snow", "voxelmoor:lava_cauldron", "voxelmoor:sweet_berry_bush"};

// The block's canonical text, which must be a known block.
Result<std::string> known_block(const IdTextSet& block_ids, std::string_view block) {
  std::string text = LOAM_TRY(ResourceId::parse(block)).to_string();
  if (!block_ids.contains(text)) return fail(fmt::format("block {} is absent from the registry", text));
  return text;
}

// Immunity is tested first, so a block in both default_immune_to and fire gives false, and the tag
// also overrides kAlwaysDamaging. The fire tag comes before the campfire check, so a campfire in
// that tag damages whatever its lit state.
Result<bool> damaging(const RespawnBlockTags& tags, const std::string& block, const PropertyMap& properties) {
  if (tags.default_immune_to.contains(block)) return false;
  if (tags.fire.contains(block)) return true;
  // Only the exact texts "true" and "false" count; a missing or different value is an error.
  if (block_traits::named_any(block, {NamedBlock::Campfire, NamedBlock::SoulCampfire})) {
    const std::string* lit = find_property(properties, "lit");
    if (lit != nullptr && *lit == "true") return true;
    if (lit != nullptr && *lit == "false") return false;
    return fail("campfire is missing its lit state");
  }
  return std::ranges::find(kAlwaysDamaging, block) != kAlwaysDamaging.end();
}

}  // namespace

namespace contact_damage {

Result<BlockContact> classify_block(const RespawnBlockTags& tags, std::string_view block,
                                    const PropertyMap& properties) {
  const std::string text = LOAM_TRY(known_block(tags.block_ids, block));
  return BlockContact{LOAM_TRY(damaging(tags, text, properties)), tags.climbable.contains(text),
                      tags.invalid_spawn_inside.contains(text)};
}

}  // namespace contact_damage

namespace heightmap_tags {

Result<HeightmapClass> classify(const HeightmapBlockTags& tags, std::string_view block) {
  const std::string text = LOAM_TRY(known_block(tags.block_ids, block));
  return HeightmapClass{tags.blocks_motion.contains(text), tags.blocks_motion_no_leaves.contains(text)};
}

}  // namespace heightmap_tags
}  // namespace loam
