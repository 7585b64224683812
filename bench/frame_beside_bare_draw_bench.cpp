// How close the saved-world frame comes to what the software Vulkan driver can draw of its vertices.
// The saved-world viewer plays a world of rolling hills at render distance 12 or 32 on lavapipe at
// 1280x720 through an off-screen surface, as the program's play loop runs it: no wait for the GPU
// after a frame (the surface lets as many frames be in flight as the program's own), the game's clock
// the steady clock, so the game ticks every 50 ms of elapsed time however many frames that takes, and
// the frame rate uncapped, as a player who lifts the limit sets it, so that what is timed is the
// frame's work rather than the pacer's waits. Once the world stands whole, blocks of real frames (the
// game's step, the frame update, the uploads, the interface and every pass) alternate with blocks of
// bare frames on the same device: every vertex the real frame draws, from the same buffers and ranges,
// through shaders that only place each vertex and paint a flat tint. In one pass into the surface's
// next texture with the same depth buffer: the sky's discs, fan, bodies and stars by their own
// matrices, the opaque and cut-out terrain by the cached draws' ranges, the entities (dropped items,
// item models on the ground, experience orbs), the translucent terrain blended; then the hand in a
// pass of its own that clears the depth, as the real one does. The installation gives the overworld
// its sky (a biome registry with the sky, fog and water fog colours, the day timeline, the Sun's and
// Moon's textures) and the world its dimensions' settings and clear weather, so the sky draws its
// discs, sunrise fan, Sun, Moon and stars; three items lie on the grass ahead of the player and an
// experience orb beyond them. The counters give each kind's vertices and the sky's and entities'
// draws: the bare frame takes them from what the real frame last drew, so both drew them. What is
// left to the real frame is its other work: textures, light, fog, the cut-out test, the sky's
// composite, the overlays and the CPU.
// Each block ends once the GPU has drawn it, so frames overlap inside a block as the program's do and
// never across blocks; the time the bare blocks take is kept off the game's clock, so the game never
// catches up on them. The CPU time is the frame thread's own, the driver's rasterising threads left
// out, and the process's (the driver's work among it) shifts less with the machine's load than the wall
// time does. The ratio is the median over the blocks of a real block's frame time over the bare
// block's after it. It runs on Vulkan, and on Direct3D 12 where the build has it (the Windows build
// under Wine, whose Direct3D 12 draws on the same lavapipe; scripts/bench-windows runs both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bare_item_shader_wgsl.h"
#include "bare_placed_shader_wgsl.h"
#include "bare_terrain_shader_wgsl.h"
#include "bench/viewer_bench.h"
#include "gui/frame_pacer.h"
#include "platform/thread.h"
#include "render/world/pass_support.h"
#include "render/world/terrain_pipelines.h"
#include "testing/play_installation.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// Frames allowed for the world to stream and mesh before the run gives up.
constexpr int kSettleLimit = 20'000;
// Frames in a row with the mesh caught up with the game before timing starts.
constexpr int kSettledFrames = 20;
// Blocks of each kind, alternated, and the frames of a block.
constexpr int kBlocks = 7;
constexpr int kBlockFrames = 40;
constexpr gpu::Timeout kGpuWait = std::chrono::seconds(30);

// Per frame, one entry a block.
struct Block {
  double wall_ms = 0;
  double cpu_ms = 0;          // the frame thread's
  double process_cpu_ms = 0;  // every thread's, the driver's among them
};

// The vertices a frame draws (indices, for the indexed chunks), by what they are, and its draw calls.
struct FrameVertices {
  double opaque = 0;
  double cut_out = 0;
  double translucent = 0;
  double entities = 0;
  double hand = 0;
  double sky = 0;
  double terrain_draws = 0;
  double entity_draws = 0;
  double sky_draws = 0;
  double chunks = 0;
};

struct Figures {
  std::vector<Block> real;
  std::vector<Block> bare;
  FrameVertices drawn;  // as the last bare block drew them
  std::uint64_t ticks = 0;
  double real_seconds = 0;  // the real blocks' wall time, the game's clock's whole advance in them
};

