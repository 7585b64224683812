/*
 * Builds small worlds block by block, bakes their materials and checks the vertex lists that
 * meshing a chunk returns: which faces are culled, their order, light, shade and tint, the ranges
 * of chest lids and banner flags, the fluid surfaces and the error texts. Most tests go through
 * Scene in a fixed order: place blocks, bake, then mesh, because a bake covers the states the
 * world knows at that moment. Expected values are mostly counted by hand, while the two large
 * tests compare against a slow blend written out here and against a second world built from
 * already chosen variants. Opaque geometry is counted in vertices, six to a quad, and translucent
 * geometry in whole quads.
 */
#include "render/chunks/chunk_mesher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/blockstates.h"
#include "render/chunks/tests/chunk_pack.h"
#include "render/items/banner_item.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using chunk_test::all_states;
using chunk_test::ChunkPack;
using testing::block;
using testing::error_of;

// Chunk bounds are inclusive, so the default is a single chunk, and 16 blocks of height make one
// section. Neighbours past max_chunk are not loaded, which the culling tests depend on.
testing::WorldSpec small_world(ChunkPos max_chunk = {0, 0}) {
  return testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = max_chunk, .min_y = 0, .max_y = 16};
}

// A world of air over the standard pack, baked once its blocks are placed.
struct Scene {
  explicit Scene(testing::WorldSpec spec = small_world(), ChunkPack pack = ChunkPack::standard())
      : fixture(std::move(spec)), resources(test_support::open_resources(dir, pack.game)) {}

  // Replaces materials as a whole, so a block of a new state placed afterwards needs another bake.
  // The dimension is written to the world and stays there for the meshing that follows. The empty
  // fifth argument is the set of biome ids, so no biome colours are baked here.
  MeshMaterials& bake(const BannerDesignSet& banners = {}, std::string dimension = "voxelmoor:overworld") {
    fixture.world().dimension = std::move(dimension);
    auto baked =
        mesh_materials::bake_block_models(fixture.world(), resources, 4096, all_states(fixture.world()), {}, banners);
    if (!baked) ADD_FAILURE() << baked.error().to_string();
    materials = std::move(*baked);
    return materials;
  }
  Result<ChunkMeshLists> mesh(ChunkPos chunk = {0, 0}, const BannerEntityMap* banners = nullptr,
                              std::uint8_t blend = 0) {
    // With an origin of (0, 0, 0) the vertex positions come out as world coordinates, which lets
    // the tests compare them with block positions directly.
    return chunk_mesher::mesh_chunk_blocks_and_fluids(fixture.world(), materials, chunk, IVec3{0, 0, 0}, blend,
                                                      banners);
  }

  // Members are built in this order whatever the initializer list says: resources is opened in
  // dir, so dir has to be declared before it, and it is then also destroyed after it.
  testing::TempDir dir;
  testing::WorldFixture fixture;
  GameResources resources;
  MeshMaterials materials;
};

// The opaque list holds loose vertices, six to a quad, but the translucent list holds one entry
// per quad.
std::size_t quads(const ChunkMeshLists& lists) { return lists.opaque->size() / 6 + lists.translucent->size(); }

