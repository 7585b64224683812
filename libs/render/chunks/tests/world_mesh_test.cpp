#include "render/chunks/world_mesh.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "render/chunks/tests/chunk_pack.h"
#include "render/items/banner_block_entities.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using chunk_test::ChunkPack;
using testing::block;
using testing::Compound;
using testing::str;

// Three chunks in a row, x 0 to 2, with stone in each so that stone is always baked.
struct World {
  explicit World(const ChunkPack& pack = ChunkPack::standard())
      : fixture(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {2, 0}, .min_y = 0, .max_y = 16}),
        resources(test_support::open_resources(dir, pack.game)) {
    fixture.world().dimension = "voxelmoor:overworld";
    fixture.set({2, 1, 2}, "voxelmoor:stone").set({20, 1, 2}, "voxelmoor:stone").set({40, 1, 2}, "voxelmoor:stone");
  }

  Result<WorldMesh> step(IVec3 origin = {}, std::uint8_t blend = 0, const std::set<ChunkPos>* filter = nullptr) {
    return world_mesh::mesh_worker_step(state, fixture.world(), resources, origin, texture_size_limit, blend, filter);
  }
  WorldMesh ok_step(IVec3 origin = {}, std::uint8_t blend = 0, const std::set<ChunkPos>* filter = nullptr) {
    auto mesh = step(origin, blend, filter);
    if (!mesh) ADD_FAILURE() << mesh.error().to_string();
    return mesh ? std::move(*mesh) : WorldMesh{};
  }

  testing::TempDir dir;
  testing::WorldFixture fixture;
  GameResources resources;
  MeshWorkerState state;
  std::int32_t texture_size_limit = world_mesh::kMeshTextureSizeLimit;
};

// Which chunks of `after` hold another mesh handle than in `before`.
std::set<ChunkPos> remeshed(const WorldMesh& before, const WorldMesh& after) {
  std::set<ChunkPos> out;
  for (const auto& [pos, mesh] : *after.meshes) {
    const auto it = before.meshes->find(pos);
    if (it == before.meshes->end() || !Shared<ChunkMesh>::same(it->second, mesh)) out.insert(pos);
  }
  return out;
}

const std::set<ChunkPos> kAll{{0, 0}, {1, 0}, {2, 0}};

NbtTag banner_entities(std::vector<std::pair<IVec3, bool>> banners, std::int8_t chest_items = -1) {
  std::vector<NbtTag> list;
  if (chest_items >= 0) {
    list.push_back(Compound{{"id", str("voxelmoor:chest")},
                            {"x", NbtTag(std::int32_t{5})},
                            {"y", NbtTag(std::int32_t{1})},
                            {"z", NbtTag(std::int32_t{5})},
                            {"Count", NbtTag(chest_items)}});
  }
  for (const auto& [at, striped] : banners) {
    Compound entity{{"id", str("voxelmoor:banner")}, {"x", NbtTag(at.x)}, {"y", NbtTag(at.y)}, {"z", NbtTag(at.z)}};
    if (striped) {
      entity.put("patterns", testing::list(TagId::Compound,
                                           {Compound{{"pattern", str("voxelmoor:stripe")}, {"color", str("red")}}}));
    }
    list.push_back(entity);
  }
  return testing::list(TagId::Compound, std::move(list));
}

void set_entities(LoadedWorld& world, ChunkPos chunk, const NbtTag& root) {
  world.block_entities[chunk] = BlockEntityData{BlockEntityData::Tag::Buffer,
                                                make_shared_value<std::vector<std::uint8_t>>(testing::nbt_bytes(root))};
}

TEST(SnapshotMeshing, UsedIdsSkipSectionsWithoutData) {
  World world;
  Chunk& chunk = world.fixture.chunk({0, 0});
  const ChunkUsedIds used = world_mesh::chunk_used_ids(chunk);
  EXPECT_EQ(used.block_states.size(), 2u);  // air and stone
  EXPECT_FALSE(used.biomes.empty());
  for (auto& [y, section] : chunk.sections) {
    section.make_mut().states = {};
    section.make_mut().biomes = {};
  }
  const ChunkUsedIds none = world_mesh::chunk_used_ids(chunk);
  EXPECT_TRUE(none.block_states.empty());
  EXPECT_TRUE(none.biomes.empty());
  // Every id counts, the largest included, however the cells repeat.
  chunk.sections.begin()->second.make_mut().states = SharedArray<BlockStateId, kSectionBlocks>::build([](auto& cells) {
    cells.fill(0xFFFFFFFF);
    cells[7] = 5;
    cells[8] = 5;
    cells[9] = 1u << 24;
  });
  EXPECT_EQ(world_mesh::chunk_used_ids(chunk).block_states, (std::set<BlockStateId>{5, 1u << 24, 0xFFFFFFFF}));
}

