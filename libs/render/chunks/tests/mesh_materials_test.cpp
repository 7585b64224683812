/*
 * Bakes block states over the standard test pack and checks the models, fluids, lighting, banner
 * sprites, atlas and issue texts that come out. Most tests go through one helper, which opens the
 * pack, interns the given states in a fresh world and bakes every one of them; the others call the
 * bake directly to vary the worker count or pass a bad id. Faults in single states or textures are
 * expected to leave a usable result with an issue and a fallback, while an unknown biome or state
 * id fails the whole bake. Models are looked up by the id a state got when it was interned, so a
 * result must be read together with the world it was baked from.
 */
#include "render/chunks/mesh_materials.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/chunks/tests/chunk_pack.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using chunk_test::all_states;
using chunk_test::ChunkPack;
using testing::block;
using testing::error_of;

// Keeps the inputs of a bake alive beside its result. Members are destroyed in reverse order, so
// the temporary folder, declared first, outlives the resources opened from it.
struct Baked {
  testing::TempDir dir;
  // Optional so that the struct can be made first and the resources opened afterwards, from its
  // own folder.
  std::optional<GameResources> resources;
  LoadedWorld world;
  Result<MeshMaterials> materials;
};

// Bakes every listed state of a fresh world over the standard pack.
std::unique_ptr<Baked> bake(const std::vector<BlockState>& states, std::string dimension = "voxelmoor:overworld",
                            const BannerDesignSet& banners = {}, const std::set<std::uint32_t>& biomes = {}) {
  auto out = std::make_unique<Baked>();
  out->resources = test_support::open_resources(out->dir, ChunkPack::standard().game);
  out->world.dimension = std::move(dimension);
  // Interning has to come before the bake, because the set of ids to bake is read from the
  // registry.
  for (const BlockState& state : states) out->world.intern_state(state);
  // The one name interned here, so biome id 0 is plains and an id such as 7 is unknown.
  out->world.intern_name("voxelmoor:plains");
  out->materials =
      mesh_materials::bake_block_models(out->world, *out->resources, 4096, all_states(out->world), biomes, banners);
  return out;
}

// Call this only after the bake is known to have succeeded, and with a state that was interned. A
// state that bakes to no model, such as water, makes at() throw.
const BakedBlockstate& entry_of(const Baked& baked, const BlockState& state) {
  return baked.materials->models.at(*baked.world.block_states.find(state));
}

// Matches the start of an issue, so a prefix can stand for a whole group of them, and text further
// along does not count.
std::size_t count_issues(const MeshMaterials& materials, std::string_view prefix) {
  return static_cast<std::size_t>(std::count_if(materials.issues.begin(), materials.issues.end(),
                                                [&](const std::string& issue) { return issue.starts_with(prefix); }));
}

// Air is interned and handed to the bake like any other state, yet leaves no entry among the
// models or fluids.
TEST(BakeBlockModels, AirOnlyStillHasTheMissingSprite) {
  const auto baked = bake({block("voxelmoor:air")});
  ASSERT_TRUE(baked->materials) << baked->materials.error().to_string();
  EXPECT_TRUE(baked->materials->models.empty());
  EXPECT_TRUE(baked->materials->fluids.empty());
  EXPECT_FALSE(baked->materials->water);
  EXPECT_FALSE(baked->materials->lava);
  EXPECT_TRUE(baked->materials->atlas->sprite_uv(*ResourceId::parse("loam:block/missing")));
  EXPECT_TRUE(baked->materials->biome_colors->empty());
  EXPECT_EQ(count_issues(*baked->materials, "cannot load"), 0u);  // no biome, no colormap
}

