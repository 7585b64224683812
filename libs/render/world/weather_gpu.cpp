/*
 * Uploads rain and snow geometry and draws it as two ranges of one vertex buffer.
 * create_weather_sampler prepares a bind group for either kind around one sampler,
 * build_weather_vertices fills the buffer and records the two counts, and draw_weather turns those
 * counts back into ranges. The last two must agree that rain starts at vertex 0 and snow follows
 * directly. The pipeline is made separately, and its group 0 has to match the layout given to the
 * bind groups.
 */
#include "render/world/weather_gpu.h"

#include <bit>
#include <limits>

#include "render/world/pass_support.h"
#include "weather_shader_wgsl.h"

namespace loam {
namespace weather_gpu {

Result<gpu::BindGroup> create_weather_texture(const gpu::Device& device, const gpu::Queue& queue,
                                              const gpu::BindGroupLayout& layout, const gpu::Buffer& camera,
                                              const gpu::Sampler& sampler, const RgbaImage& image) {
  // image_texture returns a plain texture rather than a Result, so an oversized image has to
  // become an error before that call.
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  if (image.width > maximum || image.height > maximum) return fail("weather texture exceeds GPU limits");
  const gpu::Texture texture = pass_support::image_texture(device, queue, "weather texture", image.pixels, image.width,
                                                           image.height, gpu::TextureFormat::Rgba8UnormSrgb);
  return device.create_bind_group(
      {"weather texture binding", layout, {{0, camera}, {1, texture.create_view()}, {2, sampler}}});
}

Result<WeatherRecord> create_weather_sampler(const gpu::Device& device, const gpu::Queue& queue,
                                             const gpu::BindGroupLayout& layout, const gpu::Buffer& camera,
                                             const RgbaImage& rain, const RgbaImage& snow) {
  WeatherRecord weather;
  gpu::SamplerDescriptor s{.label = "weather repeating sampler"};
  // Repeating on both axes lets coordinates run past 1: a u of 2.25 samples the same place as
  // 0.25.
  s.address_mode_u = gpu::AddressMode::Repeat;
  s.address_mode_v = gpu::AddressMode::Repeat;
  weather.sampler = device.create_sampler(s);
  weather.rain_bind_group = LOAM_TRY(create_weather_texture(device, queue, layout, camera, weather.sampler, rain));
  weather.snow_bind_group = LOAM_TRY(create_weather_texture(device, queue, layout, camera, weather.sampler, snow));
  return weather;
}

gpu::RenderPipeline create_weather_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                            gpu::TextureFormat color_format, gpu::TextureFormat depth_format) {
  const gpu::ShaderModule shader = device.create_shader_module("weather shader", shaders::weather_shader_wgsl());
  gpu::RenderPipelineDescriptor d;
  d.label = "weather pipeline";
  d.layout = layout;
  // The offsets follow WeatherVertex field by field: position in bytes 0 to 11, u and v in 12 to
  // 19, opacity in 20 to 23, light in 24 to 27. The struct's size assertion would not notice two
  // swapped fields, so change both places together.
  d.vertex = {shader,
              "vertex",
              {{kVertexBytes,
                gpu::VertexStepMode::Vertex,
                {{gpu::VertexFormat::Float32x3, 0, 0},
                 {gpu::VertexFormat::Float32x2, 12, 1},
                 {gpu::VertexFormat::Float32, 20, 2},
                 {gpu::VertexFormat::Uint32, 24, 3}}}}};
  // Weather is hidden by nearer geometry but writes no depth itself, so blended pieces do not cut
  // holes in what is drawn behind them later.
  d.depth_stencil = gpu::DepthStencilState{
      .format = depth_format, .depth_write_enabled = false, .depth_compare = gpu::CompareFunction::LessEqual};
  d.fragment = gpu::FragmentState{shader, "fragment", {{color_format, gpu::BlendState::alpha_blending()}}};
  return device.create_render_pipeline(d);
}

Result<void> build_weather_vertices(WeatherRecord& weather, const gpu::Device& device, const gpu::Queue& queue,
                                    std::span<const WeatherVertex> rain, std::span<const WeatherVertex> snow) {
  // Draw ranges are 32-bit. The bound also keeps the 64-bit byte size below from overflowing.
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
  if (rain.size() > kMaxCount || snow.size() > kMaxCount) return fail("weather vertex count is out of range");
  const std::uint64_t count = std::uint64_t{rain.size()} + snow.size();
  const std::uint64_t size = count * kVertexBytes;
  const std::uint64_t maximum = device.limits().max_buffer_size;
  if (size > maximum) {
    weather.rain_count = 0;
    weather.snow_count = 0;
    return fail("weather buffer exceeds GPU limits");
  }
  if (count > 0) {
    if (weather.capacity < size) {
      // For example, 100 vertices need 2800 bytes and get 4096, which lasts up to 146 vertices.
      // The minimum matters when the device limit is not a power of two; size has already passed
      // that limit, so the capacity still covers it.
      const std::uint64_t capacity = std::min(std::bit_ceil(size), maximum);
      weather.vertices = device.create_buffer(
          gpu::BufferDescriptor{"weather vertices", capacity, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
      weather.capacity = capacity;
    }
    if (!rain.empty()) queue.write_buffer(weather.vertices, 0, pass_support::bytes_of(rain));
    // With 10 rain vertices, snow starts at byte 280.
    if (!snow.empty()) queue.write_buffer(weather.vertices, rain.size() * kVertexBytes, pass_support::bytes_of(snow));
  }
  weather.rain_count = static_cast<std::uint32_t>(rain.size());
  weather.snow_count = static_cast<std::uint32_t>(snow.size());
  return {};
}

}  // namespace weather_gpu

void draw_weather(const WeatherRecord& weather, const gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline,
                  const gpu::BindGroup& lightmap, const gpu::BindGroup& fog) {
  if (!weather.vertices || (weather.rain_count == 0 && weather.snow_count == 0)) return;
  pass.set_pipeline(pipeline);
  pass.set_bind_group(1, lightmap);
  pass.set_bind_group(2, fog);
  pass.set_vertex_buffer(0, weather.vertices);
  // Snow begins where rain ends: 40 rain and 25 snow vertices draw as 0 to 40 and 40 to 65. Only
  // group 0 changes between the two draws.
  const std::uint32_t r = weather.rain_count;
  if (r > 0) {
    pass.set_bind_group(0, weather.rain_bind_group);
    pass.draw({0, r}, {0, 1});
  }
  if (weather.snow_count > 0) {
    pass.set_bind_group(0, weather.snow_bind_group);
    pass.draw({r, r + weather.snow_count}, {0, 1});
  }
}

}  // namespace loam
