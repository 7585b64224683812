/*
 * Drives the menu's GPU output from one thread. thread_main creates a renderer, then loops in run:
 * each job taken from the slot first hands over its screenshots, then its size, present mode and
 * GUI scale, then new images if it has an overlay, and last draws one frame. Set-up uploads a
 * fallback panorama, so a frame can be drawn before any assets arrive. Blur pipelines are compiled
 * on a second thread and come back through a one-message channel; until then frames are drawn
 * unblurred. A returned error ends the loop, and the renderer is destroyed before the error is
 * reported.
 */
#include "gui/menu_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "box_blur_shader_wgsl.h"
#include "gpu/checked_texture.h"
#include "gpu/fullscreen_pipeline.h"
#include "gpu/texture_format.h"
#include "gui/panorama.h"
#include "menu_gui_shader_wgsl.h"
#include "menu_image_shader_wgsl.h"
#include "panorama_shader_wgsl.h"
#include "platform/thread.h"

namespace loam {
namespace {

// The faces' order in the cube's layers +x, -x, +y, -y, +z, -z.
constexpr std::array<std::size_t, 6> kFaceOfLayer{1, 3, 5, 4, 0, 2};
// Clear colour of each pass here. Alpha is 1, so a target starts opaque before anything is drawn.
constexpr gpu::Color kOpaqueBlack{0.0, 0.0, 0.0, 1.0};

// Packs four values into one 16-byte uniform block. T must be four bytes wide, as float and
// std::uint32_t are, because the copy reads 16 bytes from the array whatever T is. Callers pad
// unused places with zero.
template <typename T>
std::array<std::uint8_t, 16> uniform_bytes(const std::array<T, 4>& values) {
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// The binding number has to agree with the shader and with the index used when the bind group is
// made. Visibility is limited to the fragment stage, so a vertex shader cannot read these
// bindings.
gpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding, gpu::TextureViewDimension dimension) {
  gpu::BindGroupLayoutEntry entry{.binding = binding, .visibility = gpu::ShaderStage::Fragment};
  entry.texture = gpu::TextureBindingLayout{.view_dimension = dimension};
  return entry;
}

gpu::BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  gpu::BindGroupLayoutEntry entry{.binding = binding, .visibility = gpu::ShaderStage::Fragment};
  entry.sampler = gpu::SamplerBindingLayout{};
  return entry;
}

gpu::BindGroupLayoutEntry uniform_entry(std::uint32_t binding) {
  gpu::BindGroupLayoutEntry entry{.binding = binding, .visibility = gpu::ShaderStage::Fragment};
  entry.buffer = gpu::BufferBindingLayout{};
  return entry;
}

// One filter serves both enlarging and shrinking. The overlay uses Nearest to keep hard pixel
// edges, while the panorama and the blur use Linear.
gpu::Sampler make_sampler(const gpu::Device& device, std::string label, gpu::FilterMode filter) {
  gpu::SamplerDescriptor descriptor;
  descriptor.label = std::move(label);
  descriptor.mag_filter = filter;
  descriptor.min_filter = filter;
  descriptor.mipmap_filter = gpu::FilterMode::Nearest;
  return device.create_sampler(descriptor);
}

// Shared by set-up and apply_job_settings, so comparing its result with config_.present_mode shows
// whether a job changes vsync.
gpu::PresentMode present_mode_for(bool vsync) {
  return vsync ? gpu::PresentMode::AutoVsync : gpu::PresentMode::AutoNoVsync;
}

// Records one whole pass that clears the target and draws with a single bind group at index 0. The
// target must not also be a texture in that group, since a pass cannot sample what it renders to;
// the blur therefore alternates between two textures.
void draw_pass(const gpu::CommandEncoder& encoder, std::string_view label, const gpu::TextureView& target,
               const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group, std::uint32_t vertices) {
  const gpu::RenderPass pass = encoder.begin_render_pass(
      {std::string(label), {{.view = target, .load_op = gpu::LoadOp::Clear, .clear_value = kOpaqueBlack}}, {}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw({0, vertices}, {0, 1});
  pass.end();
}

// One line of the both-failed message: the error and its causes, each after ": ".
std::string attempt_line(std::string_view name, const Error& error) {
  return fmt::format("{}: {}", name, error.to_string());
}

struct BackendAttempt {
  std::string_view name;
  gpu::Backend backend;
};
// Array order is the order of the attempts, and the names appear in the error text when both fail.
constexpr std::array<BackendAttempt, 2> kMenuBackends{
    {{"DirectX 12", gpu::Backend::Direct3D12}, {"Vulkan", gpu::Backend::Vulkan}}};

}  // namespace

// The body runs before the members are destroyed, so waiting requesters get their answer first.
// Members then go in reverse order of declaration: blur_thread_ is joined while the device and the
// receiver still exist, so this can block until a running compilation ends.
MenuRenderer::~MenuRenderer() { menu_renderer::fail_pending_menu_screenshots(screenshots_); }

// Returns the first renderer that can be built and drops the earlier errors in that case. If both
// attempts fail, the text has three parts on separate lines: the heading, then "DirectX 12: ..."
// and "Vulkan: ...".
Result<MenuRenderer> MenuRenderer::create(MenuRendererWindow window, bool vsync, const gpu::InstanceFactory& factory) {
  std::vector<std::string> lines;
  for (const BackendAttempt& attempt : kMenuBackends) {
    Result<MenuRenderer> made = create_on(attempt.backend, window, vsync, factory);
    if (made) return made;
    lines.push_back(attempt_line(attempt.name, made.error()));
  }
  std::string text = "cannot initialize the menu GPU:";
  for (const std::string& line : lines) text += "\n" + line;
  return fail(std::move(text));
}

// Builds everything for one back end in order of dependence: instance, surface, an adapter that
// can present to that surface, then device and queue. A failure at any step returns early and the
// partly built renderer is destroyed.
Result<MenuRenderer> MenuRenderer::create_on(gpu::Backend backend, MenuRendererWindow& window, bool vsync,
                                             const gpu::InstanceFactory& factory) {
  MenuRenderer r;
  // Copied rather than moved, because create passes the same window to the next attempt if this
  // one fails.
  r.window_ = window;
  r.instance_ = LOAM_TRY(factory.create({.backend = backend, .on_validation_error = {}}));
  r.surface_ = LOAM_TRY(r.window_.request_surface(r.instance_));
  std::optional<gpu::Adapter> adapter = r.instance_.request_adapter({.compatible_surface = r.surface_});
  if (!adapter) return fail("no compatible menu GPU adapter");
  r.adapter_ = std::move(*adapter);
  auto device = r.adapter_.request_device({.label = std::string(kMenuDeviceLabel)});
  if (!device) return std::unexpected(std::move(device).error().context("cannot create menu GPU device"));
  r.device_ = std::move(*device);
  r.queue_ = r.device_.queue();
  // The callback holds its own share of the flag instead of a pointer to r. r is moved out on
  // return, so a captured address would dangle, while the shared flag stays the one that
  // device_lost() reads.
  r.device_.set_device_lost_callback(
      [flag = r.device_lost_](gpu::DeviceLostReason, std::string_view) { flag->lost.store(true); });

  const auto [inner_width, inner_height] = r.window_.inner_size();
  // A surface cannot be configured with a zero side, so a window of 0 x 0 starts as 1 x 1. The
  // first job with a real size corrects it.
  std::optional<gpu::SurfaceConfiguration> config =
      r.surface_.default_configuration(r.adapter_, std::max(inner_width, 1u), std::max(inner_height, 1u));
  if (!config) return fail("menu surface has no compatible configuration");
  r.config_ = std::move(*config);
  const gpu::SurfaceCapabilities capabilities = r.surface_.capabilities(r.adapter_);
  // Reading pixels back from the surface needs CopySrc, which not every surface offers. Without
  // it, render_frame draws screenshot frames into a texture of its own.
  if (gpu::contains(capabilities.usages, gpu::TextureUsage::CopySrc)) {
    r.config_.usage = r.config_.usage | gpu::TextureUsage::CopySrc;
    r.surface_copyable_ = true;
  }
  // Takes the first format listed without sRGB conversion. If there is none, the default
  // configuration's format stays.
  const auto plain = std::find_if(capabilities.formats.begin(), capabilities.formats.end(),
                                  [](gpu::TextureFormat f) { return !gpu::texture_format_is_srgb(f); });
  if (plain != capabilities.formats.end()) r.config_.format = *plain;
  r.config_.present_mode = present_mode_for(vsync);
  r.configure();
  // The image formats follow the surface. With a plain surface the texel bytes pass through
  // unconverted; with an sRGB one, decoding on sampling and encoding on writing cancel out. Mixing
  // the two kinds would make the menu too bright or too dark.
  const bool srgb = gpu::texture_format_is_srgb(r.config_.format);
  r.panorama_format_ = srgb ? gpu::TextureFormat::Rgba8UnormSrgb : gpu::TextureFormat::Rgba8Unorm;
  r.overlay_format_ = srgb ? gpu::TextureFormat::Bgra8UnormSrgb : gpu::TextureFormat::Bgra8Unorm;

  const gpu::Device& d = r.device_;
  r.panorama_layout_ =
      d.create_bind_group_layout({"panorama bindings",
                                  {texture_entry(0, gpu::TextureViewDimension::Cube), sampler_entry(1),
                                   uniform_entry(2), texture_entry(3, gpu::TextureViewDimension::D2)}});
  r.image_layout_ = d.create_bind_group_layout(
      {"menu image bindings", {texture_entry(0, gpu::TextureViewDimension::D2), sampler_entry(1)}});
  r.blur_layout_ = d.create_bind_group_layout(
      {"menu blur bindings", {texture_entry(0, gpu::TextureViewDimension::D2), sampler_entry(1), uniform_entry(2)}});
  // The starting radius must equal the initial last_radius_, which is 5, because render_frame
  // skips the write when the two agree.
  const auto radius = uniform_bytes<std::uint32_t>({5, 0, 0, 0});
  r.blur_radius_ = d.create_buffer(
      gpu::BufferInitDescriptor{"menu blur radius", radius, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  // Starts as aspect 1 and yaw 0; render_frame overwrites it for each frame it draws.
  const auto parameters = uniform_bytes<float>({1.0f, 0.0f, 0.0f, 0.0f});
  r.panorama_parameters_ = d.create_buffer(gpu::BufferInitDescriptor{
      "panorama parameters", parameters, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  r.nearest_sampler_ = make_sampler(d, "menu nearest sampler", gpu::FilterMode::Nearest);
  r.blur_sampler_ = make_sampler(d, "menu blur linear sampler", gpu::FilterMode::Linear);
  r.panorama_sampler_ = make_sampler(d, "panorama linear sampler", gpu::FilterMode::Linear);
  const gpu::ShaderModule panorama_shader = d.create_shader_module("panorama shader", shaders::panorama_shader_wgsl());
  const gpu::ShaderModule gui_shader = d.create_shader_module("menu GUI shader", shaders::menu_gui_shader_wgsl());
  const std::array<gpu::BindGroupLayout, 1> panorama_layouts{r.panorama_layout_};
  // No blending, since the panorama covers the whole target. The widgets pipeline below blends by
  // alpha, which lets the panorama show through the overlay.
  r.panorama_pipeline_ = gpu::create_fullscreen_pipeline(d, panorama_layouts, panorama_shader, r.config_.format,
                                                         std::nullopt, "fragment", "panorama pipeline");
  r.gui_scale_ = gpu::create_gui_scale_binding(d);
  const std::array<gpu::BindGroupLayout, 2> widget_layouts{r.image_layout_, r.gui_scale_.layout};
  r.widgets_pipeline_ =
      gpu::create_fullscreen_pipeline(d, widget_layouts, gui_shader, r.config_.format,
                                      gpu::BlendState::alpha_blending(), "fragment", "menu widgets pipeline");
  // Must come after the panorama layout, sampler and parameter buffer exist, as the bind group
  // refers to all three. It fills panorama_group_, without which render_frame fails.
  LOAM_TRY(r.upload_panorama(std::nullopt));
  return r;
}

void MenuRenderer::configure() { surface_.configure(device_, config_); }

// Called before render_frame, so that the surface size, the blur targets and the aspect ratio of
// the coming frame agree with the job.
void MenuRenderer::apply_job_settings(const MenuRenderJob& job) {
  // A side of zero, as from a minimised window, keeps the last size. This also keeps
  // config_.height above zero, which the aspect division in render_frame relies on.
  if (job.width != 0 && job.height != 0 && !device_lost() &&
      (job.width != config_.width || job.height != config_.height)) {
    config_.width = job.width;
    config_.height = job.height;
    configure();
  }
  const gpu::PresentMode mode = present_mode_for(job.vsync);
  if (mode != config_.present_mode && !device_lost()) {
    config_.present_mode = mode;
    configure();
  }
  const std::uint32_t scale = std::max(job.gui_scale, 1u);
  // last_gui_scale_ is empty at first, so the first job writes the buffer whatever its scale. A
  // scale of 0 counts as 1.
  if (last_gui_scale_ != scale) {
    queue_.write_buffer(gui_scale_.buffer, 0, uniform_bytes<float>({static_cast<float>(scale), 0.0f, 0.0f, 0.0f}));
    last_gui_scale_ = scale;
  }
}

// Replaces the cube, its overlay and their bind group together. The members are assigned after the
// last step that can return an error, so such a failure leaves the previous panorama in place.
Result<void> MenuRenderer::upload_panorama(const std::optional<Shared<GuiAssets>>& assets) {
  // Jobs may carry the same assets again and again; these two tests turn such calls into no-ops.
  // Dropping back from real assets to none does upload the fallback, because fallback_panorama_ is
  // false by then.
  if (assets && panorama_assets_ && Shared<GuiAssets>::same(*assets, *panorama_assets_)) return {};
  if (!assets && fallback_panorama_) return {};
  std::vector<GuiImage> fallback_faces;
  std::span<const GuiImage> faces;
  if (assets) {
    faces = (*assets)->panorama_faces;
  } else {
    // Six one-texel faces in a single dark grey go through the same path as real ones, so no
    // separate drawing code is needed.
    fallback_faces.assign(6, GuiImage::filled(1, 1, 0xFF202020));
    faces = fallback_faces;
  }
  LOAM_TRY(panorama::validate_faces(faces));
  const std::uint32_t n = faces[0].width;
  // The cube is created directly on the device, so its side is compared with the limit here. The
  // overlay goes through create_checked_texture instead.
  if (n > device_.limits().max_texture_dimension_2d) return fail("Panorama texture size exceeds GPU limits");
  // The copies below read n x n texels of every face.
  for (const GuiImage& face : faces) {
    // Widening n first keeps the product out of 32-bit arithmetic: 32768 x 32768 x 4 is
    // 4294967296, one more than 32 bits can hold. A 256 x 256 face must have exactly 262144 bytes.
    if (face.pixels.size() != std::size_t{n} * n * 4) return fail("panorama face pixels do not match its size");
  }

  gpu::Texture cube = device_.create_texture({.label = "panorama cube",
                                              .size = {n, n, 6},
                                              .format = panorama_format_,
                                              .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  // One buffer serves all six layers, which relies on write_texture having taken the bytes by the
  // time it returns.
  std::vector<std::uint8_t> flipped(std::size_t{n} * n * 4);
  const std::size_t row = std::size_t{n} * 4;
  for (std::uint32_t layer = 0; layer < 6; ++layer) {
    const GuiImage& face = faces[kFaceOfLayer[layer]];
    // The cube is sampled with its vertical axis negated, so rows go in bottom first.
    for (std::uint32_t y = 0; y < n; ++y) {
      // With n = 4 a row is 16 bytes, and row 0 of the layer comes from byte 48 of the face, its
      // last row.
      std::memcpy(flipped.data() + y * row, face.pixels.data() + (n - 1 - y) * row, row);
    }
    queue_.write_texture({.texture = cube, .origin = {0, 0, layer}}, flipped,
                         {.offset = 0, .bytes_per_row = static_cast<std::uint32_t>(row), .rows_per_image = n},
                         {n, n, 1});
  }

  const GuiImage fallback_overlay = GuiImage::filled(1, 1, 0x00FFFFFF);
  const GuiImage& overlay_image = assets ? (*assets)->panorama_overlay : fallback_overlay;
  gpu::Texture overlay = LOAM_TRY(
      gpu::create_checked_texture(device_, overlay_image.width, overlay_image.height, panorama_format_,
                                  gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding, "panorama overlay"));
  // The write below is told the image's width and height, so the data has to hold four bytes for
  // each of those texels.
  if (overlay_image.pixels.size() != std::size_t{overlay_image.width} * overlay_image.height * 4) {
    return fail("panorama overlay pixels do not match its size");
  }
  queue_.write_texture({.texture = overlay}, overlay_image.pixels,
                       {.offset = 0, .bytes_per_row = overlay_image.width * 4, .rows_per_image = overlay_image.height},
                       {overlay_image.width, overlay_image.height, 1});

  const gpu::TextureView cube_view = cube.create_view({.dimension = gpu::TextureViewDimension::Cube});
  const gpu::TextureView overlay_view = overlay.create_view();
  // The indices match the order in panorama_layout_: cube, sampler, parameters, overlay.
  panorama_group_ = device_.create_bind_group(
      {"panorama cube",
       panorama_layout_,
       {{0, cube_view}, {1, panorama_sampler_}, {2, panorama_parameters_}, {3, overlay_view}}});
  panorama_cube_ = std::move(cube);
  panorama_overlay_ = std::move(overlay);
  // Remembered for the early returns at the top. Holding the share also keeps the assets alive, so
  // the identity test cannot match a later object at a reused address.
  panorama_assets_ = assets;
  fallback_panorama_ = !assets;
  return {};
}

// Uploads the whole canvas each time, but makes a new texture and bind group only when the size
// changes. If creating the texture fails, the old one and its recorded size stay as they were.
Result<void> MenuRenderer::update_overlay(const Canvas& overlay) {
  if (overlay.width <= 0 || overlay.height <= 0) return fail("menu overlay is empty");
  const auto width = static_cast<std::uint32_t>(overlay.width);
  const auto height = static_cast<std::uint32_t>(overlay.height);
  if (!overlay_group_ || width != overlay_width_ || height != overlay_height_) {
    gpu::Texture texture = LOAM_TRY(
        gpu::create_checked_texture(device_, width, height, overlay_format_,
                                    gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding, "menu overlay"));
    // The group is built from the new texture before that handle is moved into the member; the
    // order matters because the move empties the local.
    overlay_group_ =
        device_.create_bind_group({"menu image", image_layout_, {{0, texture.create_view()}, {1, nearest_sampler_}}});
    overlay_texture_ = std::move(texture);
    overlay_width_ = width;
    overlay_height_ = height;
  }
  if (!overlay_group_) return fail("menu overlay missing");
  // Stored pixels are words 0xAARRGGBB: in memory B, G, R, A, which is the texture's format.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(overlay.pixels.data()),
                                            overlay.pixels.size() * 4);
  queue_.write_texture({.texture = overlay_texture_}, bytes,
                       {.offset = 0, .bytes_per_row = width * 4, .rows_per_image = height}, {width, height, 1});
  return {};
}

// Requests beyond the capacity are answered at once instead of waiting. With three queued and
// three arriving, the first is kept as the fourth and the other two get the queue-full error.
void MenuRenderer::queue_screenshot(std::vector<gpu::FrameScreenshotRequest> requests) {
  for (gpu::FrameScreenshotRequest& request : requests) {
    if (screenshots_.size() >= kMenuScreenshotQueueCapacity) {
      gpu::reply_screenshot_error(std::move(request), Error::msg(std::string(gpu::kScreenshotQueueFull)));
    } else {
      screenshots_.push_back(std::move(request));
    }
  }
}

// Does nothing once pipelines exist or while a result is awaited, so render_frame can call it
// every frame. The format is taken from config_, which keeps its format after set-up.
Result<void> MenuRenderer::start_blur_pipeline_worker() {
  if (blur_pipelines_ || blur_worker_) return {};
  auto [sender, receiver] = bounded_channel<Result<BlurPipelines>>(1);
  try {
    // The thread gets its own handles and does not look at the stop token, so joining it waits for
    // the compilation to finish.
    blur_thread_ = platform::spawn_named(
        "menu-blur-pipelines", [device = device_, blur = blur_layout_, image = image_layout_, format = config_.format,
                                sender = std::move(sender)](std::stop_token) {
          menu_blur::compile_pipelines(device, blur, image, format, sender);
        });
  } catch (const std::system_error& error) {
    return std::unexpected(Error::msg(error.what()).context("cannot start menu blur pipeline worker"));
  }
  // Stored only after the thread has started. If spawning throws, blur_worker_ stays empty and no
  // one polls a channel without a sender.
  blur_worker_ = std::move(receiver);
  return {};
}

// Does not block: an empty channel means the compilation is still running and counts as success.
// It is called only for blurred frames, so a finished result, or its error, may sit in the channel
// until blur is first asked for.
Result<void> MenuRenderer::poll_blur_worker() {
  if (!blur_worker_) return {};
  auto message = blur_worker_->try_recv();
  if (!message) {
    if (message.error() == TryRecvError::Empty) return {};
    blur_worker_.reset();
    return fail("menu blur pipeline worker stopped");
  }
  blur_worker_.reset();
  if (!*message) return std::unexpected(std::move(*message).error());
  blur_pipelines_ = std::move(**message);
  return {};
}

// Keeps the targets while the surface size is unchanged. New ones are assembled in a local and
// moved in at the end, so an error halfway never leaves a mixture of old and new sizes.
Result<void> MenuRenderer::prepare_blur_targets() {
  const std::uint32_t width = std::max(config_.width, 1u);
  const std::uint32_t height = std::max(config_.height, 1u);
  if (blur_targets_ && blur_targets_->width == width && blur_targets_->height == height) return {};
  constexpr gpu::TextureUsage kUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
  BlurTargets t;
  t.width = width;
  t.height = height;
  t.backdrop =
      LOAM_TRY(gpu::create_checked_texture(device_, width, height, config_.format, kUsage, "menu blurred backdrop"));
  t.intermediate =
      LOAM_TRY(gpu::create_checked_texture(device_, width, height, config_.format, kUsage, "menu blur intermediate"));
  t.backdrop_view = t.backdrop.create_view();
  t.intermediate_view = t.intermediate.create_view();
  // Each texture is the input of the pass that writes the other one. backdrop_image shows the same
  // backdrop again, but through the image layout that the final composite uses.
  t.backdrop_input = device_.create_bind_group(
      {"menu blur input", blur_layout_, {{0, t.backdrop_view}, {1, blur_sampler_}, {2, blur_radius_}}});
  t.intermediate_input = device_.create_bind_group(
      {"menu blur input", blur_layout_, {{0, t.intermediate_view}, {1, blur_sampler_}, {2, blur_radius_}}});
  t.backdrop_image =
      device_.create_bind_group({"menu image", image_layout_, {{0, t.backdrop_view}, {1, blur_sampler_}}});
  blur_targets_ = std::move(t);
  return {};
}

// Returning false leaves the screenshot queue untouched, because a request is taken out only once
// a surface texture has been obtained. An error is final: run passes it on and the renderer ends.
Result<bool> MenuRenderer::render_frame(float panorama_angle, float panorama_speed,
                                        std::chrono::steady_clock::time_point posted_at, bool blur_background,
                                        std::uint8_t menu_blur) {
  if (device_lost()) return fail("menu graphics device was lost");
  const auto [inner_width, inner_height] = window_.inner_size();
  if (inner_width == 0 || inner_height == 0) return false;

  bool blurring = false;
  if (blur_background && menu_blur > 0) {
    // While the pipelines are still compiling, the frame goes ahead without blur rather than
    // waiting for them.
    if (!blur_pipelines_) {
      LOAM_TRY(start_blur_pipeline_worker());
      LOAM_TRY(poll_blur_worker());
    }
    if (blur_pipelines_) {
      blurring = true;
      // A setting of 14 is drawn as 10. The buffer is rewritten only when the clamped value
      // changes, so going from 14 to 12 writes nothing.
      const std::uint32_t r = std::min<std::uint32_t>(menu_blur, kMaxMenuBlurRadius);
      if (r != last_radius_) {
        queue_.write_buffer(blur_radius_, 0, uniform_bytes<std::uint32_t>({r, 0, 0, 0}));
        last_radius_ = r;
      }
      LOAM_TRY(prepare_blur_targets());
    }
  }

  gpu::SurfaceTexture frame = surface_.get_current_texture();
  bool reconfigure_after = false;
  switch (frame.status) {
    case gpu::SurfaceTextureStatus::Ready: break;
    // This texture can still be drawn to, so the frame is finished and the surface is configured
    // again after present. Reconfiguring now would invalidate the texture in use.
    case gpu::SurfaceTextureStatus::Suboptimal: reconfigure_after = true; break;
    case gpu::SurfaceTextureStatus::Timeout:
    case gpu::SurfaceTextureStatus::Occluded: return false;
    case gpu::SurfaceTextureStatus::Outdated: configure(); return false;
    case gpu::SurfaceTextureStatus::Lost: {
      // Lets go of the frame from the lost surface before a new surface is requested. config_ is
      // kept, so existing pipelines still match its format.
      frame = {};
      auto surface = window_.request_surface(instance_);
      if (!surface) return std::unexpected(std::move(surface).error().context("cannot restore menu surface"));
      surface_ = std::move(*surface);
      configure();
      return false;
    }
    case gpu::SurfaceTextureStatus::Validation: return fail("menu surface validation failed");
  }

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - posted_at).count();
  // Moves the angle on by the time since the job was posted, so a late frame shows where the
  // panorama should be now. An angle of 10 and a speed of 2 after 0.5 s give 11 units, or 22
  // degrees, about 0.384 radians.
  const float yaw = (panorama_angle + panorama_speed * static_cast<float>(elapsed)) * kPanoramaUnitRadians;
  const float aspect = static_cast<float>(config_.width) / static_cast<float>(config_.height);
  queue_.write_buffer(panorama_parameters_, 0, uniform_bytes<float>({aspect, yaw, 0.0f, 0.0f}));

  std::optional<gpu::FrameScreenshotRequest> screenshot;
  // One request per frame; run asks for further redraws while more are waiting, so four requests
  // need four drawn frames.
  if (!screenshots_.empty()) {
    screenshot = std::move(screenshots_.front());
    screenshots_.pop_front();
  }
  const gpu::TextureView surface_view = frame.texture.create_view();
  gpu::Texture target_texture = frame.texture;
  // The surface cannot be copied from, so this frame goes into a texture of the same size and
  // format, which the existing pipelines can draw to, and is copied to the window afterwards.
  if (screenshot && !surface_copyable_) {
    target_texture = LOAM_TRY(gpu::create_checked_texture(
        device_, config_.width, config_.height, config_.format,
        gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
        "menu screenshot frame"));
  }
  const gpu::TextureView target_view = screenshot && !surface_copyable_ ? target_texture.create_view() : surface_view;

  if (!panorama_group_) return fail("panorama missing");
  const gpu::CommandEncoder encoder = device_.create_command_encoder("menu frame");
  if (blurring) {
    if (!blur_pipelines_) return fail("blur pipelines missing");
    if (!blur_targets_) return fail("blur target missing");
    const BlurTargets& t = *blur_targets_;
    if (!t.intermediate) return fail("blur intermediate missing");
    if (!t.backdrop_input) return fail("blur binding missing");
    if (!t.intermediate_input) return fail("blur intermediate binding missing");
    if (!t.backdrop_image) return fail("blur composite binding missing");
    draw_pass(encoder, "panorama at framebuffer resolution", t.backdrop_view, panorama_pipeline_, *panorama_group_, 3);
    // Each round blurs across into the intermediate and then down into the backdrop, so the result
    // ends in the backdrop, which the composite samples. Three box blurs in a row come close to a
    // smooth Gaussian.
    for (int round = 0; round < 3; ++round) {
      draw_pass(encoder, "menu horizontal blur", t.intermediate_view, blur_pipelines_->horizontal, *t.backdrop_input,
                3);
      draw_pass(encoder, "menu vertical blur", t.backdrop_view, blur_pipelines_->vertical, *t.intermediate_input, 3);
    }
  }
  {
    const gpu::RenderPass pass = encoder.begin_render_pass(
        {"menu composite", {{.view = target_view, .load_op = gpu::LoadOp::Clear, .clear_value = kOpaqueBlack}}, {}});
    if (blurring) {
      pass.set_pipeline(blur_pipelines_->background);
      pass.set_bind_group(0, *blur_targets_->backdrop_image);
      pass.draw({0, 6}, {0, 1});
    } else {
      pass.set_pipeline(panorama_pipeline_);
      pass.set_bind_group(0, *panorama_group_);
      pass.draw({0, 3}, {0, 1});
    }
    // Absent until the first overlay arrives; the frame then shows just the panorama. It is drawn
    // last so that it blends over the background.
    if (overlay_group_) {
      pass.set_pipeline(widgets_pipeline_);
      pass.set_bind_group(0, *overlay_group_);
      pass.set_bind_group(1, gui_scale_.bind_group);
      pass.draw({0, 6}, {0, 1});
    }
    pass.end();
  }
  std::optional<Result<gpu::ScreenshotReadback>> readback;
  if (screenshot) {
    // Recorded in the same encoder after the composite pass, so the copy sees the finished frame,
    // overlay included.
    readback =
        gpu::plan_screenshot_readback(encoder, config_.format, device_, target_texture, config_.width, config_.height);
    if (!surface_copyable_) {
      if (!blitter_) blitter_.emplace(device_, config_.format);
      // Without this copy the window would miss the frame, since it was drawn into the separate
      // texture. The blitter is created the first time it is needed.
      blitter_->copy(encoder, target_view, surface_view);
    }
  }
  const gpu::SubmissionIndex submission = queue_.submit({encoder.finish()});
  if (screenshot) {
    if (!*readback) {
      gpu::reply_screenshot_error(std::move(*screenshot), std::move(*readback).error());
    } else {
      // The channels are copied and the request is left whole, so it can still carry an error
      // reply if handing over the capture fails.
      const gpu::ScreenshotChannels channels = screenshot->channels;
      Result<void> handed =
          gpu::submit_screenshot_capture(channels, device_, std::move(**readback), screenshot->base_folder, submission);
      if (!handed) gpu::reply_screenshot_error(std::move(*screenshot), std::move(handed).error());
    }
  }
  frame.present();
  // Starts compiling after an unblurred frame has been presented, so the pipelines may be ready
  // before blur is wanted and the first frame is not held up.
  if (!blurring) LOAM_TRY(start_blur_pipeline_worker());
  if (reconfigure_after) configure();
  return true;
}

namespace menu_blur {

// Runs on the worker thread and sends one message, success or failure. The channel holds one, so
// try_send has room for it.
void compile_pipelines(gpu::Device device, gpu::BindGroupLayout blur_layout, gpu::BindGroupLayout image_layout,
                       gpu::TextureFormat format, Sender<Result<BlurPipelines>> done) {
  Result<BlurPipelines> result = [&]() -> Result<BlurPipelines> {
    // An exception leaving a thread's function would end the program, so it becomes an error that
    // poll_blur_worker returns.
    try {
      const gpu::ShaderModule blur = device.create_shader_module("menu blur shader", shaders::box_blur_shader_wgsl());
      const gpu::ShaderModule image =
          device.create_shader_module("menu image shader", shaders::menu_image_shader_wgsl());
      const std::array<gpu::BindGroupLayout, 1> blur_layouts{blur_layout};
      const std::array<gpu::BindGroupLayout, 1> image_layouts{image_layout};
      BlurPipelines pipelines;
      // Both directions use one shader module and differ in their entry point. They are built for
      // the surface format, which the blur targets share.
      pipelines.horizontal = gpu::create_fullscreen_pipeline(device, blur_layouts, blur, format, std::nullopt,
                                                             "horizontal", "menu horizontal blur");
      pipelines.vertical = gpu::create_fullscreen_pipeline(device, blur_layouts, blur, format, std::nullopt, "vertical",
                                                           "menu vertical blur");
      pipelines.background = gpu::create_fullscreen_pipeline(device, image_layouts, image, format, std::nullopt,
                                                             "fragment", "blurred background pipeline");
      return pipelines;
    } catch (...) {
      return fail("menu blur pipeline initialization panicked");
    }
  }();
  // A renderer that has gone away no longer wants them.
  (void)done.try_send(std::move(result));
}

}  // namespace menu_blur

namespace menu_renderer {

// Takes each request out of the queue before answering it, so the queue no longer holds a request
// that has been moved from.
void fail_pending_menu_screenshots(std::deque<gpu::FrameScreenshotRequest>& queue) {
  while (!queue.empty()) {
    gpu::FrameScreenshotRequest request = std::move(queue.front());
    queue.pop_front();
    gpu::reply_screenshot_error(std::move(request), Error::msg(std::string(gpu::kMenuRendererStoppedBeforeScreenshot)));
  }
}

namespace {

// The renderer lives in the caller's optional, so it outlasts an error return and thread_main
// decides when it is destroyed.
Result<void> run(std::optional<MenuRenderer>& renderer, const MenuRendererWindow& window, const MenuRenderJobSlot& slot,
                 bool vsync, const gpu::InstanceFactory& factory) {
  renderer = LOAM_TRY(MenuRenderer::create(window, vsync, factory));
  // Asks the UI for a redraw now that jobs can be handled; a job is built for each redraw.
  if (window.request_redraw) window.request_redraw();
  while (std::optional<MenuRenderJob> job = gpu::take_menu_render_job(slot)) {
    renderer->queue_screenshot(std::move(job->screenshots));
    renderer->apply_job_settings(*job);
    // Assets are looked at only together with an overlay. A job without one animates the panorama
    // with the textures already uploaded.
    if (job->overlay) {
      LOAM_TRY(renderer->upload_panorama(job->assets));
      LOAM_TRY(renderer->update_overlay(*job->overlay));
    }
    const bool rendered = LOAM_TRY(renderer->render_frame(job->panorama_angle, job->panorama_speed, job->posted_at,
                                                          job->blur_background, job->menu_blur));
    if (renderer->has_queued_screenshots()) {
      // A frame that was not drawn, as with a hidden window, would otherwise lead straight to the
      // next try and keep the thread spinning. After a drawn frame the next redraw is requested
      // without delay.
      if (!rendered) std::this_thread::sleep_for(kScreenshotRetryDelay);
      if (window.request_redraw) window.request_redraw();
    }
  }
  return {};
}

}  // namespace

// Turns both returned errors and exceptions into one message, so nothing escapes the thread. A
// normal end of the loop sends no error.
void thread_main(MenuRendererWindow window, Shared<MenuRenderJobSlot> slot, Sender<Error> errors, bool vsync,
                 const gpu::InstanceFactory& factory) {
  std::optional<MenuRenderer> renderer;
  std::optional<Error> error;
  try {
    Result<void> ran = run(renderer, window, *slot, vsync, factory);
    if (!ran) error = std::move(ran).error();
  } catch (...) {
    error = Error::msg("menu renderer panicked");
  }
  // The order of the ending matters. Destroying the renderer answers waiting screenshots and joins
  // the blur thread; the error is sent before the slot closes, so whoever finds the slot closed
  // can already read the reason; the redraw comes last to make the UI look.
  renderer.reset();
  if (error) (void)errors.try_send(std::move(*error));
  gpu::close_menu_render_slot(*slot);
  if (window.request_redraw) window.request_redraw();
}

}  // namespace menu_renderer
}  // namespace loam