TEST(SnapshotMeshing, MeshesEveryChunkAtTheGivenOrigin) {
  World world;
  const IVec3 origin{5, -3, 7};
  // Unreadable banner entities cost nothing but the banners.
  world.fixture.world().block_entities[{1, 0}] = BlockEntityData{BlockEntityData::Tag::Unusable, {}};
  std::vector<std::uint8_t> truncated = testing::nbt_bytes(banner_entities({{{17, 1, 1}, false}}));
  truncated.resize(truncated.size() - 3);
  world.fixture.world().block_entities[{2, 0}] =
      BlockEntityData{BlockEntityData::Tag::Buffer, make_shared_value<std::vector<std::uint8_t>>(truncated)};
  auto mesh = world_mesh::mesh_world_snapshot(world.fixture.world(), world.resources, origin, 4096, 0);
  ASSERT_TRUE(mesh) << mesh.error().to_string();
  EXPECT_FALSE(mesh->materials_generation);
  EXPECT_EQ(mesh->origin, origin);
  ASSERT_EQ(mesh->meshes->size(), 3u);
  const auto& opaque = *mesh->meshes->at({0, 0})->opaque;
  ASSERT_EQ(opaque.size(), 36u);
  float min_x = 1e9f;
  for (const ChunkVertex& v : opaque) min_x = std::min(min_x, v.position[0]);
  EXPECT_EQ(min_x, 2.0f - 5.0f);
  EXPECT_TRUE(mesh->lightmap && mesh->lighting_parameters && mesh->biome_colors);

  LoadedWorld empty("voxelmoor:overworld");
  auto nothing = world_mesh::mesh_world_snapshot(empty, world.resources, origin, 4096, 0);
  ASSERT_TRUE(nothing) << nothing.error().to_string();
  EXPECT_TRUE(nothing->meshes->empty());
}

TEST(IncrementalMeshing, IdenticalSnapshotReusesEverything) {
  World world;
  const WorldMesh first = world.ok_step();
  EXPECT_EQ(first.materials_generation, 1u);
  EXPECT_EQ(first.meshes->size(), 3u);
  const WorldMesh second = world.ok_step();
  EXPECT_EQ(second.materials_generation, 1u);
  EXPECT_TRUE(remeshed(first, second).empty());
  EXPECT_TRUE(Shared<ChunkMeshMap>::same(first.meshes, second.meshes)) << "the map itself is handed out again";
  // 9 and 8 both blend over 7 columns.
  const WorldMesh nine = world.ok_step({}, 9);
  const WorldMesh eight = world.ok_step({}, 8);
  EXPECT_TRUE(remeshed(nine, eight).empty());
}

TEST(IncrementalMeshing, EditsRemeshTheChunkAndTheNeighboursSharingTheBorder) {
  World world;
  const WorldMesh first = world.ok_step();
  world.fixture.set({24, 5, 8}, "voxelmoor:stone");
  const WorldMesh middle = world.ok_step();
  EXPECT_EQ(remeshed(first, middle), (std::set<ChunkPos>{{1, 0}}));
  EXPECT_EQ(middle.materials_generation, 1u);

  // Local x 0, z 8 of chunk 1: its west neighbour sees that column.
  world.fixture.set({16, 5, 8}, "voxelmoor:stone");
  const WorldMesh border = world.ok_step();
  EXPECT_EQ(remeshed(middle, border), (std::set<ChunkPos>{{0, 0}, {1, 0}}));

  // A block state no chunk used before: new materials, everything meshed again.
  world.fixture.set({40, 5, 8}, "voxelmoor:glass");
  const WorldMesh glass = world.ok_step();
  EXPECT_EQ(glass.materials_generation, 2u);
  EXPECT_EQ(remeshed(border, glass), kAll);
}

