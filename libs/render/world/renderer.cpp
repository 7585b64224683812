/*
 * Builds the GPU objects the world renderer draws with, once, and queues screenshot requests
 * afterwards. Construction runs in dependency order: the camera buffer, block sampler and terrain
 * layouts come first, because the breaking overlay, dropped items, orbs and ground items bind them
 * again. Pipelines are gathered in a batch that is finished near the end, so they should not be
 * drawn with before the function returns success. Failures come back as a Result while building,
 * but screenshot failures are appended to a list on the renderer.
 */
#include "render/world/renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "gpu/texture_format.h"
#include "gui_overlay_shader_wgsl.h"
#include "platform/parallel.h"
#include "render/world/pass_support.h"
#include "render/world/terrain_pipelines.h"
#include "terrain_shader_wgsl.h"

namespace loam {
// Defaulted in this source file, so the code that destroys and moves the members is generated here
// and not in the places that include the header.
SkyPasses::SkyPasses() = default;
SkyPasses::~SkyPasses() = default;
SkyPasses::SkyPasses(SkyPasses&&) noexcept = default;
SkyPasses& SkyPasses::operator=(SkyPasses&&) noexcept = default;

Renderer::Renderer() = default;
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

namespace {

// Matches the atlas grid of five columns and two rows; the cell arithmetic in breaking_atlas has
// to change together with this count.
constexpr std::size_t kBreakingStages = 10;
// The renderer makes about fifteen pipelines; more threads than half of them gain little.
constexpr std::size_t kPipelineBuildThreads = 8;
// Room for 36 vertices, which is a cube's six faces at two triangles of three vertices each.
constexpr std::uint64_t kBreakingVertexBytes = 36 * kChunkVertexStride;
constexpr std::array<float, 4> kGlintInitial{-0.0f, 0.0f, 0.75f, 0.0f};
constexpr gpu::BufferUsage kUniformUsage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst;
constexpr gpu::TextureUsage kImageUsage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;

// The span only points into the array, so the array has to outlive the call that receives it.
template <std::size_t N>
std::span<const std::uint8_t> bytes_of(const std::array<float, N>& values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), N * sizeof(float)};
}

// No data is supplied: a new WebGPU buffer reads as zeros until it is first written.
gpu::Buffer zeroed_uniform(const gpu::Device& device, std::string label, std::uint64_t size) {
  return device.create_buffer(gpu::BufferDescriptor{std::move(label), size, kUniformUsage});
}

// Sets no resource kind. The caller has to fill in one of buffer, texture or sampler, as the three
// helpers below do, before the entry goes into a layout.
gpu::BindGroupLayoutEntry entry(std::uint32_t binding, gpu::ShaderStage visibility) {
  return {.binding = binding, .visibility = visibility};
}
gpu::BindGroupLayoutEntry uniform_entry(std::uint32_t binding, gpu::ShaderStage visibility) {
  gpu::BindGroupLayoutEntry e = entry(binding, visibility);
  e.buffer = gpu::BufferBindingLayout{};
  return e;
}
gpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding,
                                        gpu::TextureSampleType type = gpu::TextureSampleType::Float) {
  gpu::BindGroupLayoutEntry e = entry(binding, gpu::ShaderStage::Fragment);
  e.texture = gpu::TextureBindingLayout{.sample_type = type};
  return e;
}
gpu::BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  gpu::BindGroupLayoutEntry e = entry(binding, gpu::ShaderStage::Fragment);
  e.sampler = gpu::SamplerBindingLayout{};
  return e;
}

// An RGBA image in a texture-binding texture of `format`, written whole.
gpu::Texture image_texture(const gpu::Device& device, const gpu::Queue& queue, std::string label,
                           const RgbaImage& image, gpu::TextureFormat format) {
  gpu::TextureDescriptor d;
  d.label = std::move(label);
  d.size = {image.width, image.height, 1};
  d.format = format;
  d.usage = kImageUsage;
  const gpu::Texture texture = device.create_texture(d);
  // Rows are packed without padding, so a 16 by 16 image takes 64 bytes a row and 1024 bytes in
  // all. The pixel vector has to hold 4 x width x height bytes.
  queue.write_texture({.texture = texture}, image.pixels, {0, 4 * image.width, image.height},
                      {image.width, image.height, 1});
  return texture;
}

