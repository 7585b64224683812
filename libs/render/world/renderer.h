#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gpu/device_lost_flag.h"
#include "gpu/gpu.h"
#include "gpu/gui_scale_binding.h"
#include "gpu/screenshot.h"
#include "gpu/texture_blitter.h"
#include "platform/window.h"
#include "render/world/consume_particle_render.h"
#include "render/world/first_person.h"
#include "render/world/ground_items.h"
#include "render/world/gui_overlay.h"
#include "render/world/item_render.h"
#include "render/world/orb_render.h"
#include "render/world/sky_passes.h"
#include "render/world/world_blur.h"
#include "resources/png.h"
#include "world/block_world.h"

namespace loam {

struct WorldViewerState;

// The enchanted-item glint texture with the two flags of its metadata.
struct GlintTexture {
  RgbaImage image;
  bool blur = false;
  bool clamp = false;
};

// What renderer creation is given; every back-end attempt gets the same.
struct RendererInputs {
  platform::WindowHandle window;
  RgbaImage block_atlas;
  std::optional<std::vector<RgbaImage>> breaking_images;
  std::optional<std::vector<RgbaImage>> dropped_item_textures;
  std::optional<RgbaImage> orb_image;
  std::optional<GlintTexture> glint;
  bool vsync = true;
};

struct DepthBuffer {
  gpu::Texture texture;
  gpu::TextureView view;
};

// A uniform buffer of f32 values that is written only when one of them changes, compared as floats
// (so -0.0 equals 0.0). Until the first write nothing is known to be in it.
template <std::size_t N>
struct TrackedUniform {
  gpu::Buffer buffer;
  std::optional<std::array<float, N>> written;

  // Writes `values` unless they equal the last written ones; whether it wrote.
  bool write(const gpu::Queue& queue, const std::array<float, N>& values) {
    if (written && *written == values) return false;
    queue.write_buffer(buffer, 0, bytes_of(values));
    written = values;
    return true;
  }

  static std::span<const std::uint8_t> bytes_of(const std::array<float, N>& values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), N * sizeof(float)};
  }
};

// The block-breaking decals' pipeline and the ten-stage atlas they sample.
struct BreakingOverlay {
  gpu::RenderPipeline pipeline;
  gpu::BindGroup bind_group;  // "breaking stage bind group"
  gpu::Texture texture;       // "block breaking stages"
  gpu::TextureView view;
  gpu::Buffer vertices;  // "block breaking vertices": 36 chunk vertices

  // demo window and screenshots
  // What the buffer now holds, so that it is written only when the block, stage or origin change.
  struct Key {
    IVec3 block;
    std::uint8_t stage = 0;
    IVec3 origin;
    friend bool operator==(const Key&, const Key&) = default;
  };
  std::optional<Key> cached_key;
  bool visible = false;  // the last update saw a block being broken
};

// The world renderer: the GPU context, the resources every pass shares, the pipelines and the
// frame state. Built once per play window, used on the main thread only.
struct Renderer {
  // Out of line: compiled once rather than in every file that holds one.
  Renderer();
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  // GPU context.
  gpu::Instance instance;
  platform::WindowHandle window;
  gpu::Surface surface;
  gpu::SurfaceConfiguration surface_config;
  gpu::Device device;
  gpu::Queue queue;
  DepthBuffer depth_buffer;
  Shared<DeviceLostFlag> device_lost;
  bool can_capture = false;

  // Shared uniforms.
  gpu::Buffer camera_buffer;    // "camera uniform", written every frame
  gpu::Buffer lightmap_buffer;  // "terrain lightmap"
  TrackedUniform<12> fog;       // "terrain fog uniform"
  gpu::BindGroup lightmap_bind_group;
  gpu::BindGroup fog_bind_group;

  // Terrain.
  gpu::BindGroupLayout terrain_layout;  // "terrain bindings"
  gpu::BindGroupLayout lightmap_layout;
  gpu::BindGroupLayout fog_layout;
  gpu::Texture block_atlas;  // "demo texture atlas"
  gpu::TextureView block_atlas_view;
  gpu::Sampler block_sampler;
  gpu::BindGroup terrain_bind_group;
  gpu::PipelineLayout terrain_pipeline_layout;
  gpu::PipelineLayout terrain_lightmap_pipeline_layout;
  gpu::ShaderModule terrain_shader;
  gpu::RenderPipeline terrain_pipeline;
  gpu::RenderPipeline translucent_pipeline;
  gpu::RenderPipeline solid_terrain_pipeline;     // the terrain pipeline for quads no sample can cut
  gpu::RenderPipeline unfogged_terrain_pipeline;  // and for those of them short of the fog

  // Overlays.
  gpu::RenderPipeline crosshair_pipeline;
  gpu::RenderPipeline gui_overlay_pipeline;
  gpu::RenderPipeline indicator_pipeline;
  gpu::BindGroupLayout gui_overlay_layout;  // "GUI overlay bindings"
  gpu::Sampler gui_sampler;
  gpu::GuiScaleBinding gui_scale_binding;
  gpu::GuiScaleBinding indicator_scale_binding;

  // Glint.
  gpu::Texture glint_texture;
  gpu::TextureView glint_view;
  gpu::Sampler glint_sampler;
  TrackedUniform<4> glint_animation;
  TrackedUniform<4> first_person_glint_animation;
  bool has_glint_texture = false;

  // Pass objects made with the renderer.
  std::optional<BreakingOverlay> breaking;
  std::optional<WorldBlur> world_blur;
  std::optional<gpu::TextureBlitter> blitter;  // made on the first frame that needs it