// Whether two meshes of a chunk are the same lists, byte for byte and entry for entry.
void expect_same_lists(const ChunkMesh& got, const ChunkMeshLists& whole, ChunkPos pos, const std::string& when) {
  const auto bytes = [](const auto& list) {
    return std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(list[0]));
  };
  EXPECT_EQ(got.opaque->size(), whole.opaque->size()) << when << " chunk " << pos.x << " " << pos.z;
  EXPECT_TRUE(bytes(*got.opaque) == bytes(*whole.opaque)) << when << " chunk " << pos.x << " " << pos.z;
  EXPECT_EQ(got.translucent->size(), whole.translucent->size()) << when << " chunk " << pos.x << " " << pos.z;
  EXPECT_TRUE(bytes(*got.translucent) == bytes(*whole.translucent)) << when << " chunk " << pos.x << " " << pos.z;
  EXPECT_EQ(*got.chests, *whole.chests) << when << " chunk " << pos.x << " " << pos.z;
  EXPECT_EQ(*got.banners, *whole.banners) << when << " chunk " << pos.x << " " << pos.z;
}

TEST(IncrementalMeshing, ChunksArrivingBesideMeshedOnesMeshAsAWholeMeshingDoes) {
  // A world of 4 x 3 chunks streamed in one or two chunks a step, as an opening brings them, then an
  // edit deep inside a chunk, an edit on a border and a chunk leaving. The ground mixes stone, air,
  // glass, slabs, leaves and grass (tinted), water (tinted, with fluid corners across borders), a
  // chest and banners, over biome cells of three colours with a zoom seed. After every step each
  // chunk's mesh is the one a whole meshing of that snapshot gives, at blends 0, 2 and 7.
  ChunkPack pack = ChunkPack::standard();
  const std::array<std::pair<const char*, const char*>, 3> biomes{{
      {"meadow", R"("grass_color":1193046,"foliage_color":16711680,"water_color":255)"},
      {"marsh", R"("grass_color":8421504,"foliage_color":65280,"water_color":16776960)"},
      {"grove", R"("grass_color":16777215,"foliage_color":4210752,"water_color":12632256)"},
  }};
  for (const auto& [name, effects] : biomes)
    pack.game.client_entry(fmt::format("data/voxelmoor/worldgen/biome/{}.json", name),
                           fmt::format(R"({{"temperature":0.8,"downfall":0.4,"effects":{{{}}}}})", effects));
  testing::TempDir dir;
  testing::WorldFixture source(testing::WorldSpec{.min_chunk = {-1, -1}, .max_chunk = {2, 1}, .min_y = 0, .max_y = 32});
  const GameResources resources = test_support::open_resources(dir, pack.game);
  LoadedWorld& full = source.world();
  full.dimension = "voxelmoor:overworld";
  full.zoom_seed = 2024;
  const std::array<NameId, 3> names{full.intern_name("voxelmoor:meadow"), full.intern_name("voxelmoor:marsh"),
                                    full.intern_name("voxelmoor:grove")};
  for (std::int32_t cx = -1; cx <= 2; ++cx)
    for (std::int32_t cz = -1; cz <= 1; ++cz)
      for (std::int8_t sy = 0; sy < 2; ++sy)
        source.section({cx, cz}, sy).biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
          for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = names[(i * 5 + i / 16 + static_cast<std::size_t>(cx * 7 + cz * 3 + sy + 20)) % 3];
        });
  const std::vector<BlockState> ground{block("voxelmoor:stone"),
                                       block("voxelmoor:grass_block"),
                                       block("voxelmoor:oak_leaves"),
                                       block("voxelmoor:glass"),
                                       block("voxelmoor:slab"),
                                       block("voxelmoor:water", {{"level", "0"}}),
                                       block("voxelmoor:water", {{"level", "3"}})};
  std::uint32_t h = 99;
  const auto next = [&h] { return (h = h * 1103515245u + 12345u) >> 16; };
  for (std::int32_t y = 0; y < 32; ++y)
    for (std::int32_t z = -16; z < 32; ++z)
      for (std::int32_t x = -16; x < 48; ++x) {
        const std::uint32_t roll = next() % 16;
        if (roll < 7) continue;  // air
        source.set({x, y, z}, roll < 10 ? ground[0] : ground[(roll - 10) % ground.size()]);
      }
  // Every state in the first chunk to arrive, so that later chunks bring no new materials.
  for (std::size_t i = 0; i < ground.size(); ++i) source.set({2 + 2 * static_cast<std::int32_t>(i), 30, 8}, ground[i]);
  const BlockState chest = block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}});
  const BlockState banner = block("voxelmoor:white_banner", {{"rotation", "4"}});
  source.set({7, 20, 7}, chest).set({0, 21, 5}, chest).set({5, 22, 5}, banner).set({15, 22, 3}, banner);
  set_entities(full, {0, 0}, banner_entities({{{5, 22, 5}, false}, {{15, 22, 3}, true}}));

  // The order chunks come in, a step each; two in one step where a pair is listed.
  const std::vector<std::vector<ChunkPos>> arrivals{
      {{0, 0}},  {{1, 0}}, {{0, 1}, {1, 1}}, {{-1, 0}},        {{-1, -1}, {0, -1}},
      {{1, -1}}, {{2, 0}}, {{-1, 1}},        {{2, -1}, {2, 1}}};
  for (const std::uint8_t blend : {2, 0, 7}) {
    LoadedWorld world = full;
    world.chunks.clear();
    MeshWorkerState state;
    std::size_t step = 0;
    const auto check = [&](const std::string& when) {
      Result<WorldMesh> mesh = world_mesh::mesh_worker_step(state, world, resources, {}, 4096, blend, nullptr);
      ASSERT_TRUE(mesh) << mesh.error().to_string();
      ASSERT_EQ(mesh->materials_generation, 1u) << when;
      ASSERT_EQ(mesh->meshes->size(), world.chunks.size()) << when;
      for (const auto& [pos, made] : *mesh->meshes) {
        Result<BannerEntityMap> banners = banner_block_entities::read(world, pos.x, pos.z);
        ASSERT_TRUE(banners);
        const auto whole =
            chunk_mesher::mesh_chunk_blocks_and_fluids(world, *state.materials, pos, {}, blend, &*banners);
        ASSERT_TRUE(whole) << whole.error().to_string();
        expect_same_lists(*made, *whole, pos, fmt::format("blend {} {}", blend, when));
      }
      ++step;
    };
    for (const std::vector<ChunkPos>& come : arrivals) {
      for (const ChunkPos pos : come) world.chunks[pos] = full.chunks.at(pos);
      check(fmt::format("after arrival {}", step));
    }
    // A chunk itself edited, deep inside and then on its border; then one leaving.
    source.set({24, 12, 8}, "voxelmoor:stone");
    world.chunks[{1, 0}] = full.chunks.at({1, 0});
    check("after an inner edit");
    source.set({31, 12, 8}, "voxelmoor:air");
    world.chunks[{1, 0}] = full.chunks.at({1, 0});
    check("after a border edit");
    world.chunks.erase({1, 1});
    check("after a chunk left");
    world.chunks[{1, 1}] = full.chunks.at({1, 1});
    check("after it came back");
  }
}

