#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gpu/d3d12_device.h"
#include "gpu/texture_blitter.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/utf16.h"

namespace loam::gpu {
namespace d3d12 {
namespace {

// The level an adapter is asked for before the caller names one: the lowest Direct3D 12 has.
constexpr D3D_FEATURE_LEVEL kProbeLevel = D3D_FEATURE_LEVEL_11_0;
// The texture size every device of feature level 11_0 supports.
constexpr std::uint32_t kMaxTexture2d = D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION;

// The first limit the hardware cannot give, as "name is X, below Y".
std::optional<std::string> missing_limit(const Limits& wanted) {
  struct Check {
    std::string_view name;
    std::uint64_t has;
    std::uint64_t needs;
  };
  const Check checks[] = {
      {"maxTextureDimension2D", kMaxTexture2d, wanted.max_texture_dimension_2d},
      {"maxTextureDimension1D", D3D12_REQ_TEXTURE1D_U_DIMENSION, wanted.max_texture_dimension_1d},
      {"maxTextureArrayLayers", D3D12_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION, wanted.max_texture_array_layers},
      {"maxVertexBuffers", D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT, wanted.max_vertex_buffers},
      {"maxColorAttachments", D3D12_SIMULTANEOUS_RENDER_TARGET_COUNT, wanted.max_color_attachments},
      {"maxUniformBufferBindingSize", D3D12_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16,
       wanted.max_uniform_buffer_binding_size},
  };
  for (const Check& check : checks) {
    if (check.has < check.needs) return fmt::format("{} is {}, below {}", check.name, check.has, check.needs);
  }
  return std::nullopt;
}

// Wine's Direct3D 12 on a Vulkan driver without descriptor indexing makes a device that takes every
// call and binds nothing through a descriptor table: every frame would be black. One texel drawn from
// a texture bound through a table into a 1x1 target and read back tells such a device from one that
// draws.
Result<void> check_drawing(const Device& device) {
  constexpr std::array<std::uint8_t, 4> kTexel{0x20, 0x80, 0xE0, 0xFF};
  constexpr TextureFormat kFormat = TextureFormat::Rgba8Unorm;
  // The first pipeline of a software device is compiled on a loaded machine too.
  constexpr auto kWait = std::chrono::seconds(60);
  const Queue queue = device.queue();
  const Texture source = device.create_texture({.label = "Direct3D 12 check texture",
                                                .size = {1, 1, 1},
                                                .format = kFormat,
                                                .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  queue.write_texture({.texture = source}, kTexel, {0, 4, 1}, {1, 1, 1});
  const Texture target = device.create_texture({.label = "Direct3D 12 check target",
                                                .size = {1, 1, 1},
                                                .format = kFormat,
                                                .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  const Buffer readback = device.create_buffer(
      {"Direct3D 12 check readback", kCopyBytesPerRowAlignment, BufferUsage::MapRead | BufferUsage::CopyDst});
  const TextureBlitter blitter(device, kFormat);
  const CommandEncoder encoder = device.create_command_encoder("Direct3D 12 check encoder");
  blitter.copy(encoder, source.create_view(), target.create_view());
  encoder.copy_texture_to_buffer({.texture = target}, {readback, {0, kCopyBytesPerRowAlignment, 1}}, {1, 1, 1});
  const SubmissionIndex index = queue.submit({encoder.finish()});
  std::optional<Result<void>> mapped;
  readback.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = std::move(outcome); });
  LOAM_TRY(with_context(device.poll(index, kWait), "the check draw did not complete"));
  if (!mapped) return fail("the check draw did not complete");
  LOAM_TRY(with_context(std::move(*mapped), "cannot read the check draw back"));
  const std::span<const std::uint8_t> bytes = readback.get_mapped_range();
  std::array<std::uint8_t, 4> got{};
  std::copy_n(bytes.begin(), got.size(), got.begin());
  readback.unmap();
  if (got == kTexel) return {};
  return fail(
      fmt::format("the device draws nothing through a descriptor table (a texel drawn as {:02X} read back "
                  "as {:02X})",
                  fmt::join(kTexel, ""), fmt::join(got, "")));
}

class D3D12Adapter final : public backend::AdapterImpl {
 public:
  D3D12Adapter(const InstanceCore& core, Com<IDXGIAdapter1> adapter, AdapterInfo info, Com<ID3D12Device> probed)
      : core_(core), adapter_(std::move(adapter)), info_(std::move(info)), probed_(std::move(probed)) {}

  AdapterInfo info() const override { return info_; }

  Result<std::unique_ptr<backend::DeviceImpl>> request_device(const DeviceDescriptor& descriptor,
                                                              backend::DeviceLostSink lost) override {
    if (auto missing = missing_limit(descriptor.required_limits)) {
      return std::unexpected(Error::msg(*missing).context("adapter limits are below the WebGPU defaults"));
    }
    Com<ID3D12Device> device;
    const auto level = static_cast<D3D_FEATURE_LEVEL>(core_.options.feature_level);
    if (probed_ && level == kProbeLevel) {
      device = std::move(probed_);
    } else if (HRESULT r = D3D12CreateDevice(adapter_.get(), level, IID_PPV_ARGS(device.put())); FAILED(r)) {
      return std::unexpected(hresult_error("D3D12CreateDevice", r));
    }
    auto impl = std::make_unique<D3D12Device>(core_, std::move(device), std::move(lost));
    LOAM_TRY(impl->init());
    return impl;
  }

  Result<void> check_device(const Device& device) override { return check_drawing(device); }

 private:
  const InstanceCore& core_;
  Com<IDXGIAdapter1> adapter_;
  AdapterInfo info_;
  Com<ID3D12Device> probed_;  // the device made to see that the adapter takes one, for the first request
};

// Lower ranks first; a software adapter comes last but is not excluded.
int rank(DeviceType type, PowerPreference preference) {
  const bool low_power = preference == PowerPreference::LowPower;
  switch (type) {
    case DeviceType::DiscreteGpu: return low_power ? 1 : 0;
    case DeviceType::IntegratedGpu: return low_power ? 0 : 1;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Cpu: return 3;
    case DeviceType::Other: return 4;
  }
  return 4;
}

class D3D12Instance final : public backend::InstanceImpl {
 public:
  explicit D3D12Instance(std::unique_ptr<InstanceCore> core) : core_(std::move(core)) {}

  Result<std::unique_ptr<backend::SurfaceImpl>> create_surface(const platform::WindowHandle& window) override {
    return create_window_surface(*core_, window);
  }

  // Any adapter that takes a device can present: the swap chain belongs to the device's queue.
  std::optional<std::unique_ptr<backend::AdapterImpl>> request_adapter(const RequestAdapterOptions& options,
                                                                       backend::SurfaceImpl*) override {
    struct Candidate {
      Com<IDXGIAdapter1> adapter;
      AdapterInfo info;
      Com<ID3D12Device> device;
    };
    std::vector<Candidate> candidates;
    for (UINT i = 0;; ++i) {
      Candidate c;
      if (core_->factory->EnumAdapters1(i, c.adapter.put()) == DXGI_ERROR_NOT_FOUND) break;
      DXGI_ADAPTER_DESC1 desc{};
      if (FAILED(c.adapter->GetDesc1(&desc))) continue;
      const bool software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
      if (options.force_fallback_adapter && !software) continue;
      // Does the adapter take a device at all? Asked without one to keep, Wine's Direct3D 12 still makes
      // a whole device and drops it, a second or so on a software Vulkan driver: the device made here
      // is the first one the adapter hands out.
      if (FAILED(D3D12CreateDevice(c.adapter.get(), kProbeLevel, IID_PPV_ARGS(c.device.put())))) continue;
      c.info.backend = Backend::Direct3D12;
      c.info.device_type = software                        ? DeviceType::Cpu
                           : desc.DedicatedVideoMemory > 0 ? DeviceType::DiscreteGpu
                                                           : DeviceType::IntegratedGpu;
      c.info.name = os_text::utf8_from_utf16(reinterpret_cast<const char16_t*>(desc.Description));
      candidates.push_back(std::move(c));
    }
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
      return rank(a.info.device_type, options.power_preference) < rank(b.info.device_type, options.power_preference);
    });
    return std::make_unique<D3D12Adapter>(*core_, std::move(candidates.front().adapter),
                                          std::move(candidates.front().info), std::move(candidates.front().device));
  }

 private:
  std::unique_ptr<InstanceCore> core_;
};

bool file_exists(const std::filesystem::path& path) {
  const Result<std::optional<platform::EntryAttributes>> entry = platform::entry_attributes_no_follow(path);
  return entry && entry->has_value();
}

// The whole program's tests pull a play window's device from outside the process, as a driver reset
// would: an instance made while the file that LOAM_TEST_DIRECT3D12_REMOVAL names exists stands for a
// device the system removes once that file is gone. The menu's instance, made before the file, and
// every instance made after it has gone keep the runtime's answers alone.
std::function<bool()> removal_by_file() {
  std::optional<std::filesystem::path> marker = platform::env_path("LOAM_TEST_DIRECT3D12_REMOVAL");
  if (!marker || !file_exists(*marker)) return {};
  return [marker = std::move(*marker)] { return !file_exists(marker); };
}

}  // namespace
}  // namespace d3d12

Result<Instance> create_direct3d12_instance(const InstanceDescriptor& descriptor, Direct3D12Options options) {
  auto core = std::make_unique<d3d12::InstanceCore>();
  core->options = std::move(options);
  if (!core->options.removed) core->options.removed = d3d12::removal_by_file();
  if (HRESULT r = CreateDXGIFactory2(0, IID_PPV_ARGS(core->factory.put())); FAILED(r)) {
    return std::unexpected(d3d12::hresult_error("CreateDXGIFactory2", r));
  }
  return backend::make_instance(descriptor, std::make_unique<d3d12::D3D12Instance>(std::move(core)));
}

}  // namespace loam::gpu