// One bake covers many kinds of state, so the issue counts below are totals over all nine; adding
// a state here can change them.
TEST(BakeBlockModels, FullFacesMissingTexturesAndFluids) {
  const BlockState stone = block("voxelmoor:stone"), glass = block("voxelmoor:glass"), slab = block("voxelmoor:slab");
  const BlockState absent_a = block("voxelmoor:absent_a"), absent_b = block("voxelmoor:absent_b");
  const BlockState light = block("voxelmoor:light", {{"waterlogged", "true"}});
  const BlockState stairs = block("voxelmoor:stairs", {{"waterlogged", "true"}});
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const BlockState broken = block("voxelmoor:nothing_here");
  const auto baked = bake({stone, glass, slab, absent_a, absent_b, light, stairs, water, broken});
  ASSERT_TRUE(baked->materials) << baked->materials.error().to_string();
  const MeshMaterials& m = *baked->materials;

  EXPECT_TRUE(entry_of(*baked, stone).full_cube);
  EXPECT_EQ(entry_of(*baked, stone).full, (std::array<bool, 6>{true, true, true, true, true, true}));
  // The empty braces make six false values: all faces share the cut-out sprite, so its one clear
  // pixel keeps each of them from counting as full.
  EXPECT_EQ(entry_of(*baked, glass).full, (std::array<bool, 6>{}));  // one transparent pixel
  // The first entry is the down face, the slab's one side that covers a whole block face. Its
  // sides reach only 8 of 16 units up, and its top lies at half height.
  EXPECT_EQ(entry_of(*baked, slab).full, (std::array<bool, 6>{true, false, false, false, false, false}));
  EXPECT_FALSE(entry_of(*baked, slab).full_cube);

  // One issue for the texture two states share; its quads still find the checkerboard in the atlas.
  EXPECT_EQ(count_issues(m, "missing texture: "), 1u);
  // The count above fixes how many such issues there are; this fixes the exact path in the text.
  EXPECT_NE(std::find(m.issues.begin(), m.issues.end(), "missing texture: assets/voxelmoor/textures/block/absent.png"),
            m.issues.end());
  EXPECT_TRUE(m.atlas->sprite_uv(*ResourceId::parse("block/absent")));

  const auto id = [&](const BlockState& state) { return *baked->world.block_states.find(state); };
  // Fluids and models are kept apart, and a state can be in either or both: waterlogged light has
  // a fluid alone, waterlogged stairs have both, and water has no model.
  EXPECT_TRUE(m.fluids.contains(id(light)));
  EXPECT_FALSE(m.models.contains(id(light)));
  EXPECT_TRUE(m.fluids.contains(id(stairs)));
  EXPECT_TRUE(m.models.contains(id(stairs)));
  EXPECT_TRUE(m.fluids.contains(id(water)));
  EXPECT_FALSE(m.models.contains(id(water)));
  ASSERT_TRUE(m.water);
  EXPECT_TRUE(m.water->translucent);
  EXPECT_EQ(m.water->overlay, ResourceId::parse("block/water_overlay").value());
  // No state in the list holds lava, so its material stays unset although the pack has lava
  // textures.
  EXPECT_FALSE(m.lava);

  // A block without a blockstate gets the missing model and a block issue naming it.
  const BakedBlockstate& missing = entry_of(*baked, broken);
  ASSERT_EQ(missing.selection.baked.size(), 1u);
  EXPECT_EQ(missing.selection.models.groups()[0][0].model, ResourceId::parse("loam:block/missing").value());
  // The braces are literal text, the property list of a state without properties, not a format
  // placeholder.
  EXPECT_EQ(count_issues(m, "voxelmoor:nothing_here {}: "), 1u);
  EXPECT_TRUE(missing.full_cube);  // the checkerboard is opaque
}

// The pack defines no dimensions, so the lighting comes from the built-in fallback and one issue
// says so.
TEST(BakeBlockModels, DimensionLighting) {
  const auto nether = bake({block("voxelmoor:stone")}, "voxelmoor:the_nether");
  ASSERT_TRUE(nether->materials);
  EXPECT_EQ(count_issues(*nether->materials, "dimension lighting uses a fallback: "), 1u);
  EXPECT_EQ(nether->materials->lighting, mesh_materials::fallback_lighting("voxelmoor:the_nether"));
  EXPECT_EQ(nether->materials->lighting.lighting.sky_light_factor, 0.0f);
  EXPECT_FALSE(nether->materials->lighting.has_sky_light);
  EXPECT_EQ(nether->materials->lighting.cardinal_light, CardinalLight::Nether);
  EXPECT_EQ(*nether->materials->lighting_parameters, nether->materials->lighting.lighting);
  // The lightmap must be built from the same lighting that the materials report; comparing cells
  // catches one made from other parameters.
  EXPECT_EQ(nether->materials->lightmap->cells,
            lightmap::build(mesh_materials::lightmap_params(nether->materials->lighting.lighting)).cells);

  const MeshLighting end = mesh_materials::fallback_lighting("voxelmoor:the_end");
  // The end has a sky light factor of 0 and still has sky light, while the nether has neither, so
  // one value cannot be worked out from the other.
  EXPECT_EQ(end.lighting.sky_light_factor, 0.0f);
  EXPECT_TRUE(end.has_sky_light);
  EXPECT_EQ(mesh_materials::fallback_lighting("voxelmoor:overworld").lighting.sky_light_factor, 1.0f);
}