TEST(ChunkVertexRecords, QuadVerticesAndCentre) {
  std::array<ChunkVertex, 4> corners{};
  const std::array<std::array<float, 3>, 4> positions{{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  for (std::size_t i = 0; i < 4; ++i) corners[i].position = positions[i];
  const TranslucentQuad quad = chunk_mesher::translucent_quad(corners);
  // The centre is the mean of the six triangle vertices, not of the four corners: corners 0 and 2
  // count twice, so x is (0 + 2 + 1 + 0 + 1 + 0) / 6 and y is (0 + 0 + 1 + 0 + 1 + 1) / 6.
  EXPECT_EQ(quad.centre, (std::array<float, 3>{4.0f / 6, 3.0f / 6, 0}));
  const auto six = chunk_mesher::quad_vertices(corners);
  // The quad is cut along the diagonal from corner 0 to corner 2, so the second triangle is 0, 2,
  // 3.
  EXPECT_EQ(six[3], corners[0]);
  EXPECT_EQ(six[4], corners[2]);
  EXPECT_EQ(six[5], corners[3]);
  // Faces count down, up, north, south, west, east. The flag picks the Nether's shades, where down
  // is 0.9 instead of the 0.5 given here.
  EXPECT_EQ(chunk_mesher::face_shade(0, false), 0.5f);
  EXPECT_EQ(chunk_mesher::face_shade(1, true), 0.9f);
  EXPECT_EQ(chunk_mesher::face_shade(4, true), 0.6f);
}

TEST(ChunkMesher, CullsAgainstLoadedFullBlocksOnly) {
  // A stone on the chunk's east border: its east neighbour's chunk is not loaded, so the face is drawn.
  Scene lone;
  lone.fixture.set({15, 1, 1}, "voxelmoor:stone");
  lone.bake();
  const auto drawn = lone.mesh();
  ASSERT_TRUE(drawn) << drawn.error().to_string();
  EXPECT_EQ(quads(*drawn), 6u);

  // The second stone lies in chunk (1, 0), which is loaded but not meshed by this call: its block
  // is only read to cull the first stone's east face, which leaves five.
  Scene pair(small_world({1, 0}));
  pair.fixture.set({15, 1, 1}, "voxelmoor:stone").set({16, 1, 1}, "voxelmoor:stone");
  pair.bake();
  const auto culled = pair.mesh();
  ASSERT_TRUE(culled);
  EXPECT_EQ(quads(*culled), 5u);
  EXPECT_EQ(culled->translucent->size(), 0u);
}

TEST(ChunkMesher, CullsAcrossSectionAndChunkBorders) {
  // A 3 x 3 x 3 stone cube around a corner where four chunks and two sections meet: every face
  // between two of its blocks is culled, whichever section or chunk the other block lies in, and
  // only the cube's 54 outer faces remain, meshed chunk by chunk.
  Scene scene(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {1, 1}, .min_y = 0, .max_y = 32});
  for (std::int32_t x = 15; x <= 17; ++x)
    for (std::int32_t y = 15; y <= 17; ++y)
      for (std::int32_t z = 15; z <= 17; ++z) scene.fixture.set({x, y, z}, "voxelmoor:stone");
  scene.bake();
  // By chunk the outer faces are 8 for (0, 0), which holds one column of three blocks, 13 each for
  // (1, 0) and (0, 1), and 20 for (1, 1): 8 + 13 + 13 + 20 = 54. A border face drawn by mistake on
  // either side would raise the sum.
  std::size_t total = 0;
  for (const ChunkPos chunk : {ChunkPos{0, 0}, ChunkPos{1, 0}, ChunkPos{0, 1}, ChunkPos{1, 1}}) {
    const auto lists = scene.mesh(chunk);
    ASSERT_TRUE(lists) << lists.error().to_string();
    total += quads(*lists);
  }
  EXPECT_EQ(total, 54u);
}

TEST(ChunkMesher, GlassRule) {
  // Two separate cubes have 12 faces. Equal glass hides both touching faces and leaves 10, while
  // two different kinds of glass, or two equal leaves, keep all 12.
  const struct {
    const char* a;
    const char* b;
    std::size_t expected;
  } cases[] = {
      {"voxelmoor:red_stained_glass", "voxelmoor:red_stained_glass", 10},
      {"voxelmoor:glass", "voxelmoor:tinted_glass", 12},
      {"voxelmoor:oak_leaves", "voxelmoor:oak_leaves", 12},
  };
  for (const auto& c : cases) {
    Scene scene;
    scene.fixture.set({1, 1, 1}, c.a).set({2, 1, 1}, c.b);
    scene.bake();
    const auto lists = scene.mesh();
    ASSERT_TRUE(lists) << lists.error().to_string();
    EXPECT_EQ(quads(*lists), c.expected) << c.a << " " << c.b;
  }
}

TEST(ChunkMesher, NetherShadesBothHorizontalFaces) {
  Scene scene;
  scene.fixture.set({1, 1, 1}, "voxelmoor:stone");
  scene.bake({}, "voxelmoor:the_nether");
  const auto lists = scene.mesh();
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->opaque->size(), 36u);
  // The cube's faces run down, up, north, south, west, east.
  const std::array<float, 6> shades{0.9f, 0.9f, 0.8f, 0.8f, 0.6f, 0.6f};
  for (std::size_t v = 0; v < 36; ++v) EXPECT_EQ((*lists->opaque)[v].shade, shades[v / 6]) << v;
  // Without sky light the sky nibble is 0.
  for (const ChunkVertex& v : *lists->opaque) EXPECT_EQ(v.light >> 4, 0u);
}

TEST(ChunkMesher, LightTintAndEqualOutput) {
  Scene scene;
  scene.fixture.set({1, 1, 1}, "voxelmoor:grass_block").set_block_light({1, 2, 1}, 9).set_sky_light({1, 2, 1}, 4);
  scene.bake();
  // Confirms that the world holds the two levels, so that a wrong light value further down points
  // at the mesher and not at the setup.
  ASSERT_EQ(scene.fixture.block_light({1, 2, 1}), 9);
  ASSERT_EQ(scene.fixture.sky_light({1, 2, 1}), 4);
  const auto a = scene.mesh();
  const auto b = scene.mesh();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // The up face samples the block above it; the default grass colour with no biome colours baked.
  const ChunkVertex& up = (*a->opaque)[6];
  // Sky light fills the high four bits and block light the low four: 4 and 9 pack to 73.
  EXPECT_EQ(up.light, 16u * 4 + 9);
  EXPECT_EQ(up.tint, (std::array<float, 3>{145.0f / 255, 189.0f / 255, 90.0f / 255}));
  EXPECT_EQ(up.position[1], 2.0f);
  ASSERT_EQ(a->opaque->size(), b->opaque->size());
  // Comparing raw bytes is stricter than comparing floats, as it would also tell 0.0 from -0.0.
  EXPECT_EQ(std::memcmp(a->opaque->data(), b->opaque->data(), a->opaque->size() * sizeof(ChunkVertex)), 0);
}

