#include "render/world/terrain_cache.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/world/frame_content.h"
#include "render/world/frame_recording.h"
#include "render/world/renderer.h"
#include "render/world/tests/recording_machine.h"
#include "render/world/tests/sprite_atlas_fixture.h"
#include "session/items/hand_animation.h"
#include "testing/png.h"
#include "testing/result_text.h"

namespace loam {
namespace {

TranslucentQuad quad_at(std::array<float, 3> centre, float tag) {
  TranslucentQuad quad;
  quad.centre = centre;
  for (ChunkVertex& v : quad.vertices) v.shade = tag;
  return quad;
}

WorldMesh mesh_of(std::map<ChunkPos, std::vector<TranslucentQuad>> chunks) {
  WorldMesh mesh;
  for (auto& [pos, quads] : chunks) {
    ChunkMesh chunk{make_shared_value<std::vector<ChunkVertex>>(),
                    make_shared_value<std::vector<TranslucentQuad>>(std::move(quads)),
                    make_shared_value<std::vector<ChestEntry>>(), make_shared_value<std::vector<BannerEntry>>()};
    mesh.meshes.make_mut().emplace(pos, Shared<ChunkMesh>::make(std::move(chunk)));
  }
  return mesh;
}

TEST(TerrainCache, BufferGrowth) {
  // 110 vertices: 4400 bytes in an 8192-byte buffer.
  EXPECT_EQ(terrain_cache::grown_capacity(110 * terrain_cache::kVertexBytes, 1u << 28), 8192u);
  EXPECT_EQ(terrain_cache::grown_capacity(4096, 1u << 28), 4096u);
  EXPECT_EQ(terrain_cache::grown_capacity(5000, 6000), 6000u);
  EXPECT_EQ(terrain_cache::grown_capacity((std::uint64_t{1} << 63) + 1, 1u << 20), 1u << 20);
}

TEST(TerrainCache, OrderCheckNeedsStrictlyDecreasingDistances) {
  const std::array<float, 3> eye{0, 0, 0};
  const std::vector<std::array<float, 3>> ordered{{5, 0, 0}, {0, 3, 0}, {0, 0, 1}};
  EXPECT_TRUE(terrain_cache::back_to_front(ordered, eye));
  EXPECT_FALSE(terrain_cache::back_to_front(ordered, {5, 0, 0}));
  // Two quads at one distance never count as ordered, so every eye move re-sorts them.
  const std::vector<std::array<float, 3>> tied{{2, 0, 0}, {-2, 0, 0}};
  EXPECT_FALSE(terrain_cache::back_to_front(tied, eye));
  EXPECT_FALSE(terrain_cache::back_to_front(tied, {0, 1, 0}));
  EXPECT_TRUE(terrain_cache::back_to_front(std::vector<std::array<float, 3>>{}, eye));
  // NaN sorts above every number in the total order.
  const float nan = std::nanf("");
  EXPECT_TRUE(terrain_cache::back_to_front(std::vector<std::array<float, 3>>{{nan, 0, 0}, {1e30f, 0, 0}}, eye));
}

TEST(TerrainCache, RebuildSortsStablyBackToFront) {
  const WorldMesh mesh = mesh_of({{{0, 0}, {quad_at({1, 0, 0}, 1), quad_at({9, 0, 0}, 2)}},
                                  {{1, 0}, {quad_at({-1, 0, 0}, 3), quad_at({20, 0, 0}, 4)}}});
  const auto order = terrain_cache::sort_translucent(mesh, {0, 0, 0}, 1u << 20);
  ASSERT_TRUE(order) << order.error().to_string();
  EXPECT_EQ(order->vertex_count, 24u);
  ASSERT_EQ(order->vertices.size(), 24u);
  std::vector<float> tags;
  for (std::size_t i = 0; i < 24; i += 6) tags.push_back(order->vertices[i].shade);
  // Quads 1 and 3 tie: the earlier chunk's stays first.
  EXPECT_EQ(tags, (std::vector<float>{4, 2, 1, 3}));
  EXPECT_EQ(order->centres.front(), (std::array<float, 3>{20, 0, 0}));

  // Many ties among nearer and farther quads, more than a sort puts in order by insertion alone: each
  // distance keeps its quads in gathering order, chunk by chunk.
  std::map<ChunkPos, std::vector<TranslucentQuad>> tied;
  const std::array<std::array<float, 3>, 4> ring{{{3, 0, 0}, {0, 0, -3}, {-3, 0, 0}, {0, 3, 0}}};
  for (int i = 0; i < 120; ++i) {
    const float far = i % 3 == 0 ? 2.0f : 1.0f;
    const auto& at = ring[static_cast<std::size_t>(i) % ring.size()];
    tied[ChunkPos{i / 40, 0}].push_back(quad_at({at[0] * far, at[1] * far, at[2] * far}, static_cast<float>(i)));
  }
  const auto many = terrain_cache::sort_translucent(mesh_of(tied), {0, 0, 0}, 1u << 24);
  ASSERT_TRUE(many) << many.error().to_string();
  std::vector<float> expected;
  for (const int far : {1, 0})
    for (int i = 0; i < 120; ++i)
      if ((i % 3 == 0) == (far == 1)) expected.push_back(static_cast<float>(i));
  std::vector<float> sorted;
  for (std::size_t i = 0; i < many->vertices.size(); i += 6) sorted.push_back(many->vertices[i].shade);
  EXPECT_EQ(sorted, expected);

  const auto empty = terrain_cache::sort_translucent(mesh_of({{{0, 0}, {}}}), {0, 0, 0}, 1u << 20);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->vertex_count, 0u);
  EXPECT_TRUE(empty->vertices.empty());

  EXPECT_EQ(testing::error_of(terrain_cache::sort_translucent(mesh, {0, 0, 0}, 24 * 40 - 1)),
            "translucent terrain buffer exceeds GPU limits");
}

using render_testing::lines_starting;

Shared<std::vector<ChunkVertex>> terrain_cache_vertices(std::size_t n, float x = 0) {
  std::vector<ChunkVertex> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i].position = {x + 0.01f * static_cast<float>(i), 0.6f, 0.9f};
  return make_shared_value<std::vector<ChunkVertex>>(std::move(out));
}

Shared<ChunkMesh> chunk_mesh(Shared<std::vector<ChunkVertex>> opaque, std::vector<ChestEntry> chests = {}) {
  return Shared<ChunkMesh>::make(ChunkMesh{std::move(opaque), make_shared_value<std::vector<TranslucentQuad>>(),
                                           make_shared_value<std::vector<ChestEntry>>(std::move(chests)),
                                           make_shared_value<std::vector<BannerEntry>>()});
}

struct GpuCacheTest : ::testing::Test {
  void SetUp() override {
    auto created = machine.renderer(machine.inputs({64, 64}));
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    machine.backend.take_trace();
  }
  void TearDown() override { EXPECT_TRUE(machine.errors.empty()); }

  std::vector<std::string> sync(const WorldMesh& mesh) {
    const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
    const Result<void> done = terrain_cache::sync_chunks(cache, renderer->device, renderer->queue, mesh, setup);
    EXPECT_TRUE(done) << done.error().to_string();
    return machine.backend.take_trace();
  }
  std::vector<std::string> lids(const std::vector<terrain_cache::ChestLid>& lids) {
    const Result<void> done = terrain_cache::pose_chest_lids(cache, renderer->queue, lids);
    EXPECT_TRUE(done) << done.error().to_string();
    return machine.backend.take_trace();
  }

