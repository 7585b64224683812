/*
 * Checks descriptors, handles and recorded commands against the WebGPU subset this library
 * supports, and collects the findings as text instead of stopping at the first. The checks append
 * to the caller's problem list and mostly read on, so one call can report several faults. Handles
 * go through `object` before `state_of` opens them. What `render_pipeline` writes into the
 * pipeline state is read back later: `set_pipeline` compares its attachment formats, and the draw
 * checks match its layouts, uniform sizes and vertex buffers against what the pass has bound.
 * Bindings are therefore judged at the draw, not when they are set.
 */
#include "gpu/validate.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace loam::gpu::validate {
namespace {

using detail::BindGroupLayoutState;
using detail::BindGroupState;
using detail::BufferState;
using detail::DeviceChild;
using detail::DeviceState;
using detail::RenderBundleState;
using detail::RenderPipelineState;
using detail::ShaderModuleState;
using detail::state_of;
using detail::TextureState;
using detail::TextureViewState;

// Formats one message and appends it, leaving earlier ones in place. The format string is tied to
// the argument types, so a placeholder that does not suit its argument is caught by fmt, at
// compile time where the compiler supports it.
template <typename... Args>
void add(Problems& problems, fmt::format_string<Args...> text, Args&&... args) {
  problems.push_back(fmt::format(text, std::forward<Args>(args)...));
}

// Tests the optionals in turn and falls through to "texture", so the name is right only for an
// entry that has exactly one kind set, the rule `bind_group_layout` checks.
std::string_view binding_kind_name(const BindGroupLayoutEntry& entry) {
  if (entry.buffer) return "uniform buffer";
  if (entry.sampler) return "sampler";
  return "texture";
}

std::string_view shader_kind_name(ShaderBindingKind kind) {
  switch (kind) {
    case ShaderBindingKind::Uniform: return "uniform buffer";
    case ShaderBindingKind::Texture: return "texture";
    case ShaderBindingKind::Sampler: return "sampler";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new kind is added without a name.
  return "?";
}

// Joins the names in list order, since order counts when formats are compared. An empty list gives
// words rather than an empty string, so that a message about a depth-only pipeline still reads as
// a sentence.
std::string formats_text(const std::vector<TextureFormat>& formats) {
  std::string out;
  for (TextureFormat f : formats) {
    if (!out.empty()) out += ", ";
    out += texture_format_name(f);
  }
  return out.empty() ? "no colour formats" : out;
}

std::string_view depth_text(const std::optional<TextureFormat>& format) {
  return format ? texture_format_name(*format) : "none";
}

// Gives the scalar type a fragment output must have to write to the format. Float, unfilterable
// float and depth share the default, because shader code handles them as f32 values.
ScalarType format_scalar_type(TextureFormat format) {
  switch (texture_format_sample_type(format)) {
    case TextureSampleType::Uint: return ScalarType::U32;
    case TextureSampleType::Sint: return ScalarType::I32;
    default: return ScalarType::F32;
  }
}

// Whether a texture of `format` may be bound where a layout (or shader) wants `wanted`.
bool sample_type_fits(TextureSampleType format_type, TextureSampleType wanted) {
  // The relation is one-way. A Float or Depth format fits an UnfilterableFloat slot, which
  // promises less, but an UnfilterableFloat format does not fit a Float slot, where the shader may
  // filter it. Uint and Sint fit only themselves.
  if (format_type == wanted) return true;
  return wanted == TextureSampleType::UnfilterableFloat &&
         (format_type == TextureSampleType::Float || format_type == TextureSampleType::Depth);
}

// The entry's resource when it is of the kind the layout wants; none, with the problem noted, when not.
template <typename H>
const H* resource_of(Problems& problems, const BindGroupEntry& entry, const BindGroupLayoutState& layout,
                     std::string_view kind) {
  // `get_if` yields null when the variant holds another alternative. The pointer points into
  // `entry`, so it is valid only as long as the entry is.
  const H* resource = std::get_if<H>(&entry.resource);
  if (resource == nullptr) add(problems, "binding {}: layout \"{}\" wants a {}", entry.binding, layout.label, kind);
  return resource;
}

// A device asked for more than the default limits still binds no more than a pass's slots.
std::uint32_t bind_group_limit(const Limits& limits) {
  return std::min<std::uint32_t>(limits.max_bind_groups, detail::kMaxBindGroupSlots);
}
// Both the pipeline check and `set_vertex_buffer` use this bound, so a slot that an accepted
// pipeline names is also a slot that can be set, and `draw_bindings` can index the pass's slots
// with it.
std::uint32_t vertex_buffer_limit(const Limits& limits) {
  return std::min<std::uint32_t>(limits.max_vertex_buffers, detail::kMaxVertexBufferSlots);
}

// Compares by content, so a bind group made with a separate but equal layout still fits the
// pipeline. Labels play no part; the address test merely skips the comparison when both are the
// same state.
bool layouts_match(const BindGroupLayoutState& a, const BindGroupLayoutState& b) {
  return &a == &b || a.entries == b.entries;
}

bool view_formats_fit(Problems& problems, TextureFormat format, const std::vector<TextureFormat>& view_formats) {
  // The list may already hold problems from earlier checks, so success is measured by growth, not
  // by emptiness.
  const std::size_t before = problems.size();
  for (TextureFormat f : view_formats) {
    // The texture's own format is allowed in the list. A format with no sRGB counterpart yields an
    // empty optional, which is unequal to every `f`, so anything but the format itself is reported
    // for it.
    if (f != format && texture_format_srgb_pair(format) != f) {
      add(problems, "view format {} is not an sRGB variant of {}", texture_format_name(f), texture_format_name(format));
    }
  }
  return problems.size() == before;
}

// Per-stage counts of one kind of binding against its limit.
struct StageCounts {
  // Index 0 is the vertex stage and 1 the fragment stage in all three arrays; `add_entry` and
  // `check` must agree on this.
  std::uint32_t uniforms[2] = {};
  std::uint32_t textures[2] = {};
  std::uint32_t samplers[2] = {};

  void add_entry(const BindGroupLayoutEntry& entry) {
    for (int stage = 0; stage < 2; ++stage) {
      const ShaderStage bit = stage == 0 ? ShaderStage::Vertex : ShaderStage::Fragment;
      // An entry visible to both stages is counted once in each, because the limits apply per
      // stage. Ten vertex-only and ten fragment-only textures therefore pass a limit of 16, while
      // ten of one kind visible to both plus seven more for the fragment stage make 17 there and
      // fail.
      if (none(entry.visibility & bit)) continue;
      if (entry.buffer) ++uniforms[stage];
      if (entry.texture) ++textures[stage];
      if (entry.sampler) ++samplers[stage];
    }
  }

  void check(Problems& problems, const Limits& limits) const {
    for (int stage = 0; stage < 2; ++stage) {
      const std::string_view name = stage == 0 ? "vertex" : "fragment";
      if (uniforms[stage] > limits.max_uniform_buffers_per_shader_stage) {
        add(problems, "{} uniform buffers in the {} stage exceed the limit {}", uniforms[stage], name,
            limits.max_uniform_buffers_per_shader_stage);
      }
      if (textures[stage] > limits.max_sampled_textures_per_shader_stage) {
        add(problems, "{} textures in the {} stage exceed the limit {}", textures[stage], name,
            limits.max_sampled_textures_per_shader_stage);
      }
      if (samplers[stage] > limits.max_samplers_per_shader_stage) {
        add(problems, "{} samplers in the {} stage exceed the limit {}", samplers[stage], name,
            limits.max_samplers_per_shader_stage);
      }
    }
  }
};

// The bytes a copy of `size` texels with `layout` spans, past the layout's offset.
std::uint64_t copy_span(const TexelBlock& block, const TexelCopyBufferLayout& layout, const Extent3d& size) {
  // An empty copy touches no bytes. The early return also keeps the `- 1` terms below from
  // wrapping around at zero layers or zero rows.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return 0;
  // Widening to 64 bits comes before the multiplication, so large extents do not overflow 32 bits.
  const std::uint64_t row_bytes = std::uint64_t{size.width} / block.width * block.bytes;
  const std::uint64_t rows = size.height / block.height;
  // Zero stands for tightly stacked images, with as many rows as the copy itself has.
  const std::uint64_t rows_per_image = layout.rows_per_image == 0 ? rows : layout.rows_per_image;
  // The last row counts only its own bytes, not the full stride, so a buffer may end right after
  // the final texel. With 4-byte 1x1 blocks, 10x3 texels in 2 layers, 256 bytes per row and rows
  // per image 0, the span is 256 * 3 * 1 + 256 * 2 + 40 = 1320 bytes.
  return std::uint64_t{layout.bytes_per_row} * rows_per_image * (size.depth_or_array_layers - 1) +
         std::uint64_t{layout.bytes_per_row} * (rows - 1) + row_bytes;
}

// The rules a texture copy or write shares: the region, the row layout and the texture's format.
void texel_copy(Problems& problems, const TextureState& texture, const TexelCopyTextureInfo& info,
                const TexelCopyBufferLayout& layout, const Extent3d& size) {
  const TextureDescriptor& d = texture.descriptor;
  const TexelBlock block = texture_format_block(d.format);
  if (info.mip_level != 0) add(problems, "mip level {} does not exist; only level 0 does", info.mip_level);
  // A block size of 0 marks a format whose bytes are not exposed. Returning here means callers
  // that see no new problem can rely on a non-zero block size, which `copy_texture_to_buffer`
  // needs for its modulo.
  if (block.bytes == 0 || texture_format_has_depth(d.format) || texture_format_has_stencil(d.format)) {
    add(problems, "texture \"{}\" of format {} cannot be copied", texture.label, texture_format_name(d.format));
    return;
  }
  // The sums are made in 64 bits so that a huge origin plus size cannot wrap to a small number and
  // pass. A region that ends exactly at the edge is fine: origin 6 plus width 2 fits a width of 8.
  if (std::uint64_t{info.origin.x} + size.width > d.size.width ||
      std::uint64_t{info.origin.y} + size.height > d.size.height ||
      std::uint64_t{info.origin.z} + size.depth_or_array_layers > d.size.depth_or_array_layers) {
    add(problems, "region ({}, {}, {}) + {}x{}x{} lies outside texture \"{}\" of {}x{}x{}", info.origin.x,
        info.origin.y, info.origin.z, size.width, size.height, size.depth_or_array_layers, texture.label, d.size.width,
        d.size.height, d.size.depth_or_array_layers);
  }
  const std::uint64_t row_bytes = std::uint64_t{size.width} / block.width * block.bytes;
  // A copy of one row in one layer never steps to another row, and `copy_span` multiplies the
  // stride by zero then, so bytes per row may be left at 0. With more rows, a stride shorter than
  // a row would make rows overlap.
  if (size.height > 1 || size.depth_or_array_layers > 1) {
    if (layout.bytes_per_row < row_bytes) {
      add(problems, "bytes per row {} is less than the {} bytes of a row", layout.bytes_per_row, row_bytes);
    }
  }
  // Rows per image matters only when there is a second layer to step to, and 0 is accepted as the
  // tight default that `copy_span` fills in.
  if (size.depth_or_array_layers > 1 && layout.rows_per_image != 0 && layout.rows_per_image < size.height) {
    add(problems, "rows per image {} is less than the height {}", layout.rows_per_image, size.height);
  }
}

}  // namespace

// The gate in front of `state_of`: it returns true only when the handle is set and, for objects
// tied to a device, when they belong to this device and are valid. On false the problem is already
// noted, so callers just stop or skip. `what` names the role in the message, such as "vertex
// module".
bool object(Problems& problems, const detail::Handle& handle, const DeviceState& device, std::string_view what) {
  // Must come first, since the lines below dereference the handle.
  if (!handle) {
    add(problems, "{} is missing", what);
    return false;
  }
  const auto* child = dynamic_cast<const DeviceChild*>(handle.ref()->object);
  // Objects that are not device children carry no owner or validity flag to compare, so being
  // present is enough for them.
  if (child == nullptr) return true;
  // Devices are told apart by the address of their state, not by label or limits; two devices with
  // equal settings still cannot share objects.
  if (&child->device_state() != &device) {
    add(problems, "{} {} \"{}\" belongs to another device", what, child->kind, child->label);
    return false;
  }
  // An object can exist and still be marked invalid. Refusing it here reports the use of it at the
  // place where it is used.
  if (!child->valid) {
    add(problems, "{} {} \"{}\" is invalid", what, child->kind, child->label);
    return false;
  }
  return true;
}

void buffer(Problems& problems, const Limits& limits, const BufferDescriptor& d) {
  if (d.size > limits.max_buffer_size) {
    add(problems, "size {} exceeds the device's largest buffer size {}", d.size, limits.max_buffer_size);
  }
  if (none(d.usage)) add(problems, "usage is empty");
  // Removes the two permitted bits from the usage and reports if anything is left. MapRead with
  // CopyDst leaves nothing and passes; MapRead with Uniform leaves Uniform and is reported.
  if (contains(d.usage, BufferUsage::MapRead) && !none(d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    add(problems, "a map-read buffer may only be a copy destination besides ({})", buffer_usage_text(d.usage));
  }
  // The mirror of the rule above: the CPU writes this buffer, so the GPU may only copy out of it.
  if (contains(d.usage, BufferUsage::MapWrite) && !none(d.usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
    add(problems, "a map-write buffer may only be a copy source besides ({})", buffer_usage_text(d.usage));
  }
}

// Several rules here hold the descriptor to what the other checks assume: two dimensions, one mip
// level and one sample.
void texture(Problems& problems, const Limits& limits, const TextureDescriptor& d) {
  const std::string_view format = texture_format_name(d.format);
  if (d.dimension != TextureDimension::D2) add(problems, "only 2D textures are supported");
  if (d.size.width == 0 || d.size.height == 0) {
    add(problems, "size {}x{} is empty", d.size.width, d.size.height);
  } else if (d.size.width > limits.max_texture_dimension_2d || d.size.height > limits.max_texture_dimension_2d) {
    add(problems, "size {}x{} exceeds the device's largest 2D texture dimension {}", d.size.width, d.size.height,
        limits.max_texture_dimension_2d);
  }
  // With only 2D textures accepted, this field is a layer count, never a depth. Its lower bound of
  // 1 means there is always a layer for a view to show.
  if (d.size.depth_or_array_layers == 0 || d.size.depth_or_array_layers > limits.max_texture_array_layers) {
    add(problems, "{} array layers are outside 1 to {}", d.size.depth_or_array_layers, limits.max_texture_array_layers);
  }
  // `texture_view` and `texel_copy` accept only level 0, and `render_pass` takes the full texture
  // size as the attachment size. Allowing more levels means changing those three as well.
  if (d.mip_level_count != 1) add(problems, "mip level count {} is not 1", d.mip_level_count);
  if (d.sample_count != 1) add(problems, "sample count {} is not 1", d.sample_count);
  if (none(d.usage)) add(problems, "usage is empty");
  if (contains(d.usage, TextureUsage::StorageBinding)) add(problems, "storage textures are not supported");
  // The compressed case comes first so that a compressed render target gets one message about the
  // format and not a second one about rendering.
  if (texture_format_is_compressed(d.format)) {
    add(problems, "format {} needs a feature the device does not have", format);
  } else if (contains(d.usage, TextureUsage::RenderAttachment) && !texture_format_is_color_renderable(d.format) &&
             !texture_format_has_depth(d.format) && !texture_format_has_stencil(d.format)) {
    add(problems, "format {} cannot be a render attachment", format);
  }
  // Runs whatever was found above, because the view formats depend only on the texture's format.
  view_formats_fit(problems, d.format, d.view_formats);
}

// Turns the optional fields of `d` into concrete values in `resolved` while checking them. Two
// paths return early and leave later fields of `resolved` unset, so use it only when this call
// added no problem.
void texture_view(Problems& problems, const TextureDescriptor& texture, const TextureViewDescriptor& d,
                  backend::ResolvedViewDescriptor& resolved) {
  const std::uint32_t layers = texture.size.depth_or_array_layers;
  resolved.label = d.label;
  resolved.format = d.format.value_or(texture.format);
  // The texture's own format needs no listing. Another one must have been declared when the
  // texture was created, where `view_formats_fit` limits the list to sRGB variants.
  if (resolved.format != texture.format && std::find(texture.view_formats.begin(), texture.view_formats.end(),
                                                     resolved.format) == texture.view_formats.end()) {
    add(problems, "format {} is not among the texture's view formats", texture_format_name(resolved.format));
  }
  if (d.aspect != TextureAspect::All) add(problems, "only views of every aspect are supported");
  if (d.base_mip_level != 0 || d.mip_level_count.value_or(1) != 1) add(problems, "only mip level 0 can be viewed");
  // WebGPU would choose a 2D array view for a layered texture, a dimension the switch below
  // refuses, so the caller must say which supported one is meant. A texture with one layer
  // defaults to 2D.
  if (!d.dimension && layers != 1) {
    add(problems, "a view of a texture with {} layers needs a dimension: 2d or cube", layers);
    return;
  }
  resolved.dimension = d.dimension.value_or(TextureViewDimension::D2);
  resolved.base_array_layer = d.base_array_layer;
  switch (resolved.dimension) {
    case TextureViewDimension::D2: resolved.array_layer_count = d.array_layer_count.value_or(1); break;
    case TextureViewDimension::Cube:
      // Six is the default for a cube, one layer per face, but an explicit count is kept and then
      // checked, so the message shows what was asked for.
      resolved.array_layer_count = d.array_layer_count.value_or(6);
      if (resolved.array_layer_count != 6)
        add(problems, "a cube view has 6 layers, not {}", resolved.array_layer_count);
      if (texture.size.width != texture.size.height) {
        add(problems, "a cube view needs square layers, not {}x{}", texture.size.width, texture.size.height);
      }
      break;
    // Returns because the layer count has not been resolved for this dimension, and the range
    // check below would test a meaningless value.
    default: add(problems, "{} views are not supported", view_dimension_name(resolved.dimension)); return;
  }
  if (resolved.dimension == TextureViewDimension::D2 && resolved.array_layer_count != 1) {
    add(problems, "a 2d view has 1 layer, not {}", resolved.array_layer_count);
  }
  // Summed in 64 bits so that a large base cannot wrap around. On a texture with 6 layers, a cube
  // view from base 0 gives 6 and passes, and from base 1 gives 7 and is reported.
  if (std::uint64_t{resolved.base_array_layer} + resolved.array_layer_count > layers) {
    add(problems, "layers {}..{} lie outside the texture's {}", resolved.base_array_layer,
        std::uint64_t{resolved.base_array_layer} + resolved.array_layer_count, layers);
  }
}

void sampler(Problems& problems, const SamplerDescriptor& d) {
  // Written as negated comparisons so that NaN is caught: each comparison with NaN is false, so
  // the negation reports it, where `lod_min_clamp < 0` would let it through. Equal clamps are
  // allowed and pin the level.
  if (!(d.lod_min_clamp >= 0.0f) || !(d.lod_max_clamp >= d.lod_min_clamp)) {
    add(problems, "level-of-detail range {} to {} is invalid", d.lod_min_clamp, d.lod_max_clamp);
  }
  if (d.compare) add(problems, "comparison samplers are not supported");
  if (d.max_anisotropy == 0) add(problems, "anisotropy 0 is below 1");
  // Anisotropic filtering builds on linear samples, so one nearest filter among the three is
  // enough to refuse it. Anisotropy 1 means off and puts no demand on the filters.
  if (d.max_anisotropy > 1 && (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
                               d.mipmap_filter != FilterMode::Linear)) {
    add(problems, "anisotropy {} needs linear filtering", d.max_anisotropy);
  }
}

// Establishes what later checks lean on: binding numbers that are unique within the group and
// exactly one resource kind per entry.
void bind_group_layout(Problems& problems, const Limits& limits, const BindGroupLayoutDescriptor& d) {
  std::set<std::uint32_t> seen;
  StageCounts counts;
  for (const BindGroupLayoutEntry& e : d.entries) {
    const std::uint32_t b = e.binding;
    if (!seen.insert(b).second) add(problems, "binding {} appears twice", b);
    // This bounds the binding number, not the number of entries, so gaps are allowed. With a limit
    // of 1000, a lone binding 999 passes and a lone binding 1000 does not.
    if (b >= limits.max_bindings_per_bind_group) {
      add(problems, "binding {} exceeds the limit {}", b, limits.max_bindings_per_bind_group);
    }
    // The compute bit is refused even beside a supported stage, so vertex plus compute is
    // reported. An empty visibility is refused too, since no shader could reach the binding.
    if (none(e.visibility) || !none(e.visibility & ShaderStage::Compute)) {
      add(problems, "binding {}: visibility {} is not vertex, fragment or both", b, shader_stage_text(e.visibility));
    }
    const int kinds = int(e.buffer.has_value()) + int(e.sampler.has_value()) + int(e.texture.has_value());
    if (kinds != 1) {
      add(problems, "binding {}: exactly one of buffer, sampler and texture must be set", b);
      // Without a single kind there is nothing sensible to check or to count against the stage
      // limits, so the entry is left out of both.
      continue;
    }
    if (e.buffer) {
      if (e.buffer->type != BufferBindingType::Uniform)
        add(problems, "binding {}: only uniform buffers are supported", b);
      if (e.buffer->has_dynamic_offset) add(problems, "binding {}: dynamic offsets are not supported", b);
      if (e.buffer->min_binding_size > limits.max_uniform_buffer_binding_size) {
        add(problems, "binding {}: minimum binding size {} exceeds the limit {}", b, e.buffer->min_binding_size,
            limits.max_uniform_buffer_binding_size);
      }
    }
    if (e.sampler && e.sampler->type != SamplerBindingType::Filtering) {
      add(problems, "binding {}: only filtering samplers are supported", b);
    }
    if (e.texture) {
      const TextureSampleType t = e.texture->sample_type;
      // Depth is not accepted as a layout sample type, yet a depth texture can still be bound:
      // `sample_type_fits` lets it fill an UnfilterableFloat slot.
      if (t != TextureSampleType::Float && t != TextureSampleType::UnfilterableFloat && t != TextureSampleType::Uint) {
        add(problems, "binding {}: {} textures are not supported", b, sample_type_name(t));
      }
      const TextureViewDimension v = e.texture->view_dimension;
      if (v != TextureViewDimension::D2 && v != TextureViewDimension::Cube) {
        add(problems, "binding {}: {} texture views are not supported", b, view_dimension_name(v));
      }
      if (e.texture->multisampled) add(problems, "binding {}: multisampled textures are not supported", b);
    }
    counts.add_entry(e);
  }
  counts.check(problems, limits);
}

// Walks the given entries against the layout first, then the layout against the bindings seen, so
// that both surplus and absent bindings are found.
void bind_group(Problems& problems, const DeviceState& device, const BindGroupDescriptor& d) {
  // Without a usable layout no entry can be judged, so this ends the check.
  if (!object(problems, d.layout, device, "layout")) return;
  const auto& layout = state_of<BindGroupLayoutState>(d.layout);
  const Limits& limits = device.limits;
  std::set<std::uint32_t> seen;
  for (const BindGroupEntry& entry : d.entries) {
    const std::uint32_t b = entry.binding;
    // A repeat is reported and not examined further; the first entry for a binding is the one
    // whose resource is checked.
    if (!seen.insert(b).second) {
      add(problems, "binding {} appears twice", b);
      continue;
    }
    const BindGroupLayoutEntry* wanted = layout.find(b);
    if (wanted == nullptr) {
      add(problems, "binding {} is not in layout \"{}\"", b, layout.label);
      continue;
    }
    const std::string what = fmt::format("binding {}", b);
    if (wanted->buffer) {
      const Buffer* buffer = resource_of<Buffer>(problems, entry, layout, "uniform buffer");
      // `resource_of` has noted the wrong kind. The binding already counts as seen, so the loop at
      // the end does not report it a second time.
      if (buffer == nullptr) continue;
      if (!object(problems, *buffer, device, what)) continue;
      const auto& s = state_of<BufferState>(*buffer);
      if (!contains(s.descriptor.usage, BufferUsage::Uniform)) {
        add(problems, "binding {}: buffer \"{}\" lacks uniform usage", b, s.label);
      }
      // Independent tests follow, so a single buffer can collect several messages. The whole
      // buffer is measured, as the size compared is that of the buffer itself.
      if (s.descriptor.size == 0) add(problems, "binding {}: buffer \"{}\" is empty", b, s.label);
      if (s.descriptor.size > limits.max_uniform_buffer_binding_size) {
        add(problems, "binding {}: buffer \"{}\" of {} bytes exceeds the uniform binding limit {}", b, s.label,
            s.descriptor.size, limits.max_uniform_buffer_binding_size);
      }
      // A minimum of 0 lets any size through here. The size the shader really needs is then
      // compared in `draw_bindings`, once pipeline and group are known together.
      if (s.descriptor.size < wanted->buffer->min_binding_size) {
        add(problems, "binding {}: buffer \"{}\" of {} bytes is below the minimum binding size {}", b, s.label,
            s.descriptor.size, wanted->buffer->min_binding_size);
      }
    } else if (wanted->sampler) {
      const Sampler* sampler = resource_of<Sampler>(problems, entry, layout, "sampler");
      if (sampler == nullptr) continue;
      object(problems, *sampler, device, what);
    } else {
      const TextureView* view = resource_of<TextureView>(problems, entry, layout, "texture view");
      if (view == nullptr) continue;
      if (!object(problems, *view, device, what)) continue;
      const auto& v = state_of<TextureViewState>(*view);
      const TextureState& t = v.texture_state();
      if (!contains(t.descriptor.usage, TextureUsage::TextureBinding)) {
        add(problems, "binding {}: texture \"{}\" lacks texture-binding usage", b, t.label);
      }
      if (v.descriptor.dimension != wanted->texture->view_dimension) {
        add(problems, "binding {}: view \"{}\" is {} where the layout wants {}", b, v.label,
            view_dimension_name(v.descriptor.dimension), view_dimension_name(wanted->texture->view_dimension));
      }
      // Uses the view's format rather than the texture's, since the view decides how the shader
      // reads the texels.
      const TextureSampleType type = texture_format_sample_type(v.descriptor.format);
      if (!sample_type_fits(type, wanted->texture->sample_type)) {
        add(problems, "binding {}: view \"{}\" of format {} has sample type {} where the layout wants {}", b, v.label,
            texture_format_name(v.descriptor.format), sample_type_name(type),
            sample_type_name(wanted->texture->sample_type));
      }
    }
  }
  // Looks from the layout's side: each of its bindings must have been seen. With layout bindings
  // 0, 1 and 2 and entries for 0 and 2, binding 1 is reported.
  for (const BindGroupLayoutEntry& e : layout.entries) {
    if (!seen.contains(e.binding))
      add(problems, "binding {} of layout \"{}\" has no resource", e.binding, layout.label);
  }
}

void pipeline_layout(Problems& problems, const DeviceState& device, const PipelineLayoutDescriptor& d) {
  const Limits& limits = device.limits;
  if (d.bind_group_layouts.size() > bind_group_limit(limits)) {
    add(problems, "{} bind group layouts exceed the limit {}", d.bind_group_layouts.size(), bind_group_limit(limits));
  }
  // One counter runs across the groups, because a pipeline uses them together. Two layouts with 10
  // fragment textures each pass a limit of 16 alone but reach 20 here.
  StageCounts counts;
  for (std::size_t i = 0; i < d.bind_group_layouts.size(); ++i) {
    // Bad layouts are reported and add nothing to the counts, so the totals cover only layouts
    // that can be opened.
    if (!object(problems, d.bind_group_layouts[i], device, fmt::format("group {}", i))) continue;
    for (const auto& e : state_of<BindGroupLayoutState>(d.bind_group_layouts[i]).entries) counts.add_entry(e);
  }
  counts.check(problems, limits);
}

namespace {

// The entry point `name` of `module` for `stage`, or none with the problem noted.
const ShaderEntryPoint* entry_point(Problems& problems, const ShaderModule& module, std::string_view name,
                                    ShaderEntryStage stage) {
  // The module must have passed `object` before, as its state is opened and its reflection read
  // without a test.
  const auto& m = state_of<ShaderModuleState>(module);
  const ShaderEntryPoint* entry = m.shader->reflection.find(name);
  const std::string_view stage_name = stage == ShaderEntryStage::Vertex ? "vertex" : "fragment";
  // Falls through to the final return, which then yields the null `entry`. A name that exists for
  // the other stage has its own message and returns null explicitly.
  if (entry == nullptr) {
    add(problems, "{} entry point \"{}\" is not in shader module \"{}\"", stage_name, name, m.label);
  } else if (entry->stage != stage) {
    add(problems, "entry point \"{}\" of shader module \"{}\" is not a {} entry point", name, m.label, stage_name);
    return nullptr;
  }
  return entry;
}

// Matches each binding the entry point uses with the pipeline layout, and records its uniforms in
// `pipeline` for the draw checks. It runs once per stage, so a uniform used by both stages is
// recorded twice, possibly with different sizes.
void shader_bindings(Problems& problems, const ShaderEntryPoint& entry, ShaderStage stage,
                     const std::vector<BindGroupLayout>& layouts, RenderPipelineState& pipeline) {
  for (const ShaderBinding& sb : entry.bindings) {
    const BindGroupLayoutEntry* e = nullptr;
    // The shader may name a group beyond the layout's list, so the index is tested before the
    // element. A failed test leaves `e` null and shares the message for an unknown binding.
    if (sb.group < layouts.size() && layouts[sb.group])
      e = state_of<BindGroupLayoutState>(layouts[sb.group]).find(sb.binding);
    if (e == nullptr) {
      add(problems, "group {} binding {} of \"{}\" is not in the pipeline layout", sb.group, sb.binding, entry.name);
      continue;
    }
    const bool kind_fits = (sb.kind == ShaderBindingKind::Uniform && e->buffer) ||
                           (sb.kind == ShaderBindingKind::Sampler && e->sampler) ||
                           (sb.kind == ShaderBindingKind::Texture && e->texture);
    if (!kind_fits) {
      add(problems, "group {} binding {}: \"{}\" uses a {} where the layout has a {}", sb.group, sb.binding, entry.name,
          shader_kind_name(sb.kind), binding_kind_name(*e));
      // The checks below read the optional that belongs to the shader's kind, so a mismatch must
      // not reach them.
      continue;
    }
    if (none(e->visibility & stage)) {
      add(problems, "group {} binding {} is not visible to the {} stage of \"{}\"", sb.group, sb.binding,
          shader_stage_text(stage), entry.name);
    }
    if (e->texture) {
      // Only integer against non-integer is compared. A shader's Float texture thus accepts a
      // layout that says UnfilterableFloat, since the same shader texture type reads both.
      const bool type_fits = sb.sample_type == TextureSampleType::Uint
                                 ? e->texture->sample_type == TextureSampleType::Uint
                                 : e->texture->sample_type != TextureSampleType::Uint;
      if (!type_fits || e->texture->view_dimension != sb.view_dimension) {
        add(problems, "group {} binding {}: \"{}\" reads a {} {} texture where the layout has a {} {} one", sb.group,
            sb.binding, entry.name, sample_type_name(sb.sample_type), view_dimension_name(sb.view_dimension),
            sample_type_name(e->texture->sample_type), view_dimension_name(e->texture->view_dimension));
      }
    }
    if (e->buffer) {
      // Zero means that the layout declares no minimum, which is allowed and leaves the test to
      // the draw. A declared minimum must cover the shader's uniform: 64 declared against 80
      // needed is reported.
      if (e->buffer->min_binding_size != 0 && e->buffer->min_binding_size < sb.uniform_size) {
        add(problems, "group {} binding {}: minimum binding size {} is below the shader's {}-byte uniform", sb.group,
            sb.binding, e->buffer->min_binding_size, sb.uniform_size);
      }
      // Recorded even when the layout sets a minimum, so `draw_bindings` compares the bound buffer
      // with the shader's size in either case.
      pipeline.uniforms.push_back({sb.group, sb.binding, sb.uniform_size});
    }
  }
}

// Checks the buffer layouts by themselves, then the vertex shader's inputs against them. `entry`
// may be null when the shader could not be resolved; the layouts are still checked.
void vertex_buffers(Problems& problems, const Limits& limits, const std::vector<VertexBufferLayout>& buffers,
                    const ShaderEntryPoint* entry) {
  if (buffers.size() > vertex_buffer_limit(limits)) {
    add(problems, "{} vertex buffers exceed the limit {}", buffers.size(), vertex_buffer_limit(limits));
  }
  std::size_t attributes = 0;
  // Maps each shader location to the format that feeds it, across the buffers together, because
  // locations are shared by the whole pipeline.
  std::map<std::uint32_t, VertexFormat> by_location;
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const VertexBufferLayout& layout = buffers[i];
    if (layout.array_stride > limits.max_vertex_buffer_array_stride) {
      add(problems, "vertex buffer {}: stride {} exceeds the limit {}", i, layout.array_stride,
          limits.max_vertex_buffer_array_stride);
    }
    if (layout.array_stride % kCopyBufferAlignment != 0) {
      add(problems, "vertex buffer {}: stride {} is not a multiple of 4", i, layout.array_stride);
    }
    attributes += layout.attributes.size();
    for (const VertexAttribute& a : layout.attributes) {
      const VertexFormatInfo info = vertex_format_info(a.format);
      const std::uint64_t end = a.offset + info.bytes;
      if (a.shader_location >= limits.max_vertex_attributes) {
        add(problems, "vertex buffer {}: location {} exceeds the limit {}", i, a.shader_location,
            limits.max_vertex_attributes);
      }
      // `emplace` leaves the first format in place when the location is taken, so the shader
      // comparison below uses the first attribute.
      if (!by_location.emplace(a.shader_location, a.format).second) {
        add(problems, "vertex location {} is fed twice", a.shader_location);
      }
      // Attributes align to their own size, but to no more than 4 bytes. A 2-byte format may start
      // at offset 2 (2 % 2 = 0), while a 12-byte one at offset 6 is reported (6 % 4 = 2).
      if (a.offset % std::min<std::uint64_t>(info.bytes, 4) != 0) {
        add(problems, "vertex buffer {}: location {} has the unaligned offset {}", i, a.shader_location, a.offset);
      }
      // Stride 0 means that the buffer does not advance between elements, so there is no element
      // size to stay within and the largest permitted stride bounds the attribute instead.
      const std::uint64_t room = layout.array_stride == 0 ? limits.max_vertex_buffer_array_stride : layout.array_stride;
      if (end > room) {
        add(problems, "vertex buffer {}: location {} ends at byte {}, beyond the stride {}", i, a.shader_location, end,
            room);
      }
    }
  }
  // Counts attributes over the buffers, apart from the location test above, which only bounds the
  // individual numbers.
  if (attributes > limits.max_vertex_attributes) {
    add(problems, "{} vertex attributes exceed the limit {}", attributes, limits.max_vertex_attributes);
  }
  if (entry == nullptr) return;
  // Goes from shader to buffers only: an input without an attribute is a problem, whereas an
  // attribute that the shader does not read is accepted.
  for (const ShaderValue& input : entry->vertex_inputs) {
    const auto it = by_location.find(input.location);
    if (it == by_location.end()) {
      add(problems, "vertex input at location {} of \"{}\" has no attribute", input.location, entry->name);
      continue;
    }
    const VertexFormatInfo info = vertex_format_info(it->second);
    // Compares the scalar type alone, not the number of components, so a float format with two
    // components may feed a wider float input.
    if (info.shader_type != input.type) {
      add(problems, "vertex location {} is {} but \"{}\" reads {}", input.location, info.name, entry->name,
          scalar_type_name(input.type));
    }
  }
}

// Checks targets against the fragment entry point's outputs, pairing target `i` with the output at
// location `i`. A null `entry` limits the work to the formats.
void color_targets(Problems& problems, const Limits& limits, const std::vector<ColorTargetState>& targets,
                   const ShaderEntryPoint* entry) {
  if (targets.size() > limits.max_color_attachments) {
    add(problems, "{} colour targets exceed the limit {}", targets.size(), limits.max_color_attachments);
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const ColorTargetState& t = targets[i];
    const std::string_view name = texture_format_name(t.format);
    if (!texture_format_is_color_renderable(t.format)) {
      add(problems, "colour target {}: format {} is not renderable", i, name);
      // Further messages about blending or output types would add nothing for a format that cannot
      // be a target at all.
      continue;
    }
    if (t.blend && !texture_format_is_blendable(t.format)) {
      add(problems, "colour target {}: format {} cannot be blended", i, name);
    }
    if (entry == nullptr) continue;
    const auto out = std::find_if(entry->fragment_outputs.begin(), entry->fragment_outputs.end(),
                                  [&](const ShaderValue& v) { return v.location == i; });
    if (out == entry->fragment_outputs.end()) {
      // A target that the shader does not write is allowed if its write mask is empty, since then
      // nothing undefined can land in the attachment.
      if (!none(t.write_mask)) add(problems, "colour target {} has no output in \"{}\"", i, entry->name);
    } else if (out->type != format_scalar_type(t.format)) {
      add(problems, "colour target {}: format {} takes {} values but \"{}\" writes {}", i, name,
          scalar_type_name(format_scalar_type(t.format)), entry->name, scalar_type_name(out->type));
    }
  }
}

}  // namespace

// Checks the descriptor and fills `pipeline` along the way, even when problems are found. Uniforms
// and colour formats are appended, so `pipeline` must arrive with those lists empty.
void render_pipeline(Problems& problems, const DeviceState& device, const RenderPipelineDescriptor& d,
                     RenderPipelineState& pipeline) {
  const Limits& limits = device.limits;
  const bool layout_ok = object(problems, d.layout, device, "layout");
  std::vector<BindGroupLayout> layouts;
  // On a refused layout the list stays empty, and `layout_ok` keeps the shader bindings from being
  // compared with it, which would report each of them as a consequence of the one fault.
  if (layout_ok) layouts = state_of<detail::PipelineLayoutState>(d.layout).bind_group_layouts;
  pipeline.bind_group_layouts = layouts;

  const ShaderEntryPoint* vertex = nullptr;
  if (object(problems, d.vertex.module, device, "vertex module")) {
    vertex = entry_point(problems, d.vertex.module, d.vertex.entry_point, ShaderEntryStage::Vertex);
  }
  // Called even when `vertex` is null, so that faults in the buffer layouts show up together with
  // a shader problem.
  vertex_buffers(problems, limits, d.vertex.buffers, vertex);
  if (vertex != nullptr && layout_ok) shader_bindings(problems, *vertex, ShaderStage::Vertex, layouts, pipeline);

  if (d.fragment) {
    const ShaderEntryPoint* fragment = nullptr;
    if (object(problems, d.fragment->module, device, "fragment module")) {
      fragment = entry_point(problems, d.fragment->module, d.fragment->entry_point, ShaderEntryStage::Fragment);
    }
    color_targets(problems, limits, d.fragment->targets, fragment);
    if (fragment != nullptr && layout_ok) {
      shader_bindings(problems, *fragment, ShaderStage::Fragment, layouts, pipeline);
    }
    // Keeps the order of the targets, because `set_pipeline` and `execute_bundle` compare format
    // lists element by element.
    for (const ColorTargetState& t : d.fragment->targets) pipeline.color_formats.push_back(t.format);
  }
  if (d.depth_stencil) {
    // Both halves are needed: the first refuses colour and stencil-only formats, the second the
    // combined depth-stencil ones.
    if (!texture_format_has_depth(d.depth_stencil->format) || texture_format_has_stencil(d.depth_stencil->format)) {
      add(problems, "depth format {} is not a depth-only format", texture_format_name(d.depth_stencil->format));
    }
    pipeline.depth_format = d.depth_stencil->format;
  }
  if (d.multisample.count != 1) add(problems, "sample count {} is not 1", d.multisample.count);
  if (d.multisample.alpha_to_coverage_enabled) add(problems, "alpha to coverage is not supported");
  // Kept so that `draw_bindings` can work out how many bytes a draw reads from each slot.
  pipeline.vertex_buffers = d.vertex.buffers;
}

// Checks the attachments and reports the drawing area through `size`. `size` is written only once
// the colour view has been accepted, so the early returns before that leave it as the caller
// passed it.
void render_pass(Problems& problems, const DeviceState& device, const RenderPassDescriptor& d, Extent3d& size) {
  if (d.color_attachments.size() != 1) {
    add(problems, "a render pass has exactly one colour attachment, not {}", d.color_attachments.size());
    return;
  }
  const RenderPassColorAttachment& color = d.color_attachments[0];
  if (!object(problems, color.view, device, "colour attachment")) return;
  const auto& view = state_of<TextureViewState>(color.view);
  const TextureState& texture = view.texture_state();
  // The full texture size serves as the attachment size because views show only mip level 0. The
  // depth is 1, as a pass draws into one layer.
  size = {texture.descriptor.size.width, texture.descriptor.size.height, 1};
  if (!contains(texture.descriptor.usage, TextureUsage::RenderAttachment)) {
    add(problems, "colour attachment: texture \"{}\" lacks render-attachment usage", texture.label);
  }
  // The view's format is tested, not the texture's, since the pass writes through the view.
  if (!texture_format_is_color_renderable(view.descriptor.format)) {
    add(problems, "colour attachment: format {} is not renderable", texture_format_name(view.descriptor.format));
  }
  if (view.descriptor.dimension != TextureViewDimension::D2) {
    add(problems, "colour attachment: a {} view cannot be drawn into", view_dimension_name(view.descriptor.dimension));
  }
  if (!d.depth_stencil_attachment) return;
  const RenderPassDepthStencilAttachment& depth = *d.depth_stencil_attachment;
  if (!object(problems, depth.view, device, "depth attachment")) return;
  const auto& dview = state_of<TextureViewState>(depth.view);
  const TextureState& dtexture = dview.texture_state();
  if (!texture_format_has_depth(dview.descriptor.format) || texture_format_has_stencil(dview.descriptor.format)) {
    add(problems, "depth attachment: format {} is not a depth-only format",
        texture_format_name(dview.descriptor.format));
  }
  if (!contains(dtexture.descriptor.usage, TextureUsage::RenderAttachment)) {
    add(problems, "depth attachment: texture \"{}\" lacks render-attachment usage", dtexture.label);
  }
  // Every pixel needs its own depth value, so the two sizes must be equal; a larger depth texture
  // is refused as well.
  if (dtexture.descriptor.size.width != size.width || dtexture.descriptor.size.height != size.height) {
    add(problems, "depth attachment is {}x{} but the colour attachment {}x{}", dtexture.descriptor.size.width,
        dtexture.descriptor.size.height, size.width, size.height);
  }
  // The negated range test also reports NaN, for which both comparisons are false. Both ends, 0
  // and 1, are allowed.
  if (!(depth.depth_clear_value >= 0.0f && depth.depth_clear_value <= 1.0f)) {
    add(problems, "depth clear value {} is outside 0 to 1", depth.depth_clear_value);
  }
}

// A bundle is recorded before any pass is known, so the formats are checked here by themselves;
// `execute_bundle` later compares them with the pass.
void render_bundle_encoder(Problems& problems, const Limits& limits, const RenderBundleEncoderDescriptor& d) {
  if (d.color_formats.size() > limits.max_color_attachments) {
    add(problems, "{} colour formats exceed the limit {}", d.color_formats.size(), limits.max_color_attachments);
  }
  for (TextureFormat f : d.color_formats) {
    if (!texture_format_is_color_renderable(f))
      add(problems, "colour format {} is not renderable", texture_format_name(f));
  }
  if (d.depth_stencil_format && !texture_format_has_depth(*d.depth_stencil_format)) {
    add(problems, "depth format {} has no depth", texture_format_name(*d.depth_stencil_format));
  }
  if (d.sample_count != 1) add(problems, "sample count {} is not 1", d.sample_count);
}

void write_buffer(Problems& problems, const BufferState& buffer, std::uint64_t offset, std::uint64_t size) {
  if (!contains(buffer.descriptor.usage, BufferUsage::CopyDst)) {
    add(problems, "buffer \"{}\" lacks copy-dst usage", buffer.label);
  }
  if (offset % kCopyBufferAlignment != 0) add(problems, "write offset {} is not a multiple of 4", offset);
  if (size % kCopyBufferAlignment != 0) add(problems, "write of {} bytes is not a multiple of 4", size);
  // The first comparison guards the subtraction in the second, which would wrap around for an
  // offset past the end. Subtracting also avoids the overflow that `offset + size` could have. For
  // a 16-byte buffer, 8 bytes at offset 12 are reported, since only 4 remain.
  if (offset > buffer.descriptor.size || size > buffer.descriptor.size - offset) {
    add(problems, "write of {} bytes at {} runs past the end of buffer \"{}\" of {} bytes", size, offset, buffer.label,
        buffer.descriptor.size);
  }
  if (buffer.map_state != detail::MapState::Unmapped) add(problems, "buffer \"{}\" is mapped", buffer.label);
}

void write_texture(Problems& problems, const DeviceState& device, const TexelCopyTextureInfo& destination,
                   std::uint64_t data_size, const TexelCopyBufferLayout& layout, const Extent3d& size) {
  if (!object(problems, destination.texture, device, "destination")) return;
  const auto& texture = state_of<TextureState>(destination.texture);
  if (!contains(texture.descriptor.usage, TextureUsage::CopyDst)) {
    add(problems, "texture \"{}\" lacks copy-dst usage", texture.label);
  }
  // Remembers the count so that only problems from `texel_copy` stop the check. A usage problem
  // noted above still lets the size of the data be tested.
  const std::size_t before = problems.size();
  texel_copy(problems, texture, destination, layout, size);
  // `copy_span` expects a region and row layout that make sense; computing it from refused ones
  // would only yield a misleading byte count.
  if (problems.size() != before) return;
  const std::uint64_t needed = copy_span(texture_format_block(texture.descriptor.format), layout, size);
  // `needed` is measured from the layout's offset, so the offset is taken off the data size first,
  // after checking that it does not exceed it. An empty copy needs 0 bytes but still an offset
  // within the data.
  if (layout.offset > data_size || needed > data_size - layout.offset) {
    add(problems, "writing {}x{}x{} texels of texture \"{}\" needs {} bytes after offset {}, but {} were given",
        size.width, size.height, size.depth_or_array_layers, texture.label, needed, layout.offset, data_size);
  }
}

void copy_texture_to_buffer(Problems& problems, const DeviceState& device, const TexelCopyTextureInfo& source,
                            const TexelCopyBufferInfo& destination, const Extent3d& size) {
  // Both handles are tested before leaving, so that two bad ones are reported in one call.
  const bool texture_ok = object(problems, source.texture, device, "source");
  const bool buffer_ok = object(problems, destination.buffer, device, "destination");
  if (!texture_ok || !buffer_ok) return;
  const auto& texture = state_of<TextureState>(source.texture);
  const auto& buffer = state_of<BufferState>(destination.buffer);
  if (!contains(texture.descriptor.usage, TextureUsage::CopySrc)) {
    add(problems, "texture \"{}\" lacks copy-src usage", texture.label);
  }
  if (!contains(buffer.descriptor.usage, BufferUsage::CopyDst)) {
    add(problems, "buffer \"{}\" lacks copy-dst usage", buffer.label);
  }
  const TexelCopyBufferLayout& layout = destination.layout;
  // This alignment is asked of texture-to-buffer copies only; `write_texture`, which takes its
  // data from the caller, has no such rule.
  if (layout.bytes_per_row % kCopyBytesPerRowAlignment != 0) {
    add(problems, "bytes per row {} is not a multiple of {}", layout.bytes_per_row, kCopyBytesPerRowAlignment);
  }
  const std::size_t before = problems.size();
  texel_copy(problems, texture, source, layout, size);
  if (problems.size() != before) return;
  const TexelBlock block = texture_format_block(texture.descriptor.format);
  // The modulo cannot divide by zero here, because `texel_copy` reports a block size of 0 and the
  // line above has then returned.
  if (layout.offset % block.bytes != 0) {
    add(problems, "buffer offset {} is not a multiple of the {}-byte texel", layout.offset, block.bytes);
  }
  const std::uint64_t needed = copy_span(block, layout, size);
  if (layout.offset > buffer.descriptor.size || needed > buffer.descriptor.size - layout.offset) {
    add(problems, "copy needs {} bytes after offset {} of buffer \"{}\", which holds {}", needed, layout.offset,
        buffer.label, buffer.descriptor.size);
  }
}

void set_pipeline(Problems& problems, const DeviceState& device, const detail::RenderState& state,
                  const RenderPipeline& pipeline) {
  if (!object(problems, pipeline, device, "pipeline")) return;
  const auto& p = state_of<RenderPipelineState>(pipeline);
  // The lists must agree in length and order, not merely contain the same formats.
  if (p.color_formats != state.color_formats) {
    add(problems, "pipeline \"{}\" draws into {} but the attachments are {}", p.label, formats_text(p.color_formats),
        formats_text(state.color_formats));
  }
  // Compares optionals, so a pipeline without depth does not match a pass that has a depth
  // attachment, nor the other way round.
  if (p.depth_format != state.depth_format) {
    add(problems, "pipeline \"{}\" has depth format {} but the attachments have {}", p.label,
        depth_text(p.depth_format), depth_text(state.depth_format));
  }
}

// Checks only the slot and the handle. Whether the group suits the pipeline is left to
// `draw_bindings`, as the pipeline may be set later or changed before the draw.
void set_bind_group(Problems& problems, const DeviceState& device, std::uint32_t index, const BindGroup& group) {
  if (index >= bind_group_limit(device.limits)) {
    add(problems, "bind group index {} exceeds the limit {}", index, bind_group_limit(device.limits));
    return;
  }
  object(problems, group, device, fmt::format("bind group {}", index));
}

// Tests usage but not size, since the bytes needed depend on the pipeline's stride and the draw's
// range.
void set_vertex_buffer(Problems& problems, const DeviceState& device, std::uint32_t slot, const Buffer& buffer) {
  if (slot >= vertex_buffer_limit(device.limits)) {
    add(problems, "vertex buffer slot {} exceeds the limit {}", slot, vertex_buffer_limit(device.limits));
    return;
  }
  if (!object(problems, buffer, device, fmt::format("vertex buffer {}", slot))) return;
  const auto& b = state_of<BufferState>(buffer);
  if (!contains(b.descriptor.usage, BufferUsage::Vertex)) add(problems, "buffer \"{}\" lacks vertex usage", b.label);
}

void set_index_buffer(Problems& problems, const DeviceState& device, const Buffer& buffer) {
  if (!object(problems, buffer, device, "index buffer")) return;
  const auto& b = state_of<BufferState>(buffer);
  if (!contains(b.descriptor.usage, BufferUsage::Index)) add(problems, "buffer \"{}\" lacks index usage", b.label);
}

namespace {

// What a draw needs whatever names its vertices: the pipeline's bind groups and its buffers. Without
// `vertices` (an indexed draw) only the buffers stepped per instance are measured against the draw.
void draw_bindings(Problems& problems, const detail::RenderState& state, std::optional<Range> vertices,
                   Range instances) {
  // A reversed range is reported here once; the loop over the vertex buffers then treats it as
  // empty.
  if (instances.start > instances.end) {
    add(problems, "instance range {}..{} is reversed", instances.start, instances.end);
  }
  // The static casts in this function are unchecked, so the pass state must hold an object of the
  // matching type in each slot. The callers have already tested that a pipeline is set.
  const auto& p = static_cast<const RenderPipelineState&>(*state.pipeline->object);
  for (std::size_t i = 0; i < p.bind_group_layouts.size(); ++i) {
    const auto& wanted = state_of<BindGroupLayoutState>(p.bind_group_layouts[i]);
    if (!state.bind_groups[i]) {
      add(problems, "bind group {} is not set for pipeline \"{}\"", i, p.label);
      continue;
    }
    const auto& group = static_cast<const BindGroupState&>(*state.bind_groups[i]->object);
    if (!layouts_match(group.layout_state(), wanted)) {
      add(problems, "bind group \"{}\" at {} does not fit layout \"{}\" of pipeline \"{}\"", group.label, i,
          wanted.label, p.label);
    }
  }
  // Compares whole buffers with the sizes recorded by `shader_bindings`. This is the check that
  // covers layouts without a minimum binding size.
  for (const RenderPipelineState::UniformUse& u : p.uniforms) {
    // Unset groups were reported by the loop above, so they are skipped without another message.
    // The bound is tested first to keep the index within the slots.
    if (u.group >= detail::kMaxBindGroupSlots || !state.bind_groups[u.group]) continue;
    const auto& group = static_cast<const BindGroupState&>(*state.bind_groups[u.group]->object);
    for (const BindGroupEntry& e : group.entries) {
      const Buffer* buffer = std::get_if<Buffer>(&e.resource);
      if (e.binding != u.binding || buffer == nullptr) continue;
      if (buffer->size() < u.size) {
        add(problems, "bind group \"{}\" binding {}: buffer \"{}\" of {} bytes is smaller than the shader's {}",
            group.label, u.binding, buffer->label(), buffer->size(), u.size);
      }
    }
  }
  for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
    const VertexBufferLayout& layout = p.vertex_buffers[slot];
    if (!state.vertex_buffers[slot]) {
      add(problems, "vertex buffer slot {} is not set for pipeline \"{}\"", slot, p.label);
      continue;
    }
    const auto& buffer = static_cast<const BufferState&>(*state.vertex_buffers[slot]->object);
    const bool per_vertex = layout.step_mode == VertexStepMode::Vertex;
    // In an indexed draw the vertex numbers come from the contents of the index buffer, which are
    // not read here, so the range for these slots is unknown.
    if (per_vertex && !vertices) continue;
    const Range range = per_vertex ? *vertices : instances;
    // An empty range reads nothing. Leaving here also protects `range.end - 1` below from wrapping
    // around when the end is 0.
    if (range.end <= range.start || layout.attributes.empty()) continue;
    // Finds the end of the furthest attribute, whatever order they are listed in; the last element
    // needs only that much, not a full stride.
    std::uint64_t element_end = 0;
    for (const VertexAttribute& a : layout.attributes) {
      element_end = std::max(element_end, a.offset + vertex_format_info(a.format).bytes);
    }
    // Elements are numbered from the start of the buffer, so only the end of the range counts. For
    // vertices 0..3 with stride 20 and attributes ending at byte 12, that is 2 * 20 + 12 = 52
    // bytes. With stride 0 the need is `element_end` alone, however many vertices are drawn.
    const std::uint64_t needed = std::uint64_t{range.end - 1} * layout.array_stride + element_end;
    if (needed > buffer.descriptor.size) {
      add(problems, "{} {}..{} need {} bytes of vertex buffer \"{}\" at slot {}, which holds {}",
          per_vertex ? "vertices" : "instances", range.start, range.end, needed, buffer.label, slot,
          buffer.descriptor.size);
    }
  }
}

}  // namespace

// Must return without a pipeline, because `draw_bindings` dereferences it. A reversed vertex range
// does not stop the check, so binding problems are reported with it.
void draw(Problems& problems, const detail::RenderState& state, Range vertices, Range instances) {
  if (!state.pipeline) {
    add(problems, "draw without a pipeline");
    return;
  }
  if (vertices.start > vertices.end) add(problems, "vertex range {}..{} is reversed", vertices.start, vertices.end);
  draw_bindings(problems, state, vertices, instances);
}

void draw_indexed(Problems& problems, const detail::RenderState& state, Range indices, Range instances) {
  if (!state.pipeline) {
    add(problems, "draw without a pipeline");
    return;
  }
  if (indices.start > indices.end) add(problems, "index range {}..{} is reversed", indices.start, indices.end);
  // Noted without returning, so that the bindings are still checked below.
  if (!state.index_buffer) {
    add(problems, "indexed draw without an index buffer");
  } else if (indices.end > indices.start) {
    const auto& buffer = static_cast<const BufferState&>(*state.index_buffer->object);
    const std::uint64_t size = state.index_format == IndexFormat::Uint16 ? 2 : 4;
    // Counted from the start of the buffer to the end of the range. Indices 3..9 in 16-bit format
    // need 9 * 2 = 18 bytes, although only six are read.
    const std::uint64_t needed = std::uint64_t{indices.end} * size;
    if (needed > buffer.descriptor.size) {
      add(problems, "indices {}..{} need {} bytes of index buffer \"{}\", which holds {}", indices.start, indices.end,
          needed, buffer.label, buffer.descriptor.size);
    }
  }
  // Passing no vertex range tells `draw_bindings` to measure only the per-instance buffers.
  draw_bindings(problems, state, std::nullopt, instances);
}

void scissor_rect(Problems& problems, const Extent3d& attachment, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                  std::uint32_t height) {
  // The sums are widened so that they cannot wrap around. The far edge may touch the attachment's:
  // on a width of 800, x 700 with width 100 passes and with width 101 does not. An empty rectangle
  // within the bounds is accepted.
  if (std::uint64_t{x} + width > attachment.width || std::uint64_t{y} + height > attachment.height) {
    add(problems, "scissor rectangle ({}, {}, {}, {}) lies outside the {}x{} attachment", x, y, width, height,
        attachment.width, attachment.height);
  }
}

// The bundle brings its own pipelines, recorded for fixed formats, so its formats must equal those
// of the pass exactly, just as `set_pipeline` asks of a single pipeline.
void execute_bundle(Problems& problems, const DeviceState& device, const detail::RenderState& state,
                    const RenderBundle& bundle) {
  if (!object(problems, bundle, device, "bundle")) return;
  const auto& b = state_of<RenderBundleState>(bundle);
  if (b.color_formats != state.color_formats || b.depth_format != state.depth_format) {
    add(problems, "render bundle \"{}\" was recorded for {} with depth {}, not {} with depth {}", b.label,
        formats_text(b.color_formats), depth_text(b.depth_format), formats_text(state.color_formats),
        depth_text(state.depth_format));
  }
}

void surface_configuration(Problems& problems, const Limits& limits, const SurfaceCapabilities& caps,
                           const SurfaceConfiguration& c) {
  // The empty and the oversized case share one message, as the text gives the permitted range.
  if (c.width == 0 || c.height == 0 || c.width > limits.max_texture_dimension_2d ||
      c.height > limits.max_texture_dimension_2d) {
    add(problems, "size {}x{} is outside 1 to {}", c.width, c.height, limits.max_texture_dimension_2d);
  }
  if (std::find(caps.formats.begin(), caps.formats.end(), c.format) == caps.formats.end()) {
    add(problems, "format {} is not offered by the surface", texture_format_name(c.format));
  }
  if (!contains(c.usage, TextureUsage::RenderAttachment)) add(problems, "usage lacks render-attachment");
  // The requested usage must be contained in the offered one; a single bit that the surface does
  // not offer is enough to report it.
  if (!contains(caps.usages, c.usage)) {
    add(problems, "usage {} is not offered by the surface", texture_usage_text(c.usage));
  }
  // The two automatic modes are requests to choose, not modes that a surface lists, so they need
  // only some mode to be offered. Any other mode must be in the list itself.
  const bool automatic = c.present_mode == PresentMode::AutoVsync || c.present_mode == PresentMode::AutoNoVsync;
  if (automatic ? caps.present_modes.empty()
                : std::find(caps.present_modes.begin(), caps.present_modes.end(), c.present_mode) ==
                      caps.present_modes.end()) {
    add(problems, "present mode {} is not offered by the surface", present_mode_name(c.present_mode));
  }
  // Auto leaves the choice open and is accepted without looking at the list.
  if (c.alpha_mode != CompositeAlphaMode::Auto &&
      std::find(caps.alpha_modes.begin(), caps.alpha_modes.end(), c.alpha_mode) == caps.alpha_modes.end()) {
    add(problems, "alpha mode is not offered by the surface");
  }
  // The surface's textures follow the same rule for view formats as those checked by `texture`.
  view_formats_fit(problems, c.format, c.view_formats);
}

}  // namespace loam::gpu::validate
