/*
 * Presents to a window through a flip-model swap chain. A surface is created for a native window,
 * then configured with a device, which builds or resizes the chain and collects its buffers. After
 * that each frame acquires the current back buffer and presents it. Acquiring compares the
 * window's present size with the configured one, and reports a status instead of a texture when
 * the caller has to wait or configure again.
 */
#include <fmt/format.h>

#include <algorithm>

#include "gpu/d3d12_device.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace loam::gpu::d3d12 {
namespace {

// A flip-model swap chain holds plain formats alone; its buffers take sRGB render target views.
DXGI_FORMAT swap_chain_format(TextureFormat format) {
  // The sRGB and plain variants share one storage format. UNKNOWN tells configure to refuse the
  // format.
  switch (format) {
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb: return DXGI_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb: return DXGI_FORMAT_R8G8B8A8_UNORM;
    default: return DXGI_FORMAT_UNKNOWN;
  }
}

// Three buffers: one shown, one queued, one drawn into.
constexpr UINT kBufferCount = 3;

// Keeps a plain pointer to the device it was last configured with and waits on it when destroyed,
// so that device must outlive the surface or be replaced by another configure. The instance core
// is held by reference and must outlive it too.
class D3D12Surface final : public backend::SurfaceImpl {
 public:
  D3D12Surface(const InstanceCore& core, HWND window, platform::WindowHandle handle)
      : core_(core), hwnd_(window), window_(std::move(handle)) {}

  ~D3D12Surface() override { release(); }

  SurfaceCapabilities capabilities(backend::AdapterImpl&) override {
    SurfaceCapabilities out;
    out.formats = {TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba8Unorm,
                   TextureFormat::Rgba8UnormSrgb};
    out.present_modes = {PresentMode::Fifo, PresentMode::Immediate};
    out.usages = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
    out.alpha_modes = {CompositeAlphaMode::Opaque};
    return out;
  }

  // Refuses an unsupported format before touching anything, so the previous configuration then
  // stays usable. Otherwise it waits for the GPU, drops the old buffers, and resizes the chain or
  // makes a new one.
  Result<void> configure(backend::DeviceImpl& device, const SurfaceConfiguration& configuration) override {
    auto& d3d = static_cast<D3D12Device&>(device);
    const DXGI_FORMAT format = swap_chain_format(configuration.format);
    if (format == DXGI_FORMAT_UNKNOWN) {
      return fail(fmt::format("a swap chain cannot hold {}", texture_format_name(configuration.format)));
    }
    // The buffers go only once the GPU is done with them.
    if (device_ != nullptr) device_->wait_idle();
    // A swap chain is tied to the queue it was created with, so another device needs a new chain.
    // The old device is the one to wait on, hence the release before device_ changes.
    if (device_ != nullptr && device_ != &d3d) release();
    device_ = &d3d;
    configuration_ = configuration;
    // ResizeBuffers fails while references to the old buffers remain. The held index goes with
    // them, so a later present cannot show a buffer that was never acquired from the new set.
    buffers_.clear();
    held_.reset();
    // A minimised window takes no buffers; its acquisitions say so until it is configured again.
    const platform::PhysicalSize window = client_size();
    minimised_ = window.width == 0 || window.height == 0 || configuration.width == 0 || configuration.height == 0;
    if (minimised_) return {};
    // The window may have changed size since the caller read it. With a window of 800x600 and a
    // configuration of 640x480 the chain is still made, but acquire answers Outdated until a
    // configure matches.
    mismatched_ = window.width != configuration.width || window.height != configuration.height;
    if (swap_chain_) {
      if (HRESULT r = swap_chain_->ResizeBuffers(kBufferCount, configuration.width, configuration.height, format, 0);
          FAILED(r)) {
        return std::unexpected(hresult_error("IDXGISwapChain::ResizeBuffers", r));
      }
    } else {
      DXGI_SWAP_CHAIN_DESC1 desc{};
      desc.Width = configuration.width;
      desc.Height = configuration.height;
      desc.Format = format;
      // Flip-model chains cannot be multisampled; such a draw has to be resolved into the buffer.
      desc.SampleDesc.Count = 1;
      desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
      desc.BufferCount = kBufferCount;
      desc.Scaling = DXGI_SCALING_STRETCH;
      desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
      desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
      Com<IDXGISwapChain1> swap_chain;
      // Direct3D 12 takes the command queue here, not the device, since presents are ordered with
      // that queue's work.
      if (HRESULT r =
              core_.factory->CreateSwapChainForHwnd(d3d.queue.get(), hwnd_, &desc, nullptr, nullptr, swap_chain.put());
          FAILED(r)) {
        return std::unexpected(hresult_error("CreateSwapChainForHwnd", r));
      }
      // Full screen is the window's own (borderless), never DXGI's.
      core_.factory->MakeWindowAssociation(hwnd_, DXGI_MWA_NO_ALT_ENTER);
      // Version 3 of the interface is needed for GetCurrentBackBufferIndex, which acquire relies
      // on.
      if (HRESULT r = swap_chain->QueryInterface(IID_PPV_ARGS(swap_chain_.put())); FAILED(r)) {
        return std::unexpected(hresult_error("QueryInterface (IDXGISwapChain3)", r));
      }
    }
    // Kept in index order, so that the current back buffer index picks the right entry. A failure
    // empties the list, and acquire then hands out no texture.
    for (UINT i = 0; i < kBufferCount; ++i) {
      Com<ID3D12Resource> buffer;
      if (HRESULT r = swap_chain_->GetBuffer(i, IID_PPV_ARGS(buffer.put())); FAILED(r)) {
        buffers_.clear();
        return std::unexpected(hresult_error("IDXGISwapChain::GetBuffer", r));
      }
      buffers_.push_back(std::move(buffer));
    }
    return {};
  }