// The clocks a block reads at its start and end.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::chrono::nanoseconds cpu = platform::current_thread_cpu_time();
  std::chrono::nanoseconds process_cpu = platform::process_cpu_time();

  Block per_frame(int frames) const {
    const std::chrono::duration<double, std::milli> wall_spent = std::chrono::steady_clock::now() - wall;
    const std::chrono::duration<double, std::milli> cpu_spent = platform::current_thread_cpu_time() - cpu;
    const std::chrono::duration<double, std::milli> process_spent = platform::process_cpu_time() - process_cpu;
    return {wall_spent.count() / frames, cpu_spent.count() / frames, process_spent.count() / frames};
  }
};

// The game's clock: the steady clock, as the program's, less the time set aside for the bare blocks.
struct GameClock {
  std::chrono::steady_clock::duration set_aside{};
  platform::Instant now() const { return std::chrono::steady_clock::now() - set_aside; }
};

// Waits until everything submitted so far has run: an empty submission completes after all before it.
bool wait_for_gpu(const Renderer& renderer) {
  const gpu::SubmissionIndex fence = renderer.queue.submit({});
  return renderer.device.poll(fence, kGpuWait).has_value();
}

gpu::DepthStencilState depth_state(bool write, gpu::CompareFunction compare = gpu::CompareFunction::LessEqual) {
  gpu::DepthStencilState depth;
  depth.format = gpu::TextureFormat::Depth32Float;
  depth.depth_write_enabled = write;
  depth.depth_compare = compare;
  return depth;
}

// A position at offset 0 of a vertex of `stride` bytes, and its tint at 24 when it has one.
gpu::VertexBufferLayout positions(std::uint64_t stride, bool tinted) {
  gpu::VertexBufferLayout layout{stride, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}};
  if (tinted) layout.attributes.push_back({gpu::VertexFormat::Float32x3, 24, 3});
  return layout;
}

// One draw of the bare frame outside the terrain bundle: what places it, its vertices and copies.
struct BareDrawCall {
  const gpu::RenderPipeline* pipeline = nullptr;
  gpu::BindGroup placement;
  gpu::Buffer vertices;
  gpu::Range range;
  gpu::Buffer instances;  // the item models' copies; none for a single copy
  gpu::Range copies{0, 1};
};

// The pass-through pipelines over the renderer's camera and the sky's and hand's own matrices.
struct BareDraw {
  gpu::BindGroupLayout layout;
  gpu::PipelineLayout pipeline_layout;
  gpu::ShaderModule terrain_shader;
  gpu::ShaderModule placed_shader;
  gpu::ShaderModule item_shader;
  gpu::BindGroup camera;
  gpu::RenderPipeline terrain;
  gpu::RenderPipeline blended;
  gpu::RenderPipeline items;
  gpu::RenderPipeline hand;
  // The sky's vertices: discs and stars, the sunrise fan, the Sun and the Moon.
  gpu::RenderPipeline sky_positions;
  gpu::RenderPipeline sky_fan;
  gpu::RenderPipeline sky_bodies;

  // This block's draws, taken from the renderer as the last real frame left it.
  std::optional<gpu::RenderBundle> terrain_draws;
  std::vector<BareDrawCall> sky;
  std::vector<BareDrawCall> world;  // after the terrain: entities and translucent terrain, in the real order
  std::vector<BareDrawCall> hands;

