/*
 * Turns the layer's enumerations and flag sets into the words that messages use, and gives the
 * size and shader type of each vertex format. The usage and stage functions each pass a table of
 * names to one shared template, which joins the names of the bits that are set. The plain
 * enumerations go through functions that return views of string literals, so a result stays valid
 * for the whole run. Nothing here keeps mutable state, so calls need no order and no lock.
 */
#include "gpu/gpu_types.h"

#include <fmt/format.h>

#include <array>

namespace loam::gpu {
namespace {

// Walks the table rather than the bits, so the order of the rows decides the order of the words,
// and a bit without a row adds nothing to the text.
template <typename E, std::size_t N>
std::string flags_text(E flags, const std::array<std::pair<E, std::string_view>, N>& names) {
  std::string out;
  for (const auto& [flag, name] : names) {
    // A row whose flag is zero can never match, so None needs no row: the empty result below
    // stands for it.
    if (none(flags & flag)) continue;
    if (!out.empty()) out += '|';
    out += name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace

std::string buffer_usage_text(BufferUsage usage) {
  // The rows run in the order of the enumerators. Vertex with CopyDst is 32 + 8 = 40, which
  // matches the copy-dst row first and gives "copy-dst|vertex". A new flag needs a row here and a
  // larger array size.
  static constexpr std::array<std::pair<BufferUsage, std::string_view>, 10> kNames{{
      {BufferUsage::MapRead, "map-read"},
      {BufferUsage::MapWrite, "map-write"},
      {BufferUsage::CopySrc, "copy-src"},
      {BufferUsage::CopyDst, "copy-dst"},
      {BufferUsage::Index, "index"},
      {BufferUsage::Vertex, "vertex"},
      {BufferUsage::Uniform, "uniform"},
      {BufferUsage::Storage, "storage"},
      {BufferUsage::Indirect, "indirect"},
      {BufferUsage::QueryResolve, "query-resolve"},
  }};
  return flags_text(usage, kNames);
}

std::string texture_usage_text(TextureUsage usage) {
  static constexpr std::array<std::pair<TextureUsage, std::string_view>, 5> kNames{{
      {TextureUsage::CopySrc, "copy-src"},
      {TextureUsage::CopyDst, "copy-dst"},
      {TextureUsage::TextureBinding, "texture-binding"},
      {TextureUsage::StorageBinding, "storage-binding"},
      {TextureUsage::RenderAttachment, "render-attachment"},
  }};
  return flags_text(usage, kNames);
}

std::string shader_stage_text(ShaderStage stages) {
  static constexpr std::array<std::pair<ShaderStage, std::string_view>, 3> kNames{{
      {ShaderStage::Vertex, "vertex"},
      {ShaderStage::Fragment, "fragment"},
      {ShaderStage::Compute, "compute"},
  }};
  return flags_text(stages, kNames);
}

std::string_view backend_name(Backend backend) {
  switch (backend) {
    case Backend::Direct3D12: return "Direct3D 12";
    case Backend::Vulkan: return "Vulkan";
  }
  // Reached only by a value that is no enumerator. The switch has no default label, so compilers
  // that check switches over enumerations can point out a missing case.
  return "?";
}

std::string_view device_lost_reason_name(DeviceLostReason reason) {
  // Any reason other than Destroyed reads as Unknown, so a reason added to the enumeration needs
  // its own branch to be told apart.
  return reason == DeviceLostReason::Destroyed ? "Destroyed" : "Unknown";
}

std::string_view view_dimension_name(TextureViewDimension dimension) {
  switch (dimension) {
    case TextureViewDimension::D1: return "1d";
    case TextureViewDimension::D2: return "2d";
    case TextureViewDimension::D2Array: return "2d-array";
    case TextureViewDimension::Cube: return "cube";
    case TextureViewDimension::CubeArray: return "cube-array";
    case TextureViewDimension::D3: return "3d";
  }
  return "?";
}

std::string_view scalar_type_name(ScalarType type) {
  switch (type) {
    case ScalarType::F32: return "f32";
    case ScalarType::U32: return "u32";
    case ScalarType::I32: return "i32";
  }
  return "?";
}

// Each row holds the name, the bytes in the buffer, the component count and the type the shader
// sees. Normalised and half-float formats arrive as F32 whatever their storage: unorm8x4 takes 4
// bytes and reads as four floats, while uint8x4 takes the same 4 bytes and reads as four U32
// values.
VertexFormatInfo vertex_format_info(VertexFormat format) {
  using enum ScalarType;
  switch (format) {
    case VertexFormat::Uint8x2: return {"uint8x2", 2, 2, U32};
    case VertexFormat::Uint8x4: return {"uint8x4", 4, 4, U32};
    case VertexFormat::Sint8x2: return {"sint8x2", 2, 2, I32};
    case VertexFormat::Sint8x4: return {"sint8x4", 4, 4, I32};
    case VertexFormat::Unorm8x2: return {"unorm8x2", 2, 2, F32};
    case VertexFormat::Unorm8x4: return {"unorm8x4", 4, 4, F32};
    case VertexFormat::Snorm8x2: return {"snorm8x2", 2, 2, F32};
    case VertexFormat::Snorm8x4: return {"snorm8x4", 4, 4, F32};
    case VertexFormat::Uint16x2: return {"uint16x2", 4, 2, U32};
    case VertexFormat::Uint16x4: return {"uint16x4", 8, 4, U32};
    case VertexFormat::Sint16x2: return {"sint16x2", 4, 2, I32};
    case VertexFormat::Sint16x4: return {"sint16x4", 8, 4, I32};
    case VertexFormat::Unorm16x2: return {"unorm16x2", 4, 2, F32};
    case VertexFormat::Unorm16x4: return {"unorm16x4", 8, 4, F32};
    case VertexFormat::Snorm16x2: return {"snorm16x2", 4, 2, F32};
    case VertexFormat::Snorm16x4: return {"snorm16x4", 8, 4, F32};
    case VertexFormat::Float16x2: return {"float16x2", 4, 2, F32};
    case VertexFormat::Float16x4: return {"float16x4", 8, 4, F32};
    case VertexFormat::Float32: return {"float32", 4, 1, F32};
    case VertexFormat::Float32x2: return {"float32x2", 8, 2, F32};
    case VertexFormat::Float32x3: return {"float32x3", 12, 3, F32};
    case VertexFormat::Float32x4: return {"float32x4", 16, 4, F32};
    case VertexFormat::Uint32: return {"uint32", 4, 1, U32};
    case VertexFormat::Uint32x2: return {"uint32x2", 8, 2, U32};
    case VertexFormat::Uint32x3: return {"uint32x3", 12, 3, U32};
    case VertexFormat::Uint32x4: return {"uint32x4", 16, 4, U32};
    case VertexFormat::Sint32: return {"sint32", 4, 1, I32};
    case VertexFormat::Sint32x2: return {"sint32x2", 8, 2, I32};
    case VertexFormat::Sint32x3: return {"sint32x3", 12, 3, I32};
    case VertexFormat::Sint32x4: return {"sint32x4", 16, 4, I32};
    // The one packed format: four components share 4 bytes in unequal parts, so bytes divided by
    // components is not a component size here.
    case VertexFormat::Unorm10_10_10_2: return {"unorm10-10-10-2", 4, 4, F32};
  }
  // The fallback has zero bytes and zero components, which no listed format has.
  return {"?", 0, 0, F32};
}

std::string_view present_mode_name(PresentMode mode) {
  switch (mode) {
    case PresentMode::AutoVsync: return "AutoVsync";
    case PresentMode::AutoNoVsync: return "AutoNoVsync";
    case PresentMode::Fifo: return "Fifo";
    case PresentMode::FifoRelaxed: return "FifoRelaxed";
    case PresentMode::Immediate: return "Immediate";
    case PresentMode::Mailbox: return "Mailbox";
  }
  return "?";
}

std::string_view surface_status_name(SurfaceTextureStatus status) {
  switch (status) {
    case SurfaceTextureStatus::Ready: return "Ready";
    case SurfaceTextureStatus::Suboptimal: return "Suboptimal";
    case SurfaceTextureStatus::Timeout: return "Timeout";
    case SurfaceTextureStatus::Occluded: return "Occluded";
    case SurfaceTextureStatus::Outdated: return "Outdated";
    case SurfaceTextureStatus::Lost: return "Lost";
    case SurfaceTextureStatus::Validation: return "Validation";
  }
  return "?";
}

std::string ValidationError::to_string() const {
  // The label goes in as it is, without escaping, and an empty one still prints its pair of
  // quotes.
  return fmt::format("GPU validation error: {} \"{}\": {}", object_kind, label, rule);
}

}  // namespace loam::gpu
