#pragma once

// Small pieces the passes share: bind group layout entries, change-detected uniform writes, image
// textures, atlas cells and vertex buffers that only grow.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/texture_format.h"
#include "resources/png.h"

namespace loam::pass_support {

inline constexpr gpu::BufferUsage kUniformUsage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst;
inline constexpr gpu::TextureUsage kImageUsage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;

inline gpu::BindGroupLayoutEntry uniform_entry(std::uint32_t binding, gpu::ShaderStage visibility) {
  gpu::BindGroupLayoutEntry e{.binding = binding, .visibility = visibility};
  e.buffer = gpu::BufferBindingLayout{};
  return e;
}
inline gpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding, bool filterable = true) {
  gpu::BindGroupLayoutEntry e{.binding = binding, .visibility = gpu::ShaderStage::Fragment};
  e.texture = gpu::TextureBindingLayout{.sample_type = filterable ? gpu::TextureSampleType::Float
                                                                  : gpu::TextureSampleType::UnfilterableFloat};
  return e;
}
inline gpu::BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  gpu::BindGroupLayoutEntry e{.binding = binding, .visibility = gpu::ShaderStage::Fragment};
  e.sampler = gpu::SamplerBindingLayout{};
  return e;
}

template <typename T>
std::span<const std::uint8_t> bytes_of(std::span<const T> values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}
template <typename T, std::size_t N>
std::span<const std::uint8_t> bytes_of(const std::array<T, N>& values) {
  return bytes_of(std::span<const T>(values));
}
template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
  return bytes_of(std::span<const T>(values));
}

// Writes `values` at offset 0 unless they equal, float by float, the copy written last; whether it
// wrote. Nothing is known to be in the buffer before the first write.
template <std::size_t N>
bool write_changed(const gpu::Queue& queue, const gpu::Buffer& buffer, std::optional<std::array<float, N>>& written,
                   const std::array<float, N>& values) {
  if (written && *written == values) return false;
  queue.write_buffer(buffer, 0, bytes_of(values));
  written = values;
  return true;
}

inline gpu::Buffer uniform_buffer(const gpu::Device& device, std::string label, std::uint64_t size) {
  return device.create_buffer(gpu::BufferDescriptor{std::move(label), size, kUniformUsage});
}

inline gpu::Buffer vertex_buffer(const gpu::Device& device, std::string label, std::span<const std::uint8_t> bytes) {
  return device.create_buffer(gpu::BufferInitDescriptor{std::move(label), bytes, gpu::BufferUsage::Vertex});
}

inline void write_image(const gpu::Queue& queue, const gpu::Texture& texture, std::span<const std::uint8_t> pixels,
                        std::uint32_t width, std::uint32_t height) {
  queue.write_texture({.texture = texture}, pixels, {0, 4 * width, height}, {width, height, 1});
}

// An RGBA 8-bit unorm texture filled with `pixels` (rows of 4 x width bytes).
inline gpu::Texture image_texture(const gpu::Device& device, const gpu::Queue& queue, std::string label,
                                  std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
  gpu::TextureDescriptor d;
  d.label = std::move(label);
  d.size = {width, height, 1};
  d.format = format;
  d.usage = kImageUsage;
  const gpu::Texture texture = device.create_texture(d);
  write_image(queue, texture, pixels, width, height);
  return texture;
}

// Copies the top-left `square` by `square` pixels of `image`, scaled to `side` by `side` with
// nearest-neighbour sampling, to (`left`, `top`) of `atlas`. The caller checked both sizes.
inline void copy_square_nearest(RgbaImage& atlas, std::uint32_t left, std::uint32_t top, std::uint32_t side,
                                const RgbaImage& image, std::uint32_t square) {
  for (std::uint32_t y = 0; y < side; ++y) {
    const auto sy = static_cast<std::uint32_t>(std::uint64_t{y} * square / side);
    for (std::uint32_t x = 0; x < side; ++x) {
      const auto sx = static_cast<std::uint32_t>(std::uint64_t{x} * square / side);
      std::memcpy(&atlas.pixels[(std::size_t{top + y} * atlas.width + left + x) * 4],
                  &image.pixels[(std::size_t{sy} * image.width + sx) * 4], 4);
    }
  }
}

// Makes room for `bytes` in a vertex buffer refilled every frame: when it is smaller, a new one of
// the next power of two replaces it. False, with the buffer kept, when that is above the device's
// limit.
inline bool grow_vertex_buffer(const gpu::Device& device, gpu::Buffer& buffer, std::uint64_t& capacity,
                               std::uint64_t bytes, std::string_view label) {
  if (capacity >= bytes) return true;
  if (bytes > (std::uint64_t{1} << 63)) return false;
  const std::uint64_t grown = std::bit_ceil(bytes);
  if (grown > device.limits().max_buffer_size) return false;
  buffer = device.create_buffer(
      gpu::BufferDescriptor{std::string(label), grown, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  capacity = grown;
  return true;
}

// The fragment entry of a shader with `fragment_unorm`/`fragment_srgb` twins, for a target of `format`.
inline std::string surface_entry(gpu::TextureFormat format, std::string_view srgb, std::string_view unorm) {
  return std::string(gpu::texture_format_is_srgb(format) ? srgb : unorm);
}

// The one-attribute position layout, or position and texture coordinate (20 bytes).
inline gpu::VertexBufferLayout position_layout() {
  return {12, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}};
}
inline gpu::VertexBufferLayout textured_layout() {
  return {
      20, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x2, 12, 1}}};
}

// Column-major matrix values as the uniforms hold them.
template <std::size_t N>
void put_matrix(std::array<float, N>& values, std::size_t at, const std::array<std::array<float, 4>, 4>& m) {
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) values[at + c * 4 + r] = m[c][r];
  }
}

}  // namespace loam::pass_support