  render_testing::Machine machine;
  std::optional<Renderer> renderer;
  terrain_cache::TerrainGpuCache cache;
};

std::size_t count(const std::vector<std::string>& trace, std::string_view head) {
  return lines_starting(trace, {head}).size();
}

TEST_F(GpuCacheTest, UnchangedHandlesCostNothingAndSameCountsKeepTheBundle) {
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(terrain_cache_vertices(110)));
  mesh.meshes.make_mut().emplace(ChunkPos{1, 0}, chunk_mesh(terrain_cache_vertices(0)));
  const auto first = sync(mesh);
  EXPECT_EQ(lines_starting(first, {"create_buffer"}),
            (std::vector<std::string>{"create_buffer \"chunk terrain vertices\" size=8192 usage=copy-dst|vertex"}));
  EXPECT_EQ(count(first, "write_buffer"), 1u);
  EXPECT_EQ(count(first, "finish_bundle"), 1u);
  EXPECT_EQ(
      lines_starting(first, {"create_render_bundle_encoder"}),
      (std::vector<std::string>{"create_render_bundle_encoder \"cached chunk terrain draws\" stencil_read_only"}));

  EXPECT_TRUE(sync(mesh).empty());

  // New vertices, same count: the buffer is written again, the bundle stays.
  mesh.meshes.make_mut()[{0, 0}] = chunk_mesh(terrain_cache_vertices(110, 3));
  const auto rewritten = sync(mesh);
  EXPECT_EQ(count(rewritten, "write_buffer"), 1u);
  EXPECT_EQ(count(rewritten, "create_buffer"), 0u);
  EXPECT_EQ(count(rewritten, "finish_bundle"), 0u);

  // A removed chunk with vertices re-records the draws.
  mesh.meshes.make_mut().erase({0, 0});
  EXPECT_EQ(count(sync(mesh), "finish_bundle"), 1u);
}

// A chunk of one quad at height 0 over its 16 x 16 columns, in mesh coordinates.
Shared<std::vector<ChunkVertex>> ground_of(ChunkPos pos) {
  const float x = 16.0f * static_cast<float>(pos.x);
  const float z = 16.0f * static_cast<float>(pos.z);
  std::vector<ChunkVertex> out;
  for (const auto& [dx, dz] : {std::pair{0, 0}, {16, 0}, {16, 16}, {0, 0}, {16, 16}, {0, 16}})
    out.push_back(ChunkVertex{{x + static_cast<float>(dx), 0, z + static_cast<float>(dz)}});
  return make_shared_value<std::vector<ChunkVertex>>(std::move(out));
}

