#pragma once

// Rain and snow on the GPU: the two weather textures, the growable vertex buffer both kinds share,
// the pipeline and the two draws inside the terrain pass.

#include <cstdint>
#include <optional>
#include <span>

#include "core/error.h"
#include "gpu/gpu.h"
#include "resources/png.h"

namespace loam {

struct WeatherVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  float opacity = 0;
  std::uint32_t light = 0;  // lightmap index; above 255 reads entry 255
  friend bool operator==(const WeatherVertex&, const WeatherVertex&) = default;
};
static_assert(sizeof(WeatherVertex) == 28);

struct WeatherRecord {
  gpu::BindGroup rain_bind_group;
  gpu::BindGroup snow_bind_group;
  gpu::Sampler sampler;  // "weather repeating sampler"
  gpu::Buffer vertices;  // "weather vertices", none until the first geometry
  std::uint64_t capacity = 0;
  std::uint32_t rain_count = 0;
  std::uint32_t snow_count = 0;
};

namespace weather_gpu {

inline constexpr std::uint64_t kVertexBytes = sizeof(WeatherVertex);

// `layout` is group 0 of the weather pipeline: the camera uniform, the texture and the sampler.
Result<WeatherRecord> create_weather_sampler(const gpu::Device& device, const gpu::Queue& queue,
                                             const gpu::BindGroupLayout& layout, const gpu::Buffer& camera,
                                             const RgbaImage& rain, const RgbaImage& snow);
Result<gpu::BindGroup> create_weather_texture(const gpu::Device& device, const gpu::Queue& queue,
                                              const gpu::BindGroupLayout& layout, const gpu::Buffer& camera,
                                              const gpu::Sampler& sampler, const RgbaImage& image);
gpu::RenderPipeline create_weather_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                            gpu::TextureFormat color_format, gpu::TextureFormat depth_format);
// Rain first, snow after it in one buffer that only grows, in powers of two. A failure leaves both
// counts 0, so no later draw reads past the buffer it still has.
Result<void> build_weather_vertices(WeatherRecord& weather, const gpu::Device& device, const gpu::Queue& queue,
                                    std::span<const WeatherVertex> rain, std::span<const WeatherVertex> snow);

}  // namespace weather_gpu

void draw_weather(const WeatherRecord& weather, const gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline,
                  const gpu::BindGroup& lightmap, const gpu::BindGroup& fog);

}  // namespace loam
