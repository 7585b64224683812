/*
 * Builds the camera matrices and records one frame into a single command encoder, from taking the
 * surface texture to presenting it. Uniforms are written first, then the targets are chosen, and
 * the passes follow back to front: sky and terrain, the hands, the underwater and fire overlays,
 * the crosshair, the blur and the GUI. Passes after the terrain load what is already there, so
 * their order decides what covers what. The projection and view helpers are shared with the
 * terrain culling, which has to agree with the drawn camera. Colours are kept linear for sRGB
 * surfaces, while the sky passes get them encoded.
 */
#include "render/world/frame_recording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "render/world/breaking_render.h"
#include "render/world/renderer.h"

namespace loam {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamped to 0..1; decoded from sRGB to linear (in double precision) for sRGB surfaces, whose
// stores encode again.
double surface_channel(float value, bool srgb) {
  const double c = std::clamp(static_cast<double>(value), 0.0, 1.0);
  if (!srgb) return c;
  // The sRGB curve is linear near black and a power above it: 0.5 becomes (0.555 / 1.055) ^ 2.4,
  // about 0.214.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The clear colour back in the sky passes' terms: sRGB-encoded again on sRGB surfaces.
float encoded_channel(double linear, bool srgb) {
  if (!srgb) return static_cast<float>(linear);
  // The inverse of surface_channel for values within 0..1: 0.214 comes back as about 0.5.
  return static_cast<float>(linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
}

// Sixteen matrix values, column by column, then the width and height; the last two floats stay
// zero. The camera buffer is filled with these 80 bytes, so the order has to match what the
// shaders read.
std::array<float, 20> camera_values(const Mat4& view_projection, std::uint32_t width, std::uint32_t height) {
  std::array<float, 20> values{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) values[c * 4 + row] = view_projection.m[c][row];
  }
  values[16] = static_cast<float>(width);
  values[17] = static_cast<float>(height);
  return values;
}

// Keeps what earlier passes drew into the view.
gpu::RenderPassColorAttachment load(const gpu::TextureView& view) {
  return {.view = view, .load_op = gpu::LoadOp::Load, .store_op = gpu::StoreOp::Store};
}

// A pass with one colour target and no depth attachment, so what it draws is neither tested
// against the world's depth nor written to it.
gpu::RenderPass begin(const gpu::CommandEncoder& encoder, std::string label, gpu::RenderPassColorAttachment color) {
  gpu::RenderPassDescriptor pass;
  pass.label = std::move(label);
  pass.color_attachments = {std::move(color)};
  return encoder.begin_render_pass(pass);
}

// The overlay's quad covers the whole target, but only its visible pixels can change what is under
// them, so the draw is cut to those; on a software GPU the transparent rest of a HUD costs a large
// part of the frame.
void overlay_pass(const gpu::CommandEncoder& encoder, std::string label, const gpu::TextureView& target,
                  const gpu::RenderPipeline& pipeline, const GuiOverlay& overlay, const gpu::GuiScaleBinding& scale,
                  std::uint32_t width, std::uint32_t height) {
  // The pass is begun even when nothing is visible; it then only loads and stores the target,
  // which leaves the picture as it was.
  const gpu::RenderPass pass = begin(encoder, std::move(label), load(target));
  const std::optional<ScissorRect> rect =
      overlay.visible
          ? overlay_scissor_rect(*overlay.visible, overlay.width, overlay.height, scale.scale, width, height)
          : std::nullopt;
  if (rect) {
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, overlay.bind_group);
    pass.set_bind_group(1, scale.bind_group);
    pass.set_scissor_rect(rect->x, rect->y, rect->width, rect->height);
    pass.draw({0, 6}, {0, 1});
  }
  pass.end();
}

}  // namespace

// Maps view space, looking along -z, to depths 0 to 1. With near 1 and far 3, a and b are both
// -1.5: a point at z = -1 gets depth 0 / 1 = 0, and one at z = -3 gets 3 / 3 = 1. `focal` is the
// cotangent of half the vertical field of view; dividing it by the aspect keeps the picture
// unstretched.
Mat4 camera_projection(float aspect, float focal) {
  const float a = kFarPlane / (kNearPlane - kFarPlane);
  const float b = a * kNearPlane;
  Mat4 p;
  p.m[0] = {focal / aspect, 0, 0, 0};
  p.m[1] = {0, focal, 0, 0};
  p.m[2] = {0, 0, a, -1};
  p.m[3] = {0, 0, b, 0};
  return p;
}