TEST(TerrainCache, BoxesOutsideTheViewAreTheOnlyOnesThatCannotShow) {
  // From (0, 2, 0) looking along -z, 70 degrees high, 16:9.
  const float half = 35.0f * 0.017453292f;
  const Mat4 camera = camera_projection(16.0f / 9.0f, std::cos(half) / std::sin(half)) *
                      look_in_direction({0, 2, 0}, {0, 0, -1}, {0, 1, 0});
  struct Case {
    const char* name;
    terrain_cache::VertexBounds box;
    bool shows;
  };
  const std::vector<Case> cases{
      {"ahead", {{-1, 0, -10}, {1, 1, -9}}, true},
      {"behind", {{-1, 0, 5}, {1, 1, 6}}, false},
      {"around the eye", {{-8, -8, -8}, {8, 8, 8}}, true},
      {"far to the left", {{-200, 0, -10}, {-150, 1, -9}}, false},
      {"a sliver past the right edge", {{30, 0, -20}, {60, 0, -20}}, false},
      {"the same sliver reaching in", {{10, 0, -20}, {60, 0, -20}}, true},
      {"beyond the far plane", {{-1, 0, -2000}, {1, 1, -1500}}, false},
      {"crossing the far plane", {{-1, 0, -2000}, {1, 1, -1000}}, true},
      {"flat on the ground below", {{-50, 0, -50}, {50, 0, 50}}, true},
      {"high above", {{-5, 100, -20}, {5, 110, -10}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(terrain_cache::box_may_show(camera, c.box), c.shows) << c.name;
  // A camera that is not a number hides nothing.
  Mat4 broken;
  for (auto& column : broken.m) column.fill(std::nanf(""));
  EXPECT_TRUE(terrain_cache::box_may_show(broken, {{-1, 0, 5}, {1, 1, 6}}));
  EXPECT_EQ(terrain_cache::bounds_of(*ground_of({1, -2})), (terrain_cache::VertexBounds{{16, 0, -32}, {32, 0, -16}}));
  EXPECT_EQ(terrain_cache::bounds_of(std::vector<ChunkVertex>{}), std::nullopt);
}

// One quad on the ground for each letter: 'v' in view ahead of the camera, 'h' hidden behind it.
std::vector<ChunkVertex> quads_spelling(std::string_view pattern) {
  std::vector<ChunkVertex> out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const float x = static_cast<float>(i % 8) - 4, z = pattern[i] == 'v' ? -10.0f : 10.0f;
    const std::array<std::array<float, 3>, 4> c{{{x, 0, z}, {x + 1, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}}};
    for (const int k : {0, 1, 2, 0, 2, 3}) out.push_back(ChunkVertex{c[k]});
  }
  return out;
}

TEST(TerrainCache, QuadsInViewAreKeptInRangesThatJoinAcrossShortGaps) {
  // From (0, 2, 0) looking along -z, 70 degrees high, 16:9.
  const float half = 35.0f * 0.017453292f;
  const Mat4 camera = camera_projection(16.0f / 9.0f, std::cos(half) / std::sin(half)) *
                      look_in_direction({0, 2, 0}, {0, 0, -1}, {0, 1, 0});
  constexpr std::uint32_t n = terrain_cache::kHiddenQuadGap;
  const std::string gap(n - 1, 'h');
  const std::string wide_gap(n, 'h');
  struct Case {
    std::string name;
    std::string pattern;
    std::vector<gpu::Range> moving;
    std::vector<gpu::Range> ranges;
  };
  const std::vector<Case> cases{
      {"none", "", {}, {}},
      {"all hidden", "hhh", {}, {}},
      {"all in view", "vvv", {}, {{0, 18}}},
      {"hidden ends", "hhvvh", {}, {{12, 24}}},
      {"a short gap is drawn", "v" + gap + "v", {}, {{0, 6 * (n + 1)}}},
      {"a long gap splits", "v" + wide_gap + "v", {}, {{0, 6}, {6 * (n + 1), 6 * (n + 2)}}},
      // A lid posed somewhere else than its list says is always drawn, as is a quad it reaches into.
      {"a moving quad", "hhhvh", {{6, 12}}, {{6, 24}}},
      {"a range ending inside a quad", "hhh", {{3, 9}}, {{0, 12}}},
      {"whole runs in and out of view",
       std::string(16, 'v') + std::string(16, 'h') + std::string(8, 'v'),
       {},
       {{0, 96}, {192, 240}}},
      {"a moving quad among hidden ones", std::string(16, 'h'), {{30, 36}}, {{30, 36}}},
  };
  for (const Case& c : cases) {
    const std::vector<ChunkVertex> vertices = quads_spelling(c.pattern);
    EXPECT_EQ(terrain_cache::quads_in_view(camera, vertices, c.moving), c.ranges) << c.name;
    // A first look at runs of quads answers the same.
    EXPECT_EQ(terrain_cache::quads_in_view(camera, vertices, c.moving, terrain_cache::run_bounds(vertices)), c.ranges)
        << c.name;
  }
  // Boxes wholly inside need no closer look; boxes across a plane, or a camera that is not a number, do.
  EXPECT_TRUE(terrain_cache::box_inside_view(camera, {{-1, 0, -10}, {1, 1, -9}}));
  EXPECT_FALSE(terrain_cache::box_inside_view(camera, {{-8, -8, -8}, {8, 8, 8}}));
  EXPECT_FALSE(terrain_cache::box_inside_view(camera, {{-1, 0, 5}, {1, 1, 6}}));
  Mat4 broken;
  for (auto& column : broken.m) column.fill(std::nanf(""));
  EXPECT_FALSE(terrain_cache::box_inside_view(broken, {{-1, 0, -10}, {1, 1, -9}}));
}

TEST(TerrainCache, AChunkIsShortOfTheFogOnlyWhenItsFarthestCornerIsClearlyNearer) {
  const VertexBounds box{{0, 0, 0}, {16, 10, 16}};  // farthest corner from the origin: sqrt(612), 24.74
  struct Case {
    const char* name;
    terrain_cache::FogReach fog;
    VertexBounds box;
    bool short_of_fog;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases{
      {"the fog off, however far", {{1000, 0, 0}, false, 1}, box, true},
      {"well short", {{0, 0, 0}, true, 40}, box, true},
      {"within the room left for the GPU's rounding", {{0, 0, 0}, true, 25.7f}, box, false},
      {"just past that room", {{0, 0, 0}, true, 25.8f}, box, true},
      {"its near corner short, its far one not", {{-5, 0, 0}, true, 25}, box, false},
      {"a box that is not a number", {{0, 0, 0}, true, 40}, {{0, nan, 0}, {16, 10, 16}}, false},
      {"an eye that is not a number", {{nan, 0, 0}, true, 40}, box, false},
      {"an infinite box", {{0, 0, 0}, true, 40}, {{0, 0, 0}, {INFINITY, 10, 16}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(terrain_cache::short_of_fog(c.fog, c.box), c.short_of_fog) << c.name;
}

TEST_F(GpuCacheTest, OnlyChunksInViewAreDrawnInTheirOrder) {
  WorldMesh mesh;
  for (std::int32_t z = -2; z <= 1; ++z)
    for (std::int32_t x = -2; x <= 1; ++x)
      mesh.meshes.make_mut().emplace(ChunkPos{x, z}, chunk_mesh(ground_of({x, z})));
  sync(mesh);
  const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
  const auto cull = [&](Vec3 eye, Vec3 direction) {
    terrain_cache::cull_draws(cache, renderer->device, setup, renderer->world_view_projection(eye, direction));
    return machine.backend.take_trace();
  };
  // The machine's square surface sees 35 degrees to either side. Looking north (-z) from just above
  // the corner of four chunks: the two rows behind are left out, and the two chunks of the row ahead
  // that lie wholly beyond those 35 degrees; the rest are drawn in key order.
  EXPECT_EQ(count(cull({0, 1, 0}, {0, 0, -1}), "finish_bundle"), 1u);
  EXPECT_EQ(cache.drawn, (std::vector<ChunkPos>{{-2, -2}, {-1, -2}, {-1, -1}, {0, -2}, {0, -1}, {1, -2}}));
  // The same view again records nothing.
  EXPECT_TRUE(cull({0, 1, 0}, {0, 0, -1}).empty());
  // Looking east from the west column's east edge: that column is left out, and the two corners of the
  // next beyond 35 degrees; the rest are kept in key order.
  EXPECT_EQ(count(cull({-15.5f, 1, 0}, {1, 0, 0}), "finish_bundle"), 1u);
  EXPECT_EQ(cache.drawn.size(), 10u);
  EXPECT_TRUE(std::is_sorted(cache.drawn.begin(), cache.drawn.end()));
  EXPECT_EQ(std::count_if(cache.drawn.begin(), cache.drawn.end(), [](ChunkPos p) { return p.x == -2; }), 0);
  // Looking straight up from above the ground, nothing is drawn; straight down onto the corner of
  // four chunks, the chunks within 35 degrees of the vertical, whose boxes reach within 0.7 blocks of
  // the corner, are, in key order.
  const std::vector<std::string> up = cull({0, 1, 0}, {0, 1, 0});
  EXPECT_EQ(count(up, "finish_bundle"), 1u);
  EXPECT_EQ(count(up, "draw"), 0u);
  EXPECT_TRUE(cache.drawn.empty());
  EXPECT_EQ(count(cull({0, 1, 0}, {0, -1, 0}), "draw_indexed 0..6 0 0..1"), 4u);
  EXPECT_EQ(cache.drawn, (std::vector<ChunkPos>{{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}));
  // Without a camera every chunk is drawn; each draw is its chunk's whole quad.
  terrain_cache::cull_draws(cache, renderer->device, setup, std::nullopt);
  const std::vector<std::string> whole = machine.backend.take_trace();
  EXPECT_EQ(cache.drawn.size(), 16u);
  EXPECT_EQ(count(whole, "draw_indexed 0..6 0 0..1"), 16u);
}

TEST_F(GpuCacheTest, ChunksOnTheEdgeOfTheViewDrawOnlyTheirQuadsInView) {
  // Chunk (0, -1) holds quads ahead of the camera and behind it; chunk (0, -2) lies wholly in view.
  const auto chunk_of = [](std::string_view pattern, float shift) {
    std::vector<ChunkVertex> vertices = quads_spelling(pattern);
    for (ChunkVertex& v : vertices) v.position[2] += shift;
    return make_shared_value<std::vector<ChunkVertex>>(std::move(vertices));
  };
  WorldMesh mesh;
  const std::string edge = "vv" + std::string(terrain_cache::kHiddenQuadGap, 'h') + "v";
  mesh.meshes.make_mut().emplace(ChunkPos{0, -1}, chunk_mesh(chunk_of(edge, 0)));
  mesh.meshes.make_mut().emplace(ChunkPos{0, -2}, chunk_mesh(chunk_of("vvv", -10)));
  sync(mesh);
  const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
  const auto cull = [&](Vec3 eye, Vec3 direction) {
    terrain_cache::cull_draws(cache, renderer->device, setup, renderer->world_view_projection(eye, direction));
    return lines_starting(machine.backend.take_trace(), {"set_vertex_buffer", "draw", "finish_bundle"});
  };
  const std::string last = fmt::format("draw_indexed {}..{} 0 0..1", 6 * (edge.size() - 1), 6 * edge.size());
  EXPECT_EQ(cull({0, 2, 0}, {0, 0, -1}),
            (std::vector<std::string>{"set_vertex_buffer 0 \"chunk terrain vertices\"", "draw_indexed 0..18 0 0..1",
                                      "set_vertex_buffer 0 \"chunk terrain vertices\"", "draw_indexed 0..12 0 0..1",
                                      last, "finish_bundle \"cached chunk terrain draws\""}));
  EXPECT_EQ(cache.drawn, (std::vector<ChunkPos>{{0, -2}, {0, -1}}));
  // The same view again records nothing; turned round, the quads behind are the ones drawn.
  EXPECT_TRUE(cull({0, 2, 0}, {0, 0, -1}).empty());
  const std::vector<std::string> back = cull({0, 2, 0}, {0, 0, 1});
  EXPECT_EQ(count(back, "draw_indexed"), 1u);
  EXPECT_EQ(count(back, fmt::format("draw_indexed 12..{} 0 0..1", 6 * (edge.size() - 1))), 1u);
  // A new list for the chunk is looked at afresh for the same view.
  mesh.meshes.make_mut()[{0, -1}] = chunk_mesh(chunk_of("hv", 0));
  sync(mesh);
  EXPECT_EQ(count(cull({0, 2, 0}, {0, 0, 1}), "draw_indexed 0..6 0 0..1"), 1u);
}

// `quads` quads side by side along x, each in the corner order 0, 1, 2, 0, 2, 3.
Shared<std::vector<ChunkVertex>> quads_of(std::size_t quads) {
  std::vector<ChunkVertex> out;
  for (std::size_t q = 0; q < quads; ++q) {
    const float x = static_cast<float>(q);
    const std::array<std::array<float, 3>, 4> c{{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}}};
    for (const int k : {0, 1, 2, 0, 2, 3}) out.push_back(ChunkVertex{c[k], {0.1f * x, 0.5f}, 0.8f, {1, 1, 1}, 17});
  }
  return make_shared_value<std::vector<ChunkVertex>>(std::move(out));
}

TEST(TerrainCache, OnlyListsOfWholeQuadsThatRepeatTheirCornersExactlyGoToFourCorners) {
  const std::vector<ChunkVertex> two = *quads_of(2);
  const auto corners = terrain_cache::quad_corners(two);
  ASSERT_TRUE(corners);
  ASSERT_EQ(corners->size(), 8u);
  for (std::size_t q = 0; q < 2; ++q)
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_EQ(std::memcmp(&(*corners)[4 * q + k], &two[6 * q + std::array{0, 1, 2, 5}[k]], sizeof(ChunkVertex)), 0);
  EXPECT_EQ(terrain_cache::quad_corners(std::vector<ChunkVertex>{}), std::vector<ChunkVertex>{});
  // Written a piece at a time from any quad on, as the upload writes them, and only whole quads.
  const std::vector<ChunkVertex> five = *quads_of(5);
  const std::vector<ChunkVertex> all = *terrain_cache::quad_corners(five);
  std::vector<ChunkVertex> piece(10, ChunkVertex{{7, 7, 7}});
  chunk_upload::write_corners(five, 2, piece);
  EXPECT_EQ(std::memcmp(piece.data(), all.data() + 8, 8 * sizeof(ChunkVertex)), 0);
  EXPECT_EQ(piece[8], (ChunkVertex{{7, 7, 7}}));

  struct Case {
    const char* name;
    std::vector<ChunkVertex> vertices;
    std::vector<ChestEntry> chests;
    std::vector<BannerEntry> banners;
  };
  std::vector<ChunkVertex> signed_zero = two;
  signed_zero[9].position[2] = -0.0f;
  std::vector<ChunkVertex> other_light = two;
  other_light[4].light = 18;
  std::vector<ChunkVertex> loose_vertex = two;
  loose_vertex.push_back(two[0]);
  BannerEntry banner;
  banner.flag_first = 6;
  banner.flag_end = 9;
  const std::vector<Case> kept{
      {"a repeated corner with the other sign of zero", signed_zero, {}, {}},
      {"a repeated corner with another light", other_light, {}, {}},
      {"a vertex past the last quad", loose_vertex, {}, {}},
      {"a lid that starts inside a quad", two, {ChestEntry{"south", 3, 12, {}, {}}}, {}},
      {"a flag that ends inside a quad", two, {}, {banner}},
  };
  for (const Case& c : kept) EXPECT_FALSE(terrain_cache::quad_corners(c.vertices, c.chests, c.banners)) << c.name;
}

// The upload's one pass against the separate walks, bit for bit: boxes are compared as bytes, so a
// tie between the two signs of zero settled otherwise than the walks settle it shows.
TEST(TerrainCache, AnUploadHoldsWhatTheSeparateWalksGive) {
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Three runs, with zeros of both signs on every axis a box folds, ties inside runs and across them.
  std::vector<ChunkVertex> runs = *quads_of(2 * terrain_cache::kQuadRun + 3);
  for (std::size_t i = 0; i < runs.size(); i += 5) runs[i].position[1] = -0.0f;
  for (std::size_t i = 3; i < runs.size(); i += 7) runs[i].position[2] = -0.0f;
  runs[0].position[1] = 0.0f;
  for (std::size_t q = 0; q < runs.size() / 6; ++q) {
    runs[6 * q + 3] = runs[6 * q];
    runs[6 * q + 4] = runs[6 * q + 2];
  }
  // The same, its corners broken in the last run, after the first runs' corners were taken.
  std::vector<ChunkVertex> late_break = runs;
  late_break[6 * (2 * terrain_cache::kQuadRun + 1) + 4].light = 3;
  std::vector<ChunkVertex> loose_tail = runs;
  loose_tail.push_back(runs[7]);
  loose_tail.back().position = {-5.0f, 9.0f, -0.0f};
  // A box started from a position that is not a number, and one met later, both in repeated corners.
  std::vector<ChunkVertex> not_numbers = runs;
  for (const std::size_t i : {0, 3, 6 * 5 + 2, 6 * 5 + 4}) not_numbers[i].position[0] = std::nanf("");
  // A later run whose box starts from a position that is not a number, and holds a vertex beyond every
  // other on that axis.
  std::vector<ChunkVertex> late_not_number = runs;
  const std::size_t second_run = 6 * terrain_cache::kQuadRun;
  for (const std::size_t i : {second_run, second_run + 3}) late_not_number[i].position[0] = std::nanf("");
  late_not_number[second_run + 6 + 1].position[0] = -100.0f;
  BannerEntry flag;
  flag.flag_first = 6;
  flag.flag_end = 9;
  struct Case {
    const char* name;
    std::vector<ChunkVertex> vertices;
    std::vector<ChestEntry> chests;
    std::vector<BannerEntry> banners;
  };
  const std::vector<Case> cases{
      {"no vertices", {}, {}, {}},
      {"one quad", *quads_of(1), {}, {}},
      {"three runs with signed zeros", runs, {}, {}},
      {"corners broken in the last run", late_break, {}, {}},
      {"positions that are not numbers", not_numbers, {}, {}},
      {"a later run started from a position that is not a number", late_not_number, {}, {}},
      {"a vertex past the last quad, lower than the rest", loose_tail, {}, {}},
      {"a lid that starts inside a quad", runs, {ChestEntry{"south", 3, 12, {}, {}}}, {}},
      {"a flag that ends inside a quad", runs, {}, {flag}},
      {"lids and flags between quads", runs, {ChestEntry{"north", 6, 18, {}, {}}}, {BannerEntry{}}},
  };
  for (const Case& c : cases) {
    const ChunkUpload up =
        chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(c.vertices), c.chests, c.banners);
    const std::optional<std::vector<ChunkVertex>> corners =
        c.vertices.empty() ? std::nullopt : terrain_cache::quad_corners(c.vertices, c.chests, c.banners);
    EXPECT_EQ(up.indexed, corners.has_value()) << c.name;
    const std::optional<VertexBounds> box = terrain_cache::bounds_of(c.vertices);
    ASSERT_EQ(up.bounds.has_value(), box.has_value()) << c.name;
    if (box) {
      EXPECT_TRUE(same(*up.bounds, *box)) << c.name;
    }
    const std::vector<VertexBounds> boxes = terrain_cache::run_bounds(c.vertices);
    ASSERT_EQ(up.runs.size(), boxes.size()) << c.name;
    for (std::size_t r = 0; r < boxes.size(); ++r) {
      EXPECT_TRUE(same(up.runs[r], boxes[r])) << c.name << " run " << r;
    }
  }
  // The cases reach what they are named for.
  EXPECT_TRUE(chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(runs), {}, {}).indexed);
  EXPECT_FALSE(chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(late_break), {}, {}).indexed);
  EXPECT_TRUE(chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(not_numbers), {}, {}).indexed);
  EXPECT_EQ(terrain_cache::bounds_of(late_not_number)->lower[0], -100.0f);
  EXPECT_EQ(terrain_cache::run_bounds(runs).size(), 3u);
}

TEST_F(GpuCacheTest, ChunksOfWholeQuadsAreDrawnThroughTheSharedQuadIndices) {
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(quads_of(2)));
  // Every vertex its own: drawn as its list.
  mesh.meshes.make_mut().emplace(ChunkPos{1, 0}, chunk_mesh(terrain_cache_vertices(18)));
  const auto first = sync(mesh);
  EXPECT_EQ(lines_starting(first, {"create_buffer"}),
            (std::vector<std::string>{
                "create_buffer \"chunk quad indices\" size=48 usage=index with contents",
                "create_buffer \"chunk terrain vertices\" size=512 usage=copy-dst|vertex",
                "create_buffer \"chunk terrain vertices\" size=1024 usage=copy-dst|vertex",
            }));
  EXPECT_EQ(lines_starting(first, {"write_buffer"}),
            (std::vector<std::string>{"write_buffer \"chunk terrain vertices\" offset=0 size=320",
                                      "write_buffer \"chunk terrain vertices\" offset=0 size=720"}));
  EXPECT_EQ(lines_starting(first, {"set_vertex_buffer", "set_index_buffer", "draw"}),
            (std::vector<std::string>{"set_vertex_buffer 0 \"chunk terrain vertices\"",
                                      "set_index_buffer \"chunk quad indices\" uint32", "draw_indexed 0..12 0 0..1",
                                      "set_vertex_buffer 0 \"chunk terrain vertices\"", "draw 0..18 0..1"}));
  EXPECT_EQ(cache.entries.at({0, 0}).vertex_count, 12u);

  // A chunk of more quads than the indices cover grows them, and the draws that bind them are new.
  mesh.meshes.make_mut()[{1, 0}] = chunk_mesh(quads_of(5));
  const auto grown = sync(mesh);
  EXPECT_EQ(lines_starting(grown, {"create_buffer \"chunk quad indices\""}),
            (std::vector<std::string>{"create_buffer \"chunk quad indices\" size=192 usage=index with contents"}));
  EXPECT_EQ(count(grown, "finish_bundle"), 1u);
  EXPECT_EQ(count(grown, "draw_indexed"), 2u);
  EXPECT_EQ(cache.quad_index_capacity, 8u);
  // Fewer quads than the indices cover: they stay, and so does the bundle when the count holds.
  mesh.meshes.make_mut()[{1, 0}] = chunk_mesh(quads_of(5));
  EXPECT_EQ(lines_starting(sync(mesh), {"create_buffer", "finish_bundle"}), std::vector<std::string>{});
}

// Many chunks of lists that go up as corners, as they are, or not at all, each of its own length, so
// that an upload taken out of turn changes a size in the trace.
WorldMesh varied_mesh(std::int32_t chunks) {
  WorldMesh mesh;
  for (std::int32_t i = 0; i < chunks; ++i) {
    const auto n = static_cast<std::size_t>(i);
    Shared<std::vector<ChunkVertex>> opaque = i % 3 == 0   ? quads_of(1 + n % 11)
                                              : i % 3 == 1 ? terrain_cache_vertices(6 * (1 + n % 7), 0.5f * i)
                                                           : terrain_cache_vertices(i % 2 == 0 ? 0 : 6);
    mesh.meshes.make_mut().emplace(ChunkPos{i % 13, i / 13}, chunk_mesh(std::move(opaque)));
  }
  return mesh;
}

TEST_F(GpuCacheTest, HelpersUploadManyChunksAsOneThreadDoes) {
  const WorldMesh mesh = varied_mesh(150);
  cache.workers = 1;
  const std::vector<std::string> alone = sync(mesh);
  const auto one = std::exchange(cache, terrain_cache::TerrainGpuCache{});
  for (const std::size_t workers : {std::size_t{2}, std::size_t{8}}) {
    cache = terrain_cache::TerrainGpuCache{};
    cache.workers = workers;
    EXPECT_EQ(sync(mesh), alone) << workers;
    for (const auto& [pos, entry] : one.entries) {
      const terrain_cache::ChunkGpuEntry& other = cache.entries.at(pos);
      EXPECT_EQ(other.indexed, entry.indexed) << pos.x << " " << pos.z;
      EXPECT_EQ(other.bounds, entry.bounds) << pos.x << " " << pos.z;
      EXPECT_EQ(other.vertex_count, entry.vertex_count) << pos.x << " " << pos.z;
    }
  }
}

TEST_F(GpuCacheTest, ListsTheMeshStepPreparedGoUpAsTheCacheWouldPrepareThem) {
  const WorldMesh mesh = varied_mesh(40);
  const std::vector<std::string> own = sync(mesh);
  const auto prepared_here = std::exchange(cache, terrain_cache::TerrainGpuCache{});

  // Every other chunk's upload made beforehand, as the mesh step makes them; one of them made of
  // another list at the same place, as left over from an older mesh: it must not be used.
  WorldMesh made = mesh;
  ChunkUploads uploads;
  bool stale_one = false;
  for (const auto& [pos, chunk] : *mesh.meshes) {
    if ((pos.x + pos.z) % 2 != 0 || chunk->opaque->empty()) continue;
    if (!stale_one && chunk->opaque->size() % 6 == 0 && chunk->opaque->size() > 6) {
      stale_one = true;
      uploads.emplace(pos, chunk_upload::upload_of(quads_of(1), {}, {}));
      continue;
    }
    uploads.emplace(pos, chunk_upload::upload_of(chunk->opaque, *chunk->chests, *chunk->banners));
  }
  ASSERT_TRUE(stale_one);
  made.uploads = Shared<ChunkUploads>::make(std::move(uploads));
  EXPECT_EQ(sync(made), own);
  for (const auto& [pos, entry] : prepared_here.entries) {
    EXPECT_EQ(cache.entries.at(pos).indexed, entry.indexed) << pos.x << " " << pos.z;
    EXPECT_EQ(cache.entries.at(pos).bounds, entry.bounds) << pos.x << " " << pos.z;
    // What a first look at the view would work out, already there for the lists prepared beforehand.
    const terrain_cache::ChunkGpuEntry& synced = cache.entries.at(pos);
    if (!synced.run_bounds.empty()) {
      EXPECT_EQ(synced.run_bounds, terrain_cache::run_bounds(*synced.opaque));
    }
  }
  EXPECT_TRUE(std::ranges::any_of(cache.entries, [](const auto& e) { return !e.second.run_bounds.empty(); }));
}

// The bundle's lines from its last recording on: what the frame draws.
std::vector<std::string> last_bundle(const std::vector<std::string>& trace) {
  const auto begin = std::find_if(trace.rbegin(), trace.rend(), [](const std::string& line) {
                       return line.starts_with("create_render_bundle_encoder");
                     }).base();
  return {begin == trace.begin() ? trace.end() : std::prev(begin), trace.end()};
}

TEST_F(GpuCacheTest, SolidRunsTheMeshStepFoundAreDrawnAsTheFrameWouldFindThem) {
  // Quads of a solid sprite with two of a holed one among them; the second chunk's lid covers the
  // start of a solid run, which must stay out of it.
  Atlas atlas = render_testing::sprite_atlas(
      16, 8, {render_testing::TestSprite{.x = 1}, render_testing::TestSprite{.x = 7, .texels = {{0, 2, 1, 0}}}});
  const auto quads = [](std::string_view kinds) {
    std::vector<ChunkVertex> out;
    for (std::size_t q = 0; q < kinds.size(); ++q) {
      const float u = kinds[q] == 's' ? 1 : 7, x = static_cast<float>(q);
      const float corners[4][4] = {{x, 0, u, 1}, {x + 1, 0, u + 4, 1}, {x + 1, 1, u + 4, 5}, {x, 1, u, 5}};
      for (const int k : {0, 1, 2, 0, 2, 3})
        out.push_back({{corners[k][0], corners[k][1], 0}, {corners[k][2] / 16, corners[k][3] / 8}, 1, {1, 1, 1}, 0});
    }
    return make_shared_value<std::vector<ChunkVertex>>(std::move(out));
  };
  WorldMesh mesh;
  mesh.atlas = make_shared_value<Atlas>(std::move(atlas));
  mesh.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(quads("ssssssssssshhsssssssssss")));
  mesh.meshes.make_mut().emplace(ChunkPos{1, 0},
                                 chunk_mesh(quads("sssssssssssssssssssss"), {ChestEntry{"north", 0, 12, {}, {}}}));
  mesh.meshes.make_mut().emplace(ChunkPos{2, 0}, chunk_mesh(quads("ssssssssssssssss")));
  WorldMesh made = mesh;
  made.alpha_floor = Shared<terrain_alpha::AlphaFloor>::make(*mesh.atlas);
  ChunkUploads uploads;
  for (const ChunkPos pos : {ChunkPos{0, 0}, ChunkPos{1, 0}}) {
    const ChunkMesh& chunk = *mesh.meshes->at(pos);
    uploads.emplace(pos, chunk_upload::upload_of(chunk.opaque, *chunk.chests, *chunk.banners, made.alpha_floor));
  }
  // Left over from a floor the cache does not hold (an older atlas's): found again, never taken.
  const ChunkMesh& third = *mesh.meshes->at({2, 0});
  uploads.emplace(ChunkPos{2, 0},
                  chunk_upload::upload_of(third.opaque, {}, {}, Shared<terrain_alpha::AlphaFloor>::make(*mesh.atlas)));
  made.uploads = Shared<ChunkUploads>::make(std::move(uploads));

  const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
  const auto culled = [&] {
    terrain_cache::cull_draws(cache, renderer->device, setup, std::nullopt);
    return machine.backend.take_trace();
  };
  sync(mesh);
  const std::vector<std::string> found_by_frame = last_bundle(culled());
  const auto by_frame = std::exchange(cache, terrain_cache::TerrainGpuCache{});

  const std::vector<std::string> at_sync = last_bundle(sync(made));
  EXPECT_TRUE(Shared<terrain_alpha::AlphaFloor>::same(cache.alpha_floor, made.alpha_floor));
  for (const ChunkPos pos : {ChunkPos{0, 0}, ChunkPos{1, 0}}) {
    ASSERT_TRUE(cache.entries.at(pos).solid_runs) << pos.x;
    EXPECT_EQ(*cache.entries.at(pos).solid_runs, *by_frame.entries.at(pos).solid_runs) << pos.x;
  }
  EXPECT_EQ(*cache.entries.at({0, 0}).solid_runs, (std::vector<gpu::Range>{{0, 66}, {78, 144}}));
  EXPECT_EQ(*cache.entries.at({1, 0}).solid_runs, (std::vector<gpu::Range>{{12, 126}}));
  EXPECT_FALSE(cache.entries.at({2, 0}).solid_runs);
  EXPECT_TRUE(cache.runs_pending);
  // The frame finds only the stale chunk's, and then draws what it draws when it finds every one.
  const std::vector<std::string> at_frame = last_bundle(culled());
  EXPECT_EQ(at_frame, found_by_frame);
  EXPECT_NE(at_sync, found_by_frame) << "the sync drew the stale chunk's runs";
  EXPECT_EQ(*cache.entries.at({2, 0}).solid_runs, *by_frame.entries.at({2, 0}).solid_runs);

  // The same atlas with a floor of its own, as a new bake whose atlas took a freed one's address
  // brings: the cache draws by the mesh's floor and takes the runs made against it.
  WorldMesh rebaked = mesh;
  rebaked.alpha_floor = Shared<terrain_alpha::AlphaFloor>::make(*mesh.atlas);
  const auto relisted = make_shared_value<std::vector<ChunkVertex>>(*third.opaque);
  rebaked.meshes.make_mut()[{2, 0}] = chunk_mesh(relisted);
  ChunkUploads rebaked_uploads;
  rebaked_uploads.emplace(ChunkPos{2, 0}, chunk_upload::upload_of(relisted, {}, {}, rebaked.alpha_floor));
  rebaked.uploads = Shared<ChunkUploads>::make(std::move(rebaked_uploads));
  sync(rebaked);
  EXPECT_TRUE(Shared<terrain_alpha::AlphaFloor>::same(cache.alpha_floor, rebaked.alpha_floor));
  ASSERT_TRUE(cache.entries.at({2, 0}).solid_runs);
  EXPECT_EQ(*cache.entries.at({2, 0}).solid_runs, *by_frame.entries.at({2, 0}).solid_runs);
}