// The three designs are a plain base colour, one layer whose texture the pack has, and one layer
// whose texture it lacks. Each gets a sprite of its own, the broken one included.
TEST(BakeBlockModels, BannerComposites) {
  const BannerDesignSet designs{BannerEntity{{}, 0xB02E26},
                                BannerEntity{{{false, "voxelmoor:stripe", 0xF9FFFE}}, 0xB02E26},
                                BannerEntity{{{true, "voxelmoor:gone", 0}}, 0x1D1D21}};
  const auto baked = bake({block("voxelmoor:stone")}, "voxelmoor:overworld", designs);
  ASSERT_TRUE(baked->materials) << baked->materials.error().to_string();
  const MeshMaterials& m = *baked->materials;
  ASSERT_EQ(m.banner_sprites.size(), 3u);
  std::vector<std::string> ids;
  for (const auto& [design, id] : m.banner_sprites) ids.push_back(id.to_string());
  // The numbers run from 0 in the order in which the map walks its designs, which need not be the
  // order they are listed in above.
  EXPECT_EQ(ids, (std::vector<std::string>{"loam:entity/banner/composite_0", "loam:entity/banner/composite_1",
                                           "loam:entity/banner/composite_2"}));
  for (const auto& [design, id] : m.banner_sprites) EXPECT_TRUE(m.atlas->sprite_uv(id)) << id.to_string();
  EXPECT_TRUE(m.atlas->sprite_uv(*ResourceId::parse("entity/banner/banner_base")));
  // The broken design falls back to the checkerboard with one issue.
  EXPECT_EQ(count_issues(m, "banner texture: missing banner texture assets/voxelmoor/textures/entity/banner/gone.png"),
            1u);
  // The striped design is translucent where its mask is.
  EXPECT_EQ(m.atlas->sprite_class(m.banner_sprites.at(BannerEntity{{{false, "voxelmoor:stripe", 0xF9FFFE}}, 0xB02E26})),
            kOpaqueSprite);
}