TEST(IncrementalMeshing, OriginMovesOnlyBeyond256Blocks) {
  World world;
  const WorldMesh first = world.ok_step({0, 0, 0});
  const WorldMesh near = world.ok_step({256, 0, 0});
  EXPECT_EQ(near.origin, (IVec3{0, 0, 0}));
  EXPECT_TRUE(remeshed(first, near).empty());
  const WorldMesh far = world.ok_step({257, 0, 0});
  EXPECT_EQ(far.origin, (IVec3{257, 0, 0}));
  EXPECT_EQ(remeshed(near, far), kAll);
  const WorldMesh down = world.ok_step({257, -300, 0});
  EXPECT_EQ(down.origin, (IVec3{257, -300, 0}));
}

TEST(IncrementalMeshing, BlockEntityChanges) {
  World world;
  LoadedWorld& w = world.fixture.world();
  world.fixture.set({1, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "0"}}))
      .set({33, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "0"}}));
  set_entities(w, {0, 0}, banner_entities({{{1, 1, 1}, false}}));
  set_entities(w, {2, 0}, banner_entities({{{33, 1, 1}, true}}));
  const WorldMesh first = world.ok_step();
  ASSERT_EQ(first.meshes->at({0, 0})->banners->size(), 1u);

  // The striped design is already baked for chunk 2: only chunk 0 changes.
  set_entities(w, {0, 0}, banner_entities({{{1, 1, 1}, true}}));
  const WorldMesh striped = world.ok_step();
  EXPECT_EQ(striped.materials_generation, 1u);
  EXPECT_EQ(remeshed(first, striped), (std::set<ChunkPos>{{0, 0}}));

  // A chest's contents change, the banners do not: the mesh stays.
  set_entities(w, {0, 0}, banner_entities({{{1, 1, 1}, true}}, 1));
  const WorldMesh chest = world.ok_step();
  set_entities(w, {0, 0}, banner_entities({{{1, 1, 1}, true}}, 2));
  const WorldMesh refilled = world.ok_step();
  EXPECT_TRUE(remeshed(striped, chest).empty());
  EXPECT_TRUE(remeshed(chest, refilled).empty());
}