// The tint of kind `kind` at `pos` worked out column by column: the mean of the (2r + 1)^2 columns'
// colours around it at its own height, each channel rounded down.
std::array<float, 3> plain_blend(const LoadedWorld& world, const BiomeColorMap& colors, IVec3 pos, ColorKind kind,
                                 std::int32_t r) {
  std::array<std::uint32_t, 3> sum{};
  for (std::int32_t dz = -r; dz <= r; ++dz) {
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      const std::int32_t x = pos.x + dx, z = pos.z + dz;
      // A column without a biome, or whose biome has no colours, still counts in the mean with the
      // default colour of its kind.
      const auto biome = world.biome_at_unclamped(x, pos.y, z);
      const auto found = biome ? colors.find(*biome) : colors.end();
      const BiomeColors* c = found != colors.end() ? &found->second : nullptr;
      std::uint32_t rgb = 0;
      switch (kind) {
        case ColorKind::Grass:
          // The modifier gets the column's own x and z, not those of the centre, so one biome can
          // give different grass colours within a single blend.
          rgb = c ? c->grass_color_modifier.apply(c->grass, x, z) : biome_json::kDefaultGrass;
          break;
        case ColorKind::Foliage: rgb = c ? c->foliage : biome_json::kDefaultFoliage; break;
        case ColorKind::DryFoliage: rgb = c ? c->dry_foliage : biome_json::kDefaultDryFoliage; break;
        case ColorKind::Water: rgb = c ? c->water : 0x3F76E4u; break;
      }
      // The shift binds tighter than the mask, so k = 0 takes red, 1 green and 2 blue. At radius 7
      // a sum reaches at most 225 * 255 = 57375, far from overflowing.
      for (std::size_t k = 0; k < 3; ++k) sum[k] += rgb >> (16 - 8 * k) & 0xFF;
    }
  }
  const auto cells = static_cast<std::uint32_t>((2 * r + 1) * (2 * r + 1));
  std::array<float, 3> out{};
  // The integer division comes before the cast, which is what rounds down: a sum of 1020 over 9
  // columns gives 113, then 113 / 255. Dividing as floats would miss the exact equality the test
  // asks for.
  for (std::size_t k = 0; k < 3; ++k) out[k] = static_cast<float>(sum[k] / cells) / 255.0f;
  return out;
}

TEST(ChunkMesher, BlendedTintsMatchAColumnByColumnBlend) {
  // Leaves and grass blocks at even cells and water at odd columns, none touching another, over
  // biome cells of three coloured biomes (one a swamp) and one without colours, with and without a
  // zoom seed; two chunks meshed in turn at each radius, so every call finds the last one's caches.
  ChunkPack pack = ChunkPack::standard();
  // JSON has no hexadecimal numbers, so the colours are written in decimal: 1193046 is 0x123456
  // and 16711680 is 0xFF0000.
  const std::array<std::pair<const char*, const char*>, 3> biomes{{
      {"meadow", R"("grass_color":1193046,"foliage_color":16711680,"water_color":255)"},
      {"marsh", R"("grass_color":8421504,"foliage_color":65280,"water_color":16776960,)"
                R"("grass_color_modifier":"swamp")"},
      {"grove", R"("grass_color":16777215,"foliage_color":4210752,"water_color":12632256)"},
  }};
  for (const auto& [name, effects] : biomes)
    pack.game.client_entry(fmt::format("data/voxelmoor/worldgen/biome/{}.json", name),
                           fmt::format(R"({{"temperature":0.8,"downfall":0.4,"effects":{{{}}}}})", effects));
  // The meshed chunks (0, 0) and (1, 0) have a loaded chunk on every side, so a blend of radius 7,
  // which reaches seven blocks past the border, reads real biome cells there.
  Scene scene(testing::WorldSpec{.min_chunk = {-1, -1}, .max_chunk = {2, 1}, .min_y = 0, .max_y = 32}, std::move(pack));
  LoadedWorld& world = scene.fixture.world();
  const std::array<NameId, 4> names{world.intern_name("voxelmoor:meadow"), world.intern_name("voxelmoor:marsh"),
                                    world.intern_name("voxelmoor:grove"), world.intern_name("voxelmoor:bare")};
  for (std::int32_t cx = -1; cx <= 2; ++cx)
    for (std::int32_t cz = -1; cz <= 1; ++cz)
      for (std::int8_t sy = 0; sy < 2; ++sy)
        scene.fixture.section({cx, cz}, sy).biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
          // i * 5 % 4 equals i % 4, so successive cells change biome, and i / 16 shifts the
          // pattern from one layer of cells to the next. The chunk term is at least -7 - 3 + 0 +
          // 20 = 10, so the cast never sees a negative number.
          for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = names[(i * 5 + i / 16 + static_cast<std::size_t>(cx * 7 + cz * 3 + sy + 20)) % 4];
        });
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  for (std::int32_t x = 0; x < 32; ++x)
    for (std::int32_t z = 0; z < 16; ++z)
      for (std::int32_t y = 2; y < 30; y += 2) {
        // x + z is even here, so its remainder by 4 is 0 or 2, which splits the cubes between
        // leaves and grass blocks. Cubes differ by at least 2 along some axis and therefore share
        // no face.
        if (x % 2 == 0 && z % 2 == 0 && (x + y + z) % 3 != 0)
          scene.fixture.set({x, y, z}, (x + z) % 4 == 0 ? "voxelmoor:oak_leaves" : "voxelmoor:grass_block");
        if (x % 2 == 1 && z % 2 == 1 && (x + y + z) % 5 == 0) scene.fixture.set({x, y, z}, water);
      }
  scene.bake();
  std::set<std::uint32_t> ids(names.begin(), names.end());
  // The bake before this one was given no biome ids and so has no colours to blend. This one names
  // the four biomes, and its materials take the place of the first.
  auto baked = mesh_materials::bake_block_models(world, scene.resources, 4096, all_states(world), ids, {});
  ASSERT_TRUE(baked) << baked.error().to_string();
  scene.materials = std::move(*baked);
  ASSERT_TRUE(scene.materials.biome_colors);
  const BiomeColorMap& colors = *scene.materials.biome_colors;
  // voxelmoor:bare has no biome file in the pack, so it gets no entry and its columns use the
  // defaults.
  ASSERT_EQ(colors.size(), 3u);

  // The block a quad belongs to, from its centre: water holds the cell the centre lies in; a cube
  // face lies in its cube's even cell or in the odd one past it. Counts the quads by colour kind.
  std::array<int, 4> seen{};
  const auto check_quad = [&](const std::array<ChunkVertex, 6>& v, std::int32_t r) {
    std::array<std::int32_t, 3> cell{};
    for (std::size_t k = 0; k < 3; ++k) {
      float sum = 0;
      for (const ChunkVertex& vertex : v) sum += vertex.position[k];
      cell[k] = static_cast<std::int32_t>(std::floor(sum / 6.0f));
    }
    const bool wet = scene.fixture.state_at({cell[0], cell[1], cell[2]}) == water;
    // Clearing the lowest bit brings the cell past a cube back to the cube: the east face of a
    // cube at x 2 has its centre at x 3, and 3 & ~1 is 2. Such a centre has at most one odd
    // coordinate, while water needs both x and z odd, so a cube's face is never taken for water.
    const IVec3 at = wet ? IVec3{cell[0], cell[1], cell[2]} : IVec3{cell[0] & ~1, cell[1] & ~1, cell[2] & ~1};
    const std::optional<BlockState> state = scene.fixture.state_at(at);
    ASSERT_TRUE(state) << at.x << " " << at.y << " " << at.z;
    const ColorKind kind = wet                                     ? ColorKind::Water
                           : state->name == "voxelmoor:oak_leaves" ? ColorKind::Foliage
                                                                   : ColorKind::Grass;
    const std::array<float, 3> expected = plain_blend(world, colors, at, kind, r);
    for (const ChunkVertex& vertex : v)
      ASSERT_EQ(vertex.tint, expected) << "radius " << r << " at " << at.x << " " << at.y << " " << at.z
                                       << (world.zoom_seed ? " with a zoom seed" : "");
    ++seen[static_cast<std::size_t>(kind)];
  };
  for (const std::optional<std::int64_t> seed : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{2024}}) {
    world.zoom_seed = seed;
    // The radius shrinks, grows and comes back to 2, so anything kept from a call with another
    // radius would show up as a wrong tint.
    for (const std::uint8_t blend : {7, 2, 0, 3, 2}) {
      for (const ChunkPos chunk : {ChunkPos{1, 0}, ChunkPos{0, 0}}) {
        const auto lists = scene.mesh(chunk, nullptr, blend);
        ASSERT_TRUE(lists) << lists.error().to_string();
        // Counted afresh for each list: the checks after the loops then prove that this mesh had
        // grass, leaves and water to compare, and did not pass for want of quads.
        seen = {};
        for (std::size_t i = 0; i + 6 <= lists->opaque->size(); i += 6) {
          std::array<ChunkVertex, 6> quad;
          std::copy_n(lists->opaque->begin() + static_cast<std::ptrdiff_t>(i), 6, quad.begin());
          // An ASSERT inside the lambda only returns from the lambda, so this wrapper is what
          // stops the test at the first wrong quad.
          ASSERT_NO_FATAL_FAILURE(check_quad(quad, blend));
        }
        for (const TranslucentQuad& quad : *lists->translucent)
          ASSERT_NO_FATAL_FAILURE(check_quad(quad.vertices, blend));
        EXPECT_GT(seen[static_cast<std::size_t>(ColorKind::Grass)], 0);
        EXPECT_GT(seen[static_cast<std::size_t>(ColorKind::Foliage)], 0);
        EXPECT_GT(seen[static_cast<std::size_t>(ColorKind::Water)], 0);
      }
    }
  }
}