// Reads the terrain layout, pipeline layout, shader, camera buffer and block sampler from the
// renderer, so those must be set first. The atlas is made before the GPU objects, so unusable
// images return an error with nothing created.
Result<BreakingOverlay> create_breaking_overlay(Renderer& r, const std::vector<RgbaImage>& images) {
  const RgbaImage atlas = LOAM_TRY(breaking_atlas(images, r.device.limits().max_texture_dimension_2d));
  BreakingOverlay overlay;
  overlay.texture =
      image_texture(r.device, r.queue, "block breaking stages", atlas, gpu::TextureFormat::Rgba8UnormSrgb);
  overlay.view = overlay.texture.create_view();
  overlay.bind_group = r.device.create_bind_group(
      {"breaking stage bind group", r.terrain_layout, {{0, r.camera_buffer}, {1, overlay.view}, {2, r.block_sampler}}});
  overlay.pipeline =
      create_breaking_pipeline(r.device, r.terrain_pipeline_layout, r.terrain_shader, r.surface_config.format);
  // Created at its full fixed size and left without vertices; CopyDst lets them be written later.
  overlay.vertices = r.device.create_buffer(gpu::BufferDescriptor{
      "block breaking vertices", kBreakingVertexBytes, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  return overlay;
}

}  // namespace

// Packs the ten stages into one texture, five to a row, in cells as wide as the largest image;
// smaller images are scaled up. With 16-pixel images the atlas is 80 by 32, and stage 7 lands in
// column 2, row 1, at (32, 16).
Result<RgbaImage> breaking_atlas(const std::vector<RgbaImage>& images, std::uint32_t maximum) {
  if (images.size() != kBreakingStages) return fail("expected ten block-breaking textures");
  std::uint32_t largest = 0;
  for (const RgbaImage& image : images) {
    // copy_square_nearest copies with memcpy and checks no sizes, so the pixel count is verified
    // here along with the square shape. A zero width is refused too, as it could lead to empty
    // cells.
    if (image.width == 0 || image.width != image.height ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
      return fail("invalid block-breaking texture dimensions");
    }
    largest = std::max(largest, image.width);
  }
  // Below five pixels the division that follows would give a cell side of zero.
  if (maximum < 5) return fail("GPU cannot support a breaking texture atlas");
  // The width of five cells is what meets the device limit first. With a limit of 2048 the side is
  // at most 409, so 512-pixel images are scaled down and the atlas becomes 2045 by 818.
  const std::uint32_t s = std::min(largest, maximum / 5);
  RgbaImage atlas{5 * s, 2 * s, std::vector<std::uint8_t>(std::size_t{5} * s * 2 * s * 4, 0)};
  for (std::size_t i = 0; i < kBreakingStages; ++i) {
    const RgbaImage& image = images[i];
    pass_support::copy_square_nearest(atlas, s * static_cast<std::uint32_t>(i % 5),
                                      s * static_cast<std::uint32_t>(i / 5), s, image, image.width);
  }
  return atlas;
}

// Without a glint both flags are false, which gives a repeating, nearest-filtered sampler. The
// clamp flag drives both axes, and the blur flag drives both magnification and minification.
gpu::SamplerDescriptor glint_sampler_descriptor(const std::optional<GlintTexture>& glint) {
  const bool clamp = glint && glint->clamp;
  const bool blur = glint && glint->blur;
  gpu::SamplerDescriptor d{.label = "enchanted item glint sampler"};
  d.address_mode_u = clamp ? gpu::AddressMode::ClampToEdge : gpu::AddressMode::Repeat;
  d.address_mode_v = d.address_mode_u;
  d.mag_filter = blur ? gpu::FilterMode::Linear : gpu::FilterMode::Nearest;
  d.min_filter = d.mag_filter;
  return d;
}

bool Renderer::surface_is_srgb() const { return gpu::texture_format_is_srgb(surface_config.format); }

// Expects the device, queue and surface format to be set on the renderer already. An error returns
// at the step that failed and leaves the earlier members filled, so a renderer that got an error
// is only partly built.
Result<void> create_renderer_resources(Renderer& r, const RendererInputs& inputs) {
  const gpu::Device& device = r.device;
  const gpu::TextureFormat format = r.surface_config.format;
  constexpr gpu::ShaderStage kVertex = gpu::ShaderStage::Vertex;
  constexpr gpu::ShaderStage kFragment = gpu::ShaderStage::Fragment;

  // 1 to 5: the shared uniforms, the block atlas and the terrain bindings.
  r.camera_buffer = zeroed_uniform(device, "camera uniform", 80);
  r.block_atlas =
      image_texture(device, r.queue, "demo texture atlas", inputs.block_atlas, gpu::TextureFormat::Rgba8UnormSrgb);
  r.block_atlas_view = r.block_atlas.create_view();
  r.block_sampler = device.create_sampler({.label = "nearest block sampler"});
  // The breaking overlay binds its own atlas through this same layout, with the same camera buffer
  // and sampler. Changing a binding here therefore means changing those bind groups and the shader
  // as well.
  r.terrain_layout = device.create_bind_group_layout(
      {"terrain bindings", {uniform_entry(0, kVertex), texture_entry(1), sampler_entry(2)}});
  r.terrain_bind_group = device.create_bind_group(
      {"terrain bind group", r.terrain_layout, {{0, r.camera_buffer}, {1, r.block_atlas_view}, {2, r.block_sampler}}});
  r.terrain_pipeline_layout = device.create_pipeline_layout({"terrain pipeline layout", {r.terrain_layout}});
  // The lightmap starts at 1.0 in its 1024 floats, 4096 bytes, instead of the zeros a new buffer
  // would hold before the first real write.
  std::array<float, 1024> white;
  white.fill(1.0f);
  r.lightmap_buffer =
      device.create_buffer(gpu::BufferInitDescriptor{"terrain lightmap", bytes_of(white), kUniformUsage});
  r.lightmap_layout = device.create_bind_group_layout({"terrain lightmap layout", {uniform_entry(0, kVertex)}});
  r.lightmap_bind_group =
      device.create_bind_group({"terrain lightmap binding", r.lightmap_layout, {{0, r.lightmap_buffer}}});
  r.fog.buffer = zeroed_uniform(device, "terrain fog uniform", 48);
  // Visible to both shader stages, unlike the camera and lightmap uniforms, which are bound for
  // the vertex stage alone.
  r.fog_layout = device.create_bind_group_layout({"terrain fog layout", {uniform_entry(0, kVertex | kFragment)}});
  r.fog_bind_group = device.create_bind_group({"terrain fog binding", r.fog_layout, {{0, r.fog.buffer}}});

  // Every pipeline from here on is built at the batch's end, side by side: on a software driver their
  // shader compiles are most of the renderer's making, and the opening waits for it.
  gpu::PipelineBatch pipelines(device, platform::worker_count(kPipelineBuildThreads));

  // 6: the terrain pipelines. 7 (weather) joins with its pass.
  r.terrain_lightmap_pipeline_layout = device.create_pipeline_layout(
      {"terrain lightmap pipeline layout", {r.terrain_layout, r.lightmap_layout, r.fog_layout}});
  // Also used by the breaking overlay, the orbs and the crosshair, so it has to exist before those
  // steps.
  r.terrain_shader = device.create_shader_module("terrain shader", shaders::terrain_shader_wgsl());
  r.terrain_pipeline =
      create_terrain_pipeline(device, r.terrain_lightmap_pipeline_layout, r.terrain_shader, format, false);
  r.translucent_pipeline =
      create_terrain_pipeline(device, r.terrain_lightmap_pipeline_layout, r.terrain_shader, format, true);
  r.solid_terrain_pipeline =
      create_solid_terrain_pipeline(device, r.terrain_lightmap_pipeline_layout, r.terrain_shader, format);
  r.unfogged_terrain_pipeline =
      create_unfogged_terrain_pipeline(device, r.terrain_lightmap_pipeline_layout, r.terrain_shader, format);
  // Sky, weather and screen overlays: the weather pipeline of step 7.
  r.sky_passes.weather_pipeline = weather_gpu::create_weather_pipeline(device, r.terrain_lightmap_pipeline_layout,
                                                                       format, gpu::TextureFormat::Depth32Float);

  // 8: the breaking overlay.
  if (inputs.breaking_images) {
    // Without images the member keeps its earlier value and no overlay is made; with images that
    // cannot be used, the whole setup fails.
    r.breaking = LOAM_TRY(
        with_context(create_breaking_overlay(r, *inputs.breaking_images), "cannot initialize block-breaking overlay"));
  }

  // 9: the dropped items.
  r.dropped_items = LOAM_TRY(with_context(
      item_render::create_dropped_item_renderer(inputs.dropped_item_textures,
                                                {device, r.queue, r.terrain_layout, r.camera_buffer, r.block_sampler}),
      "cannot initialize dropped item renderer"));

  // 10: the experience orbs.
  r.orbs = LOAM_TRY(with_context(
      orb_render::create_orb_pipeline(inputs.orb_image, {device, r.queue, r.terrain_layout, r.terrain_pipeline_layout,
                                                         r.camera_buffer, r.block_sampler, r.terrain_shader, format}),
      "cannot initialize experience orb renderer"));

  // 11 to 14: the crosshair, the GUI bindings and the glint.
  r.crosshair_pipeline = create_crosshair_pipeline(device, r.terrain_pipeline_layout, r.terrain_shader, format);
  // Binding 2 holds unsigned integers, which WebGPU does not let a shader sample or filter; they
  // are loaded by texel coordinate. The two samplers serve the float textures.
  r.gui_overlay_layout = device.create_bind_group_layout(
      {"GUI overlay bindings",
       {texture_entry(0), sampler_entry(1), texture_entry(2, gpu::TextureSampleType::Uint), texture_entry(3),
        sampler_entry(4), uniform_entry(5, kFragment)}});
  r.gui_sampler = device.create_sampler({.label = "GUI nearest sampler"});
  // A one-pixel image takes the place of a missing glint, so the texture, view and sampler exist
  // either way and the ground items can bind them without a special case.
  const RgbaImage glint = inputs.glint ? inputs.glint->image : blank_pixel_image();
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // Checked before the texture is made, because WebGPU rejects a zero or oversized texture; here
  // it becomes an ordinary error.
  if (glint.width == 0 || glint.height == 0 || glint.width > maximum || glint.height > maximum) {
    return fail("enchanted item glint texture size is unsupported");
  }
  // Not an sRGB format, unlike the block atlas, so sampled values reach the shader without
  // conversion to linear.
  r.glint_texture =
      image_texture(device, r.queue, "enchanted item glint texture", glint, gpu::TextureFormat::Rgba8Unorm);
  r.glint_view = r.glint_texture.create_view();
  r.glint_sampler = device.create_sampler(glint_sampler_descriptor(inputs.glint));
  for (auto [uniform, label] : {std::pair{&r.glint_animation, "enchanted item glint animation"},
                                std::pair{&r.first_person_glint_animation, "first-person glint animation"}}) {
    uniform->buffer = device.create_buffer(gpu::BufferInitDescriptor{label, bytes_of(kGlintInitial), kUniformUsage});
    // Records what the buffer was created with, so that a comparison with the last written values
    // matches the buffer from the start.
    uniform->written = kGlintInitial;
  }

  // 15 and 16: the GUI overlay pipelines and their two scale bindings.
  const gpu::ShaderModule gui_shader =
      device.create_shader_module("GUI overlay shader", shaders::gui_overlay_shader_wgsl());
  r.gui_scale_binding = gpu::create_gui_scale_binding(device);
  // Reuses the first binding's layout, so either scale can be bound to the one pipeline layout
  // that the GUI and indicator pipelines share.
  r.indicator_scale_binding = gpu::create_gui_scale_binding_with_layout(device, r.gui_scale_binding.layout);
  const gpu::PipelineLayout gui_layout =
      device.create_pipeline_layout({"GUI overlay layout", {r.gui_overlay_layout, r.gui_scale_binding.layout}});
  r.gui_overlay_pipeline = create_gui_overlay_pipeline(device, gui_layout, gui_shader, format, false);
  r.indicator_pipeline = create_gui_overlay_pipeline(device, gui_layout, gui_shader, format, true);

  // 17: the first-person pass, the ground items, the world blur and the food particles. 18: the
  // screenshot writer joins with the screenshots.
  r.first_person = create_first_person_pass(device, format, inputs.glint ? std::optional(r.glint_view) : std::nullopt,
                                            inputs.glint ? std::optional(r.glint_sampler) : std::nullopt,
                                            r.first_person_glint_animation.buffer);
  // Shares the first-person glint animation buffer, so one write to it moves the glint in both
  // passes. The last argument tells whether dropped item textures were supplied.
  r.ground_items = create_ground_item_pipeline(device, r.terrain_layout, r.camera_buffer, r.glint_view, r.glint_sampler,
                                               r.first_person_glint_animation.buffer, format,
                                               inputs.dropped_item_textures.has_value());
  r.world_blur = create_world_blur(device, format);
  r.food_particles = create_food_particle_renderer(r.terrain_layout, r.block_sampler, r.camera_buffer);
  // Has to follow the last pipeline creation above and come before the first draw, since the
  // batched pipelines are built here.
  pipelines.finish();
  // Taken after the pipelines are built, so time counted from here leaves out their shader
  // compiles.
  r.created_at = std::chrono::steady_clock::now();
  // The glint view exists even for the one-pixel image, so this flag is what tells a real glint
  // from the blank one.
  r.has_glint_texture = inputs.glint.has_value();
  // The world renderer's results are taken by polling, so its waker has nothing to wake.
  r.screenshot_writer = LOAM_TRY(gpu::start_screenshot_writer(gpu::ScreenshotWaker::make([] {})));
  return {};
}

// Adds a request without capturing anything itself, and reports trouble through screenshot_errors
// instead of a return value. The limit is tested first, so a full list gives the queue-full
// message even when there is no writer.
void queue_frame_screenshot(Renderer& renderer, const std::filesystem::path& base_folder) {
  if (renderer.screenshot_requests.size() >= kFrameScreenshotLimit) {
    renderer.screenshot_errors.push_back(Error::msg(std::string(gpu::kScreenshotQueueFull)));
    return;
  }
  if (!renderer.screenshot_writer) {
    renderer.screenshot_errors.push_back(Error::msg("cannot start screenshot writer"));
    return;
  }
  // The request carries the writer's channels and its own copy of the folder path, so requests
  // waiting together can go to different folders.
  renderer.screenshot_requests.push_back({renderer.screenshot_writer->channels(), base_folder});
}

RgbaImage blank_pixel_image() { return RgbaImage::blank(1, 1); }

}  // namespace loam
