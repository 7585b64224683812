/*
 * Stands in for a window's surface by handing out ordinary textures and reading the presented one
 * back as RGBA pixels. The window's descriptor says what is offered and how acquisitions end, and
 * it is looked up again at each use. Configuring comes before acquiring, since a frame's texture
 * takes its size, format and device from the configuration. The read-back copies the texture to a
 * buffer, waits for the mapping and then strips the row padding.
 */
#include "gpu/offscreen_surface.h"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "gpu/gpu_backend.h"
#include "gpu/gpu_object.h"
#include "gpu/texture_format.h"

namespace loam::gpu {
namespace {

using detail::state_of;
using detail::SurfaceState;

// Reading a presented frame waits for the GPU's copy at most this long.
constexpr Timeout kReadbackTimeout = std::chrono::seconds(30);

class OffscreenSurface final : public backend::SurfaceImpl {
 public:
  explicit OffscreenSurface(platform::WindowHandle window) : window_(std::move(window)) {}

  SurfaceCapabilities capabilities(backend::AdapterImpl&) override {
    const OffscreenSurfaceDescriptor* offered = descriptor();
    // With no descriptor the surface offers no formats and no present modes, rather than reporting
    // an error.
    if (offered == nullptr) return {{}, {}, TextureUsage::None, {}};
    const OffscreenSurfaceDescriptor& d = *offered;
    TextureUsage usages = TextureUsage::RenderAttachment;
    if (d.copy_source) usages = usages | TextureUsage::CopySrc;
    return {d.formats, d.present_modes, usages, {CompositeAlphaMode::Opaque}};
  }

  Result<void> configure(backend::DeviceImpl& device, const SurfaceConfiguration& configuration) override {
    device_ = &device;
    configuration_ = configuration;
    return {};
  }

  backend::AcquiredTexture acquire() override {
    // A window that no longer offers its off-screen surface has lost it.
    OffscreenSurfaceDescriptor* offered = descriptor();
    if (offered == nullptr) return {SurfaceTextureStatus::Lost, nullptr};
    OffscreenSurfaceDescriptor& d = *offered;
    SurfaceTextureStatus status = SurfaceTextureStatus::Ready;
    // Each acquisition uses up one scripted outcome. With Suboptimal and Lost queued, the first
    // call yields a texture, the second none, and the third is Ready again.
    if (!d.acquisitions.empty()) {
      status = d.acquisitions.front();
      d.acquisitions.pop_front();
    }
    if (status != SurfaceTextureStatus::Ready && status != SurfaceTextureStatus::Suboptimal) return {status, nullptr};
    TextureDescriptor texture;
    texture.label = "surface texture";
    texture.size = {configuration_.width, configuration_.height, 1};
    texture.format = configuration_.format;
    // CopySrc is added even when the configuration lacks it, because read_presented copies out of
    // this texture.
    texture.usage = configuration_.usage | TextureUsage::CopySrc;
    Result<std::unique_ptr<backend::TextureImpl>> created = device_->create_texture(texture);
    // The result carries a status and no error, so a failed texture creation shows up as a lost
    // surface.
    if (!created) return {SurfaceTextureStatus::Lost, nullptr};
    return {status, std::move(*created)};
  }

  // The front end keeps the presented texture; nothing is shown anywhere.
  void present() override {}

 private:
  OffscreenSurfaceDescriptor* descriptor() { return backend::offscreen_descriptor(window_); }