template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  // Empty vectors are settled before memcmp, since data() may then be null and memcmp may not be
  // given a null pointer even for zero bytes.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A pack with two blocks turned at random between four weighted variants, a cube marked on its north
// face and a post off its centre whose sides cull against nothing, and beside each the four
// variants as blocks of one variant each, named `{block}_{turn}`. `third_weight` is the weight of
// the half turn.
ChunkPack turned_pack(std::string_view third_weight = "1") {
  ChunkPack pack = ChunkPack::standard();
  std::string cube_faces;
  for (const char* face : {"down", "up", "north", "south", "west", "east"}) {
    cube_faces += fmt::format(R"({}"{}":{{"texture":"{}","cullface":"{}"}})", cube_faces.empty() ? "" : ",", face,
                              face == std::string_view("north") ? "#mark" : "#all", face);
  }
  pack.game.client_entry("assets/voxelmoor/models/block/marked.json",
                         fmt::format(R"({{"textures":{{"all":"block/stone","mark":"block/mark"}},)"
                                     R"("elements":[{{"from":[0,0,0],"to":[16,16,16],"faces":{{{}}}}}]}})",
                                     cube_faces));
  pack.game.client_entry(
      "assets/voxelmoor/models/block/post.json",
      R"({"textures":{"all":"block/stone","mark":"block/mark"},"elements":[{"from":[1,0,1],"to":[5,16,5],"faces":{)"
      R"("down":{"texture":"#all","cullface":"down"},"up":{"texture":"#all","cullface":"up"},)"
      R"("north":{"texture":"#mark"},"south":{"texture":"#all"},"west":{"texture":"#all"},"east":{"texture":"#all"}}}]})");
  pack.texture("block/mark", testing::solid_png(16, 16, {200, 30, 30, 255}));
  for (const std::string_view model : {"marked", "post"}) {
    std::string variants;
    // The variants are listed by rising turn, so variant n is turned by 90 * n degrees, which the
    // position test uses to name the matching block. The weights are 3, 1, third_weight and 1.
    for (int turn = 0; turn < 360; turn += 90) {
      variants +=
          fmt::format(R"({}{{"model":"voxelmoor:block/{}","y":{},"weight":{}}})", turn == 0 ? "" : ",", model, turn,
                      turn == 0     ? "3"
                      : turn == 180 ? third_weight
                                    : "1");
      // The same model at the same turn as the only variant, so its choice does not depend on the
      // position.
      pack.game.client_entry(
          fmt::format("assets/voxelmoor/blockstates/{}_{}.json", model, turn),
          fmt::format(R"({{"variants":{{"":{{"model":"voxelmoor:block/{}","y":{}}}}}}})", model, turn));
    }
    pack.game.client_entry(fmt::format("assets/voxelmoor/blockstates/{}.json", model),
                           fmt::format(R"({{"variants":{{"":[{}]}}}})", variants));
  }
  return pack;
}

TEST(ChunkMesher, TurnedBlocksMeshAsTheVariantTheirPositionPicks) {
  // Two worlds over 2 x 2 chunks at negative and positive coordinates and two sections: one of the
  // randomly turned blocks beside stone, the other of the variants each position picks placed as
  // blocks of one variant, with a cube of turned blocks round a corner of four chunks and two sections
  // whose middle is buried. Every chunk's lists are the same bytes.
  const testing::WorldSpec spec{.min_chunk = {-1, -1}, .max_chunk = {0, 0}, .min_y = 0, .max_y = 32};
  Scene turned(spec, turned_pack());
  Scene placed(spec, turned_pack());
  std::vector<std::string> names = {"voxelmoor:stone", "voxelmoor:marked", "voxelmoor:post"};
  for (const char* model : {"marked", "post"})
    for (int turn = 0; turn < 360; turn += 90) names.push_back(fmt::format("voxelmoor:{}_{}", model, turn));
  // Both worlds get the same names in the same order before any block is placed. Otherwise their
  // registries, and what is baked from them, could differ for reasons that have nothing to do with
  // the variants.
  for (const std::string& name : names) {
    turned.fixture.id(name);
    placed.fixture.id(name);
  }
  std::uint32_t h = 12345;
  // A generator with a fixed start value gives the same blocks on each run. The high 16 bits are
  // used because the low bits of such a generator repeat after short cycles. Unsigned overflow
  // wraps, as the formula needs.
  const auto next = [&h] { return (h = h * 1103515245u + 12345u) >> 16; };
  std::vector<std::pair<IVec3, std::string>> blocks;
  for (std::int32_t y = 0; y < 32; ++y)
    for (std::int32_t z = -16; z < 16; ++z)
      for (std::int32_t x = -16; x < 16; ++x) {
        // Rolls 0 to 3 leave air, 4 and 5 give marked, 6 and 7 post, 8 and 9 stone.
        const std::uint32_t roll = next() % 10;
        if (roll >= 4) blocks.emplace_back(IVec3{x, y, z}, roll < 6 ? "marked" : roll < 8 ? "post" : "stone");
      }
  for (std::int32_t y = 15; y <= 17; ++y)
    for (std::int32_t z = -1; z <= 1; ++z)
      for (std::int32_t x = -1; x <= 1; ++x) blocks.emplace_back(IVec3{x, y, z}, "marked");
  // The cube's entries come last and may repeat a position from the random fill. Both worlds are
  // filled in list order, so the later entry wins in both.
  for (const auto& [at, name] : blocks) turned.fixture.set(at, "voxelmoor:" + name);
  turned.fixture.set_block_light({-3, 4, 5}, 11).set_sky_light({2, 17, -7}, 6);
  placed.fixture.set_block_light({-3, 4, 5}, 11).set_sky_light({2, 17, -7}, 6);
  // The turned world has to be baked before the loop below, which reads the baked weights to find
  // out the variant each position picks.
  turned.bake();
  std::vector<std::size_t> chosen;
  std::set<std::size_t> picks;
  for (const auto& [at, name] : blocks) {
    if (name == "stone") {
      placed.fixture.set(at, "voxelmoor:stone");
      continue;
    }
    const BakedBlockstate& entry = turned.materials.models.at(turned.fixture.id("voxelmoor:" + name));
    ASSERT_TRUE(entry.selection.models.pick_weighted(blockstates::position_seed(at.x, at.y, at.z), chosen));
    picks.insert(chosen[0]);
    // The pick is an index into the variants: 2 means a half turn and places voxelmoor:marked_180
    // or voxelmoor:post_180.
    placed.fixture.set(at, fmt::format("voxelmoor:{}_{}", name, 90 * chosen[0]));
  }
  // Shows that the fill is large enough for each of the four turns to occur.
  EXPECT_EQ(picks.size(), 4u);
  placed.bake();
  for (const ChunkPos chunk : {ChunkPos{-1, -1}, ChunkPos{0, -1}, ChunkPos{-1, 0}, ChunkPos{0, 0}}) {
    const auto a = turned.mesh(chunk);
    const auto b = placed.mesh(chunk);
    ASSERT_TRUE(a) << a.error().to_string();
    ASSERT_TRUE(b) << b.error().to_string();
    // Without this, two empty lists would count as equal bytes.
    EXPECT_GT(a->opaque->size(), 0u);
    EXPECT_TRUE(same_bytes(*a->opaque, *b->opaque)) << chunk.x << " " << chunk.z;
    EXPECT_TRUE(same_bytes(*a->translucent, *b->translucent)) << chunk.x << " " << chunk.z;
  }
}

TEST(ChunkMesher, ABuriedBlockWhoseWeightsCannotBeDrawnStillFails) {
  // Stone on all six sides hides every quad, but a pick among weights whose total overflows fails
  // wherever it is made.
  Scene scene(small_world(), turned_pack("2147483647"));
  // The weights add up to 3 + 1 + 2147483647 + 1 = 2147483652, just over the largest signed 32-bit
  // value. The marked block in the middle has no visible face, so skipping the pick for buried
  // blocks would hide the error.
  scene.fixture.fill({0, 0, 0}, {2, 2, 2}, "voxelmoor:stone").set({1, 1, 1}, "voxelmoor:marked");
  scene.bake();
  EXPECT_EQ(error_of(scene.mesh()), "total model weight exceeds 32-bit range");
  // The same buried cube with a single variant meshes, so the failure above comes from the weights
  // and not from being enclosed.
  scene.fixture.set({1, 1, 1}, "voxelmoor:marked_90");
  scene.bake();
  EXPECT_TRUE(scene.mesh());
}

TEST(ChunkMesher, ChunkRange) {
  Scene scene;
  scene.bake();
  // Chunk 134217727 ends at block 2147483647, and chunk -134217728 starts at block -2147483648.
  // One chunk further on either side, the block coordinates no longer fit 32 bits. A chunk in
  // range that is not loaded gives empty lists, not an error.
  const auto edge = scene.mesh({134'217'727, 0});
  ASSERT_TRUE(edge) << edge.error().to_string();
  EXPECT_TRUE(edge->opaque->empty() && edge->translucent->empty() && edge->chests->empty() && edge->banners->empty());
  EXPECT_TRUE(scene.mesh({-134'217'728, -134'217'728}));
  EXPECT_EQ(error_of(scene.mesh({134'217'728, 0})), "chunk X is outside the supported block range");
  EXPECT_EQ(error_of(scene.mesh({0, -134'217'729})), "chunk Z is outside the supported block range");
}

TEST(ChunkMesher, FailuresOfBrokenMaterials) {
  Scene scene;
  scene.fixture.set({1, 1, 1}, "voxelmoor:stone").set({3, 1, 1}, block("voxelmoor:water", {{"level", "0"}}));
  scene.bake();
  // Each case below breaks a single thing, so the materials are put back from this copy in
  // between.
  const MeshMaterials good = scene.materials;

  scene.materials.water.reset();
  EXPECT_EQ(error_of(scene.mesh()), "missing fluid materials");

  // An atlas that lacks every sprite the quads and fluids name.
  scene.materials = good;
  scene.materials.atlas = make_shared_value<Atlas>();
  // The index is derived from the materials, so it is built again after the atlas is swapped.
  mesh_materials::index_materials(scene.fixture.world(), scene.materials);
  EXPECT_EQ(error_of(scene.mesh()), "model sprite was not put in atlas");
  // The stone at x 1 comes before the water at x 3 and fails first. With it gone, the mesher gets
  // as far as the fluid's sprites.
  scene.fixture.set({1, 1, 1}, "voxelmoor:air");
  EXPECT_EQ(error_of(scene.mesh()), "fluid sprite was not put in atlas");

  // A state whose entry lies beyond the world's registry.
  scene.materials = good;
  const BakedBlockstate stone = scene.materials.models.begin()->second;
  // Ids run from 0 to size() - 1, so this is the first one past the registry. It is given a model
  // of its own, which leaves the missing registry entry as the thing that fails.
  const auto beyond = static_cast<BlockStateId>(scene.fixture.world().block_states.size());
  scene.materials.models.emplace(beyond, stone);
  mesh_materials::index_materials(scene.fixture.world(), scene.materials);
  scene.fixture.section({0, 0}, 0).states = SharedArray<BlockStateId, kSectionBlocks>::build([&](auto& states) {
    states.fill(0);
    states[5] = beyond;
  });
  EXPECT_EQ(error_of(scene.mesh()), "invalid block state ID");

  // A copy of the materials, whose shared index points at the original's entries, meshes the same.
  Scene again;
  again.fixture.set({1, 1, 1}, "voxelmoor:stone");
  again.bake();
  const MeshMaterials copy = again.materials;
  const auto a = chunk_mesher::mesh_chunk_blocks_and_fluids(again.fixture.world(), copy, {0, 0}, {0, 0, 0}, 0, nullptr);
  const auto b = again.mesh();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a->opaque, *b->opaque);
}