Vec3 camera_up(Vec3 d, float yaw) {
  // Compares the squared horizontal length, so for a unit direction this is a tilt of about 0.0001
  // from the vertical. Closer than that, the cross product with (0, 1, 0) nearly vanishes and
  // gives look_in_direction no usable side axis.
  if (d.x * d.x + d.z * d.z >= 1e-8f) return {0, 1, 0};
  // The horizontal side axis for the yaw, in radians. For yaw 0 and a look straight down it is (1,
  // 0, 0), and its cross product with (0, -1, 0) gives the up vector (0, 0, -1).
  const Vec3 across{std::cos(yaw), 0, std::sin(yaw)};
  const Vec3 c = cross(across, d);
  const float length = std::sqrt(dot(c, c));
  const Vec3 up = c / length;
  // A zero direction makes the length 0 and the division non-finite; a zero vector is returned
  // then, not NaN.
  return finite(up) ? up : Vec3{};
}

// `d` must have unit length, as it is used unscaled as the third axis. `up` need not be
// perpendicular to it: the side axis comes from both, and the true up is computed again from that.
Mat4 look_in_direction(Vec3 e, Vec3 d, Vec3 up) {
  const Vec3 s = normalized(cross(d, up));
  const Vec3 u = cross(s, d);
  Mat4 v;
  v.m[0] = {s.x, u.x, -d.x, 0};
  v.m[1] = {s.y, u.y, -d.y, 0};
  v.m[2] = {s.z, u.z, -d.z, 0};
  // Moves the eye to the origin after the rotation. With an eye of zero this column adds nothing
  // and the matrix only rotates, which is how the sky is drawn.
  v.m[3] = {-dot(s, e), -dot(u, e), dot(d, e), 1};
  return v;
}

void Renderer::set_sky_color(float red, float green, float blue) {
  const Vec3 input{red, green, blue};
  // Compares the unconverted input, so a colour set again on each frame costs no power functions.
  // The input is also kept because record_frame hands it to the sky passes, sparing a round trip
  // through the conversion.
  if (sky_color_input && *sky_color_input == input) return;
  sky_color_input = input;
  const bool srgb = surface_is_srgb();
  clear_color = {surface_channel(red, srgb), surface_channel(green, srgb), surface_channel(blue, srgb), 1.0};
}

void Renderer::set_fog_color(std::optional<Vec3> color) {
  if (fog_color_input && *fog_color_input == color) return;
  fog_color_input = color;
  // Without a colour the override is removed, and record_frame takes the clear colour for the fog.
  if (!color) {
    fog_color_override.reset();
    return;
  }
  const bool srgb = surface_is_srgb();
  fog_color_override =
      Vec3{static_cast<float>(surface_channel(color->x, srgb)), static_cast<float>(surface_channel(color->y, srgb)),
           static_cast<float>(surface_channel(color->z, srgb))};
}

namespace {

// The world's projection for the surface's size and the field of view, as both the frame and the
// terrain culling take it.
Mat4 world_projection(const Renderer& r) {
  const float aspect = static_cast<float>(r.surface_config.width) / static_cast<float>(r.surface_config.height);
  const float half = r.fov * r.fov_multiplier * kDegreesToRadians * 0.5f;
  // Cosine over sine is the cotangent: a field of view of 90 degrees with multiplier 1 gives a
  // half angle of 45 degrees and a focal length of 1.
  return camera_projection(aspect, std::cos(half) / std::sin(half));
}

}  // namespace

std::optional<Mat4> Renderer::world_view_projection(Vec3 eye, Vec3 direction) const {
  // The aspect would divide by zero for an empty surface.
  if (surface_config.width == 0 || surface_config.height == 0) return std::nullopt;
  const Mat4 bob = view_bob ? view_bob_matrix : Mat4::identity();
  // The bob stands between projection and view, so it moves the picture in camera space whichever
  // way the player looks. record_frame multiplies the same factors; a change to one has to be made
  // in both, or chunks in view could be culled.
  return world_projection(*this) * bob * look_in_direction(eye, direction, camera_up(direction, yaw));
}