  explicit BareDraw(const Renderer& r) {
    const gpu::Device& device = r.device;
    layout = device.create_bind_group_layout(
        {"bare placement bindings", {pass_support::uniform_entry(0, gpu::ShaderStage::Vertex)}});
    camera = placement(r, r.camera_buffer);
    pipeline_layout = device.create_pipeline_layout({"bare pipeline layout", {layout}});
    terrain_shader = device.create_shader_module("bare terrain shader", shaders::bare_terrain_shader_wgsl());
    placed_shader = device.create_shader_module("bare placed shader", shaders::bare_placed_shader_wgsl());
    item_shader = device.create_shader_module("bare item shader", shaders::bare_item_shader_wgsl());
    const auto make = [&](std::string label, const gpu::ShaderModule& shader, std::string fragment,
                          std::vector<gpu::VertexBufferLayout> buffers, std::optional<gpu::BlendState> blend,
                          gpu::DepthStencilState depth) {
      gpu::RenderPipelineDescriptor d;
      d.label = std::move(label);
      d.layout = pipeline_layout;
      d.vertex = {shader, "bare_vertex", std::move(buffers)};
      d.depth_stencil = depth;
      d.fragment =
          gpu::FragmentState{shader, std::move(fragment), {{r.surface_config.format, blend, gpu::ColorWrite::All}}};
      return device.create_render_pipeline(d);
    };
    const gpu::BlendState alpha = gpu::BlendState::alpha_blending();
    // Blending and depth as the real pipelines have them: that much of their cost is the GPU's own.
    terrain = make("bare terrain pipeline", terrain_shader, "bare_fragment", {positions(kChunkVertexStride, true)},
                   std::nullopt, depth_state(true));
    blended = make("bare translucent pipeline", terrain_shader, "bare_blended_fragment",
                   {positions(kChunkVertexStride, true)}, alpha, depth_state(false));
    gpu::VertexBufferLayout copies{kGroundItemInstanceStride, gpu::VertexStepMode::Instance, {}};
    for (std::uint32_t i = 0; i < 4; ++i) copies.attributes.push_back({gpu::VertexFormat::Float32x4, 16 * i, 5 + i});
    items = make("bare item pipeline", item_shader, "bare_fragment", {positions(kGroundItemVertexStride, true), copies},
                 alpha, depth_state(true));
    hand = make("bare hand pipeline", placed_shader, "bare_fragment", {positions(kGroundItemVertexStride, false)},
                alpha, depth_state(true));
    // The sky lies behind everything: drawn first, it neither tests nor writes depth.
    const gpu::DepthStencilState behind = depth_state(false, gpu::CompareFunction::Always);
    sky_positions = make("bare sky pipeline", placed_shader, "bare_fragment", {positions(12, false)}, alpha, behind);
    sky_fan = make("bare sunrise pipeline", placed_shader, "bare_fragment", {positions(sizeof(SunriseVertex), false)},
                   alpha, behind);
    sky_bodies = make("bare celestial body pipeline", placed_shader, "bare_fragment",
                      {positions(sizeof(CelestialVertex), false)}, alpha, behind);
  }

  gpu::BindGroup placement(const Renderer& r, const gpu::Buffer& uniform) const {
    return r.device.create_bind_group({"bare placement", layout, {{0, uniform}}});
  }

