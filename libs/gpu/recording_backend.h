#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/shared.h"
#include "gpu/gpu.h"

namespace loam::gpu {

// A back end without a GPU: buffers and textures live in CPU memory (writes are readable, copies
// copy bytes, mapping works after a poll; draws and clears change nothing), every call the front
// end lets through appends one line to a trace, and the options script what a machine would
// decide. Submissions complete as they are made.

struct RecordingOptions {
  // The adapters the instance offers, best first; none: no adapter is found.
  std::vector<AdapterInfo> adapters{{"recording adapter", DeviceType::DiscreteGpu, Backend::Vulkan}};
  // When set, every device request fails with this message.
  std::optional<std::string> device_failure{};
  // When set, every surface creation fails with this message.
  std::optional<std::string> surface_failure{};
  SurfaceCapabilities surface{{TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb},
                              {PresentMode::Fifo, PresentMode::Immediate, PresentMode::Mailbox},
                              TextureUsage::RenderAttachment | TextureUsage::CopySrc,
                              {CompositeAlphaMode::Opaque}};
  // Outcomes of the next surface acquisitions, in order; `Ready` once they run out.
  std::deque<SurfaceTextureStatus> acquisitions{};
};

// The program's factory with Direct3D 12 refused as a build without it refuses it: for the tests of
// the Vulkan and recording back ends, whose first attempt then fails in one line on every system.
InstanceFactory factory_without_direct3d12();

class RecordingBackend {
 public:
  explicit RecordingBackend(RecordingOptions options = {});
  RecordingBackend(const RecordingBackend& other);
  RecordingBackend& operator=(const RecordingBackend& other);
  ~RecordingBackend();

  // An instance of this back end, and the same as an `InstanceFactory` entry.
  Instance create_instance(const InstanceDescriptor& descriptor) const;
  InstanceFactory::Entry entry() const;

  std::vector<std::string> trace() const;
  // The trace so far, which then starts again empty.
  std::vector<std::string> take_trace() const;
  // Queues more acquisition outcomes.
  void push_acquisition(SurfaceTextureStatus status) const;
  // Loses every live device of this back end, as a driver would; call it from the test's thread.
  void lose_device(DeviceLostReason reason, std::string message) const;

  struct State;

 private:
  Shared<State> state_{};
};

}  // namespace loam::gpu