TEST(ChunkMesher, VertexCapIsReachedExactly) {
  // 1000 quads a block, none culled: 1000 blocks make exactly 6,000,000 vertices.
  std::string elements;
  // 200 boxes with five faces each, east being left out, make the 1000 quads. No face names a
  // cullface, so neighbouring blocks hide none of them.
  for (int i = 0; i < 200; ++i) {
    elements += fmt::format(R"({}{{"from":[0,{},0],"to":[16,{},16],"faces":{{"down":{{"texture":"#all"}},)"
                            R"("up":{{"texture":"#all"}},"north":{{"texture":"#all"}},"south":{{"texture":"#all"}},)"
                            R"("west":{{"texture":"#all"}}}}}})",
                            i == 0 ? "" : ",", i % 16, i % 16 + 0.5);
  }
  ChunkPack pack = ChunkPack::standard();
  pack.block("dense", fmt::format(R"({{"textures":{{"all":"block/stone"}},"elements":[{}]}})", elements));
  Scene scene(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {0, 0}, .min_y = 0, .max_y = 64}, pack);
  // Fills x first, then z, then y, so the 1000 positions are distinct and end in layer y 3. The
  // block added later at y 10 is therefore a new one and not a replacement.
  for (int i = 0; i < 1000; ++i) scene.fixture.set({i % 16, i / 256, (i / 16) % 16}, "voxelmoor:dense");
  scene.bake();
  {
    // The inner scope lets go of this result before the second mesh is made.
    const auto full = scene.mesh();
    ASSERT_TRUE(full) << full.error().to_string();
    EXPECT_EQ(full->opaque->size(), chunk_mesher::kMaxChunkVertices);
  }
  // One block more means 6000 vertices over the limit. Going over is an error, not a shortened
  // list.
  scene.fixture.set({0, 10, 0}, "voxelmoor:dense");
  EXPECT_EQ(error_of(scene.mesh()), "chunk exceeds the 6000000 vertex rendering limit");
}