  // The draws of the frame the renderer last drew, and their vertices; outside the timing, as the real
  // frame's bundle and bind groups are made only when what they hold changes.
  FrameVertices take_draws(const Renderer& r, const terrain_cache::TerrainGpuCache& cache) {
    FrameVertices counted;
    sky.clear();
    world.clear();
    hands.clear();
    const auto add = [&](std::vector<BareDrawCall>& to, double& count, BareDrawCall call) {
      count += (call.range.end - call.range.start) * (call.copies.end - call.copies.start);
      if (&count == &counted.sky) ++counted.sky_draws;
      if (&count == &counted.entities) ++counted.entity_draws;
      to.push_back(std::move(call));
    };

    // The sky, as the celestial pass draws it.
    if (const std::optional<StarRenderer>& stars = r.sky_passes.sky) {
      const auto disc = [&](const SkyDisc& d) {
        add(sky, counted.sky, {&sky_positions, placement(r, d.uniform), d.vertices, {0, star_render::kDiscVertices}});
      };
      if (stars->top_sky.kind != TopSkyState::Kind::Off) disc(stars->top_disc);
      if (stars->sunrise.drawn()) {
        add(sky, counted.sky,
            {&sky_fan,
             placement(r, stars->sunrise.uniform),
             stars->sunrise.vertex_buffer,
             {0, sunrise_render::kFanVertices}});
      }
      for (const std::optional<CelestialBody>* body : {&r.sky_passes.sun, &r.sky_passes.moon}) {
        if (!*body || !(*body)->visible) continue;
        const std::uint32_t first = 6 * (*body)->sprite_index;
        add(sky, counted.sky,
            {&sky_bodies, placement(r, (*body)->uniform), (*body)->vertex_buffer, {first, first + 6}});
      }
      if (stars->stars && stars->stars->brightness > 0.0f) {
        add(sky, counted.sky,
            {&sky_positions, placement(r, stars->star_uniform), stars->star_vertices, {0, stars->star_vertex_count}});
      }
      if (stars->dark_disc_shown) disc(stars->dark_disc);
    }

    // The opaque and cut-out terrain: the cached draws' ranges, split where the real bundle switches
    // between its solid and its cutting pipeline.
    gpu::RenderBundleEncoder encoder = r.device.create_render_bundle_encoder(
        gpu::RenderBundleEncoderDescriptor{.label = "bare terrain draws",
                                           .color_formats = {r.surface_config.format},
                                           .depth_stencil_format = gpu::TextureFormat::Depth32Float,
                                           .sample_count = 1,
                                           .depth_read_only = false,
                                           .stencil_read_only = true});
    encoder.set_pipeline(terrain);
    encoder.set_bind_group(0, camera);
    bool indices_bound = false;
    std::optional<ChunkPos> bound;
    for (const terrain_cache::ChunkDraw& draw : cache.draws) {
      const terrain_cache::ChunkGpuEntry& entry = cache.entries.at(draw.pos);
      if (bound != draw.pos) {
        encoder.set_vertex_buffer(0, *entry.vertex_buffer);
        bound = draw.pos;
        ++counted.chunks;
      }
      std::vector<terrain_alpha::DrawPiece> pieces{{draw.vertices, false}};
      if (entry.solid_runs) {
        pieces = terrain_alpha::split_draw(draw.vertices, *entry.solid_runs, 6 * terrain_cache::kMinSolidQuads);
      }
      for (const terrain_alpha::DrawPiece& piece : pieces) {
        (piece.solid ? counted.opaque : counted.cut_out) += piece.vertices.end - piece.vertices.start;
        ++counted.terrain_draws;
        if (entry.indexed && cache.quad_indices) {
          if (!indices_bound) encoder.set_index_buffer(*cache.quad_indices, gpu::IndexFormat::Uint32);
          indices_bound = true;
          encoder.draw_indexed(piece.vertices, 0, {0, 1});
        } else {
          encoder.draw(piece.vertices, {0, 1});
        }
      }
    }
    terrain_draws = encoder.finish(gpu::RenderBundleDescriptor{"bare terrain draws"});

    // The entities and the translucent terrain, in the terrain pass's order.
    if (r.dropped_items && r.dropped_items->vertex_buffer && r.dropped_items->vertex_count != 0) {
      add(world, counted.entities,
          {&terrain, camera, r.dropped_items->vertex_buffer, {0, r.dropped_items->vertex_count}});
    }
    if (r.ground_items && r.ground_items->instance_buffer) {
      for (const GroundItemDraw& draw : r.ground_items->draw_list) {
        for (const GroundItemMaterial& material : draw.model->materials) {
          add(world, counted.entities,
              {&items,
               camera,
               material.vertices,
               {0, material.vertex_count},
               r.ground_items->instance_buffer,
               {draw.first, draw.end}});
        }
      }
    }
    if (r.translucent_vertex_count != 0 && r.translucent_vertices) {
      add(world, counted.translucent, {&blended, camera, r.translucent_vertices, {0, r.translucent_vertex_count}});
    }
    if (r.orbs && r.orbs->vertex_buffer && r.orbs->vertex_count != 0) {
      add(world, counted.entities, {&blended, camera, r.orbs->vertex_buffer, {0, r.orbs->vertex_count}});
    }

    // The hand, as the first-person pass draws it.
    const FirstPersonPass& held = r.first_person;
    if (!r.hide_hud && held.state.visible && held.arm_meshes) {
      for (const ScreenSide side : kScreenSides) {
        const std::size_t s = static_cast<std::size_t>(side);
        const BareDrawCall on_side{&hand, placement(r, held.transform_buffers[s]), {}, {}};
        const auto mesh = [&](const FirstPersonMesh& m) {
          BareDrawCall call = on_side;
          call.vertices = m.vertices;
          call.range = {0, m.vertex_count};
          add(hands, counted.hand, std::move(call));
        };
        const std::optional<Shared<ItemModel>>& model =
            side == held.state.main_side ? held.state.main_hand : held.state.off_hand;
        if (model && *model) {
          if (const FirstPersonItemMeshes* entry = held.meshes_of(*model)) {
            for (const FirstPersonMesh& m : entry->meshes) mesh(m);
          }
        } else if (side == held.state.main_side && !held.state.main_hand_has_stack) {
          mesh((*held.arm_meshes)[s]);
        }
      }
    }
    return counted;
  }