  // The GUI overlay slots and what their uploads tell the frame.
  GuiOverlay gui_overlay;
  GuiOverlay hud_before_blur;
  std::array<GuiOverlay, 2> attack_indicators;
  bool screen_open = false;
  bool attack_indicator_present = false;
  std::uint32_t gui_width = 0;
  std::uint32_t gui_height = 0;
  bool hide_hud = false;
  std::uint8_t blur_radius = 0;  // 0: no blur

  // Terrain draw data.
  bool cached_terrain_draws = false;
  std::vector<gpu::RenderBundle> terrain_bundles;
  gpu::Buffer opaque_vertices;
  std::uint32_t opaque_vertex_count = 0;
  gpu::Buffer translucent_vertices;
  std::uint32_t translucent_vertex_count = 0;

  // Frame state.
  std::array<double, 4> clear_color{0.35, 0.58, 0.85, 1.0};
  Mat4 view_bob_matrix = Mat4::identity();
  bool view_bob = true;
  float fov = 70.0f;
  float fov_multiplier = 1.0f;
  float yaw = 0.0f;  // radians; orients the up vector when looking straight up or down
  std::optional<Vec3> sky_color_input;
  std::optional<std::optional<Vec3>> fog_color_input;  // outer: a colour was ever set
  std::optional<Vec3> fog_color_override;
  bool fog_enabled = false;
  float fog_start = 0.0f;
  float fog_end = 0.0f;
  bool terrain_draws_need_recording = true;
  bool terrain_cache_stale = true;
  std::chrono::steady_clock::time_point created_at{};

  bool is_device_lost() const { return device_lost->lost.load(std::memory_order_acquire); }
  bool surface_is_srgb() const;
  // A zero side (a minimised window) keeps the previous configuration.
  void resize_surface(std::uint32_t width, std::uint32_t height);
  // Switches between automatic present modes with and without vsync; nothing while the device is lost.
  void set_vsync(bool vsync);

  // Records, submits and presents one frame from the eye at `eye` looking along `direction`. A
  // skipped frame (minimised window, surface not ready) is a success.
  Result<void> record_frame(Vec3 eye, Vec3 direction);
  // The world camera's projection x bob x view that `record_frame` draws the world with, from the
  // renderer's field of view, bob and surface size; none for a surface with a zero side.
  std::optional<Mat4> world_view_projection(Vec3 eye, Vec3 direction) const;
  // The sky colour as the sky passes take it; the clear colour is its linear form on sRGB surfaces.
  void set_sky_color(float red, float green, float blue);
  // Replaces the fog colour taken from the clear colour; none clears the override.
  void set_fog_color(std::optional<Vec3> color);

  // Sky, weather and screen overlays.
  SkyPasses sky_passes;
  std::optional<std::array<float, 1024>> lightmap_upload;  // the last lightmap written, four channels

  // Items in the world and in hand.
  std::optional<GroundItemRenderer> ground_items;  // only with item textures
  FirstPersonPass first_person;
  FoodParticleRenderer food_particles;
  std::vector<FoodParticle> food_particle_list;
  IVec3 food_particle_origin{};
  float food_particle_partial_tick = 0.0f;
  // The live food particles the frames draw until the next call, relative to `origin`.
  void set_food_particles(std::vector<FoodParticle> particles, IVec3 origin, float partial_tick);

  // demo window and screenshots
  // The demo world last meshed into `opaque_vertices`: its section map (held, so that its address
  // cannot pass to another map) and its revision, since an unshared map changes in place.
  struct MeshedWorld {
    Shared<BlockWorld::SectionMap> sections;
    std::uint64_t revision = 0;
    bool is(const Shared<BlockWorld::SectionMap>& map, std::uint64_t other) const {
      return &*sections == &*map && revision == other;
    }
  };
  std::optional<MeshedWorld> meshed_world;
  bool gui_prepared_items = false;  // the in-game GUI frame prepared the dropped items this frame
  std::optional<gpu::ScreenshotWriter> screenshot_writer;
  std::deque<gpu::FrameScreenshotRequest> screenshot_requests;  // frame screenshots still to take
  std::deque<Error> screenshot_errors;                          // failures not shown yet, oldest first
  std::optional<OrbRenderer> orbs;                              // none without an orb image
  std::optional<DroppedItemRenderer> dropped_items;             // none without item textures

  // world viewer frame
  // One redraw of the world viewer; a failure goes to its error slot and asks `loop` to exit.
  static void update_frame(WorldViewerState& viewer, platform::ActiveEventLoop& loop);
  // Between frames: the meshes finished since the last frame taken up, as the frame would; a failure
  // is handled as the frame's.
  static void take_in_meshes(WorldViewerState& viewer, platform::ActiveEventLoop& loop);
};

inline constexpr std::size_t kFrameScreenshotLimit = 4;

// Asks for a screenshot of the next frame not yet asked for; a full queue refuses it with an error
// that is shown like a writer result.
void queue_frame_screenshot(Renderer& renderer, const std::filesystem::path& base_folder);

// The second stage of renderer creation, on the device, queue and configuration of the first: the
// shared uniforms, atlas, samplers, layouts, bind groups and pipelines. A failure leaves `renderer`
// for the caller to drop.
Result<void> create_renderer_resources(Renderer& renderer, const RendererInputs& inputs);

// The ten block-breaking stages side by side, five to a row, in tiles of the largest stage's size (at
// most a fifth of `maximum`), smaller stages scaled up by nearest-neighbour sampling.
Result<RgbaImage> breaking_atlas(const std::vector<RgbaImage>& images, std::uint32_t maximum);
// Repeating and sharp unless the glint's metadata asks for clamping or blur.
gpu::SamplerDescriptor glint_sampler_descriptor(const std::optional<GlintTexture>& glint);

// One transparent black RGBA pixel, in place of a missing glint texture.
RgbaImage blank_pixel_image();

}  // namespace loam
