/*
 * Defines the values that callers fill in to describe GPU work, and the enumerations, limits and
 * results that go with them. Flag enumerations opt in to bitwise operators through a trait, while
 * ordinary enumerations stay without them. Descriptors are plain aggregates whose defaults stand
 * for the common case, and an optional field left empty means that the choice was not made. The
 * object states keep copies of several of them, such as the buffer, texture and sampler
 * descriptors. The text functions declared beside the enumerations turn values into words for
 * messages, and a broken rule travels as a small record of three strings.
 */
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gpu/texture_format.h"

namespace loam::gpu {

// Plain values of the GPU layer: enumerations, flags, limits and the descriptors that name no GPU
// object. Names and defaults follow WebGPU so that code written against it reads the same here.

template <typename E>
inline constexpr bool kIsFlags = false;

// The constraint keeps these operators away from enumerations that did not opt in, so combining
// two values of an ordinary one still fails to compile.
template <typename E>
requires kIsFlags<E>
constexpr E operator|(E a, E b) { return E(std::to_underlying(a) | std::to_underlying(b)); }
template <typename E>
requires kIsFlags<E>
constexpr E operator&(E a, E b) { return E(std::to_underlying(a) & std::to_underlying(b)); }
// The complement also sets bits that no enumerator names, so it is meant for masking: usage &
// ~BufferUsage::CopyDst clears that one flag, while the complement alone is not a set of known
// flags.
template <typename E>
requires kIsFlags<E>
constexpr E operator~(E a) { return E(~std::to_underlying(a)); }
// Every flag of `wanted` is in `set`.
template <typename E>
requires kIsFlags<E>
constexpr bool contains(E set, E wanted) { return (set & wanted) == wanted; }
// Lets a test such as none(flags & flag) read without a comparison to zero, since a scoped
// enumeration does not convert to bool.
template <typename E>
requires kIsFlags<E>
constexpr bool none(E set) { return std::to_underlying(set) == 0; }

// Each flag is its own power of two, so sets combine without overlap: Vertex with CopyDst is 32 +
// 8 = 40. A new flag takes the next free bit and a row in the table of buffer_usage_text.
enum class BufferUsage : std::uint32_t {
  None = 0,
  MapRead = 1,
  MapWrite = 2,
  CopySrc = 4,
  CopyDst = 8,
  Index = 16,
  Vertex = 32,
  Uniform = 64,
  Storage = 128,
  Indirect = 256,
  QueryResolve = 512,
};
// The specialisation has to come before the first use of an operator on this type. An earlier use
// would already have settled on the false primary template, so it stands right after the
// enumeration.
template <>
inline constexpr bool kIsFlags<BufferUsage> = true;

enum class TextureUsage : std::uint32_t {
  None = 0,
  CopySrc = 1,
  CopyDst = 2,
  TextureBinding = 4,
  StorageBinding = 8,
  RenderAttachment = 16,
};
template <>
inline constexpr bool kIsFlags<TextureUsage> = true;

enum class ShaderStage : std::uint32_t { None = 0, Vertex = 1, Fragment = 2, Compute = 4 };
template <>
inline constexpr bool kIsFlags<ShaderStage> = true;

// All is the sum of the four channels, 1 + 2 + 4 + 8 = 15, and has to grow with them if a channel
// is ever added.
enum class ColorWrite : std::uint32_t { None = 0, Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
template <>
inline constexpr bool kIsFlags<ColorWrite> = true;

std::string buffer_usage_text(BufferUsage usage);    // "vertex|copy-dst"
std::string texture_usage_text(TextureUsage usage);  // "copy-dst|texture-binding"
std::string shader_stage_text(ShaderStage stages);   // "vertex|fragment"

enum class Backend : std::uint8_t { Direct3D12, Vulkan };
std::string_view backend_name(Backend backend);

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
enum class MemoryHints : std::uint8_t { Performance, MemoryUsage };

struct AdapterInfo {
  std::string name{};
  DeviceType device_type = DeviceType::Other;
  Backend backend = Backend::Vulkan;
};

enum class DeviceLostReason : std::uint8_t { Unknown, Destroyed };
std::string_view device_lost_reason_name(DeviceLostReason reason);  // "Unknown", "Destroyed"

// WebGPU's limits. A device reports exactly the limits it was created with, whatever the hardware
// could do, so that every machine validates the same way.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  // The same number as kMaxBindGroupSlots, which sizes the array of bound groups in RenderState;
  // max_vertex_buffers pairs with kMaxVertexBufferSlots in the same way.
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_bind_groups_plus_vertex_buffers = 24;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  // In bytes: 128 MiB, half of the 256 MiB that max_buffer_size allows, so one binding cannot
  // cover the largest buffer.
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  // Unlike the max fields, the two alignments are better when smaller, so a comparison of limits
  // has to turn round for them.
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_vertex_buffers = 8;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  std::uint32_t max_inter_stage_shader_variables = 16;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_color_attachment_bytes_per_sample = 32;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;