TEST(ChunkMesher, ChestLidRanges) {
  Scene scene;
  scene.fixture
      .set({1, 1, 1}, block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}))
      .set({3, 1, 1}, block("voxelmoor:chest", {{"facing", "west"}, {"type", "left"}, {"waterlogged", "false"}}));
  scene.bake();
  const auto lists = scene.mesh();
  ASSERT_TRUE(lists) << lists.error().to_string();
  ASSERT_EQ(lists->chests->size(), 2u);
  const ChestEntry& single = (*lists->chests)[0];
  EXPECT_EQ(single.facing, "north");
  // Lid ranges are vertex indices into the opaque list, with the end excluded. The single chest
  // has 18 quads: 6 that stay fixed, then 12 in the lid range.
  EXPECT_EQ(single.lid_first, 6u * 6);
  EXPECT_EQ(single.lid_end, 18u * 6);
  EXPECT_EQ(single.block, (IVec3{1, 1, 1}));
  const ChestEntry& half = (*lists->chests)[1];
  EXPECT_EQ(half.facing, "west");
  // The half chest follows the 18 quads of the first. It has 5 fixed quads and 10 in the lid
  // range, so its range runs from 108 + 30 = 138 to 108 + 90 = 198.
  EXPECT_EQ(half.lid_first, 18u * 6 + 5 * 6);
  EXPECT_EQ(half.lid_end, 18u * 6 + 15 * 6);
  EXPECT_EQ(half.relative, (std::array<float, 3>{3, 1, 1}));
}