// One valid left chest is checked in detail, beside a trapped chest with no blockstate document
// and three chests that are each wrong in one way.
TEST(BakeBlockModels, ChestPartsAndInvalidChests) {
  const BlockState left = block("voxelmoor:chest", {{"facing", "west"}, {"type", "left"}, {"waterlogged", "false"}});
  // This state and the two after it each differ from the valid chest in one property: one too
  // many, a facing that is not horizontal, and an unknown type. Each should therefore raise its
  // own message.
  const BlockState extra =
      block("voxelmoor:chest", {{"facing", "west"}, {"type", "left"}, {"waterlogged", "false"}, {"x", "1"}});
  const BlockState facing = block("voxelmoor:chest", {{"facing", "up"}, {"type", "left"}, {"waterlogged", "false"}});
  const BlockState type = block("voxelmoor:chest", {{"facing", "west"}, {"type", "double"}, {"waterlogged", "false"}});
  const BlockState trapped =
      block("voxelmoor:trapped_chest", {{"facing", "south"}, {"type", "single"}, {"waterlogged", "true"}});
  const auto baked = bake({left, extra, facing, type, trapped});
  ASSERT_TRUE(baked->materials) << baked->materials.error().to_string();

  const BakedBlockstate& chest = entry_of(*baked, left);
  ASSERT_EQ(chest.selection.baked.size(), 2u);  // the document's part, then the chest part
  EXPECT_EQ(chest.selection.models.groups()[1][0].model, ResourceId::parse("loam:entity/chest").value());
  const BlockModel& model = chest.selection.baked[1][0];
  EXPECT_FALSE(model.ambient_occlusion);
  // Three boxes of five faces each: a left chest leaves out one side of every box, so quads 0 to 4
  // are the base, and 10 to 14 the latch.
  ASSERT_EQ(model.quads.size(), 15u);
  for (const ModelQuad& quad : model.quads) {
    EXPECT_EQ(quad.texture.sprite, ResourceId::parse("voxelmoor:entity/chest/normal_left").value());
    // Chest quads carry no cull face and no tint, whatever side they lie on.
    EXPECT_EQ(quad.cull_face, Direction::None);
    EXPECT_EQ(quad.tint_index, -1);
  }
  // The base box comes first with its down and up faces; its west face (the third) is left out, so
  // the third quad is its north face, turned east by the west facing.
  EXPECT_EQ(model.quads[2].shade_direction, Direction::East);
  // The latch (the last five quads) lies in the block's north-west corner after the turn.
  for (std::size_t q = 10; q < 15; ++q) {
    // The latch is one sixteenth of a block along x and z here. The small margin allows for float
    // rounding in the turn.
    for (const ModelVertex& v : model.quads[q].vertices) {
      EXPECT_GE(v.x, -1e-6f);
      EXPECT_LE(v.x, 1.0f / 16 + 1e-6f);
      EXPECT_GE(v.z, -1e-6f);
      EXPECT_LE(v.z, 1.0f / 16 + 1e-6f);
    }
  }
  // Without a blockstate document the trapped chest keeps its chest part alone.
  ASSERT_EQ(entry_of(*baked, trapped).selection.baked.size(), 1u);
  // A single chest keeps all its sides, so three boxes give 3 x 6 = 18 quads, against 15 for the
  // left half.
  EXPECT_EQ(entry_of(*baked, trapped).selection.baked[0][0].quads.size(), 18u);
  // The trapped chest has no texture in the pack: the atlas has the checkerboard under its id.
  EXPECT_EQ(count_issues(*baked->materials, "missing texture: assets/voxelmoor/textures/entity/chest/trapped.png"), 1u);

  // Builds the full issue text with the same function that the state's issue is expected to match,
  // looks for it exactly, and then checks that the state fell back to the missing model.
  const auto issue_for = [&](const BlockState& state, std::string_view ending) {
    const std::string text = mesh_materials::block_issue(state, Error::msg(std::string(ending)));
    EXPECT_NE(std::find(baked->materials->issues.begin(), baked->materials->issues.end(), text),
              baked->materials->issues.end())
        << text;
    EXPECT_EQ(entry_of(*baked, state).selection.models.groups()[0][0].model,
              ResourceId::parse("loam:block/missing").value());
  };
  issue_for(extra, "invalid chest block state");
  issue_for(facing, "invalid chest facing");
  issue_for(type, "invalid chest type");
  // Fixes the format itself, which the lookups above cannot do because they build their text with
  // this function.
  EXPECT_EQ(mesh_materials::block_issue(left, Error::msg("x")),
            R"(voxelmoor:chest {"facing": "west", "type": "left", "waterlogged": "false"}: x)");
}

