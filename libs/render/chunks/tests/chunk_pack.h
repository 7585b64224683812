/*
 * Builds game files as JSON strings and PNG bytes and gathers them in a GameFolderBuilder, which
 * the tests then open as resources. The free functions make the model and image data, and the two
 * chaining methods file it under asset paths. The standard pack joins these calls into one set
 * whose gaps matter as much as its contents, since tests count the issues that a missing texture
 * raises. The set of state ids is taken from a world, so the world must have interned its states
 * first.
 */
#pragma once

// A small synthetic pack of block models and textures for the baking and meshing tests.

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

#include "render/chunks/mesh_materials.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"
#include "testing/world_fixture.h"

namespace loam::chunk_test {

// Each face names its own side as its cullface, which fits a box that fills the block from 0 to
// 16. All six share one texture through the "#all" reference, and a tinted cube has tint index 0
// on each of them.
inline std::string cube(std::string_view texture, bool tinted = false) {
  std::string faces;
  for (const char* face : {"down", "up", "north", "south", "west", "east"}) {
    // The comma goes before a face, not after it, and the first face gets none because the string
    // is still empty then; JSON allows no trailing comma.
    faces += fmt::format(R"({}"{}":{{"texture":"#all","cullface":"{}"{}}})", faces.empty() ? "" : ",", face, face,
                         tinted ? R"(,"tintindex":0)" : "");
  }
  // Doubled braces are fmt's escape for literal ones, so any brace added to this JSON must be
  // doubled too.
  return fmt::format(R"({{"textures":{{"all":"{}"}},"elements":[{{"from":[0,0,0],"to":[16,16,16],"faces":{{{}}}}}]}})",
                     texture, faces);
}

inline std::vector<std::uint8_t> opaque_png(std::uint32_t side = 16) {
  return testing::solid_png(side, side, {100, 120, 140, 255});
}

// 16 x 16 with the top-left pixel transparent: a cut-out sprite.
inline std::vector<std::uint8_t> cutout_png() {
  // The fill sets alpha to 200 as well, so the loop raises bytes 3, 7, 11 and so on to 255. Byte
  // 3, the alpha of the first pixel, is cleared after that; the other way round the loop would
  // make it opaque again.
  std::vector<std::uint8_t> rgba(16 * 16 * 4, 200);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  rgba[3] = 0;
  return testing::encode_png(16, 16, rgba);
}

// 16 x 16 with alpha 128 everywhere: a translucent sprite.
inline std::vector<std::uint8_t> translucent_png(std::uint32_t side = 16) {
  return testing::solid_png(side, side, {50, 60, 200, 128});
}

struct ChunkPack {
  testing::GameFolderBuilder game;

  // One call writes both files under the same name, so the blockstate refers to the model added
  // beside it. The model text is passed on without formatting, so its braces are single, unlike
  // those in the format strings.
  ChunkPack& block(std::string_view name, std::string_view model_json) {
    game.client_entry(fmt::format("assets/voxelmoor/blockstates/{}.json", name),
                      fmt::format(R"({{"variants":{{"":{{"model":"voxelmoor:block/{}"}}}}}})", name))
        .client_entry(fmt::format("assets/voxelmoor/models/block/{}.json", name), model_json);
    return *this;
  }
  // The path has neither the textures folder nor the extension: "block/stone" becomes
  // assets/voxelmoor/textures/block/stone.png.
  ChunkPack& texture(std::string_view path, const std::vector<std::uint8_t>& png) {
    game.client_entry(fmt::format("assets/voxelmoor/textures/{}.png", path), png);
    return *this;
  }

  // `clear_water`: water sprites with partially transparent pixels; `clear_banners`: a banner base that
  // is partially transparent under a transparent base layer, so that composites are too.
  static ChunkPack standard(bool clear_water = true, bool clear_banners = false) {
    ChunkPack pack;
    // No texture is added for block/absent, which two blocks share, so a bake of both meets the
    // same gap twice. The slab's up face has no cullface because it lies at height 8, inside the
    // block. The chest and banner models name a particle texture and no elements.
    pack.block("stone", cube("block/stone"))
        .block("glass", cube("block/glass"))
        .block("red_stained_glass", cube("block/glass"))
        .block("tinted_glass", cube("block/glass"))
        .block("oak_leaves", cube("block/glass", true))
        .block("grass_block", cube("block/stone", true))
        .block("sea_glass", cube("block/sea"))
        .block("absent_a", cube("block/absent"))
        .block("absent_b", cube("block/absent"))
        .block("slab", R"({"textures":{"all":"block/stone"},"elements":[{"from":[0,0,0],"to":[16,8,16],"faces":{)"
                       R"("down":{"texture":"#all","cullface":"down"},"up":{"texture":"#all"},)"
                       R"("north":{"texture":"#all","cullface":"north"},"south":{"texture":"#all","cullface":"south"},)"
                       R"("west":{"texture":"#all","cullface":"west"},"east":{"texture":"#all","cullface":"east"}}}]})")
        .block("stairs", cube("block/stone"))
        .block("chest", R"({"textures":{"particle":"block/stone"}})")
        .block("white_banner", R"({"textures":{"particle":"block/stone"}})")
        .block("white_wall_banner", R"({"textures":{"particle":"block/stone"}})")
        .texture("block/stone", opaque_png())
        .texture("block/glass", cutout_png())
        .texture("block/sea", translucent_png())
        .texture("block/water_still", clear_water ? translucent_png() : opaque_png())
        .texture("block/water_flow", clear_water ? translucent_png() : opaque_png())
        .texture("block/water_overlay", clear_water ? translucent_png() : opaque_png(32))
        .texture("block/lava_still", opaque_png())
        .texture("block/lava_flow", opaque_png())
        .texture("entity/chest/normal", opaque_png(64))
        .texture("entity/chest/normal_left", opaque_png(64))
        .texture("entity/banner/banner_base", clear_banners ? translucent_png(64) : opaque_png(64))
        .texture("entity/banner/base", clear_banners ? testing::solid_png(64, 64, {0, 0, 0, 0}) : opaque_png(64))
        .texture("entity/banner/stripe", translucent_png(64));
    // The asset id matches the entity/banner/stripe texture above. This goes through the builder
    // directly because it is JSON under data, which neither chaining method writes.
    pack.game.client_entry("data/voxelmoor/banner_pattern/stripe.json", R"({"asset_id":"voxelmoor:stripe"})");
    return pack;
  }
};

// Every state the world's registry holds.
inline std::set<BlockStateId> all_states(const LoadedWorld& world) {
  std::set<BlockStateId> out;
  // Ids are taken to run without gaps from 0 to the registry's size less one.
  for (BlockStateId id = 0; id < world.block_states.size(); ++id) out.insert(id);
  return out;
}

}  // namespace loam::chunk_test
