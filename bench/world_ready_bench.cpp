// The opening as a player waits for it: from the play request of a saved world to every chunk within
// the render distance decoded, installed in the game, lit and meshed, its mesh taken up by the terrain
// cache. The world is shaped like a saved overworld: 24 sections from y -64, stone and ore below
// rolling grass hills, caves, lakes of water over sand, oak trunks, open sky above, with its stored
// light; the player stands in its middle. The request goes through the menu's preparation worker, and
// the chunk reader and the mesh worker run on the given number of threads each.
//
// Two arms. `BM_WorldReadyToPlay`, the baseline: render distance 12 over the few-block installation,
// the viewer on the recording GPU back end, its frames run back to back, the files as the fixture left
// them in the page cache. `BM_WorldReadyOnDriver`, as a player opens a world: the installation of a
// whole game's size (`testing::full_play_installation`), the world drawing on a hundred and more of its
// blocks, the viewer on the software Vulkan driver through an off-screen surface with the real pipelines
// and uploads, its frames paced as the program paces them (the loop waits for the pacer's next frame
// at the default frame rate, the game ticking on its own 50 ms clock), at the render distance given, the
// world one chunk wider; cold, every file of the world and the installation dropped from the page
// cache before each opening, or warm. It reports the first frame that draws terrain beside the whole view.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/saved_world/opening.h"
#include "app/saved_world/opening_services.h"
#include "bench/viewer_bench.h"
#include "persistence/world.h"
#include "platform/fs.h"
#include "platform/testing/system.h"
#include "render/chunks/mesh_worker.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/scoped_env.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

constexpr std::int32_t kRenderDistance = 12;
// One ring more than the view on disk, as a real world has land beyond what is streamed.
constexpr std::int32_t kWorldRadius = kRenderDistance + 1;
constexpr std::int32_t kMinY = -64;
constexpr std::int32_t kSections = 24;
constexpr std::int32_t kSeaLevel = 62;
const DimensionId kOverworld{"voxelmoor", "overworld"};

std::uint32_t mix(std::int32_t x, std::int32_t y, std::int32_t z) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x7FEB352Du ^
                    static_cast<std::uint32_t>(z) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

// The grass (or, under a lake, sand) top of a column.
std::int32_t surface(std::int32_t x, std::int32_t z) {
  return 64 + static_cast<std::int32_t>(std::lround(5.0 * std::sin(x * 0.061) + 4.0 * std::cos(z * 0.047)));
}

// The extra blocks of the whole-game installation a varied world draws on, by where they lie: kinds of
// stone in blobs, ores, ground in patches of the surface, and things standing on it.
constexpr std::size_t kStoneKinds = 40, kOreKinds = 24, kGroundKinds = 24, kStandingKinds = 48;

const char* extra_block(std::size_t index) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kStoneKinds + kOreKinds + kGroundKinds + kStandingKinds; ++i)
      all.push_back("voxelmoor:" + testing::full_installation_block(i));
    return all;
  }();
  return names.at(index).c_str();
}

// `varied`: the world of the driver arm, with the extra blocks among the few.
const char* block_at(std::int32_t x, std::int32_t y, std::int32_t z, bool varied) {
  const std::int32_t top = surface(x, z);
  const bool lake = top < kSeaLevel;
  if (y > top) {
    if (lake && y <= kSeaLevel) return "voxelmoor:water";
    if (!lake && mix(x, 0, z) % 89 == 0 && y <= top + 5) return "voxelmoor:oak_log";
    if (varied && !lake && y == top + 1 && mix(x, 1, z) % 23 == 0)
      return extra_block(kStoneKinds + kOreKinds + kGroundKinds + mix(x, 2, z) % kStandingKinds);
    return "voxelmoor:air";
  }
  if (y == top) {
    if (varied && !lake && mix(x >> 5, 0, z >> 5) % 4 != 0)
      return extra_block(kStoneKinds + kOreKinds + mix(x >> 4, 1, z >> 4) % kGroundKinds);
    return lake ? "voxelmoor:sand" : "voxelmoor:grass_block";
  }
  if (y >= top - 3) return lake ? "voxelmoor:sand" : "voxelmoor:dirt";
  if (y < top - 8 && y > kMinY + 4 && mix(x >> 3, y >> 2, z >> 3) % 13 == 0) return "voxelmoor:air";  // caves
  if (y < 16 && mix(x, y, z) % 97 == 0) return "voxelmoor:diamond_ore";
  if (varied && y < 48 && mix(x, y, z) % 61 == 0) return extra_block(kStoneKinds + mix(x, y + 7, z) % kOreKinds);
  if (varied && mix(x >> 3, y >> 3, z >> 3) % 3 == 0)
    return extra_block(mix(x >> 3, (y >> 3) + 1, z >> 3) % kStoneKinds);
  return "voxelmoor:stone";
}

