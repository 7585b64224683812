#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "gpu/recording_backend.h"
#include "render/world/graphics_backend.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"

namespace loam::render_testing {

// The recording back end in the Vulkan place of the default factory, so that the Direct3D 12 attempt
// fails as it does in the build; broken GPU rules are collected instead of stopping the test.
struct Machine {
  explicit Machine(gpu::RecordingOptions options = {}) : backend(std::move(options)) {
    factory.set(gpu::Backend::Vulkan, [this](const gpu::InstanceDescriptor& descriptor) -> Result<gpu::Instance> {
      gpu::InstanceDescriptor captured = descriptor;
      captured.on_validation_error = [this](const gpu::ValidationError& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error.to_string());
      };
      return backend.create_instance(captured);
    });
  }

  RendererInputs inputs(platform::PhysicalSize size = {1280, 720}) {
    loop.initial_size = size;
    RendererInputs in;
    in.window = loop.create_window({}).value();
    in.block_atlas = RgbaImage::blank(16, 16);
    return in;
  }

  Result<Renderer> renderer(const RendererInputs& inputs) {
    return create_renderer_for_backend(gpu::Backend::Vulkan, inputs, factory);
  }

  gpu::RecordingBackend backend;
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();
  testing::FakeEventLoop loop;
  std::mutex mutex;
  std::vector<std::string> errors;
};

using testing::lines_of;

// The lines of `trace` that start with one of `heads`.
inline std::vector<std::string> lines_starting(const std::vector<std::string>& trace,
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