TEST(ChunkMesher, BannersAndTheirFlags) {
  const BannerEntity design{{}, 0xB02E26};
  for (const bool clear : {false, true}) {
    Scene scene(small_world(), ChunkPack::standard(true, clear));
    scene.fixture.set({1, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "0"}}));
    // A design has to be known at the bake, which puts its sprite in the atlas. The map handed to
    // mesh then says which block carries which design.
    scene.bake(BannerDesignSet{design});
    const BannerEntityMap banners{{IVec3{1, 1, 1}, design}};
    const auto lists = scene.mesh({0, 0}, &banners);
    ASSERT_TRUE(lists) << lists.error().to_string();
    if (clear) {
      // The fixed part and the flag both went to the translucent list: no entry.
      EXPECT_TRUE(lists->banners->empty());
      // 12 quads of the fixed part and 6 of the flag. This list counts quads, while the flag range
      // below counts vertices.
      EXPECT_EQ(lists->translucent->size(), 18u);
      continue;
    }
    ASSERT_EQ(lists->banners->size(), 1u);
    const BannerEntry& entry = lists->banners->front();
    EXPECT_EQ(entry.flag_first, 12u * 6);
    EXPECT_EQ(entry.flag_end, 18u * 6);
    EXPECT_EQ(entry.block, (IVec3{1, 1, 1}));
    // Phase (7 + 9 + 13) % 100 / 100 = 0.29.
    const float c = banner_item::flag_cosine(0.29f);
    // The rest angle is in radians. For a cosine between -1 and 1 the bracket stays between
    // -0.0225 and -0.0025, so the angle keeps its sign.
    EXPECT_EQ(entry.rest_angle, (0.01f * c - 0.0125f) * 3.1415927f);
    EXPECT_NEAR(entry.pivot[1], 1 + 1.8333334f, 1e-6f);

    // This design was not part of the bake, so the atlas has no sprite for it and the mesh fails
    // instead of drawing a plain flag.
    const BannerEntityMap other{{IVec3{1, 1, 1}, BannerEntity{{}, 0}}};
    EXPECT_EQ(error_of(scene.mesh({0, 0}, &other)), "banner sprite missing");
  }
}

TEST(FluidMesh, LoneSourceHeightsFlowAndFaces) {
  Scene scene;
  scene.fixture.fill({0, 0, 0}, {15, 0, 15}, "voxelmoor:stone")
      .set({1, 1, 1}, block("voxelmoor:water", {{"level", "0"}}));
  scene.bake();
  // The query reads the world and the index directly, so heights and flow can be checked apart
  // from the quads made from them.
  const chunk_mesher::FluidQuery query(scene.fixture.world(), *scene.materials.index);
  const auto heights = query.fluid_corner_heights(1, 1, 1, FluidState::Fluid::Water);
  for (const float h : heights) EXPECT_FLOAT_EQ(h, 0.7407407f);
  // The four sides are alike, so nothing pulls the flow in any direction and it is exactly zero.
  EXPECT_EQ(query.fluid_flow_direction(1, 1, 1, FluidState::Fluid::Water, 8), (std::array<double, 2>{0, 0}));
  const auto lists = scene.mesh();
  ASSERT_TRUE(lists) << lists.error().to_string();
  // Top and four sides, translucent; no bottom over the stone.
  ASSERT_EQ(lists->translucent->size(), 5u);
  const TranslucentQuad& top = (*lists->translucent)[0];
  // The surface is drawn 0.001 below the corner height: 0.7407407 - 0.001 = 0.7397407, on top of
  // the block's y of 1.
  EXPECT_FLOAT_EQ(top.vertices[0].position[1], 1 + 0.7397407f);
  const auto still = *scene.materials.atlas->sprite_uv(*ResourceId::parse("block/water_still"));
  // Water without flow uses the still sprite on top. Sprite positions are in atlas pixels, so they
  // are divided by the atlas width to compare with u.
  EXPECT_FLOAT_EQ(top.vertices[0].uv[0],
                  static_cast<float>(still.x) / static_cast<float>(scene.materials.atlas->width));
  EXPECT_EQ(top.vertices[0].light, 16u * 15 + 0);
}