TEST(TerrainCache, ASyncThatFailsHalfWayEndsItsHelpersAndLeavesTheCacheUsable) {
  // No pipeline is set up, which the device reports of every bundle draw: only the upload matters here.
  gpu::RecordingBackend backend;
  gpu::Instance instance = backend.create_instance({gpu::Backend::Vulkan, [](const gpu::ValidationError&) {}});
  gpu::Limits limits;
  limits.max_buffer_size = 1024;
  const gpu::Device device = instance.request_adapter({})->request_device({"test device", limits}).value();
  const gpu::Queue queue = device.queue();

  WorldMesh mesh;
  for (std::int32_t i = 0; i < 120; ++i)
    mesh.meshes.make_mut().emplace(ChunkPos{i, 0}, chunk_mesh(i == 60 ? quads_of(5) : quads_of(1 + i % 3)));
  terrain_cache::TerrainGpuCache cache;
  cache.workers = 8;
  EXPECT_EQ(testing::error_of(terrain_cache::sync_chunks(cache, device, queue, mesh, {})),
            "chunk vertex buffer exceeds GPU limits");
  mesh.meshes.make_mut().erase(ChunkPos{60, 0});
  const Result<void> again = terrain_cache::sync_chunks(cache, device, queue, mesh, {});
  EXPECT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(cache.entries.size(), 119u);
}

