#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "gpu/gpu.h"
#include "gpu/gpu_object.h"
#include "gpu/offscreen_surface.h"
#include "gpu/validate.h"

namespace loam::gpu {
namespace {

using namespace detail;
using validate::Problems;

constexpr std::string_view kSurfaceLabel = "window surface";
// How long an off-screen acquisition waits for the GPU to finish the oldest frame it allows in
// flight; past it the frame is acquired anyway.
constexpr Timeout kFrameWaitLimit = std::chrono::seconds(30);

// A swapchain hands out an image only once the GPU is done with the frame that last used it, which
// keeps the CPU at most the frame latency ahead. An off-screen surface has no images to wait for:
// without this a fast frame loop on a slow GPU would queue frames, and every texture and buffer they
// hold, without bound.
void wait_for_frames_in_flight(SurfaceState& surface) {
  const std::uint32_t latency = std::max<std::uint32_t>(surface.configuration->desired_maximum_frame_latency, 1);
  if (surface.frames_in_flight.size() < latency || !surface.device) return;
  auto& device = static_cast<DeviceState&>(*surface.device->object);
  while (surface.frames_in_flight.size() >= latency) {
    (void)device.impl->poll(surface.frames_in_flight.front(), kFrameWaitLimit);
    surface.frames_in_flight.pop_front();
  }
}

// Forgets the frames the GPU has finished, without waiting; true while as many as the frame latency
// allows are still in flight.
bool frames_in_flight_full(SurfaceState& surface) {
  if (!surface.configuration || !surface.device) return false;
  const std::uint32_t latency = std::max<std::uint32_t>(surface.configuration->desired_maximum_frame_latency, 1);
  if (surface.frames_in_flight.size() < latency) return false;
  auto& device = static_cast<DeviceState&>(*surface.device->object);
  const Result<SubmissionIndex> done = device.impl->poll(std::nullopt, Timeout::zero());
  // A device that cannot answer is left to the acquisition to report.
  if (!done) return false;
  while (!surface.frames_in_flight.empty() && surface.frames_in_flight.front() <= *done)
    surface.frames_in_flight.pop_front();
  return surface.frames_in_flight.size() >= latency;
}
}  // namespace

// Windows with an off-screen descriptor get an off-screen surface on every back end; the rest go to
// the back end's window system.
Result<Surface> Instance::create_surface(const platform::WindowHandle& window) const {
  auto& instance = state_of<InstanceState>(*this);
  const bool offscreen = backend::offscreen_descriptor(window) != nullptr;
  std::unique_ptr<backend::SurfaceImpl> impl;
  if (offscreen) {
    impl = backend::make_offscreen_surface(window);
  } else {
    impl = LOAM_TRY(instance.impl->create_surface(window));
  }
  auto* state = new SurfaceState();
  state->offscreen = offscreen;
  state->label = std::string(kSurfaceLabel);
  state->instance = ref();
  state->instance_state = &instance;
  state->impl = std::move(impl);
  return wrap<Surface>(state);
}

// ---- surfaces ----

SurfaceCapabilities Surface::capabilities(const Adapter& adapter) const {
  return state_of<SurfaceState>(*this).impl->capabilities(*state_of<AdapterState>(adapter).impl);
}

std::optional<SurfaceConfiguration> Surface::default_configuration(const Adapter& adapter, std::uint32_t width,
                                                                   std::uint32_t height) const {
  const SurfaceCapabilities caps = capabilities(adapter);
  if (caps.formats.empty() || caps.present_modes.empty()) return std::nullopt;
  SurfaceConfiguration configuration;
  configuration.usage = TextureUsage::RenderAttachment;
  configuration.format = caps.formats.front();
  configuration.width = width;
  configuration.height = height;
  configuration.present_mode = caps.present_modes.front();
  return configuration;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  auto& surface = state_of<SurfaceState>(*this);
  auto& d = state_of<DeviceState>(device);
  Problems problems;
  usable(problems, d);
  const SurfaceCapabilities caps = surface.impl->capabilities(*state_of<AdapterState>(Adapter(d.adapter)).impl);
  validate::surface_configuration(problems, d.limits, caps, configuration);
  if (!accept(*surface.instance_state, surface.kind, surface.label, problems)) return;
  Result<void> configured;
  {
    std::lock_guard lock(surface.mutex);
    configured = surface.impl->configure(*d.impl, configuration);
    if (configured) {
      surface.configuration = configuration;
      surface.device = device.ref();
    }
  }
  if (!configured) surface.instance_state->report(surface.kind, surface.label, configured.error().to_string());
}

bool Surface::frame_would_wait() const {
  auto& surface = state_of<SurfaceState>(*this);
  std::lock_guard lock(surface.mutex);
  return frames_in_flight_full(surface);
}

SurfaceTexture Surface::get_current_texture() const {
  auto& surface = state_of<SurfaceState>(*this);
  std::lock_guard lock(surface.mutex);
  if (!surface.configuration) return SurfaceTexture(*this, Texture(), SurfaceTextureStatus::Validation);
  // A frame dropped unpresented has no other holder left and is simply given back.
  if (surface.outstanding && surface.outstanding.ref().use_count() > 1) {
    return SurfaceTexture(*this, Texture(), SurfaceTextureStatus::Validation);
  }
  surface.outstanding = {};
  if (surface.offscreen) wait_for_frames_in_flight(surface);
  backend::AcquiredTexture acquired = surface.impl->acquire();
  Texture texture;
  if (acquired.texture) {
    auto* state = new TextureState("surface texture", surface.device);
    texture = wrap<Texture>(state);
    state->descriptor.label = state->label;
    state->descriptor.size = {surface.configuration->width, surface.configuration->height, 1};
    state->descriptor.format = surface.configuration->format;
    state->descriptor.usage = surface.configuration->usage;
    // `read_presented` copies the frame out.
    if (surface.offscreen) state->descriptor.usage = state->descriptor.usage | TextureUsage::CopySrc;
    state->descriptor.view_formats = surface.configuration->view_formats;
    state->impl = std::move(acquired.texture);
    state->valid = true;
  }
  surface.outstanding = texture;
  return SurfaceTexture(*this, std::move(texture), acquired.status);
}

void SurfaceTexture::present() {
  if (!surface_ || !texture) return;
  auto& surface = state_of<SurfaceState>(surface_);
  {
    std::lock_guard lock(surface.mutex);
    surface.impl->present();
    if (surface.offscreen) surface.presented = texture;
    if (surface.device) {
      auto& device = static_cast<DeviceState&>(*surface.device->object);
      // A window's swapchain does its own waiting; its frames are only counted, the newest kept.
      const std::size_t kept = std::max<std::uint32_t>(surface.configuration->desired_maximum_frame_latency, 1);
      if (!surface.offscreen && surface.frames_in_flight.size() >= kept) surface.frames_in_flight.pop_front();
      std::lock_guard submissions(device.mutex);
      surface.frames_in_flight.push_back(SubmissionIndex{device.submissions});
    }
    surface.outstanding = {};
  }
  surface_ = {};
  texture = {};
}

}  // namespace loam::gpu