void set_nibble(std::vector<std::int8_t>& light, std::size_t index, std::uint8_t level) {
  auto& byte = reinterpret_cast<std::uint8_t&>(light[index >> 1]);
  byte = index & 1 ? static_cast<std::uint8_t>((byte & 0x0F) | level << 4)
                   : static_cast<std::uint8_t>((byte & 0xF0) | level);
}

NbtTag chunk_at(std::int32_t cx, std::int32_t cz, bool varied) {
  // Sky light falls straight down: full through air, one less a block of water, none below a solid block.
  std::vector<std::uint8_t> sky(static_cast<std::size_t>(kSections) * 4096, 0);
  std::vector<const char*> blocks(sky.size());
  for (std::int32_t z = 0; z < 16; ++z) {
    for (std::int32_t x = 0; x < 16; ++x) {
      std::int32_t level = 15;
      for (std::int32_t y = kSections * 16 - 1; y >= 0; --y) {
        const std::size_t at = static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(z) * 16 + x;
        const char* block = block_at(cx * 16 + x, kMinY + y, cz * 16 + z, varied);
        const std::string_view name = block;
        if (name == "voxelmoor:water") {
          level = std::max(0, level - 1);
        } else if (name != "voxelmoor:air") {
          level = 0;
        }
        blocks[at] = block;
        sky[at] = static_cast<std::uint8_t>(level);
      }
    }
  }
  std::vector<NbtTag> sections;
  for (std::int32_t sy = 0; sy < kSections; ++sy) {
    testing::SectionSpec spec;
    spec.y = static_cast<std::int8_t>(sy + kMinY / 16);
    std::vector<std::string_view> palette;
    std::vector<std::uint32_t> indices(4096);
    std::vector<std::int8_t> light(2048, 0);
    for (std::size_t i = 0; i < 4096; ++i) {
      const std::size_t at = static_cast<std::size_t>(sy) * 4096 + i;
      const std::string_view name = blocks[at];
      auto it = std::find(palette.begin(), palette.end(), name);
      if (it == palette.end()) it = palette.insert(palette.end(), name);
      indices[i] = static_cast<std::uint32_t>(it - palette.begin());
      set_nibble(light, i, sky[at]);
    }
    for (std::string_view name : palette)
      spec.block_palette.push_back(name == "voxelmoor:water" ? testing::block_entry(name, {{"level", "0"}})
                                                             : testing::block_entry(name));
    if (palette.size() > 1) spec.block_indices = std::move(indices);
    spec.biome_palette = {"voxelmoor:plains"};
    spec.sky_light = std::move(light);
    if (palette.size() > 1 || palette.front() != "voxelmoor:air") spec.block_light = std::vector<std::int8_t>(2048, 0);
    sections.push_back(testing::section(spec));
  }
  testing::Compound chunk = testing::WorldBuilder::chunk_compound(cx, cz, std::move(sections));
  chunk.put("isLightOn", NbtTag(std::int8_t{1}));
  chunk.put("block_entities", testing::list(TagId::End, {}));
  return chunk;
}