TEST(FluidMesh, CornersUnderWaterAndBesideFullHeight) {
  Scene scene;
  scene.fixture.set({1, 1, 1}, block("voxelmoor:water", {{"level", "0"}}))
      .set({1, 2, 1}, block("voxelmoor:water", {{"level", "0"}}))
      .set({2, 2, 1}, block("voxelmoor:water", {{"level", "0"}}))
      .set({2, 3, 1}, block("voxelmoor:water", {{"level", "0"}}));
  scene.bake();
  const chunk_mesher::FluidQuery query(scene.fixture.world(), *scene.materials.index);
  // Water above lifts a block to the full height of 1, and its four corners with it, so a column
  // of water has no gaps between its blocks.
  EXPECT_EQ(query.fluid_height_at(1, 1, 1, FluidState::Fluid::Water), 1.0f);
  EXPECT_EQ(query.fluid_corner_heights(1, 1, 1, FluidState::Fluid::Water), (std::array<float, 4>{1, 1, 1, 1}));
  // (1, 2, 1) has its east neighbour at full height: the two east corners are 1.
  const auto heights = query.fluid_corner_heights(1, 2, 1, FluidState::Fluid::Water);
  // Corners 2 and 3 are the east ones. The neighbour at (2, 2, 1) has water above it and so is
  // full, which raises the corners it shares. Corner 0 on the west side stays below 1.
  EXPECT_EQ(heights[2], 1.0f);
  EXPECT_EQ(heights[3], 1.0f);
  EXPECT_LT(heights[0], 1.0f);
  EXPECT_EQ(query.fluid_height_at(1, 3, 1, FluidState::Fluid::Lava), 0.0f);  // air for lava
}

TEST(FluidMesh, LavaLightAndWaterOverlay) {
  // With this pack water goes to the opaque list, so fluid and block quads can be checked in one
  // sequence.
  Scene scene(small_world(), ChunkPack::standard(false));
  scene.fixture.set({1, 1, 1}, block("voxelmoor:lava", {{"level", "0"}}))
      .set({4, 1, 5}, "voxelmoor:stone")
      .set({5, 1, 5}, block("voxelmoor:water", {{"level", "0"}}))
      .set({6, 1, 5}, "voxelmoor:oak_leaves");
  scene.bake();
  const auto lists = scene.mesh();
  ASSERT_TRUE(lists) << lists.error().to_string();
  const auto& v = *lists->opaque;
  // In block order: lava (six faces), stone (six), water (five: its west side faces the stone), leaves.
  ASSERT_EQ(v.size(), 36u + 36 + 30 + 36);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(v[i].light, 16u * 15 + 15) << i;  // lava lights itself
  const auto overlay = *scene.materials.atlas->sprite_uv(*ResourceId::parse("block/water_overlay"));
  const auto flow = *scene.materials.atlas->sprite_uv(*ResourceId::parse("block/water_flow"));
  const float width = static_cast<float>(scene.materials.atlas->width);
  const std::size_t water = 72;  // top, bottom, north, south, east
  // The lava's light does not reach the water here: block light is 0 because the world holds only
  // the levels that were set.
  EXPECT_EQ(v[water].light, 16u * 15);
  // Each face takes six vertices: top at 0, bottom at 6, north at 12, south at 18 and east at 24.
  // A side facing air shows the flowing sprite, and one against leaves shows the overlay.
  EXPECT_FLOAT_EQ(v[water + 12].uv[0], static_cast<float>(flow.x) / width);     // north: air
  EXPECT_FLOAT_EQ(v[water + 24].uv[0], static_cast<float>(overlay.x) / width);  // east: leaves
  // The bottom sits 0.001 above the floor and the sides reach down to it.
  EXPECT_FLOAT_EQ(v[water + 6].position[1], 1.001f);
  // Vertex 14 is the third of the north face, one of its lower corners.
  EXPECT_FLOAT_EQ(v[water + 14].position[1], 1.001f);
}

TEST(FluidMesh, WaterloggedBlockDrawsItsWaterFirst) {
  // The pack with opaque water puts the fluid and the stairs in the same list, which is what makes
  // their order visible.
  Scene scene(small_world(), ChunkPack::standard(false));
  scene.fixture.set({1, 1, 1}, block("voxelmoor:stairs", {{"waterlogged", "true"}}));
  scene.bake();
  const auto lists = scene.mesh();
  ASSERT_TRUE(lists) << lists.error().to_string();
  const auto still = *scene.materials.atlas->sprite_uv(*ResourceId::parse("block/water_still"));
  ASSERT_FALSE(lists->opaque->empty());
  // The stairs cube hides every water face but the top, which comes before the six model faces.
  EXPECT_EQ(lists->opaque->size(), 6u * 7);
  // The first vertex carries the still water sprite's left edge, so the water's top was written
  // before the model.
  EXPECT_FLOAT_EQ((*lists->opaque)[0].uv[0],
                  static_cast<float>(still.x) / static_cast<float>(scene.materials.atlas->width));
}

}  // namespace
}  // namespace loam