  platform::WindowHandle window_;
  backend::DeviceImpl* device_ = nullptr;  // the surface's state keeps the device alive
  SurfaceConfiguration configuration_;
};

bool is_bgra(TextureFormat format) {
  return format == TextureFormat::Bgra8Unorm || format == TextureFormat::Bgra8UnormSrgb;
}
bool is_rgba(TextureFormat format) {
  return format == TextureFormat::Rgba8Unorm || format == TextureFormat::Rgba8UnormSrgb;
}

}  // namespace

namespace backend {

// The cast goes sideways from the window back end to a separate interface, so it yields null for a
// window that does not implement it. The handle itself is dereferenced and must not be null.
OffscreenSurfaceDescriptor* offscreen_descriptor(const platform::WindowHandle& window) {
  auto* offscreen = dynamic_cast<OffscreenWindowBackend*>(&window->backend());
  return offscreen != nullptr ? offscreen->gpu_surface() : nullptr;
}

std::unique_ptr<SurfaceImpl> make_offscreen_surface(platform::WindowHandle window) {
  return std::make_unique<OffscreenSurface>(std::move(window));
}

}  // namespace backend

Result<RgbaImage> Surface::read_presented() const {
  auto& surface = state_of<SurfaceState>(*this);
  Texture texture;
  {
    // The lock covers only taking a handle to the frame, so the long wait below does not block
    // others that need the surface's state.
    std::lock_guard lock(surface.mutex);
    if (!surface.offscreen) return fail("only off-screen surfaces keep presented frames");
    texture = surface.presented;
  }
  if (!texture) return fail("no frame has been presented");
  const TextureFormat format = texture.format();
  // The two groups let through have four bytes per texel, which the row size and the channel swap
  // below rely on.
  if (!is_bgra(format) && !is_rgba(format)) {
    return fail(fmt::format("cannot read presented frames of format {}", texture_format_name(format)));
  }

  const Device device(state_of<detail::TextureState>(texture).device);
  const Extent3d size = texture.size();
  const std::uint32_t row_bytes = size.width * 4;
  // Rounds the row up to the copy alignment. If that is 256, a width of 100 gives 400 bytes of
  // pixels in a row of 512.
  const std::uint32_t padded_row =
      (row_bytes + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment * kCopyBytesPerRowAlignment;
  const Buffer readback =
      device.create_buffer(BufferDescriptor{"presented frame readback", std::uint64_t{padded_row} * size.height,
                                            BufferUsage::CopyDst | BufferUsage::MapRead});
  const CommandEncoder encoder = device.create_command_encoder("presented frame readback");
  encoder.copy_texture_to_buffer({.texture = texture}, {readback, {0, padded_row, size.height}},
                                 {size.width, size.height, 1});
  const SubmissionIndex submission = device.queue().submit({encoder.finish()});

  // Whichever thread polls the device runs the map callbacks that are ready: a renderer thread
  // polling at the same moment may take this one and run it a little later, or after this call gave
  // up, so the outcome lives beside the callback and is waited for.
  struct MapWait {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<void>> outcome;
  };
  const auto wait = std::make_shared<MapWait>();
  // Asked for before the poll, as polling is what runs the callback. The lambda holds its own
  // share of the wait state, which therefore outlives an early return from this function.
  readback.map_async(MapMode::Read, [wait](Result<void> outcome) {
    {
      std::lock_guard lock(wait->mutex);
      wait->outcome = std::move(outcome);
    }
    wait->done.notify_all();
  });
  LOAM_TRY(with_context(device.poll(submission, kReadbackTimeout), "cannot read the presented frame"));
  std::optional<Result<void>> mapped;
  {
    std::unique_lock lock(wait->mutex);
    // Returns at once when the callback already ran during the poll. This wait has its own 30
    // seconds, on top of the limit given to the poll.
    if (wait->done.wait_for(lock, kReadbackTimeout, [&] { return wait->outcome.has_value(); }))
      mapped = std::move(wait->outcome);
  }
  if (!mapped) return fail("cannot read the presented frame: the readback did not complete");
  LOAM_TRY(with_context(std::move(*mapped), "cannot read the presented frame"));

  const std::span<const std::uint8_t> bytes = readback.get_mapped_range();
  RgbaImage image{size.width, size.height, std::vector<std::uint8_t>(std::size_t{row_bytes} * size.height)};
  for (std::uint32_t y = 0; y < size.height; ++y) {
    // Source and target rows have different strides: with rows of 400 bytes padded to 512, row 2
    // is read at 1024 and written at 800.
    const std::uint8_t* row = bytes.data() + std::size_t{y} * padded_row;
    std::uint8_t* out = image.pixels.data() + std::size_t{y} * row_bytes;
    std::memcpy(out, row, row_bytes);
    if (is_bgra(format)) {
      // Swaps the first and third byte of each texel, so B, G, R, A of 10, 20, 30, 255 becomes 30,
      // 20, 10, 255.
      for (std::uint32_t x = 0; x < size.width; ++x) std::swap(out[x * 4], out[x * 4 + 2]);
    }
  }
  // The span points into the mapping, so unmapping has to wait until the last row is copied.
  readback.unmap();
  return image;
}

}  // namespace loam::gpu