TEST(IncrementalMeshing, FilterMeshesOnlyItsChunksButBakesForAll) {
  World world;
  world.fixture.set({40, 5, 8}, "voxelmoor:glass");
  const std::set<ChunkPos> filter{{0, 0}};
  const WorldMesh part = world.ok_step({}, 0, &filter);
  EXPECT_EQ(part.meshes->size(), 1u);
  EXPECT_TRUE(part.meshes->contains({0, 0}));
  EXPECT_EQ(world.state.mesh_cache.size(), 1u);
  const WorldMesh all = world.ok_step();
  EXPECT_EQ(all.materials_generation, 1u);
  EXPECT_EQ(all.meshes->size(), 3u);
  EXPECT_TRUE(Shared<ChunkMesh>::same(part.meshes->at({0, 0}), all.meshes->at({0, 0})));
}

TEST(IncrementalMeshing, StepsOnSeveralThreadsMeshAsOne) {
  // The same snapshots, meshed by a worker on one thread and by one on four: the same meshes in the
  // same places and the same chunks meshed again after each edit.
  World one, four;
  four.state.workers = 4;
  const auto both = [&](const auto& edit) {
    for (World* w : {&one, &four}) edit(*w);
  };
  const auto same_meshes = [](const WorldMesh& a, const WorldMesh& b) {
    ASSERT_EQ(a.meshes->size(), b.meshes->size());
    for (const auto& [pos, mesh] : *a.meshes) {
      ASSERT_TRUE(b.meshes->contains(pos));
      const ChunkMesh& other = *b.meshes->at(pos);
      EXPECT_EQ(*mesh->opaque, *other.opaque) << pos.x;
      EXPECT_EQ(*mesh->translucent, *other.translucent) << pos.x;
      EXPECT_EQ(*mesh->banners, *other.banners) << pos.x;
    }
  };
  both([](World& w) {
    w.fixture.set({17, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "4"}}));
    set_entities(w.fixture.world(), {1, 0}, banner_entities({{{17, 1, 1}, true}}));
    w.fixture.set({40, 5, 8}, "voxelmoor:glass").set({41, 5, 8}, "voxelmoor:glass");
  });
  const WorldMesh first_one = one.ok_step(), first_four = four.ok_step();
  same_meshes(first_one, first_four);
  ASSERT_EQ(first_four.meshes->at({1, 0})->banners->size(), 1u);

  both([](World& w) { w.fixture.set({16, 5, 8}, "voxelmoor:stone"); });
  const WorldMesh second_one = one.ok_step(), second_four = four.ok_step();
  same_meshes(second_one, second_four);
  EXPECT_EQ(remeshed(first_four, second_four), (std::set<ChunkPos>{{0, 0}, {1, 0}}));
  EXPECT_EQ(remeshed(first_one, second_one), remeshed(first_four, second_four));
}

