#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu_object.h"

namespace loam::gpu::validate {

// The rules of the GPU layer, one function per call. Each appends the rules a call breaks to
// `problems`, as the text that follows the object's kind and label in the report; the front end
// reports them and refuses the call. Every back end runs behind the same rules.

using Problems = std::vector<std::string>;

// A handle given to a call: set, valid and made by `device`. `what` names it in the message.
bool object(Problems& problems, const detail::Handle& handle, const detail::DeviceState& device, std::string_view what);

void buffer(Problems& problems, const Limits& limits, const BufferDescriptor& descriptor);
void texture(Problems& problems, const Limits& limits, const TextureDescriptor& descriptor);
// Also resolves the view's unset fields into `resolved`.
void texture_view(Problems& problems, const TextureDescriptor& texture, const TextureViewDescriptor& descriptor,
                  backend::ResolvedViewDescriptor& resolved);
void sampler(Problems& problems, const SamplerDescriptor& descriptor);
void bind_group_layout(Problems& problems, const Limits& limits, const BindGroupLayoutDescriptor& descriptor);
void bind_group(Problems& problems, const detail::DeviceState& device, const BindGroupDescriptor& descriptor);
void pipeline_layout(Problems& problems, const detail::DeviceState& device, const PipelineLayoutDescriptor& descriptor);
// Fills the pipeline's draw-time facts into `pipeline` as it goes.
void render_pipeline(Problems& problems, const detail::DeviceState& device, const RenderPipelineDescriptor& descriptor,
                     detail::RenderPipelineState& pipeline);
// Gives the attachments' size in `size`.
void render_pass(Problems& problems, const detail::DeviceState& device, const RenderPassDescriptor& descriptor,
                 Extent3d& size);
void render_bundle_encoder(Problems& problems, const Limits& limits, const RenderBundleEncoderDescriptor& descriptor);

void write_buffer(Problems& problems, const detail::BufferState& buffer, std::uint64_t offset, std::uint64_t size);
void write_texture(Problems& problems, const detail::DeviceState& device, const TexelCopyTextureInfo& destination,
                   std::uint64_t data_size, const TexelCopyBufferLayout& layout, const Extent3d& size);
void copy_texture_to_buffer(Problems& problems, const detail::DeviceState& device, const TexelCopyTextureInfo& source,
                            const TexelCopyBufferInfo& destination, const Extent3d& size);

void set_pipeline(Problems& problems, const detail::DeviceState& device, const detail::RenderState& state,
                  const RenderPipeline& pipeline);
void set_bind_group(Problems& problems, const detail::DeviceState& device, std::uint32_t index, const BindGroup& group);
void set_vertex_buffer(Problems& problems, const detail::DeviceState& device, std::uint32_t slot, const Buffer& buffer);
void set_index_buffer(Problems& problems, const detail::DeviceState& device, const Buffer& buffer);
void draw(Problems& problems, const detail::RenderState& state, Range vertices, Range instances);
void draw_indexed(Problems& problems, const detail::RenderState& state, Range indices, Range instances);
void scissor_rect(Problems& problems, const Extent3d& attachment, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                  std::uint32_t height);
void execute_bundle(Problems& problems, const detail::DeviceState& device, const detail::RenderState& state,
                    const RenderBundle& bundle);

void surface_configuration(Problems& problems, const Limits& limits, const SurfaceCapabilities& capabilities,
                           const SurfaceConfiguration& configuration);

}  // namespace loam::gpu::validate
