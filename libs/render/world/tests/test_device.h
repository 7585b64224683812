#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/recording_backend.h"

namespace loam::render_testing {

// A device of the recording back end with the limits a test asks for, and the shared objects the item
// passes bind: the terrain bindings layout, a camera uniform and a glint texture, sampler and buffer.
// Broken GPU rules are collected in `errors`.
struct ItemGpu {
  explicit ItemGpu(gpu::Limits limits = gpu::Limits::webgpu_defaults()) {
    instance = backend.create_instance(
        {gpu::Backend::Vulkan, [this](const gpu::ValidationError& error) { errors.push_back(error.to_string()); }});
    init(limits);
  }
  // On an instance of another back end, which reports broken rules itself.
  ItemGpu(gpu::Instance given, gpu::Limits limits) : instance(std::move(given)) { init(limits); }

  void init(const gpu::Limits& limits) {
    device = instance.request_adapter({})->request_device({"test device", limits}).value();
    queue = device.queue();
    const auto entry = [](std::uint32_t binding, gpu::ShaderStage stage) {
      return gpu::BindGroupLayoutEntry{.binding = binding, .visibility = stage};
    };
    gpu::BindGroupLayoutEntry camera_entry = entry(0, gpu::ShaderStage::Vertex);
    camera_entry.buffer = gpu::BufferBindingLayout{};
    gpu::BindGroupLayoutEntry texture_entry = entry(1, gpu::ShaderStage::Fragment);
    texture_entry.texture = gpu::TextureBindingLayout{};
    gpu::BindGroupLayoutEntry sampler_entry = entry(2, gpu::ShaderStage::Fragment);
    sampler_entry.sampler = gpu::SamplerBindingLayout{};
    terrain_layout =
        device.create_bind_group_layout({"terrain bindings", {camera_entry, texture_entry, sampler_entry}});
    camera = device.create_buffer(
        gpu::BufferDescriptor{"camera uniform", 80, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    glint = device.create_texture({.label = "enchanted item glint texture",
                                   .size = {1, 1, 1},
                                   .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
    glint_view = glint.create_view();
    glint_sampler = device.create_sampler({.label = "enchanted item glint sampler"});
    glint_buffer = device.create_buffer(gpu::BufferDescriptor{"first-person glint animation", 16,
                                                              gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    backend.take_trace();
  }

  gpu::RecordingBackend backend;
  std::vector<std::string> errors;
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  gpu::BindGroupLayout terrain_layout;
  gpu::Buffer camera;
  gpu::Texture glint;
  gpu::TextureView glint_view;
  gpu::Sampler glint_sampler;
  gpu::Buffer glint_buffer;
};

// The lines of `trace` that start with one of `heads`. (These tests do not include the renderer record,
// whose overlay rectangle type clashes with the canvas's.)
inline std::vector<std::string> trace_lines(const std::vector<std::string>& trace,
                                            std::initializer_list<std::string_view> heads) {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    for (std::string_view head : heads) {
      if (line.starts_with(head)) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

}  // namespace loam::render_testing