TEST(IncrementalMeshing, EveryNewListComesWithItsUploadOnAnyNumberOfThreads) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{4}}) {
    World world;
    world.state.workers = workers;
    std::uint32_t solid_quads = 0;
    // A slab of stone: a run of more quads than the shortest drawn apart.
    for (std::int32_t x = 4; x < 8; ++x)
      for (std::int32_t z = 4; z < 8; ++z) world.fixture.set({x, 1, z}, "voxelmoor:stone");
    // The uploads of exactly `chunks`, each made from the very list the mesh holds.
    const auto uploads_of = [&](const WorldMesh& mesh, const std::set<ChunkPos>& chunks) {
      ASSERT_TRUE(mesh.uploads) << workers;
      std::set<ChunkPos> held;
      for (const auto& [pos, upload] : *mesh.uploads) {
        held.insert(pos);
        const ChunkMesh& chunk = *mesh.meshes->at(pos);
        EXPECT_TRUE(Shared<std::vector<ChunkVertex>>::same(upload.opaque, chunk.opaque)) << pos.x;
        const ChunkUpload expected = chunk_upload::upload_of(chunk.opaque, *chunk.chests, *chunk.banners);
        EXPECT_EQ(upload.indexed, expected.indexed) << pos.x;
        EXPECT_EQ(upload.bounds, expected.bounds) << pos.x;
        EXPECT_EQ(upload.runs, chunk_upload::run_bounds(*chunk.opaque)) << pos.x;
        // Against the floor of the very atlas the mesh draws with, which the mesh hands on.
        ASSERT_TRUE(upload.solid_runs) << pos.x;
        EXPECT_TRUE(Shared<terrain_alpha::AlphaFloor>::same(upload.runs_floor, mesh.alpha_floor)) << pos.x;
        EXPECT_EQ(*upload.solid_runs, terrain_alpha::chunk_solid_runs(terrain_alpha::AlphaFloor(*mesh.atlas),
                                                                      *chunk.opaque, *chunk.chests, *chunk.banners))
            << pos.x;
        for (const gpu::Range& run : *upload.solid_runs) solid_quads += (run.end - run.start) / 6;
      }
      EXPECT_EQ(held, chunks) << workers;
    };
    const WorldMesh first = world.ok_step();
    uploads_of(first, kAll);
    EXPECT_GT(solid_quads, 0u) << "no quad of the world was found solid";
    ASSERT_TRUE(first.uploads->at({0, 0}).indexed) << "the mesher repeats each quad's shared corners";

    EXPECT_FALSE(world.ok_step().uploads) << "nothing new, nothing to upload";

    // Of the chunks meshed again, those whose list came out as it was keep it, and nothing goes up.
    world.fixture.set({16, 5, 8}, "voxelmoor:stone");
    const WorldMesh border = world.ok_step();
    std::set<ChunkPos> new_lists;
    for (const ChunkPos pos : remeshed(first, border))
      if (!Shared<std::vector<ChunkVertex>>::same(first.meshes->at(pos)->opaque, border.meshes->at(pos)->opaque))
        new_lists.insert(pos);
    EXPECT_TRUE(new_lists.contains(ChunkPos{1, 0}));
    uploads_of(border, new_lists);
  }
}

TEST(IncrementalMeshing, MismatchedChunkKeyFails) {
  for (const std::size_t workers : {1u, 4u}) {
    World world;
    world.state.workers = workers;
    Shared<Chunk> moved = world.fixture.world().chunks.at({1, 0});
    world.fixture.world().chunks.emplace(ChunkPos{7, 7}, moved);
    EXPECT_EQ(testing::error_of(world.step()), "chunk position does not match its key") << workers;
    // The next snapshot is meshed whole.
    world.fixture.world().chunks.erase(ChunkPos{7, 7});
    const WorldMesh mended = world.ok_step();
    EXPECT_EQ(mended.meshes->size(), 3u);
    EXPECT_EQ(mended.meshes->at({1, 0})->opaque->size(), 36u);
  }
}

TEST(IncrementalMeshing, RemovedChunksAreForgotten) {
  World world;
  const WorldMesh first = world.ok_step();
  const Shared<Chunk> east = world.fixture.world().chunks.at({2, 0});
  world.fixture.remove_chunk({2, 0});
  const WorldMesh after = world.ok_step();
  EXPECT_EQ(after.meshes->size(), 2u);
  EXPECT_EQ(world.state.chunk_records.size(), 2u);
  // Its west neighbour lost a neighbour and is meshed again; the chunk beyond is not.
  EXPECT_EQ(remeshed(first, after), (std::set<ChunkPos>{{1, 0}}));
  world.fixture.world().chunks.emplace(ChunkPos{2, 0}, east);
  const WorldMesh back = world.ok_step();
  EXPECT_EQ(remeshed(after, back), (std::set<ChunkPos>{{1, 0}, {2, 0}}));
  EXPECT_EQ(back.materials_generation, 1u);
}

