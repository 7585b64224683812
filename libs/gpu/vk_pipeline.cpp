/*
 * Translates the portable texture, vertex, blend, depth and raster settings into Vulkan values and
 * builds render pipelines from them. create_render_pipeline fills one state struct after another
 * from the descriptor; they point to one another and to local vectors, so all of it has to stay
 * alive and unmoved until vkCreateGraphicsPipelines returns. Shader code comes from modules made
 * earlier, one Vulkan module per entry point, and the layout handle is borrowed from the pipeline
 * layout object. Viewport and scissor are left to the command buffer, and attachment formats are
 * given directly in place of a render pass. vk_format and aspect_of also serve the code that
 * creates images and views.
 */
#include <fmt/format.h>

#include <array>

#include "gpu/vk_device.h"

namespace loam::gpu::vk {

// Clip space has y up, as in WebGPU; the viewport's negative height puts it the right way up in
// Vulkan's framebuffer, whose y points down. Shaders keep WGSL's positions untouched, and a triangle
// counter-clockwise in clip space stays counter-clockwise on screen, so front faces map directly.

VkFormat vk_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::R8Snorm: return VK_FORMAT_R8_SNORM;
    case TextureFormat::R8Uint: return VK_FORMAT_R8_UINT;
    case TextureFormat::R8Sint: return VK_FORMAT_R8_SINT;
    case TextureFormat::R16Unorm: return VK_FORMAT_R16_UNORM;
    case TextureFormat::R16Snorm: return VK_FORMAT_R16_SNORM;
    case TextureFormat::R16Uint: return VK_FORMAT_R16_UINT;
    case TextureFormat::R16Sint: return VK_FORMAT_R16_SINT;
    case TextureFormat::R16Float: return VK_FORMAT_R16_SFLOAT;
    case TextureFormat::Rg8Unorm: return VK_FORMAT_R8G8_UNORM;
    case TextureFormat::Rg8Snorm: return VK_FORMAT_R8G8_SNORM;
    case TextureFormat::Rg8Uint: return VK_FORMAT_R8G8_UINT;
    case TextureFormat::Rg8Sint: return VK_FORMAT_R8G8_SINT;
    case TextureFormat::R32Uint: return VK_FORMAT_R32_UINT;
    case TextureFormat::R32Sint: return VK_FORMAT_R32_SINT;
    case TextureFormat::R32Float: return VK_FORMAT_R32_SFLOAT;
    case TextureFormat::Rg16Unorm: return VK_FORMAT_R16G16_UNORM;
    case TextureFormat::Rg16Snorm: return VK_FORMAT_R16G16_SNORM;
    case TextureFormat::Rg16Uint: return VK_FORMAT_R16G16_UINT;
    case TextureFormat::Rg16Sint: return VK_FORMAT_R16G16_SINT;
    case TextureFormat::Rg16Float: return VK_FORMAT_R16G16_SFLOAT;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Rgba8Snorm: return VK_FORMAT_R8G8B8A8_SNORM;
    case TextureFormat::Rgba8Uint: return VK_FORMAT_R8G8B8A8_UINT;
    case TextureFormat::Rgba8Sint: return VK_FORMAT_R8G8B8A8_SINT;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgb9e5Ufloat: return VK_FORMAT_E5B9G9R9_UFLOAT_PACK32;
    // Vulkan names packed formats from the highest bits down, so A2B10G10R10 has red in the lowest
    // ten bits, the same place as in rgb10a2. The 9-9-9-5 and 11-11-10 formats are reversed in the
    // same way.
    case TextureFormat::Rgb10a2Uint: return VK_FORMAT_A2B10G10R10_UINT_PACK32;
    case TextureFormat::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case TextureFormat::Rg11b10Ufloat: return VK_FORMAT_B10G11R11_UFLOAT_PACK32;
    case TextureFormat::Rg32Uint: return VK_FORMAT_R32G32_UINT;
    case TextureFormat::Rg32Sint: return VK_FORMAT_R32G32_SINT;
    case TextureFormat::Rg32Float: return VK_FORMAT_R32G32_SFLOAT;
    case TextureFormat::Rgba16Unorm: return VK_FORMAT_R16G16B16A16_UNORM;
    case TextureFormat::Rgba16Snorm: return VK_FORMAT_R16G16B16A16_SNORM;
    case TextureFormat::Rgba16Uint: return VK_FORMAT_R16G16B16A16_UINT;
    case TextureFormat::Rgba16Sint: return VK_FORMAT_R16G16B16A16_SINT;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::Rgba32Uint: return VK_FORMAT_R32G32B32A32_UINT;
    case TextureFormat::Rgba32Sint: return VK_FORMAT_R32G32B32A32_SINT;
    case TextureFormat::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case TextureFormat::Stencil8: return VK_FORMAT_S8_UINT;
    case TextureFormat::Depth16Unorm: return VK_FORMAT_D16_UNORM;
    // WebGPU leaves depth24plus's precision to the implementation; 32-bit float is everywhere.
    case TextureFormat::Depth24Plus: return VK_FORMAT_D32_SFLOAT;
    // Takes the same 32-bit float depth as Depth24Plus, with stencil beside it, so it shares a
    // Vulkan format with Depth32FloatStencil8.
    case TextureFormat::Depth24PlusStencil8: return VK_FORMAT_D32_SFLOAT_S8_UINT;
    case TextureFormat::Depth32Float: return VK_FORMAT_D32_SFLOAT;
    case TextureFormat::Depth32FloatStencil8: return VK_FORMAT_D32_SFLOAT_S8_UINT;
    default: return VK_FORMAT_UNDEFINED;  // compressed formats need features no device is asked for
  }
}