TEST_F(GpuCacheTest, LidsAndFlagsOfIndexedChunksAreWrittenAsCorners) {
  const ChestEntry chest{"south", 6, 12, IVec3{3, 1, 4}, {3, 1, 4}};
  BannerEntry banner;
  banner.flag_first = 18;
  banner.flag_end = 54;
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(
      ChunkPos{0, 0}, Shared<ChunkMesh>::make(
                          ChunkMesh{quads_of(10), make_shared_value<std::vector<TranslucentQuad>>(),
                                    make_shared_value<std::vector<ChestEntry>>(std::vector<ChestEntry>{chest}),
                                    make_shared_value<std::vector<BannerEntry>>(std::vector<BannerEntry>{banner})}));
  sync(mesh);
  ASSERT_TRUE(cache.entries.at({0, 0}).indexed);
  // The lid is the second quad: four corners from the fourth.
  EXPECT_EQ(lines_starting(lids({{{3, 1, 4}, -0.5f}}), {"write_buffer"}),
            (std::vector<std::string>{"write_buffer \"chunk terrain vertices\" offset=160 size=160"}));
  // The flag's six quads from the fourth quad on.
  EXPECT_TRUE(terrain_cache::pose_banner_flags(cache, renderer->queue, 10, 0.5f));
  EXPECT_EQ(lines_starting(machine.backend.take_trace(), {"write_buffer"}),
            (std::vector<std::string>{"write_buffer \"chunk terrain vertices\" offset=480 size=960"}));
}