TEST(IncrementalMeshing, GrownMaterialsThatNoLongerFitFallBackToTheNeededOnes) {
  // A 64-pixel atlas holds nine 16-pixel sprites with their borders.
  ChunkPack pack = ChunkPack::standard();
  for (int i = 0; i < 14; ++i)
    pack.block(fmt::format("b{}", i), chunk_test::cube(fmt::format("block/b{}", i)))
        .texture(fmt::format("block/b{}", i), chunk_test::opaque_png());
  World world(pack);
  world.texture_size_limit = 64;
  const auto place = [&](int first, int end) {
    for (int x = 0; x < 16; ++x)
      world.fixture.set({16 + x, 3, 3}, first + x < end ? fmt::format("voxelmoor:b{}", first + x) : "voxelmoor:air");
  };
  const auto baked_names = [&] {
    std::set<std::string> out;
    for (const MaterialsKeyState& entry : world.state.materials_key->block_states) out.insert(entry.name);
    return out;
  };

  place(0, 4);  // the missing sprite, stone and four more
  ASSERT_EQ(world.ok_step().materials_generation, 1u);
  ASSERT_TRUE(baked_names().contains("voxelmoor:b0"));

  // Four others in their place: the ten grown sprites do not fit, the six needed do.
  place(4, 8);
  const WorldMesh fallback = world.ok_step();
  EXPECT_EQ(fallback.materials_generation, 2u);
  EXPECT_FALSE(baked_names().contains("voxelmoor:b0"));
  EXPECT_TRUE(baked_names().contains("voxelmoor:b7"));
  EXPECT_EQ(fallback.meshes->size(), 3u);

  // Neither the grown nor the needed sets fit: the first error is kept in the second's context.
  place(8, 14);
  world.fixture.set({16, 5, 5}, "voxelmoor:b0").set({17, 5, 5}, "voxelmoor:b1");
  EXPECT_EQ(testing::error_of(world.step()),
            "material cache fallback after: textures do not fit in the atlas size limit: "
            "textures do not fit in the atlas size limit");
  EXPECT_EQ(world.state.materials_generation, 2u);

  // Needed sets that do not fit with nothing grown fail with the bake's own error.
  World fresh(pack);
  fresh.texture_size_limit = 64;
  for (int i = 0; i < 14; ++i) fresh.fixture.set({16 + i, 3, 3}, fmt::format("voxelmoor:b{}", i));
  EXPECT_EQ(testing::error_of(fresh.step()), "textures do not fit in the atlas size limit");
}

TEST(IncrementalMeshing, MaterialsKeptForTheNextSnapshotHoldNothingOfTheReleasedOne) {
  // The worker keeps its materials while the next snapshot uses the same states; each snapshot here
  // owns its own copy of the states, and the first is gone before the second is meshed. Under the
  // sanitizers a kept pointer into the first one's states is a use after free.
  World world;
  const auto chest_world = [&](std::string_view facing) {
    auto fixture = std::make_unique<testing::WorldFixture>(
        testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {2, 0}, .min_y = 0, .max_y = 16});
    fixture->world().dimension = "voxelmoor:overworld";
    fixture->set({2, 1, 2}, "voxelmoor:stone").set({20, 1, 2}, "voxelmoor:stone").set({40, 1, 2}, "voxelmoor:stone");
    fixture->set({5, 1, 5}, block("voxelmoor:chest",
                                  {{"facing", std::string(facing)}, {"type", "single"}, {"waterlogged", "false"}}));
    return fixture;
  };
  const auto chest_of = [](const WorldMesh& mesh) {
    const auto& chests = *mesh.meshes->at({0, 0})->chests;
    return chests.size() == 1 ? chests[0].facing : std::string("none");
  };
  auto first = chest_world("north");
  auto mesh = world_mesh::mesh_worker_step(world.state, first->world(), world.resources, {}, world.texture_size_limit,
                                           0, nullptr);
  ASSERT_TRUE(mesh) << mesh.error().to_string();
  EXPECT_EQ(chest_of(*mesh), "north");
  first.reset();

  // The chunk changed (a block beside the chest), the states did not: the materials stay.
  auto second = chest_world("north");
  second->set({6, 1, 5}, "voxelmoor:stone");
  auto next = world_mesh::mesh_worker_step(world.state, second->world(), world.resources, {}, world.texture_size_limit,
                                           0, nullptr);
  ASSERT_TRUE(next) << next.error().to_string();
  EXPECT_EQ(next->materials_generation, mesh->materials_generation);
  EXPECT_EQ(chest_of(*next), "north");
}

}  // namespace
}  // namespace loam