  // The default table of the WebGPU standard.
  static constexpr Limits webgpu_defaults() { return {}; }
  // Compares every field, so a limit added above takes part without further work.
  friend bool operator==(const Limits&, const Limits&) = default;
};

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // The dimension of the texture decides the meaning: depth for a 3D texture, a layer count for a
  // 2D one. The default of 1 lets a plain 2D size name only width and height, and a cube map uses
  // 6.
  std::uint32_t depth_or_array_layers = 1;
  friend bool operator==(const Extent3d&, const Extent3d&) = default;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
};

// A half-open range of vertices or instances.
struct Range {
  std::uint32_t start = 0;
  // One past the last element, so the count is end - start: 3 to 9 covers six, and equal ends, as
  // in the default, cover none. Both are unsigned, so an end below the start would wrap round in
  // that subtraction.
  std::uint32_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// A type of its own, so that an index is not mistaken for a size or a count. It is ordered by
// value, which lets two submissions be compared for age, and the default of 0 sorts before every
// other index.
struct SubmissionIndex {
  std::uint64_t value = 0;
  friend auto operator<=>(const SubmissionIndex&, const SubmissionIndex&) = default;
};

struct BufferDescriptor {
  std::string label{};
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
};

// Reading is the only mode, in line with the span of const bytes that BufferState holds for a
// mapped buffer.
enum class MapMode : std::uint8_t { Read };

enum class TextureDimension : std::uint8_t { D1, D2, D3 };
enum class TextureViewDimension : std::uint8_t { D1, D2, D2Array, Cube, CubeArray, D3 };
enum class TextureAspect : std::uint8_t { All, StencilOnly, DepthOnly };
std::string_view view_dimension_name(TextureViewDimension dimension);  // "2d", "cube"

struct TextureDescriptor {
  std::string label{};
  Extent3d size{};
  // Counts the full-size level too: a complete chain for 256 x 256 has 9 levels, from 256 down to
  // 1.
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
  std::vector<TextureFormat> view_formats{};
};

// Unset fields take the texture's own: its format, the whole texture, 2D for one layer.
struct TextureViewDescriptor {
  std::string label{};  // empty: the texture's label
  // Kept apart from a real format by being optional, so that no enumerator has to stand for "same
  // as the texture".
  std::optional<TextureFormat> format{};
  std::optional<TextureViewDimension> dimension{};
  TextureAspect aspect = TextureAspect::All;
  std::uint32_t base_mip_level = 0;
  std::optional<std::uint32_t> mip_level_count{};
  std::uint32_t base_array_layer = 0;
  std::optional<std::uint32_t> array_layer_count{};
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDescriptor {
  std::string label{};
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  // High enough to leave mip selection open: a texture of 8192 texels a side has 14 levels, 0 to
  // 13.
  float lod_max_clamp = 32.0f;
  // Setting it makes this a comparison sampler, which returns the result of a depth test instead
  // of the texel; it then belongs with SamplerBindingType::Comparison.
  std::optional<CompareFunction> compare{};
  std::uint16_t max_anisotropy = 1;
};

enum class BufferBindingType : std::uint8_t { Uniform, Storage, ReadOnlyStorage };
enum class SamplerBindingType : std::uint8_t { Filtering, NonFiltering, Comparison };

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Uniform;
  // When true, the offset is supplied each time the group is bound, so one group can serve many
  // blocks of a buffer. With the default alignment of 256, the blocks start at 0, 256, 512 and so
  // on.
  bool has_dynamic_offset = false;
  // In bytes. Zero declares no minimum in the layout; RenderPipelineState carries the sizes that
  // the shaders read for the check at each draw.
  std::uint64_t min_binding_size = 0;
  friend bool operator==(const BufferBindingLayout&, const BufferBindingLayout&) = default;
};

struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Filtering;
  friend bool operator==(const SamplerBindingLayout&, const SamplerBindingLayout&) = default;
};

struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Float;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  bool multisampled = false;
  friend bool operator==(const TextureBindingLayout&, const TextureBindingLayout&) = default;
};

// Exactly one of the three kinds is set, as in WebGPU.
struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::None;
  std::optional<BufferBindingLayout> buffer{};
  std::optional<SamplerBindingLayout> sampler{};
  std::optional<TextureBindingLayout> texture{};
  friend bool operator==(const BindGroupLayoutEntry&, const BindGroupLayoutEntry&) = default;
};

struct BindGroupLayoutDescriptor {
  std::string label{};
  std::vector<BindGroupLayoutEntry> entries{};
};

// A format added here also needs a case in vertex_format_info, or it is reported as "?" with zero
// bytes.
enum class VertexFormat : std::uint8_t {
  Uint8x2,
  Uint8x4,
  Sint8x2,
  Sint8x4,
  Unorm8x2,
  Unorm8x4,
  Snorm8x2,
  Snorm8x4,
  Uint16x2,
  Uint16x4,
  Sint16x2,
  Sint16x4,
  Unorm16x2,
  Unorm16x4,
  Snorm16x2,
  Snorm16x4,
  Float16x2,
  Float16x4,
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x3,
  Uint32x4,
  Sint32,
  Sint32x2,
  Sint32x3,
  Sint32x4,
  Unorm10_10_10_2,
};