struct Fixture {
  testing::TempDir dir;
  std::filesystem::path world = dir / "world";
  std::filesystem::path game = dir / "game";
  testing::TempDir gui_dir;
  Shared<GuiAssets> gui_assets = testing::fixture_gui_assets(gui_dir);
};

// The world of `radius` chunks round the player's over an installation: the few-block one, or with
// `varied` the whole game's, its extra blocks in the world.
std::unique_ptr<Fixture> build_fixture(std::int32_t radius, bool varied) {
  auto built = std::make_unique<Fixture>();
  const testing::PlayBuildHeight height{.min_y = kMinY, .height = kSections * 16};
  (varied ? testing::full_play_installation(height) : testing::rich_play_installation(height)).write(built->game);
  testing::Compound player;
  const double feet = surface(8, 8) + 1.0;
  player.put("Pos", testing::list(TagId::Double, {NbtTag(8.5), NbtTag(feet), NbtTag(8.5)}));
  player.put("Rotation", testing::list(TagId::Float, {NbtTag(0.0f), NbtTag(0.0f)}));
  player.put("OnGround", NbtTag(std::int8_t{1}));
  player.put("playerGameType", NbtTag(0));
  testing::Compound data = testing::WorldBuilder::level_data();
  testing::write_single_player(built->world, data, player.build());
  testing::WorldBuilder world(built->world);
  world.level(data.build());
  for (std::int32_t z = -radius; z <= radius; ++z)
    for (std::int32_t x = -radius; x <= radius; ++x) world.chunk(x, z, chunk_at(x, z, varied));
  world.write();
  return built;
}

const Fixture& fixture() {
  static const std::unique_ptr<Fixture> built = build_fixture(kWorldRadius, false);
  return *built;
}

// The driver arm's world for `render_distance`, one ring wider, built once.
const Fixture& varied_fixture(std::int32_t render_distance) {
  static std::map<std::int32_t, std::unique_ptr<Fixture>> built;
  std::unique_ptr<Fixture>& f = built[render_distance];
  if (!f) f = build_fixture(render_distance + 1, true);
  return *f;
}

// Where the run stands, read after every frame.
struct Readiness {
  std::int32_t render_distance = kRenderDistance;
  std::optional<std::uint64_t> complete_revision;  // the first published revision holding the whole view
  std::optional<std::chrono::steady_clock::time_point> complete_at;
  std::optional<std::chrono::steady_clock::time_point> renderer_at;       // the device and its pipelines made
  std::optional<std::chrono::steady_clock::time_point> first_terrain_at;  // the first frame drawing a chunk
  bool ready = false;
  std::size_t frames = 0;
};

bool holds_view(const LoadedWorld& world, std::int32_t distance) {
  for (std::int32_t z = -distance; z <= distance; ++z) {
    for (std::int32_t x = -distance; x <= distance; ++x) {
      const auto it = world.chunks.find(ChunkPos{x, z});
      if (it == world.chunks.end() || !it->second->light_on) return false;
    }
  }
  return true;
}

bool meshes_view(const WorldMesh& mesh, std::int32_t distance) {
  for (std::int32_t z = -distance; z <= distance; ++z)
    for (std::int32_t x = -distance; x <= distance; ++x)
      if (!mesh.meshes->contains(ChunkPos{x, z})) return false;
  return true;
}

void look(WorldViewer& viewer, Readiness& readiness) {
  ++readiness.frames;
  const Shared<PublishedView> view = viewer.loaded_game().published_view();
  const auto* world = std::get_if<Shared<LoadedWorld>>(&view->world);
  const std::int32_t distance = readiness.render_distance;
  if (!readiness.complete_revision && world && *world && holds_view(**world, distance)) {
    readiness.complete_revision = view->change_epoch;
    readiness.complete_at = std::chrono::steady_clock::now();
  }
  const FrameUpdateState& frame = viewer.render.frame;
  if (!readiness.renderer_at && viewer.render.renderer) readiness.renderer_at = std::chrono::steady_clock::now();
  // The draws were culled by the frame drawn in this wake-up or an earlier one (a mesh taken up
  // between frames records its draws afresh, unculled, until a frame draws them).
  if (!readiness.first_terrain_at && frame.terrain.culled_for && !frame.terrain.draws.empty())
    readiness.first_terrain_at = std::chrono::steady_clock::now();
  readiness.ready = readiness.complete_revision && frame.mesh &&
                    frame.applied_revision >= *readiness.complete_revision && frame.mesh_synced &&
                    meshes_view(*frame.mesh, distance);
}