TEST_F(GpuCacheTest, ChestLidsAreWrittenWhenTheirAngleChanges) {
  const ChestEntry chest{"south", 6, 12, IVec3{3, 1, 4}, {3, 1, 4}};
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(terrain_cache_vertices(36), {chest}));
  sync(mesh);
  EXPECT_EQ(lines_starting(lids({{{3, 1, 4}, -0.5f}}), {"write_buffer"}),
            (std::vector<std::string>{"write_buffer \"chunk terrain vertices\" offset=240 size=240"}));
  EXPECT_TRUE(lids({{{3, 1, 4}, -0.5f}}).empty());
  // Closing: written once at 0, then never visited again.
  EXPECT_EQ(count(lids({}), "write_buffer"), 1u);
  EXPECT_TRUE(lids({}).empty());

  // Opened, then the chunk mesh is replaced: the new vertices get the open lid again.
  lids({{{3, 1, 4}, -1.0f}});
  mesh.meshes.make_mut()[{0, 0}] = chunk_mesh(terrain_cache_vertices(36, 1), {chest});
  sync(mesh);
  EXPECT_EQ(count(lids({{{3, 1, 4}, -1.0f}}), "write_buffer"), 1u);
}

TEST_F(GpuCacheTest, TranslucentOrderIsKeptUntilItBreaks) {
  const auto order = [&](const WorldMesh& mesh, std::array<float, 3> eye) {
    const Result<void> done = terrain_cache::order_translucent(cache, renderer->device, renderer->queue, mesh, eye);
    EXPECT_TRUE(done) << done.error().to_string();
    return count(machine.backend.take_trace(), "write_buffer");
  };
  // No translucent quads: nothing to write.
  WorldMesh empty;
  empty.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(terrain_cache_vertices(6)));
  EXPECT_EQ(order(empty, {0, 0, 0}), 0u);
  EXPECT_EQ(cache.translucent_vertex_count, 0u);

  WorldMesh mesh = mesh_of({{{0, 0}, {quad_at({1, 0, 0}, 1), quad_at({5, 0, 0}, 2)}}});
  cache.translucent_dirty = true;
  EXPECT_EQ(order(mesh, {0, 0, 0}), 1u);
  EXPECT_EQ(cache.translucent_vertex_count, 12u);
  EXPECT_EQ(order(mesh, {0, 0, 0}), 0u);   // the eye did not move
  EXPECT_EQ(order(mesh, {-1, 0, 0}), 0u);  // moved, order still holds
  EXPECT_EQ(order(mesh, {9, 0, 0}), 1u);   // moved past both: re-sorted

  // Two quads at one distance re-sort on every move.
  WorldMesh tied = mesh_of({{{0, 0}, {quad_at({2, 0, 0}, 1), quad_at({-2, 0, 0}, 2)}}});
  cache.translucent_dirty = true;
  EXPECT_EQ(order(tied, {0, 0, 0}), 1u);
  EXPECT_EQ(order(tied, {0, 1, 0}), 1u);
  EXPECT_EQ(order(tied, {0, 2, 0}), 1u);
}

