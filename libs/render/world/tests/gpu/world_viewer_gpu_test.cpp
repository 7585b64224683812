/*
 * Takes a saved 5x5 chunk world through the reader, the mesh worker and the viewer to an
 * off-screen lavapipe surface, then edits one block and checks which chunks are meshed again.
 * StreamedGame sits in the middle: the stream delivers chunks into it, each terrain delivery
 * raises its revision, and view() passes world and revision on to the viewer. The picture counts
 * as current once the viewer's applied revision equals the game's, so a change to the world must
 * come with a new revision.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "render/chunks/mesh_worker.h"
#include "render/chunks/tests/chunk_pack.h"
#include "render/world/tests/game_view_builder.h"
#include "render/world/tests/gpu/lavapipe_factory.h"
#include "render/world/world_viewer.h"
#include "session/residency/chunk_stream.h"
#include "testing/fake_window.h"
#include "testing/idle_stream_game.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Green leads red by 160 and blue by 140, which leaves room for shading before the margin of 40 in
// the pixel check is lost.
constexpr std::array<std::uint8_t, 4> kGrassTop{40, 200, 60, 255};

// Stone with a grass top; a chest and a pond in the middle chunk.
testing::Compound terrain_chunk(std::int32_t x, std::int32_t z) {
  // Block indices run x first, then z, then y: index = y * 256 + z * 16 + x. Layers 0 to 2 are
  // stone, layer 3 is grass and everything above stays air.
  testing::SectionSpec spec;
  spec.block_palette = {testing::block_entry("voxelmoor:stone"), testing::block_entry("voxelmoor:grass_block"),
                        testing::block_entry("voxelmoor:air"),
                        testing::block_entry("voxelmoor:water", {{"level", "0"}}),
                        testing::block_entry("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}})};
  spec.block_indices.assign(4096, 2);
  for (std::size_t i = 0; i < 3 * 256; ++i) spec.block_indices[i] = 0;
  for (std::size_t i = 3 * 256; i < 4 * 256; ++i) spec.block_indices[i] = 1;
  if (x == 0 && z == 0) {
    // The pond replaces grass in layer 3 for x and z from 2 to 4, so its water lies within the
    // ground layer. The chest stands on the grass at (12, 4, 12), index 4 * 256 + 12 * 16 + 12 =
    // 1228.
    for (std::size_t pz = 2; pz < 5; ++pz)
      for (std::size_t px = 2; px < 5; ++px) spec.block_indices[3 * 256 + pz * 16 + px] = 3;
    spec.block_indices[4 * 256 + 12 * 16 + 12] = 4;
  }
  spec.biome_palette = {"voxelmoor:plains"};
  return testing::WorldBuilder::chunk_compound(x, z, {testing::section(spec)});
}

chunk_test::ChunkPack viewer_pack() {
  chunk_test::ChunkPack pack;
  // Grass uses the stone texture on its sides and bottom, so green appears on top faces only.
  // Stone is an even grey and cannot pass a check that asks for more green than red. The chest
  // model names just a particle texture and has no elements; its own textures are the ones under
  // entity/chest.
  pack.block("stone", chunk_test::cube("block/stone"))
      .block("grass_block",
             R"({"textures":{"top":"block/grass_top","side":"block/stone"},"elements":[{"from":[0,0,0],)"
             R"("to":[16,16,16],"faces":{"up":{"texture":"#top","cullface":"up"},)"
             R"("down":{"texture":"#side","cullface":"down"},"north":{"texture":"#side","cullface":"north"},)"
             R"("south":{"texture":"#side","cullface":"south"},"west":{"texture":"#side","cullface":"west"},)"
             R"("east":{"texture":"#side","cullface":"east"}}}]})")
      .block("chest", R"({"textures":{"particle":"block/stone"}})")
      .texture("block/stone", testing::solid_png(16, 16, {90, 90, 90, 255}))
      .texture("block/grass_top", testing::solid_png(16, 16, kGrassTop))
      .texture("block/water_still", chunk_test::translucent_png())
      .texture("block/water_flow", chunk_test::translucent_png())
      .texture("block/water_overlay", chunk_test::translucent_png())
      .texture("block/lava_still", chunk_test::opaque_png())
      .texture("block/lava_flow", chunk_test::opaque_png())
      .texture("entity/chest/normal", chunk_test::opaque_png(64))
      .texture("entity/chest/normal_left", chunk_test::opaque_png(64))
      .texture("entity/banner/banner_base", chunk_test::opaque_png(64))
      .texture("entity/banner/base", chunk_test::opaque_png(64));
  return pack;
}

// A game that installs every streamed chunk at once into the world it publishes, each install a
// new revision.
class StreamedGame final : public testing::IdleStreamGame {
 public:
  Shared<LoadedWorld> world = Shared<LoadedWorld>::make(LoadedWorld("voxelmoor:overworld"));
  // Counts changes to the world. One delivery for each of the 25 chunks brings it to 25, and the
  // edit later in the test makes it 26.
  std::uint64_t revision = 0;
  // Positions whose terrain has been delivered; entity and POI parts alone do not add one.
  std::set<ChunkPos> known;
  std::map<ChunkPos, EntitySlot> entities;
  std::map<ChunkPos, PoiSlot> poi;
  // Failures inside a delivery are gathered here and checked after the wait, since the callback
  // has no result to report them with.
  std::vector<std::string> problems;

  std::optional<ChunkPos> player_chunk() const override { return ChunkPos{0, 0}; }
  bool chunk_known(std::int32_t x, std::int32_t z) const override { return known.contains({x, z}); }
  // Null means that nothing has been delivered for the position, while a delivery without entities
  // leaves a slot marked absent. Map nodes do not move, so the pointer survives later deliveries,
  // though a repeat for the same chunk replaces what it points to.
  const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const override {
    const auto it = entities.find({x, z});
    return it == entities.end() ? nullptr : &it->second;
  }
  const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const override {
    const auto it = poi.find({x, z});
    return it == poi.end() ? nullptr : &it->second;
  }
  // Despite the name nothing is queued: the parts are in place when the call returns. The unnamed
  // heightmaps and read ticket are not used.
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> terrain,
                            std::optional<EntitySlot> entity_part, std::optional<PoiSlot> poi_part,
                            std::optional<SpawnHeightmaps>, std::optional<ReadTicket>) override {
    const ChunkPos at{x, z};
    if (terrain) {
      // A failed copy still marks the chunk as known and raises the revision, so the wait can
      // finish and the recorded problem is what fails the test.
      const auto copied = world.make_mut().copy_overlay_chunk(*terrain, x, z);
      if (!copied) problems.push_back("chunk not installed");
      known.insert(at);
      ++revision;
    }
    entities.insert_or_assign(at, entity_part ? std::move(*entity_part) : EntitySlot::absent());
    poi.insert_or_assign(at, poi_part ? std::move(*poi_part) : PoiSlot::absent());
  }
  const LoadedWorld* published_world() const override { return &*world; }

  GameView view() const {
    render_testing::GameViewBuilder builder;
    // The top of grass layer 3 is at y = 4, so the player stands on the ground in chunk (0, 0),
    // the same chunk that player_chunk() reports to the stream.
    builder.saved_world(world).player_at(8.0, 4.0, 14.0);
    builder.published.change_epoch = revision;
    return builder.build();
  }
};

class WorldViewerGpuTest : public ::testing::Test {
 protected:
  // Fixture members outlive the locals of the test body, so the log and the world directory are
  // still there when the viewer, the stream and the world handle are destroyed.
  testing::ValidationLog log;
  testing::FakeEventLoop loop;
  testing::TempDir dir;
};

// A saved world streamed by the real reader, meshed by the real worker and drawn off-screen.
TEST_F(WorldViewerGpuTest, StreamedWorldIsMeshedAndDrawn) {
  testing::WorldBuilder b(dir.path() / "world");
  b.level(testing::WorldBuilder::level_data());
  for (std::int32_t z = -2; z <= 2; ++z)
    for (std::int32_t x = -2; x <= 2; ++x) b.chunk(x, z, terrain_chunk(x, z));
  b.write();
  auto handle = WorldHandle::open_for_play(dir.path() / "world", DimensionId::parse("overworld").value());
  ASSERT_TRUE(handle) << handle.error().to_string();
  auto stream = chunk_stream::start_chunk_reader(*handle, {}, 2, {}, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();
  auto resources = Shared<GameResources>::make(test_support::open_resources(dir, viewer_pack().game));
  auto worker = mesh_worker::start_mesh_worker(resources);
  ASSERT_TRUE(worker) << worker.error().to_string();

  WorldViewerState viewer;
  // The backends must be in place before resumed(), which creates the window and the renderer.
  viewer.backends = testing::lavapipe_factory(log);
  viewer.mesh_worker.emplace(std::move(*worker));
  // Tilts the view down, so that the lower part of the picture shows the ground.
  viewer.pitch = -0.5f;
  StreamedGame game;
  // What the frame reads of the running game: an empty one, at the start of its tick.
  viewer.game = GameFrameValues{};
  loop.initial_size = {160, 90};
  loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
  ::testing::internal::CaptureStderr();
  world_viewer::resumed(viewer, loop);
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(viewer.error) << viewer.error->to_string();
  ASSERT_TRUE(viewer.renderer);

  // Streams and draws until the mesh of everything installed is on screen.
  const auto frames_until_current = [&] {
    std::string out;
    // A failure also returns true, which ends the wait at once instead of running into the
    // timeout. The text in `out` then says why, and the assertions after the call do the failing.
    const bool current = testing::wait_until(
        [&] {
          if (!chunk_stream::update(*stream, game)) {
            out += "stream failed";
            return true;
          }
          // The view is taken after the stream update, so the frame that follows already sees the
          // chunks just installed.
          viewer.view = game.view();
          ::testing::internal::CaptureStdout();
          Renderer::update_frame(viewer, loop);
          out += ::testing::internal::GetCapturedStdout();
          if (viewer.error) {
            out += viewer.error->to_string();
            return true;
          }
          // Both halves are needed. With three chunks installed and meshed the revisions already
          // agree, and with all 25 installed the last mesh may still be pending. After the edit
          // the count is 25 from the start, so the revision alone decides.
          return game.known.size() == 25 && viewer.frame.applied_revision == game.revision;
        },
        5ms);
    return current ? out : out + "timed out";
  };
  const std::string out = frames_until_current();
  EXPECT_THAT(game.problems, IsEmpty());
  ASSERT_EQ(game.known.size(), 25u) << out;
  EXPECT_THAT(out, HasSubstr(fmt::format("World play mesh updated: revision {}\n", game.revision)));
  // The renderer starts with a 1x1 atlas, and the real one takes its place once the meshes arrive.
  EXPECT_THAT(out, HasSubstr("World texture atlas resized: 1x1 -> "));
  ASSERT_TRUE(viewer.frame.mesh);
  EXPECT_EQ(viewer.frame.mesh->meshes->size(), 25u);

  const RgbaImage shown = viewer.renderer->surface.read_presented().value();
  ASSERT_EQ(shown.width, 160u);
  // Pixel (40, 80) of the 160x90 picture, near the bottom and left of the centre: byte (80 * 160 +
  // 40) * 4 = 51360.
  const std::size_t at = (std::size_t{80} * shown.width + 40) * 4;
  const int r = shown.pixels[at], g = shown.pixels[at + 1], bl = shown.pixels[at + 2];
  // Green is the middle byte in both RGBA and BGRA order and is compared with both neighbours, so
  // the check does not depend on the surface format.
  EXPECT_GT(g, r + 40) << r << " " << g << " " << bl;
  EXPECT_GT(g, bl + 40) << r << " " << g << " " << bl;

  // An edit in the middle of a chunk gives that chunk new vertices; the terrain cache uploads only
  // what changed.
  const Shared<ChunkMeshMap> before = viewer.frame.mesh->meshes;
  const BlockStateId stone = game.world->block_state_at(8, 0, 8).value();
  // Block (8, 3, 8) is grass well inside chunk (0, 0). Turning it to stone changes the texture of
  // its top face, and so the chunk's vertices, without touching a chunk border.
  ASSERT_TRUE(game.world.make_mut().set_block_state(8, 3, 8, stone));
  // The edit bypasses queue_chunk_delivery, so the revision has to be raised by hand; otherwise
  // the wait would end at once on the old mesh.
  ++game.revision;
  frames_until_current();
  ASSERT_EQ(viewer.frame.applied_revision, game.revision);
  std::vector<ChunkPos> remeshed;
  for (const auto& [pos, mesh] : *viewer.frame.mesh->meshes) {
    // Compares the identity of the vertex lists, not their contents: a chunk that was left alone
    // still shares its old list. `before` keeps the old lists alive, so a new list cannot turn up
    // at an old address.
    if (!Shared<std::vector<ChunkVertex>>::same(mesh->opaque, before->at(pos)->opaque)) remeshed.push_back(pos);
  }
  ASSERT_FALSE(remeshed.empty());
  EXPECT_EQ(remeshed.front(), (ChunkPos{0, 0}));
  // Neighbours whose mesh was made before all of their own neighbours had arrived may be made again
  // with it; nothing further away is.
  for (const ChunkPos pos : remeshed)
    EXPECT_LE(std::max(std::abs(pos.x), std::abs(pos.z)), 1) << pos.x << ", " << pos.z;

  // Releases the renderer and the mesh worker first, so the log also holds whatever their release
  // reports.
  viewer = {};
  EXPECT_THAT(log.take(), IsEmpty());
}

}  // namespace
}  // namespace loam