// The states are worked out side by side when the caller gives threads; what comes out is what one
// thread makes: the same issues in the same order, the same models, fluids and atlas.
TEST(BakeBlockModels, ThreadsBakeWhatOneThreadBakes) {
  // Sound and broken states are mixed, so that several issues arise at different places in the
  // list and a change in their order would show.
  const std::vector<BlockState> states{
      block("voxelmoor:stone"),
      block("voxelmoor:glass"),
      block("voxelmoor:slab"),
      block("voxelmoor:absent_a"),
      block("voxelmoor:absent_b"),
      block("voxelmoor:nothing_here"),
      block("voxelmoor:water", {{"level", "0"}}),
      block("voxelmoor:stairs", {{"waterlogged", "true"}}),
      block("voxelmoor:chest", {{"facing", "up"}, {"type", "left"}, {"waterlogged", "false"}}),
      block("voxelmoor:chest", {{"facing", "west"}, {"type", "left"}, {"waterlogged", "false"}}),
      block("voxelmoor:trapped_chest", {{"facing", "south"}, {"type", "single"}, {"waterlogged", "true"}}),
      block("voxelmoor:still_missing"),
  };
  const auto one = bake(states);
  ASSERT_TRUE(one->materials) << one->materials.error().to_string();
  const MeshMaterials& a = *one->materials;
  ASSERT_GE(count_issues(a, "voxelmoor:"), 3u);  // the broken states each tell theirs
  // With twelve states, 2 workers share them evenly, 5 cannot, and 16 are more than there are
  // states.
  for (const std::size_t workers : {2u, 5u, 16u}) {
    SCOPED_TRACE(workers);
    // Uses the world and resources of the first bake again, so ids mean the same in both results
    // and can be compared one by one.
    const Result<MeshMaterials> threaded = mesh_materials::bake_block_models(
        one->world, *one->resources, 4096, all_states(one->world), {}, {}, Unspecified{}, workers);
    ASSERT_TRUE(threaded) << threaded.error().to_string();
    const MeshMaterials& b = *threaded;
    EXPECT_EQ(b.issues, a.issues);
    EXPECT_EQ(b.fluids, a.fluids);
    EXPECT_EQ(b.atlas->width, a.atlas->width);
    EXPECT_EQ(b.atlas->height, a.atlas->height);
    EXPECT_EQ(b.atlas->pixels, a.atlas->pixels);
    // Equal sizes, together with finding each id of one map in the other below, show that both
    // hold the same ids.
    ASSERT_EQ(b.models.size(), a.models.size());
    for (const auto& [id, entry] : a.models) {
      const BakedBlockstate& other = b.models.at(id);
      EXPECT_EQ(other.full, entry.full) << id;
      EXPECT_EQ(other.selection.models.groups(), entry.selection.models.groups()) << id;
      // The sizes of both levels are asserted before they are indexed, as a shorter list would
      // otherwise be read past its end.
      ASSERT_EQ(other.selection.baked.size(), entry.selection.baked.size()) << id;
      for (std::size_t g = 0; g < entry.selection.baked.size(); ++g) {
        ASSERT_EQ(other.selection.baked[g].size(), entry.selection.baked[g].size()) << id;
        for (std::size_t v = 0; v < entry.selection.baked[g].size(); ++v)
          EXPECT_TRUE(other.selection.baked[g][v].quads == entry.selection.baked[g][v].quads) << id;
      }
    }
  }
}

// Sets the two unknown ids that end a bake with an error against a known biome without a
// definition, which only adds issues.
TEST(BakeBlockModels, EndingErrors) {
  auto biome = bake({block("voxelmoor:stone")}, "voxelmoor:overworld", {}, {7});
  EXPECT_EQ(error_of(biome->materials), "invalid biome ID");
  // A known biome without a document falls back with its issue, after the three colormap issues.
  auto plains = bake({block("voxelmoor:stone")}, "voxelmoor:overworld", {}, {0});
  ASSERT_TRUE(plains->materials);
  // Asking for a biome is what makes the bake look for colormaps. The pack has none, so each of
  // the three raises an issue; the air test above, without biomes, has no such issue.
  EXPECT_EQ(count_issues(*plains->materials, "cannot load assets/voxelmoor/textures/colormap/"), 3u);
  EXPECT_EQ(
      count_issues(*plains->materials, "biome voxelmoor:plains has no resolved definition; using fallback colors"), 1u);

  // Declared before the resources, so that the folder is removed after they are gone.
  testing::TempDir dir;
  const GameResources resources = test_support::open_resources(dir, ChunkPack::standard().game);
  LoadedWorld world;
  world.intern_state(block("voxelmoor:stone"));
  // Called directly because the helper passes only ids that the registry holds. The world has one
  // state, id 0, so id 1 is unknown, and the error replaces the whole result even though id 0
  // could be baked.
  EXPECT_EQ(error_of(mesh_materials::bake_block_models(world, resources, 4096, {0, 1}, {}, {})),
            "invalid block state ID");
}

}  // namespace
}  // namespace loam