// The reader thread of the last run holds the world's lock until it sees its stream closed.
void wait_for_world_lock(const std::filesystem::path& world) {
  while (!WorldHandle::open_for_play(world, kOverworld)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double mean_ms(double total, const benchmark::State& state) {
  return total / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

// One opening through `viewer`: the request through the menu's preparation worker with the mesh worker
// and chunk reader on `workers` threads each, then the viewer until the whole view is ready. With
// `drop_doubles` what only the test doubles keep goes after every frame. With `until_terrain_drawn` the
// viewer goes on past the ready view until a frame has drawn terrain: with the driver's shader cache
// cold, its pipelines can take longer to build than the whole view to mesh, and the first terrain
// frame then comes after it. None, with the run skipped, when the world did not open or the view was
// never ready.
struct Opening {
  std::chrono::steady_clock::time_point requested, opened_at, ready_at;
  Readiness readiness;

  double ms_to(std::chrono::steady_clock::time_point at) const {
    return std::chrono::duration<double, std::milli>(at - requested).count();
  }
};

std::optional<Opening> open_and_play(benchmark::State& state, bench::ViewerBench& viewer, const Fixture& f,
                                     const PlaySessionRequest& request, std::size_t workers, bool drop_doubles,
                                     bool until_terrain_drawn) {
  viewer.services.start_mesh_worker = [workers](Shared<GameResources> resources) {
    return mesh_worker::start_mesh_worker(std::move(resources), workers);
  };
  Opening opening;
  opening.readiness.render_distance = request.video.render_distance;
  std::optional<std::chrono::steady_clock::time_point> ready_at;
  viewer.services.after_frame_step = [&](WorldViewer& v, platform::ActiveEventLoop& loop) {
    if (drop_doubles) (void)viewer.take_doubles();
    look(v, opening.readiness);
    if (opening.readiness.ready && !ready_at) ready_at = std::chrono::steady_clock::now();
    if (!ready_at || (until_terrain_drawn && !opening.readiness.first_terrain_at)) return;
    loop.exit();
  };
  testing::QuietOutput quiet;
  opening.requested = std::chrono::steady_clock::now();
  Receiver<PreparationResult> prepared = world_tasks::start_saved_world_preparation(
      f.world, f.game, {}, request, f.gui_assets, default_opening_services(workers));
  std::optional<PreparationResult> answer = prepared.recv();
  opening.opened_at = std::chrono::steady_clock::now();
  if (!answer || !std::holds_alternative<SavedWorldLaunch>(*answer)) {
    state.SkipWithError("the saved world did not open");
    return std::nullopt;
  }
  viewer.run(world_tasks::unbox_session(std::move(std::get<SavedWorldLaunch>(*answer).session)));
  viewer.services.after_frame_step = nullptr;  // it holds this call's locals
  if (!ready_at) {
    state.SkipWithError("the view was never ready");
    return std::nullopt;
  }
  opening.ready_at = *ready_at;
  state.SetIterationTime(std::chrono::duration<double>(*ready_at - opening.requested).count());
  wait_for_world_lock(f.world);
  return opening;
}

void BM_WorldReadyToPlay(benchmark::State& state) {
  const auto workers = static_cast<std::size_t>(state.range(0));
  const Fixture& f = fixture();
  PlaySessionRequest request;
  request.video.render_distance = kRenderDistance;
  std::size_t frames = 0;
  double opened = 0, installed = 0;
  for (auto _ : state) {
    bench::ViewerBench viewer(false, 1'000'000);
    viewer.services.play.clock = [] { return std::chrono::steady_clock::now(); };
    const std::optional<Opening> opening = open_and_play(state, viewer, f, request, workers, false, false);
    if (!opening) return;
    frames = opening->readiness.frames;
    opened += opening->ms_to(opening->opened_at);
    installed += opening->ms_to(*opening->readiness.complete_at);
  }
  // When the preparation answered and when the game first published the whole view, on average.
  state.counters["opened_ms"] = mean_ms(opened, state);
  state.counters["installed_ms"] = mean_ms(installed, state);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["chunks"] = static_cast<double>((2 * kRenderDistance + 1) * (2 * kRenderDistance + 1));
}

BENCHMARK(BM_WorldReadyToPlay)
    ->ArgName("workers")
    ->Arg(8)
    ->Arg(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Drops every file of the world and the installation from the page cache.
bool evict_files(benchmark::State& state, const Fixture& f) {
  for (const std::filesystem::path& folder : {f.world, f.game}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      if (Result<void> evicted = platform::evict_from_file_cache(entry.path()); !evicted) {
        state.SkipWithError(evicted.error().to_string().c_str());
        return false;
      }
    }
  }
  return true;
}

// Frames allowed for one opening, with room to spare at the default 120 frames a second.
constexpr int kDriverFrameLimit = 20'000;

void BM_WorldReadyOnDriver(benchmark::State& state) {
  const auto workers = static_cast<std::size_t>(state.range(0));
  const auto distance = static_cast<std::int32_t>(state.range(1));
  const bool cold = state.range(2) != 0;
  std::optional<testing::ScopedEnv> driver;
  if (!bench::use_software_vulkan(state, driver)) return;
  const Fixture& f = varied_fixture(distance);
  PlaySessionRequest request;
  request.video.render_distance = static_cast<std::uint8_t>(distance);
  std::size_t frames = 0;
  double opened = 0, renderer = 0, installed = 0, first_terrain = 0;
  for (auto _ : state) {
    if (cold && !evict_files(state, f)) return;
    bench::ViewerBench viewer(true, kDriverFrameLimit, gpu::Backend::Vulkan);
    // No stepped clock and no wake-up between frames: the loop sleeps until the pacer's next frame
    // or the longest wait, as the program's own loop does, and the game reads the steady clock.
    viewer.machine.loop.on_idle = nullptr;
    viewer.services.play.clock = [] { return std::chrono::steady_clock::now(); };
    const std::optional<Opening> opening = open_and_play(state, viewer, f, request, workers, true, true);
    if (!opening) return;
    const Readiness& readiness = opening->readiness;
    if (!readiness.first_terrain_at || !readiness.renderer_at) {
      state.SkipWithError("no frame drew terrain");
      return;
    }
    frames = readiness.frames;
    opened += opening->ms_to(opening->opened_at);
    renderer += opening->ms_to(*readiness.renderer_at);
    first_terrain += opening->ms_to(*readiness.first_terrain_at);
    installed += opening->ms_to(*readiness.complete_at);
  }
  // On average: when the preparation answered, when the viewer had its renderer, when a frame first
  // drew terrain, and when the game first published the whole view; the iteration time is the whole
  // view meshed and taken up.
  state.counters["opened_ms"] = mean_ms(opened, state);
  state.counters["renderer_ms"] = mean_ms(renderer, state);
  state.counters["first_terrain_ms"] = mean_ms(first_terrain, state);
  state.counters["installed_ms"] = mean_ms(installed, state);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["chunks"] = static_cast<double>((2 * distance + 1) * (2 * distance + 1));
}

BENCHMARK(BM_WorldReadyOnDriver)
    ->ArgNames({"workers", "distance", "cold"})
    ->Args({8, 12, 1})
    ->Args({8, 12, 0})
    ->Args({8, 32, 1})
    ->Args({8, 32, 0})
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace loam