  // Lost means never configured, Occluded that the window has no area now, and Outdated that
  // configure must be called again.
  backend::AcquiredTexture acquire() override {
    if (device_ == nullptr) return {SurfaceTextureStatus::Lost, nullptr};
    if (minimised_ || buffers_.empty()) {
      // No buffers exist, so the window's size now decides: still empty means wait, restored means
      // configure again.
      const platform::PhysicalSize window = client_size();
      const bool zero = window.width == 0 || window.height == 0;
      return {zero ? SurfaceTextureStatus::Occluded : SurfaceTextureStatus::Outdated, nullptr};
    }
    if (mismatched_) return {SurfaceTextureStatus::Outdated, nullptr};
    const platform::PhysicalSize window = client_size();
    if (window.width == 0 || window.height == 0) return {SurfaceTextureStatus::Occluded, nullptr};
    if (window.width != configuration_.width || window.height != configuration_.height) {
      return {SurfaceTextureStatus::Outdated, nullptr};
    }
    // A buffer given out and dropped unpresented is handed out again: it stays the current one.
    held_ = swap_chain_->GetCurrentBackBufferIndex();
    return {SurfaceTextureStatus::Ready, texture(*held_)};
  }

  void present() override {
    // Presenting with nothing acquired does nothing. The index is cleared first, so one acquire
    // allows one present.
    if (!held_ || device_ == nullptr) return;
    held_.reset();
    // Interval 1 waits for a vertical blank and 0 does not. The three modes named here get 0, any
    // other, such as Fifo, gets 1.
    const bool vsync = configuration_.present_mode != PresentMode::Immediate &&
                       configuration_.present_mode != PresentMode::AutoNoVsync &&
                       configuration_.present_mode != PresentMode::Mailbox;
    device_->present(*swap_chain_.get(), vsync ? 1 : 0);
  }

 private:
  // The window's size in pixels, none while it is minimised: the window keeps a minimised window's
  // last size, where the system's client area of a minimised window is empty and a frame presented to
  // it is never shown.
  platform::PhysicalSize client_size() const {
    if (window_->minimised()) return {0, 0};
    return window_->inner_size();
  }

  // Wraps a back buffer with the configured size and format; an sRGB format is kept here although
  // the buffer itself is plain. A back buffer must be in the PRESENT state when it is shown, so
  // that is its resting state.
  std::unique_ptr<backend::TextureImpl> texture(UINT index) {
    auto t = std::make_unique<D3D12Texture>(*device_);
    t->resource = buffers_[index].get();
    t->format = configuration_.format;
    t->size = {configuration_.width, configuration_.height, 1};
    t->usage = configuration_.usage;
    t->rest = D3D12_RESOURCE_STATE_PRESENT;
    return t;
  }

  // The order matters: the GPU must be done with the buffers before they go, and they go before
  // the chain that owns them.
  void release() {
    if (device_ != nullptr) device_->wait_idle();
    buffers_.clear();
    swap_chain_.reset();
  }

  const InstanceCore& core_;
  HWND hwnd_;
  platform::WindowHandle window_;
  D3D12Device* device_ = nullptr;
  SurfaceConfiguration configuration_{};
  Com<IDXGISwapChain3> swap_chain_;
  std::vector<Com<ID3D12Resource>> buffers_;
  std::optional<UINT> held_;  // acquired, not yet presented
  bool minimised_ = false;
  bool mismatched_ = false;
};

}  // namespace

// Fails for a window whose backend is not native, or whose native window is of another system or
// has a zero handle, so a surface always starts with a nonzero HWND.
Result<std::unique_ptr<backend::SurfaceImpl>> create_window_surface(const InstanceCore& core,
                                                                    const platform::WindowHandle& window) {
  const auto* native = dynamic_cast<const platform::NativeWindowBackend*>(&window->backend());
  if (native == nullptr) return fail("the window has no system window to present to");
  const platform::NativeWindow handle = LOAM_TRY(native->native_window());
  if (handle.system != platform::NativeWindow::System::Windows || handle.handle == 0) {
    return fail("the window is not a Windows window");
  }
  return std::make_unique<D3D12Surface>(core, reinterpret_cast<HWND>(handle.handle), window);
}

}  // namespace loam::gpu::d3d12