// The scalar kinds shaders exchange; a vertex format is read as one of them.
enum class ScalarType : std::uint8_t { F32, U32, I32 };
std::string_view scalar_type_name(ScalarType type);  // "f32"

// The size describes the buffer's memory, while the component count and scalar type describe what
// is read from it. The name is a view and owns nothing; vertex_format_info points it at a literal.
struct VertexFormatInfo {
  std::string_view name{};  // "float32x3"
  std::uint32_t bytes = 0;
  std::uint32_t components = 0;
  ScalarType shader_type = ScalarType::F32;
};
VertexFormatInfo vertex_format_info(VertexFormat format);

enum class VertexStepMode : std::uint8_t { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  // In bytes from the start of the element, not of the buffer.
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  // The bytes from one element to the next. A float32x3 position at offset 0 and a unorm8x4 colour
  // at offset 12 fill 12 + 4 = 16 bytes, so a tightly packed stride is 16.
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes{};
};

enum class PrimitiveTopology : std::uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  // Matters for strip topologies drawn with indices, where the largest index of the format, 0xFFFF
  // or 0xFFFFFFFF, ends one strip and starts the next.
  std::optional<IndexFormat> strip_index_format{};
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  bool unclipped_depth = false;
};

// Depth only: nothing in this layer uses a stencil.
struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  // With this and the Always comparison below, the defaults neither reject a fragment nor change
  // the depth buffer; a usual depth test has to set both fields.
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0.0f;
  float depth_bias_clamp = 0.0f;
};

struct MultisampleState {
  std::uint32_t count = 1;
  // Bit n lets sample n be written, so all ones leaves every sample on whatever the count.
  std::uint32_t mask = 0xFFFFFFFF;
  bool alpha_to_coverage_enabled = false;
};

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  SrcAlphaSaturated,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

// The defaults compute src x 1 + dst x 0, which is plain replacement, the same result as no
// blending.
struct BlendComponent {
  BlendOperation operation = BlendOperation::Add;
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  friend bool operator==(const BlendComponent&, const BlendComponent&) = default;
};

struct BlendState {
  BlendComponent color{};
  BlendComponent alpha{};

  // colour = src x src alpha + dst x (1 - src alpha); alpha = src + dst x (1 - src alpha).
  static constexpr BlendState alpha_blending() {
    // The source colour must not be multiplied by its alpha beforehand, since this does it. Red
    // 1.0 at alpha 0.5 over 0.2 gives 1.0 x 0.5 + 0.2 x 0.5 = 0.6. Alpha uses One for the source
    // because SrcAlpha would square it: over an opaque target it gives 0.5 + 1 x 0.5 = 1, so the
    // target stays opaque.
    return {{BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
            {BlendOperation::Add, BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
  }
  friend bool operator==(const BlendState&, const BlendState&) = default;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  // Empty means that the shader's output replaces the target's value, still subject to the write
  // mask.
  std::optional<BlendState> blend{};
  ColorWrite write_mask = ColorWrite::All;
};

enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };

// Doubles hold every 32-bit integer exactly, so one type can carry clear values for integer
// formats as well as for float ones. The default is transparent black.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
};

struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  // The distance between the starts of two rows, padding included. A row of 100 texels at 4 bytes
  // each is 400 bytes, which becomes 512 when rounded up to kCopyBytesPerRowAlignment.
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
};

// The bytes per row a texture-to-buffer copy needs, and the rounding `copy_texture_to_buffer` checks.
inline constexpr std::uint32_t kCopyBytesPerRowAlignment = 256;
// Writes and buffer sizes of queue writes and vertex offsets are multiples of this.
inline constexpr std::uint64_t kCopyBufferAlignment = 4;

struct RenderBundleDescriptor {
  std::string label{};
};

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };
std::string_view present_mode_name(PresentMode mode);

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats{};  // the surface's order of preference
  std::vector<PresentMode> present_modes{};
  TextureUsage usages = TextureUsage::RenderAttachment;
  std::vector<CompositeAlphaMode> alpha_modes{};
};

struct SurfaceConfiguration {
  TextureUsage usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Bgra8Unorm;
  // Width and height start at zero because no default could match a window, so the caller has to
  // fill in both.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::AutoVsync;
  std::uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
  std::vector<TextureFormat> view_formats{};
};

enum class SurfaceTextureStatus : std::uint8_t { Ready, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
std::string_view surface_status_name(SurfaceTextureStatus status);

// One broken rule, as the instance's handler receives it. `to_string` is the line the default
// handler prints: GPU validation error: {object kind} "{label}": {rule}.
struct ValidationError {
  std::string object_kind{};  // "bind group", "render pass"
  std::string label{};
  std::string rule{};
  // Builds a new string on each call and leaves the three fields as they are, so a handler can use
  // them separately as well.
  std::string to_string() const;
};

using Timeout = std::chrono::nanoseconds;

}  // namespace loam::gpu