  static void draw(const gpu::RenderPass& pass, const BareDrawCall& call) {
    pass.set_pipeline(*call.pipeline);
    pass.set_bind_group(0, call.placement);
    pass.set_vertex_buffer(0, call.vertices);
    if (call.instances) pass.set_vertex_buffer(1, call.instances);
    pass.draw(call.range, call.copies);
  }

  // One frame of this block's draws, presented.
  bool frame(const Renderer& r) const {
    gpu::SurfaceTexture target = r.surface.get_current_texture();
    if (!target.texture) return false;
    const gpu::TextureView view = target.texture.create_view();
    const gpu::CommandEncoder encoder = r.device.create_command_encoder("bare frame encoder");
    {
      gpu::RenderPassDescriptor d;
      d.label = "bare world pass";
      d.color_attachments = {{.view = view,
                              .load_op = gpu::LoadOp::Clear,
                              .store_op = gpu::StoreOp::Store,
                              .clear_value = {r.clear_color[0], r.clear_color[1], r.clear_color[2], 1.0}}};
      d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = r.depth_buffer.view};
      const gpu::RenderPass pass = encoder.begin_render_pass(d);
      for (const BareDrawCall& call : sky) draw(pass, call);
      if (terrain_draws) pass.execute_bundles(std::span(&*terrain_draws, 1));
      for (const BareDrawCall& call : world) draw(pass, call);
      pass.end();
    }
    if (!hands.empty()) {
      gpu::RenderPassDescriptor d;
      d.label = "bare hand pass";
      d.color_attachments = {{.view = view, .load_op = gpu::LoadOp::Load, .store_op = gpu::StoreOp::Store}};
      d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = r.depth_buffer.view};
      const gpu::RenderPass pass = encoder.begin_render_pass(d);
      for (const BareDrawCall& call : hands) draw(pass, call);
      pass.end();
    }
    r.queue.submit({encoder.finish()});
    target.present();
    return true;
  }
};

// The world's size and the view's.
struct PlayedWorld {
  std::uint32_t render_distance = 12;
  std::int32_t chunks_around = 12;  // written on each side of the player's chunk, and one more on the low side
};