TEST_F(GpuCacheTest, ChunksComingAndGoingBeforeTheSameEyeKeepTheOrderOfAWholeSort) {
  // Quads on rings round the eye, so that many distances tie across chunks.
  const std::array<std::array<float, 3>, 4> ring{{{3, 0, 0}, {0, 0, -3}, {-3, 0, 0}, {0, 3, 0}}};
  const auto quads = [&](int first, int count, float far) {
    std::vector<TranslucentQuad> out;
    for (int i = first; i < first + count; ++i) {
      const auto& at = ring[static_cast<std::size_t>(i) % ring.size()];
      const float r = far + static_cast<float>(i % 3);
      out.push_back(
          quad_at({at[0] * r + 0.25f * static_cast<float>(i / 4 % 2), at[1] * r, at[2] * r}, static_cast<float>(i)));
    }
    return out;
  };
  const std::array<float, 3> eye{0.5f, 1, 0};
  const auto order = [&](const WorldMesh& mesh) {
    sync(mesh);
    const Result<void> done = terrain_cache::order_translucent(cache, renderer->device, renderer->queue, mesh, eye);
    ASSERT_TRUE(done) << done.error().to_string();
    const auto whole = terrain_cache::sort_translucent(mesh, eye, 1u << 24);
    ASSERT_TRUE(whole);
    EXPECT_EQ(cache.translucent_order, whole->centres);
    EXPECT_EQ(cache.translucent_vertex_count, whole->vertex_count);
  };
  WorldMesh mesh = mesh_of({{{0, 0}, quads(0, 24, 1)}, {{2, 0}, quads(24, 24, 1)}, {{4, 0}, quads(48, 24, 2)}});
  order(mesh);
  // One chunk's list replaced, one chunk gone, one come between the others, one come with none.
  WorldMesh next =
      mesh_of({{{0, 0}, quads(72, 30, 1)}, {{1, 0}, quads(102, 20, 1)}, {{2, 0}, quads(24, 24, 1)}, {{3, 0}, {}}});
  next.meshes.make_mut()[{2, 0}] = mesh.meshes->at({2, 0});
  order(next);
  // And every chunk gone.
  order(mesh_of({}));
}

// The translucent vertices are made piece by piece in memory the back end hands out, which may hold
// an earlier, larger order's bytes: every piece, from wherever it starts, holds exactly the quads of
// the whole sort there.
TEST_F(GpuCacheTest, TranslucentVerticesFilledInPiecesAreThoseOfAWholeSort) {
  const auto quads = [](int first, int count) {
    std::vector<TranslucentQuad> out;
    for (int i = first; i < first + count; ++i) {
      TranslucentQuad quad = quad_at({static_cast<float>(i % 7), static_cast<float>(i % 5), 1}, static_cast<float>(i));
      for (std::size_t k = 0; k < quad.vertices.size(); ++k) quad.vertices[k].uv = {static_cast<float>(k), 0.5f};
      out.push_back(quad);
    }
    return out;
  };
  const std::array<float, 3> eye{0.5f, 2, 0};
  std::vector<std::uint8_t> memory(40 * terrain_cache::kTranslucentQuadBytes, 0xAB);
  for (const WorldMesh& mesh : {mesh_of({{{0, 0}, quads(0, 25)}, {{1, 0}, quads(25, 15)}}),
                                mesh_of({{{0, 0}, quads(100, 9)}, {{3, 0}, quads(200, 2)}})}) {
    sync(mesh);
    ASSERT_TRUE(terrain_cache::order_translucent(cache, renderer->device, renderer->queue, mesh, eye));
    const auto whole = terrain_cache::sort_translucent(mesh, eye, 1u << 24);
    ASSERT_TRUE(whole);
    const gpu::Queue::BufferWrite write =
        terrain_cache::translucent_write(*cache.translucent_buffer, cache.translucent_sorted);
    ASSERT_EQ(write.size, whole->vertices.size() * terrain_cache::kVertexBytes);
    ASSERT_EQ(write.unit, terrain_cache::kTranslucentQuadBytes);
    // Pieces of 3, 1 and 5 quads, the last cut short by the end.
    const std::array<std::uint64_t, 3> pieces{3, 1, 5};
    for (std::uint64_t at = 0, i = 0; at < write.size; ++i) {
      const std::uint64_t size = std::min(pieces[i % pieces.size()] * write.unit, write.size - at);
      write.fill({memory.data() + at, static_cast<std::size_t>(size)}, at);
      at += size;
    }
    const auto expected = std::as_bytes(std::span(whole->vertices));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::byte*>(memory.data())));
  }
}

