/*
 * Builds a pipeline layout from the caller's bind group layouts, then a render pipeline that takes
 * both its stages from one shader module.
 */
#include "gpu/fullscreen_pipeline.h"

#include <string>

namespace loam::gpu {

RenderPipeline create_fullscreen_pipeline(const Device& device, std::span<const BindGroupLayout> layouts,
                                          const ShaderModule& module, TextureFormat format,
                                          std::optional<BlendState> blend, std::string_view fragment_entry,
                                          std::string_view label) {
  PipelineLayoutDescriptor layout;
  layout.label = std::string(label);
  // A layout's position becomes its group index, so layouts[1] serves @group(1) in the shader.
  layout.bind_group_layouts.assign(layouts.begin(), layouts.end());
  RenderPipelineDescriptor pipeline;
  pipeline.label = std::string(label);
  pipeline.layout = device.create_pipeline_layout(layout);
  pipeline.vertex = {module, "vertex", {}};
  pipeline.fragment =
      FragmentState{module, std::string(fragment_entry), {ColorTargetState{format, blend, ColorWrite::All}}};
  return device.create_render_pipeline(pipeline);
}

}  // namespace loam::gpu