Result<void> Renderer::record_frame(Vec3 eye, Vec3 direction) {
  if (is_device_lost()) return fail("graphics device was lost; restart the application");
  const platform::PhysicalSize client = window->inner_size();
  // A window without area, as when minimised, skips the frame as a success before a surface
  // texture is taken.
  if (client.width == 0 || client.height == 0) return {};

  gpu::SurfaceTexture frame = surface.get_current_texture();
  switch (frame.status) {
    case gpu::SurfaceTextureStatus::Ready:
    case gpu::SurfaceTextureStatus::Suboptimal: break;
    case gpu::SurfaceTextureStatus::Timeout:
    // No texture is to be had at the moment, so this frame is dropped without an error and nothing
    // has been written yet.
    case gpu::SurfaceTextureStatus::Occluded: return {};
    // The surface is configured again and this frame given up; the next call takes a texture from
    // the new configuration. A lost surface below is first created anew from the window.
    case gpu::SurfaceTextureStatus::Outdated: surface.configure(device, surface_config); return {};
    case gpu::SurfaceTextureStatus::Lost: {
      surface = LOAM_TRY(with_context(instance.create_surface(window), "cannot recreate lost window surface"));
      surface.configure(device, surface_config);
      return {};
    }
    case gpu::SurfaceTextureStatus::Validation: return fail("graphics surface validation failed");
  }

  // The camera.
  const std::uint32_t width = surface_config.width;
  const std::uint32_t height = surface_config.height;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Mat4 projection = world_projection(*this);
  const Mat4 bob = view_bob ? view_bob_matrix : Mat4::identity();
  const Mat4 view = look_in_direction(eye, direction, camera_up(direction, yaw));
  const std::array<float, 20> camera = camera_values(projection * bob * view, width, height);
  queue.write_buffer(camera_buffer, 0, {reinterpret_cast<const std::uint8_t*>(camera.data()), sizeof(camera)});

  // The sky passes see the sky from the eye at the origin.
  const bool srgb = surface_is_srgb();
  // The fallback serves until set_sky_color has been called for the first time.
  const Vec3 sky_color =
      sky_color_input.value_or(Vec3{encoded_channel(clear_color[0], srgb), encoded_channel(clear_color[1], srgb),
                                    encoded_channel(clear_color[2], srgb)});
  const Mat4 sky_view_projection = projection * bob * look_in_direction({}, direction, camera_up(direction, yaw));
  if (sky_passes.end_sky) end_sky::update_end_sky(*sky_passes.end_sky, queue, sky_view_projection, sky_color);
  if (sky_passes.sun) sun_render::update_celestial_body(*sky_passes.sun, queue, sky_view_projection);
  if (sky_passes.moon) sun_render::update_celestial_body(*sky_passes.moon, queue, sky_view_projection);
  if (sky_passes.sky) {
    star_render::update_sky_uniforms(*sky_passes.sky, queue, sky_view_projection, sky_color);
    star_render::prepare_celestial_target(*sky_passes.sky, device, width, height);
  }
  LOAM_TRY(prepare_food_particles(food_particles, device, queue, food_particle_list, food_particle_origin, direction,
                                  camera_up(direction, yaw), food_particle_partial_tick));

  // Falling back to the clear colour lets distant terrain fade into the background. Both are
  // already converted for the surface.
  const Vec3 fog_color = fog_color_override.value_or(
      Vec3{static_cast<float>(clear_color[0]), static_cast<float>(clear_color[1]), static_cast<float>(clear_color[2])});
  // The third value switches the fog on or off; start and end are 0 and 1 while it is off.
  const std::array<float, 4> range =
      fog_enabled ? std::array<float, 4>{fog_start, fog_end, 1, 0} : std::array<float, 4>{0, 1, 0, 0};
  fog.write(queue,
            {eye.x, eye.y, eye.z, 0, fog_color.x, fog_color.y, fog_color.z, 1, range[0], range[1], range[2], range[3]});

  // The targets: a screenshot of a surface that cannot be copied from is drawn into a frame of its
  // own first; while blurring the world goes to the blur's source first.
  const gpu::TextureView surface_view = frame.texture.create_view();
  std::optional<gpu::FrameScreenshotRequest> screenshot;
  // At most one request is taken per frame, and only after a surface texture was obtained, so the
  // skipped frames above leave the queue untouched.
  if (!screenshot_requests.empty()) {
    screenshot = std::move(screenshot_requests.front());
    screenshot_requests.pop_front();
  }
  std::optional<gpu::Texture> screenshot_frame;
  std::optional<gpu::TextureView> screenshot_view;
  if (screenshot && !can_capture) {
    screenshot_frame = device.create_texture({.label = "screenshot frame",
                                              .size = {width, height, 1},
                                              .format = surface_config.format,
                                              .usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                                                       gpu::TextureUsage::RenderAttachment});
    screenshot_view = screenshot_frame->create_view();
  }
  const gpu::TextureView final_target = screenshot_view ? *screenshot_view : surface_view;
  gpu::TextureView world_target = final_target;
  // The blur is created on first use and kept. Its targets have to be prepared for the current
  // size before the source view is read from them.
  if (blur_radius != 0) {
    if (!world_blur) world_blur = create_world_blur(device, surface_config.format);
    LOAM_TRY(prepare_world_blur_targets(*world_blur, device, queue, width, height, blur_radius));
    world_target = world_blur->targets->source_view;
  }

  const gpu::CommandEncoder encoder = device.create_command_encoder("frame encoder");
  // Records on the encoder itself, so it has to come before the terrain pass is begun: passes
  // cannot be nested. The prepared sky is then drawn inside the terrain pass.
  if (sky_passes.sky) {
    draw_celestial_pass(*sky_passes.sky, encoder, sky_color, sky_passes.sun ? &*sky_passes.sun : nullptr,
                        sky_passes.moon ? &*sky_passes.moon : nullptr);
  }
  {
    gpu::RenderPassDescriptor d;
    d.label = "terrain pass";
    d.color_attachments = {{.view = world_target,
                            .load_op = gpu::LoadOp::Clear,
                            .store_op = gpu::StoreOp::Store,
                            .clear_value = {clear_color[0], clear_color[1], clear_color[2], clear_color[3]}}};
    d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth_buffer.view};
    const gpu::RenderPass pass = encoder.begin_render_pass(d);
    const auto bind_terrain = [&](const gpu::RenderPipeline& pipeline) {
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, terrain_bind_group);
      pass.set_bind_group(1, lightmap_bind_group);
      pass.set_bind_group(2, fog_bind_group);
    };
    if (sky_passes.end_sky) draw_end_sky(*sky_passes.end_sky, pass);
    if (sky_passes.sky) draw_prepared_sky(*sky_passes.sky, pass);
    bind_terrain(terrain_pipeline);
    if (cached_terrain_draws) {
      if (!terrain_bundles.empty()) {
        // In the WebGPU model, executing bundles clears the pass's pipeline and bind groups, so
        // the state set before them does not last and is set again for the draws that follow.
        pass.execute_bundles(terrain_bundles);
        pass.set_pipeline(terrain_pipeline);
        pass.set_bind_group(1, lightmap_bind_group);
        pass.set_bind_group(2, fog_bind_group);
      }
    } else if (opaque_vertices) {
      // The path for terrain held in one plain vertex buffer, taken until update_terrain has
      // switched the renderer to cached draws.
      pass.set_vertex_buffer(0, opaque_vertices);
      pass.draw({0, opaque_vertex_count}, {0, 1});
    }
    if (dropped_items) item_render::draw_dropped_items(*dropped_items, pass);
    if (ground_items) draw_ground_items(*ground_items, pass);
    draw_food_particles(food_particles, pass, terrain_pipeline, lightmap_bind_group, fog_bind_group, 1);
    if (breaking) breaking_render::draw_breaking_decals(*breaking, pass);
    // Translucent terrain comes after the solid terrain, items and decals, so that it blends over
    // what is already behind it.
    if (translucent_vertex_count != 0 && translucent_vertices) {
      bind_terrain(translucent_pipeline);
      pass.set_vertex_buffer(0, translucent_vertices);
      pass.draw({0, translucent_vertex_count}, {0, 1});
    }
    draw_food_particles(food_particles, pass, translucent_pipeline, lightmap_bind_group, fog_bind_group, 0);
    if (orbs) orb_render::draw_experience_orbs(*orbs, pass);
    if (sky_passes.weather) {
      draw_weather(*sky_passes.weather, pass, sky_passes.weather_pipeline, lightmap_bind_group, fog_bind_group);
    }
    pass.end();
  }
  // Uses a fixed focal length in place of the field of view, so the hands and the fire overlay
  // keep their size when the view zooms.
  const Mat4 first_person_projection = camera_projection(aspect, kFirstPersonFocal);
  if (!hide_hud) {
    // The hands get the bob but no view matrix, so they stay in front of the camera. As this pass
    // clears the depth buffer, draws that test against the world's depth must come before it.
    draw_first_person_pass(first_person, queue, encoder, world_target, depth_buffer.view,
                           first_person_projection * bob);
  }
  if (sky_passes.underwater) draw_underwater_overlay_pass(*sky_passes.underwater, queue, encoder, world_target);
  if (sky_passes.fire) draw_fire_overlay_pass(*sky_passes.fire, queue, encoder, world_target, first_person_projection);

  if (!hide_hud && !screen_open) {
    const gpu::RenderPass pass = begin(encoder, "crosshair pass", load(world_target));
    pass.set_pipeline(crosshair_pipeline);
    pass.set_bind_group(0, terrain_bind_group);
    pass.draw({0, 12}, {0, 1});
    pass.end();
    const std::optional<ScissorRect> rect =
        crosshair_indicator_rect(gui_width, gui_height, gui_scale_binding.scale, width, height);
    if (attack_indicator_present && rect) {
      for (const GuiOverlay& indicator : attack_indicators) {
        // An indicator without a bind group has nothing to draw and is skipped.
        if (!indicator.bind_group) continue;
        const gpu::RenderPass p = begin(encoder, "crosshair attack indicator pass", load(world_target));
        p.set_pipeline(indicator_pipeline);
        p.set_scissor_rect(rect->x, rect->y, rect->width, rect->height);
        p.set_bind_group(0, indicator.bind_group);
        p.set_bind_group(1, indicator_scale_binding.bind_group);
        p.draw({0, 6}, {0, 1});
        p.end();
      }
    }
  }
  if (blur_radius != 0) {
    // Goes into the blur's source, so this HUD is blurred together with the world. The GUI overlay
    // is drawn after the blur, straight to the final target, and stays sharp.
    if (hud_before_blur.bind_group) {
      overlay_pass(encoder, "HUD before screen blur", world_target, gui_overlay_pipeline, hud_before_blur,
                   gui_scale_binding, width, height);
    }
    draw_world_blur(*world_blur, encoder, final_target);
  }
  if (gui_overlay.bind_group) {
    overlay_pass(encoder, "GUI overlay pass", final_target, gui_overlay_pipeline, gui_overlay, gui_scale_binding, width,
                 height);
  }

  std::optional<Result<gpu::ScreenshotReadback>> readback;
  if (screenshot) {
    const gpu::Texture& captured = screenshot_frame ? *screenshot_frame : frame.texture;
    // The copy is recorded after the last draw and before the encoder is finished, so the
    // screenshot holds the complete frame, GUI included.
    readback = gpu::plan_screenshot_readback(encoder, surface_config.format, device, captured, width, height);
    if (screenshot_frame) {
      // A blitter is bound to one format and is built again when the surface's format changes.
      // Without this copy the window would not show a frame that was drawn into the screenshot
      // texture.
      if (!blitter || blitter->format() != surface_config.format) blitter.emplace(device, surface_config.format);
      blitter->copy(encoder, *screenshot_view, surface_view);
    }
  }

  const gpu::SubmissionIndex submission = queue.submit({encoder.finish()});
  if (readback) {
    // A failed screenshot is shown to the player; the frame itself goes on.
    Result<void> handed = readback->has_value()
                              ? gpu::submit_screenshot_capture(screenshot->channels, device, std::move(**readback),
                                                               screenshot->base_folder, submission)
                              : Result<void>(std::unexpected(std::move(readback->error())));
    if (!handed) screenshot_errors.push_back(std::move(handed.error()));
  }
  const bool suboptimal = frame.status == gpu::SurfaceTextureStatus::Suboptimal;
  frame.present();
  // Configured only after presenting, since a surface must not be configured while its current
  // texture is still held. The suboptimal frame is still shown.
  if (suboptimal) surface.configure(device, surface_config);
  return {};
}

}  // namespace loam