// Gives the parts of an image that a barrier or view must name. Depth24PlusStencil8 yields depth
// and stencil together, Stencil8 stencil alone, and a format with neither counts as colour.
VkImageAspectFlags aspect_of(TextureFormat format) {
  VkImageAspectFlags aspect = 0;
  if (texture_format_has_depth(format)) aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (texture_format_has_stencil(format)) aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
  return aspect == 0 ? VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT} : aspect;
}

namespace {

// Gives the format in which the input stage reads an attribute. Unorm and Snorm integers reach the
// shader as floats, so a Unorm8 value of 255 arrives as 1.0, while Uint and Sint stay integers.
VkFormat vertex_format(VertexFormat f) {
  switch (f) {
    case VertexFormat::Uint8x2: return VK_FORMAT_R8G8_UINT;
    case VertexFormat::Uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::Sint8x2: return VK_FORMAT_R8G8_SINT;
    case VertexFormat::Sint8x4: return VK_FORMAT_R8G8B8A8_SINT;
    case VertexFormat::Unorm8x2: return VK_FORMAT_R8G8_UNORM;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Snorm8x2: return VK_FORMAT_R8G8_SNORM;
    case VertexFormat::Snorm8x4: return VK_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::Uint16x2: return VK_FORMAT_R16G16_UINT;
    case VertexFormat::Uint16x4: return VK_FORMAT_R16G16B16A16_UINT;
    case VertexFormat::Sint16x2: return VK_FORMAT_R16G16_SINT;
    case VertexFormat::Sint16x4: return VK_FORMAT_R16G16B16A16_SINT;
    case VertexFormat::Unorm16x2: return VK_FORMAT_R16G16_UNORM;
    case VertexFormat::Unorm16x4: return VK_FORMAT_R16G16B16A16_UNORM;
    case VertexFormat::Snorm16x2: return VK_FORMAT_R16G16_SNORM;
    case VertexFormat::Snorm16x4: return VK_FORMAT_R16G16B16A16_SNORM;
    case VertexFormat::Float16x2: return VK_FORMAT_R16G16_SFLOAT;
    case VertexFormat::Float16x4: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x3: return VK_FORMAT_R32G32B32_UINT;
    case VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::Sint32: return VK_FORMAT_R32_SINT;
    case VertexFormat::Sint32x2: return VK_FORMAT_R32G32_SINT;
    case VertexFormat::Sint32x3: return VK_FORMAT_R32G32B32_SINT;
    case VertexFormat::Sint32x4: return VK_FORMAT_R32G32B32A32_SINT;
    // Packed into one 32-bit word with the first component in the lowest ten bits, hence the
    // reversed Vulkan name.
    case VertexFormat::Unorm10_10_10_2: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
  }
  // Reached only by a value outside the enumerators. With no default label above, a compiler can
  // warn when a new format is not handled.
  return VK_FORMAT_UNDEFINED;
}

// The colour factors serve the alpha equation too: there Vulkan takes the alpha component of the
// named colour, so Src in an alpha blend means source alpha.
VkBlendFactor blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

// Subtract is source minus destination, each after its factor, and ReverseSubtract is the other
// way round. Min and Max ignore the factors.
VkBlendOp blend_op(BlendOperation o) {
  switch (o) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

// The incoming value stands on the left: Less passes when the fragment's depth is below the stored
// one.
VkCompareOp compare_op(CompareFunction c) {
  switch (c) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

// List topologies start each primitive with new vertices, while strips share them: 6 vertices make
// 2 triangles as a list but 4 as a strip.
VkPrimitiveTopology topology(PrimitiveTopology t) {
  switch (t) {
    case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
  }
  return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

// Which side counts as the front is decided by frontFace in the raster state, so the two settings
// have to be read together.
VkCullModeFlags cull_mode(CullMode c) {
  switch (c) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_NONE;
}

// Channels left out keep their old value in the target; an empty mask writes no colour at all.
VkColorComponentFlags write_mask(ColorWrite w) {
  VkColorComponentFlags flags = 0;
  if (contains(w, ColorWrite::Red)) flags |= VK_COLOR_COMPONENT_R_BIT;
  if (contains(w, ColorWrite::Green)) flags |= VK_COLOR_COMPONENT_G_BIT;
  if (contains(w, ColorWrite::Blue)) flags |= VK_COLOR_COMPONENT_B_BIT;
  if (contains(w, ColorWrite::Alpha)) flags |= VK_COLOR_COMPONENT_A_BIT;
  return flags;
}

// Finds the compiled code for an entry point by name. create_shader_module leaves out entry points
// without SPIR-V, so such a name fails here, when a pipeline asks for it. The handle is borrowed:
// the shader module object still owns and destroys it.
Result<VkShaderModule> stage_module(const ShaderModule& module, std::string_view entry) {
  const auto& m = static_cast<const VulkanShaderModule&>(backend::impl(module));
  const auto it = m.entry_points.find(entry);
  if (it == m.entry_points.end()) {
    return fail(fmt::format("entry point \"{}\" of shader module \"{}\" has no compiled code", entry, module.label()));
  }
  return it->second;
}

}  // namespace

Result<std::unique_ptr<backend::RenderPipelineImpl>> VulkanDevice::create_render_pipeline(
    const RenderPipelineDescriptor& d) {
  auto p = std::make_unique<VulkanPipeline>(*this);
  const auto& layout = static_cast<const VulkanPipelineLayout&>(backend::impl(d.layout));
  // Both values are copied from the layout object. The pipeline does not own the handle, and its
  // destructor leaves it alone.
  p->layout = layout.layout;
  p->groups = layout.groups;

  std::vector<VkPipelineShaderStageCreateInfo> shader_stages;
  const VkShaderModule vertex = LOAM_TRY(stage_module(d.vertex.module, d.vertex.entry_point));
  // The entry point's own name was used up in the lookup: each one has its own Vulkan module,
  // whose entry must be called "main".
  shader_stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
                           vertex, "main", nullptr});
  // Without a fragment stage the pipeline has no colour targets either, and draws can still write
  // depth.
  if (d.fragment) {
    const VkShaderModule fragment = LOAM_TRY(stage_module(d.fragment->module, d.fragment->entry_point));
    shader_stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0,
                             VK_SHADER_STAGE_FRAGMENT_BIT, fragment, "main", nullptr});
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  // The position in the descriptor becomes the binding number, so attributes of the second buffer
  // layout carry binding 1, and draws must bind vertex buffers under the same numbers.
  for (std::uint32_t slot = 0; slot < d.vertex.buffers.size(); ++slot) {
    const VertexBufferLayout& b = d.vertex.buffers[slot];
    bindings.push_back(
        {slot, static_cast<std::uint32_t>(b.array_stride),
         b.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const VertexAttribute& a : b.attributes) {
      // The location matches the shader's input, and the offset counts from the start of one
      // element. With a stride of 24, an attribute at offset 12 is read for element 2 from byte 2
      // * 24 + 12 = 60.
      attributes.push_back({a.shader_location, slot, vertex_format(a.format), static_cast<std::uint32_t>(a.offset)});
    }
  }
  VkPipelineVertexInputStateCreateInfo vertex_input{};
  vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{};

  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = topology(d.primitive.topology);

  VkPipelineViewportStateCreateInfo viewport{};

  viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  // The counts must be given even though the viewport and scissor themselves are dynamic; their
  // pointers stay null.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo raster{};

  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  // With clamping on, Vulkan no longer clips primitives at the near and far planes; depths outside
  // the range are clamped to it, which is what unclipped depth asks for.
  raster.depthClampEnable = d.primitive.unclipped_depth ? VK_TRUE : VK_FALSE;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = cull_mode(d.primitive.cull_mode);
  raster.frontFace =
      d.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  // Vulkan requires exactly 1.0 here unless the wide lines feature is enabled; the zero left by
  // the initializer would not be valid.
  raster.lineWidth = 1.0f;
  if (d.depth_stencil) {
    const DepthStencilState& z = *d.depth_stencil;
    // Either term turns the bias on: a constant of 2 with slope 0 enables it with factor 2.0. A
    // clamp alone does not, as it only limits a bias that would be zero.
    if (z.depth_bias != 0 || z.depth_bias_slope_scale != 0.0f) {
      raster.depthBiasEnable = VK_TRUE;
      raster.depthBiasConstantFactor = static_cast<float>(z.depth_bias);
      raster.depthBiasSlopeFactor = z.depth_bias_slope_scale;
      raster.depthBiasClamp = z.depth_bias_clamp;
    }
  }

  VkPipelineMultisampleStateCreateInfo multisample{};

  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  // Matches the single sample with which create_texture makes its images.
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // Vulkan takes a pointer to the mask, so it needs a local that lives until the pipeline is
  // created. One 32-bit word is enough for up to 32 samples, and with one sample only bit 0
  // counts.
  const VkSampleMask sample_mask = d.multisample.mask;
  multisample.pSampleMask = &sample_mask;

  VkPipelineDepthStencilStateCreateInfo depth{};

  depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  if (d.depth_stencil) {
    // Vulkan writes depth only while the test is enabled, so the test stays on even for a pipeline
    // that compares with Always and merely wants to write.
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = d.depth_stencil->depth_write_enabled ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = compare_op(d.depth_stencil->depth_compare);
    // The zero left by the initializer would mean Never. The stencil test itself stays disabled,
    // so these operations have no effect on drawing.
    depth.front.compareOp = VK_COMPARE_OP_ALWAYS;
    depth.back.compareOp = VK_COMPARE_OP_ALWAYS;
  }

  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  if (d.fragment) {
    // Each target adds one entry to both vectors, so index i means the same attachment in each.
    // Vulkan also wants the blend state and the rendering info to agree on the number of
    // attachments.
    for (const ColorTargetState& t : d.fragment->targets) {
      VkPipelineColorBlendAttachmentState b{};
      // Without a blend state the output replaces the target's value. With SrcAlpha,
      // OneMinusSrcAlpha and Add, a source of 1.0 with alpha 0.25 over 0.4 gives 0.25 * 1.0 + 0.75
      // * 0.4 = 0.55.
      if (t.blend) {
        b.blendEnable = VK_TRUE;
        b.srcColorBlendFactor = blend_factor(t.blend->color.src_factor);
        b.dstColorBlendFactor = blend_factor(t.blend->color.dst_factor);
        b.colorBlendOp = blend_op(t.blend->color.operation);
        b.srcAlphaBlendFactor = blend_factor(t.blend->alpha.src_factor);
        b.dstAlphaBlendFactor = blend_factor(t.blend->alpha.dst_factor);
        b.alphaBlendOp = blend_op(t.blend->alpha.operation);
      }
      // Set outside the branch because the mask applies whether or not blending is on; left at
      // zero, it would stop all colour writes.
      b.colorWriteMask = write_mask(t.write_mask);
      blends.push_back(b);
      color_formats.push_back(vk_format(t.format));
    }
  }
  VkPipelineColorBlendStateCreateInfo blend{};
  blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();

  // Both must be set in the command buffer before a draw. In return one pipeline serves render
  // targets of any size.
  const std::array<VkDynamicState, 2> dynamic_states = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{};
  dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dynamic.dynamicStateCount = static_cast<std::uint32_t>(dynamic_states.size());
  dynamic.pDynamicStates = dynamic_states.data();

  // Stands in for a render pass: the pipeline is compiled for these formats, and the attachments
  // bound when rendering begins must have the same ones.
  VkPipelineRenderingCreateInfo rendering{};

  rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  if (d.depth_stencil) {
    rendering.depthAttachmentFormat = vk_format(d.depth_stencil->format);
    // A combined format has to be named in both places. Depth24PlusStencil8 gives the same Vulkan
    // format twice, while for Depth32Float the stencil format stays undefined.
    if (texture_format_has_stencil(d.depth_stencil->format))
      rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
  }

  VkGraphicsPipelineCreateInfo info{};

  info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  // Vulkan finds the attachment formats through this chain; without it, a pipeline with no render
  // pass would be taken to have no attachments.
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(shader_stages.size());
  info.pStages = shader_stages.data();
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  // Left null when there is no depth-stencil state, in which case the rendering info above names
  // no depth or stencil format either.
  info.pDepthStencilState = d.depth_stencil ? &depth : nullptr;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = p->layout;
  // Builds one pipeline without a cache. If it fails, p is dropped with a null pipeline handle,
  // which vkDestroyPipeline ignores.
  if (VkResult r = fn.vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline);
      r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateGraphicsPipelines", r));
  }
  name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(p->pipeline), d.label);
  return p;
}

// Only the pipeline is destroyed here. The shader modules are needed during creation alone, so
// they may be gone long before this.
VulkanPipeline::~VulkanPipeline() {
  device.defer([d = &device, pipeline = pipeline] { d->fn.vkDestroyPipeline(d->device, pipeline, nullptr); });
}

}  // namespace loam::gpu::vk