TEST_F(GpuCacheTest, BannerFlagsArePosedOncePerMoment) {
  BannerEntry banner;
  banner.flag_first = 36;
  banner.flag_end = 72;
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(
      ChunkPos{0, 0}, Shared<ChunkMesh>::make(
                          ChunkMesh{terrain_cache_vertices(72), make_shared_value<std::vector<TranslucentQuad>>(),
                                    make_shared_value<std::vector<ChestEntry>>(),
                                    make_shared_value<std::vector<BannerEntry>>(std::vector<BannerEntry>{banner})}));
  sync(mesh);
  const auto flags = [&](std::int64_t time, float partial) {
    EXPECT_TRUE(terrain_cache::pose_banner_flags(cache, renderer->queue, time, partial));
    return lines_starting(machine.backend.take_trace(), {"write_buffer"});
  };
  EXPECT_EQ(flags(10, 0.5f),
            (std::vector<std::string>{"write_buffer \"chunk terrain vertices\" offset=1440 size=1440"}));
  EXPECT_TRUE(flags(10, 0.5f).empty());
  EXPECT_EQ(flags(10, 0.75f).size(), 1u);
}

// A 16-pixel sprite of two frames of one tick each, and a still one: pixel (x, y) of frame f is
// (40 * f, x, y, 255).
Atlas terrain_cache_animated_atlas() {
  const auto frames = [](std::uint32_t count) {
    std::vector<std::uint8_t> rgba(16 * 16 * count * 4);
    for (std::uint32_t y = 0; y < 16 * count; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) {
        std::uint8_t* p = &rgba[(y * 16 + x) * 4];
        p[0] = static_cast<std::uint8_t>(40 * (y / 16)), p[1] = static_cast<std::uint8_t>(x),
        p[2] = static_cast<std::uint8_t>(y % 16), p[3] = 255;
      }
    return testing::encode_png(16, 16 * count, rgba);
  };
  const std::string sidecar = R"({"animation":{}})";
  const auto read = [&](std::string_view path) -> Result<std::optional<AssetWithMetadata>> {
    if (path.ends_with("/water.png"))
      return AssetWithMetadata{frames(2), std::vector<std::uint8_t>(sidecar.begin(), sidecar.end())};
    return AssetWithMetadata{frames(1), std::nullopt};
  };
  const std::vector<ResourceId> ids{*ResourceId::parse("block/water"), *ResourceId::parse("block/stone")};
  auto atlas = sprites::build_atlas(ids, read, 64);
  if (!atlas) ADD_FAILURE() << atlas.error().to_string();
  return atlas ? std::move(*atlas) : Atlas{};
}

TEST_F(GpuCacheTest, AnimatedAtlasIsSteppedInAPrivateCopyAndWrittenWhole) {
  WorldMesh mesh;
  mesh.atlas = Shared<Atlas>::make(terrain_cache_animated_atlas());
  ASSERT_TRUE(mesh.atlas->has_animations());
  const std::uint32_t width = mesh.atlas->width, height = mesh.atlas->height;
  gpu::TextureDescriptor d;
  d.label = "block atlas";
  d.size = {width, height, 1};
  d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
  const gpu::Texture texture = renderer->device.create_texture(d);
  machine.backend.take_trace();

  // The worker's result still holds the image: the frame steps a copy and keeps it in the mesh.
  const Shared<Atlas> published = mesh.atlas;
  const SpriteRect water = *published->sprite_uv(*ResourceId::parse("block/water"));
  const std::size_t corner = (std::size_t{water.y} * width + water.x) * 4;
  ASSERT_EQ(published->pixels[corner], 0);
  terrain_cache::animate_atlas(mesh, renderer->queue, texture, 1);
  EXPECT_EQ(machine.backend.take_trace(),
            (std::vector<std::string>{fmt::format("write_texture \"block atlas\" (0, 0, 0) {}x{}x1 bytes_per_row={}",
                                                  width, height, 4 * width)}));
  EXPECT_FALSE(Shared<Atlas>::same(mesh.atlas, published));
  EXPECT_EQ(mesh.atlas->pixels[corner], 40);
  EXPECT_EQ(published->pixels[corner], 0);

  // Held by the mesh alone: stepped in place; a tick that changes nothing writes the same image again.
  const Atlas* own = mesh.atlas.get();
  terrain_cache::animate_atlas(mesh, renderer->queue, texture, 2);
  EXPECT_EQ(mesh.atlas.get(), own);
  EXPECT_EQ(mesh.atlas->pixels[corner], 0);
  terrain_cache::animate_atlas(mesh, renderer->queue, texture, 4);
  EXPECT_EQ(count(machine.backend.take_trace(), "write_texture"), 2u);

  // No animated sprite, or no atlas: nothing is written.
  WorldMesh still;
  terrain_cache::animate_atlas(still, renderer->queue, texture, 1);
  still.atlas = Shared<Atlas>::make();
  terrain_cache::animate_atlas(still, renderer->queue, texture, 1);
  EXPECT_TRUE(machine.backend.take_trace().empty());
}

TEST_F(GpuCacheTest, LidProgressIsEasedIntoAQuarterTurn) {
  const ChestEntry chest{"south", 6, 12, IVec3{3, 1, 4}, {3, 1, 4}};
  WorldMesh mesh;
  mesh.meshes.make_mut().emplace(ChunkPos{0, 0}, chunk_mesh(terrain_cache_vertices(36), {chest}));
  sync(mesh);
  const auto posed = [&](std::vector<ChestLidEntry> lids, float partial) {
    EXPECT_TRUE(terrain_cache::pose_chest_lids(cache, renderer->queue, lids, partial));
    return count(machine.backend.take_trace(), "write_buffer");
  };
  EXPECT_EQ(posed({{{3, 1, 4}, {0.0f, 1.0f}}}, 1.0f), 1u);
  EXPECT_EQ(cache.entries.at({0, 0}).written_chest_angles.at({3, 1, 4}), -1.5707964f);
  // Half way between ticks: the eased angle, not the linear one.
  EXPECT_EQ(posed({{{3, 1, 4}, {0.0f, 1.0f}}}, 0.5f), 1u);
  EXPECT_EQ(cache.entries.at({0, 0}).written_chest_angles.at({3, 1, 4}),
            TickLerp::eased_quarter_turn({0.0f, 1.0f}, 0.5f));
  EXPECT_NE(TickLerp::eased_quarter_turn({0.0f, 1.0f}, 0.5f), -0.7853982f);
  // A shut lid is a zero angle: written back once.
  EXPECT_EQ(posed({{{3, 1, 4}, {0.0f, 0.0f}}}, 0.5f), 1u);
  EXPECT_TRUE(cache.entries.at({0, 0}).written_chest_angles.empty());
}

}  // namespace
}  // namespace loam