// Plays `played` on `backend` until it stands, then the alternated blocks; empty when the world did
// not open, never settled or the GPU failed.
std::optional<Figures> play_blocks(const testing::TempDir& dir, PlayedWorld played, gpu::Backend backend) {
  testing::PlayWorldOptions options;
  options.first_chunk = -played.chunks_around - 1;
  options.last_chunk = played.chunks_around;
  const std::filesystem::path world = testing::write_play_world(dir / "world", options);
  testing::write_play_dimension_data(world);
  testing::write_play_entities(world);
  testing::GameFolderBuilder installation = testing::rich_play_installation();
  const std::filesystem::path game = testing::add_play_sky(installation).write(dir / "game");
  PlaySessionRequest request;
  request.video.render_distance = played.render_distance;
  request.video.max_fps = frame_pacer::kUnlimitedRate;
  // Standing still for a minute would otherwise lower the rate to the idle one.
  request.video.inactivity_fps_limit = InactivityFpsLimit::Minimized;
  request.preload_radius = played.render_distance;
  testing::TempDir gui_dir;
  std::unique_ptr<PreparedPlaySession> session = bench::prepare_saved_world(world, game, request, gui_dir);
  if (!session) return std::nullopt;

  GameClock game_clock;
  bench::ViewerBench viewer(true, kSettleLimit + kBlocks * (kBlockFrames + 1), backend);
  // At an uncapped rate the loop polls, and a wake-up that finds the GPU busy draws nothing: the bound
  // on the loop's batches must leave room for those wake-ups between the frames.
  viewer.machine.loop.max_batches = 20'000'000;
  viewer.services.play.clock = [&game_clock] { return game_clock.now(); };
  Figures figures;
  std::optional<BareDraw> bare;
  bool failed = false, settled = false;
  int frames = 0, in_a_row = 0;
  std::uint64_t ticks_at_start = 0;
  // A wake-up that finds the GPU still busy with the frames in flight draws nothing, so a real block
  // counts the frames the loop asked the window to draw, not its wake-ups.
  const auto redraws = [&viewer] { return viewer.machine.loop.window().redraw_requests; };
  int redraws_at_start = 0;
  Stopwatch watch;
  const auto start_real_block = [&](const WorldViewer& viewed) {
    ticks_at_start = viewed.loaded_game().driver.ticks_completed;
    redraws_at_start = redraws();
    watch = Stopwatch{};
  };
  viewer.services.after_frame_step = [&](WorldViewer& viewed, platform::ActiveEventLoop& loop) {
    (void)viewer.take_doubles();
    ++frames;
    if (!settled) {
      in_a_row = bench::caught_up(viewed) ? in_a_row + 1 : 0;
      if (frames >= kSettleLimit) loop.exit();
      if (in_a_row < kSettledFrames) return;
      settled = true;
      if (!viewed.render.renderer) return loop.exit();
      bare.emplace(*viewed.render.renderer);
      failed = !wait_for_gpu(*viewed.render.renderer);
      if (failed) return loop.exit();
      return start_real_block(viewed);
    }
    if (redraws() - redraws_at_start < kBlockFrames) return;
    const Renderer& renderer = *viewed.render.renderer;
    // A block ends once the GPU has drawn all of it.
    if (!wait_for_gpu(renderer)) {
      failed = true;
      return loop.exit();
    }
    const Block real = watch.per_frame(kBlockFrames);
    figures.real.push_back(real);
    figures.ticks += viewed.loaded_game().driver.ticks_completed - ticks_at_start;
    figures.real_seconds += real.wall_ms * kBlockFrames / 1000;

    const std::chrono::steady_clock::time_point bare_start = std::chrono::steady_clock::now();
    figures.drawn = bare->take_draws(renderer, viewed.render.frame.terrain);
    watch = Stopwatch{};
    for (int i = 0; i < kBlockFrames; ++i) {
      if (!bare->frame(renderer)) {
        failed = true;
        return loop.exit();
      }
    }
    if (!wait_for_gpu(renderer)) {
      failed = true;
      return loop.exit();
    }
    figures.bare.push_back(watch.per_frame(kBlockFrames));
    game_clock.set_aside += std::chrono::steady_clock::now() - bare_start;
    if (static_cast<int>(figures.bare.size()) == kBlocks) return loop.exit();
    start_real_block(viewed);
  };
  viewer.run(std::move(session));
  if (failed || static_cast<int>(figures.bare.size()) < kBlocks) return std::nullopt;
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(benchmark::State& state, const std::string& kind, const std::vector<Block>& blocks) {
  std::vector<double> wall, cpu, process_cpu;
  for (const Block& b : blocks) {
    wall.push_back(b.wall_ms);
    cpu.push_back(b.cpu_ms);
    process_cpu.push_back(b.process_cpu_ms);
  }
  state.counters[kind + "_wall_ms_min"] = *std::min_element(wall.begin(), wall.end());
  state.counters[kind + "_wall_ms_median"] = median(wall);
  state.counters[kind + "_fps"] = 1000.0 / median(wall);
  state.counters[kind + "_cpu_ms_min"] = *std::min_element(cpu.begin(), cpu.end());
  state.counters[kind + "_cpu_ms_median"] = median(cpu);
  state.counters[kind + "_process_cpu_ms_median"] = median(process_cpu);
}

void frame_beside_bare_draw(benchmark::State& state, gpu::Backend backend) {
  std::optional<testing::ScopedEnv> driver;
  if (!bench::use_software_vulkan(state, driver)) return;
  const PlayedWorld played{static_cast<std::uint32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))};
  std::optional<Figures> figures;
  for (auto _ : state) {
    testing::TempDir dir;
    figures = play_blocks(dir, played, backend);
  }
  if (!figures) {
    state.SkipWithError("the saved world did not open, never settled or the GPU failed");
    return;
  }
  report(state, "real", figures->real);
  report(state, "bare", figures->bare);
  // Each real block against the bare block right after it, which ran under the same load of the
  // machine; the median of those.
  std::vector<double> wall_ratios, process_ratios;
  for (std::size_t i = 0; i < figures->real.size(); ++i) {
    wall_ratios.push_back(figures->real[i].wall_ms / figures->bare[i].wall_ms);
    process_ratios.push_back(figures->real[i].process_cpu_ms / figures->bare[i].process_cpu_ms);
  }
  state.counters["ratio"] = median(wall_ratios);
  state.counters["ratio_min"] = *std::min_element(wall_ratios.begin(), wall_ratios.end());
  state.counters["process_cpu_ratio"] = median(process_ratios);
  // The game's ticks in the real blocks against the 20 a second of its clock: fewer only where a frame
  // outlasts the five ticks one frame may run.
  state.counters["ticks_per_second"] = static_cast<double>(figures->ticks) / figures->real_seconds;
  state.counters["ticks_per_frame"] =
      static_cast<double>(figures->ticks) / static_cast<double>(figures->real.size() * kBlockFrames);
  const FrameVertices& drawn = figures->drawn;
  state.counters["chunks_drawn"] = drawn.chunks;
  state.counters["terrain_draws"] = drawn.terrain_draws;
  state.counters["opaque_vertices"] = drawn.opaque;
  state.counters["cut_out_vertices"] = drawn.cut_out;
  state.counters["translucent_vertices"] = drawn.translucent;
  state.counters["entity_vertices"] = drawn.entities;
  state.counters["hand_vertices"] = drawn.hand;
  state.counters["sky_vertices"] = drawn.sky;
  state.counters["entity_draws"] = drawn.entity_draws;
  state.counters["sky_draws"] = drawn.sky_draws;
}
void BM_FrameBesideBareDraw(benchmark::State& state) { frame_beside_bare_draw(state, gpu::Backend::Vulkan); }
void BM_FrameBesideBareDrawOnDirect3D12(benchmark::State& state) {
  frame_beside_bare_draw(state, gpu::Backend::Direct3D12);
}
// Arguments: the render distance, and the chunks written on each side of the player's (as many as the
// render distance fills the view; 2 is a world six chunks wide).
void world_sizes(benchmark::internal::Benchmark* b) {
  b->Args({12, 12})->Args({32, 32})->Args({12, 2})->ArgNames({"render_distance", "chunks_around"});
  b->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK(BM_FrameBesideBareDraw)->Apply(world_sizes);
BENCHMARK(BM_FrameBesideBareDrawOnDirect3D12)->Apply(world_sizes);

}  // namespace
}  // namespace loam
