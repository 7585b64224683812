/*
 * Translates portable pipeline layouts and render pipeline descriptions into Direct3D 12 root
 * signatures and pipeline state objects. A layout is made first and notes, group by group, which
 * root parameters hold its uniforms, views and samplers. A render pipeline then takes a copy of
 * those notes and a reference to the root signature, and adds the topology and vertex strides,
 * which Direct3D 12 wants on the command list rather than in the state object. The small functions
 * at the top map single enum values and answer a fixed default for a value outside the enum. Both
 * kinds of object pass what they own to the device's deferral when destroyed.
 */
#include <fmt/format.h>

#include <algorithm>

#include "gpu/d3d12_device.h"

namespace loam::gpu::d3d12 {
namespace {

DXGI_FORMAT vertex_format(VertexFormat format) {
  using V = VertexFormat;
  switch (format) {
    case V::Uint8x2: return DXGI_FORMAT_R8G8_UINT;
    case V::Uint8x4: return DXGI_FORMAT_R8G8B8A8_UINT;
    case V::Sint8x2: return DXGI_FORMAT_R8G8_SINT;
    case V::Sint8x4: return DXGI_FORMAT_R8G8B8A8_SINT;
    case V::Unorm8x2: return DXGI_FORMAT_R8G8_UNORM;
    case V::Unorm8x4: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case V::Snorm8x2: return DXGI_FORMAT_R8G8_SNORM;
    case V::Snorm8x4: return DXGI_FORMAT_R8G8B8A8_SNORM;
    case V::Uint16x2: return DXGI_FORMAT_R16G16_UINT;
    case V::Uint16x4: return DXGI_FORMAT_R16G16B16A16_UINT;
    case V::Sint16x2: return DXGI_FORMAT_R16G16_SINT;
    case V::Sint16x4: return DXGI_FORMAT_R16G16B16A16_SINT;
    case V::Unorm16x2: return DXGI_FORMAT_R16G16_UNORM;
    case V::Unorm16x4: return DXGI_FORMAT_R16G16B16A16_UNORM;
    case V::Snorm16x2: return DXGI_FORMAT_R16G16_SNORM;
    case V::Snorm16x4: return DXGI_FORMAT_R16G16B16A16_SNORM;
    case V::Float16x2: return DXGI_FORMAT_R16G16_FLOAT;
    case V::Float16x4: return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case V::Float32: return DXGI_FORMAT_R32_FLOAT;
    case V::Float32x2: return DXGI_FORMAT_R32G32_FLOAT;
    case V::Float32x3: return DXGI_FORMAT_R32G32B32_FLOAT;
    case V::Float32x4: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case V::Uint32: return DXGI_FORMAT_R32_UINT;
    case V::Uint32x2: return DXGI_FORMAT_R32G32_UINT;
    case V::Uint32x3: return DXGI_FORMAT_R32G32B32_UINT;
    case V::Uint32x4: return DXGI_FORMAT_R32G32B32A32_UINT;
    case V::Sint32: return DXGI_FORMAT_R32_SINT;
    case V::Sint32x2: return DXGI_FORMAT_R32G32_SINT;
    case V::Sint32x3: return DXGI_FORMAT_R32G32B32_SINT;
    case V::Sint32x4: return DXGI_FORMAT_R32G32B32A32_SINT;
    // DXGI names components from the lowest bits up, so red sits in bits 0 to 9 and the two alpha
    // bits are the top ones.
    case V::Unorm10_10_10_2: return DXGI_FORMAT_R10G10B10A2_UNORM;
  }
  return DXGI_FORMAT_UNKNOWN;
}

// Direct3D 12 refuses the _COLOR factors in the alpha half of a blend state. With alpha set, the
// factors that follow a whole colour therefore become their _ALPHA forms: Src gives SRC_COLOR for
// colour and SRC_ALPHA for alpha. The other factors are the same in both halves.
D3D12_BLEND blend_factor(BlendFactor f, bool alpha) {
  switch (f) {
    case BlendFactor::Zero: return D3D12_BLEND_ZERO;
    case BlendFactor::One: return D3D12_BLEND_ONE;
    case BlendFactor::Src: return alpha ? D3D12_BLEND_SRC_ALPHA : D3D12_BLEND_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return alpha ? D3D12_BLEND_INV_SRC_ALPHA : D3D12_BLEND_INV_SRC_COLOR;
    case BlendFactor::SrcAlpha: return D3D12_BLEND_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return D3D12_BLEND_INV_SRC_ALPHA;
    case BlendFactor::Dst: return alpha ? D3D12_BLEND_DEST_ALPHA : D3D12_BLEND_DEST_COLOR;
    case BlendFactor::OneMinusDst: return alpha ? D3D12_BLEND_INV_DEST_ALPHA : D3D12_BLEND_INV_DEST_COLOR;
    case BlendFactor::DstAlpha: return D3D12_BLEND_DEST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return D3D12_BLEND_INV_DEST_ALPHA;
    // For colour this is the smaller of source alpha and one minus destination alpha, for alpha it
    // is 1: source 0.7 over destination 0.6 gives a colour factor of 0.4.
    case BlendFactor::SrcAlphaSaturated: return D3D12_BLEND_SRC_ALPHA_SAT;
    // The constant is not part of the pipeline; it is the blend factor set on the command list at
    // draw time.
    case BlendFactor::Constant: return D3D12_BLEND_BLEND_FACTOR;
    case BlendFactor::OneMinusConstant: return D3D12_BLEND_INV_BLEND_FACTOR;
  }
  return D3D12_BLEND_ONE;
}

// Subtract is source minus destination and ReverseSubtract the other way round: weighted values
// 0.75 and 0.25 give 0.5 and -0.5. Min and Max compare the raw values and ignore the blend
// factors.
D3D12_BLEND_OP blend_operation(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add: return D3D12_BLEND_OP_ADD;
    case BlendOperation::Subtract: return D3D12_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return D3D12_BLEND_OP_REV_SUBTRACT;
    case BlendOperation::Min: return D3D12_BLEND_OP_MIN;
    case BlendOperation::Max: return D3D12_BLEND_OP_MAX;
  }
  return D3D12_BLEND_OP_ADD;
}

// Direct3D 12 splits the topology in two: the pipeline state fixes only the class (point, line,
// triangle), while the command list sets the exact list or strip. The two must agree, so they are
// chosen together.
struct Topology {
  D3D12_PRIMITIVE_TOPOLOGY_TYPE type;
  D3D12_PRIMITIVE_TOPOLOGY topology;
};

Topology topology(PrimitiveTopology t) {
  switch (t) {
    case PrimitiveTopology::PointList: return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT, D3D_PRIMITIVE_TOPOLOGY_POINTLIST};
    case PrimitiveTopology::LineList: return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE, D3D_PRIMITIVE_TOPOLOGY_LINELIST};
    case PrimitiveTopology::LineStrip: return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE, D3D_PRIMITIVE_TOPOLOGY_LINESTRIP};
    case PrimitiveTopology::TriangleList:
      return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST};
    case PrimitiveTopology::TriangleStrip:
      return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP};
  }
  return {D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST};
}

// Chooses the view by how the shader reaches a buffer: constants, read-only or writable. An entry
// with no buffer counts as a shader resource view. Samplers must not be passed here, as add_table
// gives them their own range type.
D3D12_DESCRIPTOR_RANGE_TYPE range_type(const BindGroupLayoutEntry& e) {
  if (e.buffer) {
    switch (e.buffer->type) {
      case BufferBindingType::Uniform: return D3D12_DESCRIPTOR_RANGE_TYPE_CBV;
      case BufferBindingType::ReadOnlyStorage: return D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
      case BufferBindingType::Storage: return D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
    }
  }
  return D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
}

}  // namespace

// The closure does nothing when called; it exists to own the root signature, which is thus
// released with the closure and not here. Direct3D 12 does not keep objects alive for command
// lists that use them, so a release while the GPU still runs one would be an error.
D3D12PipelineLayout::~D3D12PipelineLayout() {
  device.defer([root = std::move(root)] {});
}

// Deferred for the same reason as the layout's. The root here is the pipeline's own reference, so
// the layout may go first.
D3D12Pipeline::~D3D12Pipeline() {
  device.defer([state = std::move(state), root = std::move(root)] {});
}

// Per group a root constant buffer view for each uniform buffer, one table of its other views and one of
// its samplers, the group's register space theirs.
Result<std::unique_ptr<backend::PipelineLayoutImpl>> D3D12Device::create_pipeline_layout(
    const PipelineLayoutDescriptor& d) {
  auto l = std::make_unique<D3D12PipelineLayout>(*this);
  std::vector<std::vector<D3D12_DESCRIPTOR_RANGE>> ranges;
  std::vector<D3D12_ROOT_PARAMETER> parameters;
  // A group adds at most two range lists, views and samplers, so three groups reserve six and the
  // outer vector never regrows. The root parameters point into these lists, which must live until
  // the root signature is serialised.
  ranges.reserve(d.bind_group_layouts.size() * 2);
  // Adds one descriptor table and returns its root parameter index. Each entry becomes a range of
  // one descriptor: its binding number is the shader register, its place in the list the offset in
  // the table. Bindings 1 and 4 thus take registers 1 and 4 but offsets 0 and 1, so descriptors
  // must be laid out in list order, not by binding number. Samplers need a table of their own
  // because Direct3D 12 keeps them in a separate heap.
  const auto add_table = [&](const std::vector<BindGroupLayoutEntry>& entries, UINT space, bool samplers_table) {
    std::vector<D3D12_DESCRIPTOR_RANGE>& table = ranges.emplace_back();
    for (UINT i = 0; i < entries.size(); ++i) {
      D3D12_DESCRIPTOR_RANGE r{};
      r.RangeType = samplers_table ? D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER : range_type(entries[i]);
      r.NumDescriptors = 1;
      r.BaseShaderRegister = entries[i].binding;
      r.RegisterSpace = space;
      r.OffsetInDescriptorsFromTableStart = i;
      table.push_back(r);
    }
    D3D12_ROOT_PARAMETER p{};
    p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    p.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(table.size());
    // Taken only after the loop, since push_back may move the ranges while the list grows.
    p.DescriptorTable.pDescriptorRanges = table.data();
    p.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    parameters.push_back(p);
    return static_cast<UINT>(parameters.size() - 1);
  };
  for (UINT g = 0; g < d.bind_group_layouts.size(); ++g) {
    const auto& group = static_cast<const D3D12BindGroupLayout&>(backend::impl(d.bind_group_layouts[g]));
    GroupParameters params;
    // Read before the group's uniforms are added, so uniform i of the group is root parameter
    // first_uniform + i. With two uniforms, views and samplers, group 0 takes parameters 0 and 1,
    // then 2, then 3, and group 1 starts at 4.
    params.first_uniform = static_cast<UINT>(parameters.size());
    params.uniform_count = static_cast<UINT>(group.uniforms.size());
    for (const BindGroupLayoutEntry& e : group.uniforms) {
      D3D12_ROOT_PARAMETER p{};
      p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
      p.Descriptor.ShaderRegister = e.binding;
      p.Descriptor.RegisterSpace = g;
      p.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
      parameters.push_back(p);
    }
    // A kind the group lacks adds no root parameter, and its field keeps its default.
    if (!group.views.empty()) params.views = add_table(group.views, g, false);
    if (!group.samplers.empty()) params.samplers = add_table(group.samplers, g, true);
    l->groups.push_back(params);
  }
  D3D12_ROOT_SIGNATURE_DESC desc{};
  desc.NumParameters = static_cast<UINT>(parameters.size());
  desc.pParameters = parameters.data();
  // Without this flag Direct3D 12 refuses a pipeline that has an input layout.
  desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
  Com<ID3DBlob> blob;
  Com<ID3DBlob> errors;
  if (HRESULT r = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, blob.put(), errors.put());
      FAILED(r)) {
    // The serialiser's message is not null-terminated by contract, so its length comes from the
    // blob; there may be no blob at all, which gives an empty text.
    std::string text = errors
                           ? std::string(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize())
                           : std::string();
    return std::unexpected(hresult_error("D3D12SerializeRootSignature", r).context(text));
  }
  if (HRESULT r =
          device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(l->root.put()));
      FAILED(r)) {
    return std::unexpected(hresult_error("CreateRootSignature", r));
  }
  return l;
}

// Fills one state description and creates the pipeline from it. The description holds bare
// pointers to the shader bytecode and the input elements, so these must stay in place until the
// create call. Whatever is not set stays zero, which leaves the other shader stages out. On an
// early return the half-made pipeline is destroyed through its usual deferring destructor.
Result<std::unique_ptr<backend::RenderPipelineImpl>> D3D12Device::create_render_pipeline(
    const RenderPipelineDescriptor& d) {
  const auto& layout = static_cast<const D3D12PipelineLayout&>(backend::impl(d.layout));
  auto p = std::make_unique<D3D12Pipeline>(*this);
  p->root = layout.root;
  p->groups = layout.groups;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
  desc.pRootSignature = layout.root.get();

  const auto& vertex_module = static_cast<const D3D12ShaderModule&>(backend::impl(d.vertex.module));
  const auto vs = vertex_module.dxbc.find(d.vertex.entry_point);
  if (vs == vertex_module.dxbc.end()) return fail(fmt::format("no DXBC for entry point {}", d.vertex.entry_point));
  desc.VS = {vs->second.data(), vs->second.size()};
  // With no fragment stage the pixel shader stays empty and the render target count zero, which
  // suits a depth-only pass.
  if (d.fragment) {
    const auto& fragment_module = static_cast<const D3D12ShaderModule&>(backend::impl(d.fragment->module));
    const auto ps = fragment_module.dxbc.find(d.fragment->entry_point);
    if (ps == fragment_module.dxbc.end()) {
      return fail(fmt::format("no DXBC for entry point {}", d.fragment->entry_point));
    }
    desc.PS = {ps->second.data(), ps->second.size()};
  }

  std::vector<D3D12_INPUT_ELEMENT_DESC> inputs;
  for (UINT slot = 0; slot < d.vertex.buffers.size(); ++slot) {
    const VertexBufferLayout& buffer = d.vertex.buffers[slot];
    // Pushed for every slot, even one without attributes, so the index in strides is the slot
    // number. Direct3D 12 takes the stride with the vertex buffer view at draw time.
    p->strides.push_back(static_cast<UINT>(buffer.array_stride));
    const bool instance = buffer.step_mode == VertexStepMode::Instance;
    for (const VertexAttribute& a : buffer.attributes) {
      D3D12_INPUT_ELEMENT_DESC e{};
      // Inputs are matched by semantic, not by location: location 3 is TEXCOORD3, and the vertex
      // shader's bytecode must name its inputs the same way.
      e.SemanticName = "TEXCOORD";
      e.SemanticIndex = a.shader_location;
      e.Format = vertex_format(a.format);
      e.InputSlot = slot;
      e.AlignedByteOffset = static_cast<UINT>(a.offset);
      e.InputSlotClass =
          instance ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
      // Direct3D 12 demands a step rate of 0 for per-vertex data; 1 moves on with each instance.
      e.InstanceDataStepRate = instance ? 1 : 0;
      inputs.push_back(e);
    }
  }
  desc.InputLayout = {inputs.data(), static_cast<UINT>(inputs.size())};

  const Topology t = topology(d.primitive.topology);
  desc.PrimitiveTopologyType = t.type;
  p->topology = t.topology;
  // The cut value must be as wide as the indices: 0xFFFF ends a strip of 16-bit indices. With no
  // format given, the zeroed field leaves strip cutting off.
  if (d.primitive.strip_index_format) {
    desc.IBStripCutValue = *d.primitive.strip_index_format == IndexFormat::Uint16
                               ? D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF
                               : D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFFFFFF;
  }

  D3D12_RASTERIZER_DESC& raster = desc.RasterizerState;
  raster.FillMode = D3D12_FILL_MODE_SOLID;
  raster.CullMode = d.primitive.cull_mode == CullMode::None    ? D3D12_CULL_MODE_NONE
                    : d.primitive.cull_mode == CullMode::Front ? D3D12_CULL_MODE_FRONT
                                                               : D3D12_CULL_MODE_BACK;
  // Both count windings in framebuffer coordinates, y down.
  raster.FrontCounterClockwise = d.primitive.front_face == FrontFace::Ccw ? TRUE : FALSE;
  // The sense is reversed: unclipped depth means depth clipping off, so geometry beyond the near
  // or far plane is kept and its depth clamped.
  raster.DepthClipEnable = d.primitive.unclipped_depth ? FALSE : TRUE;
  if (d.depth_stencil) {
    raster.DepthBias = d.depth_stencil->depth_bias;
    raster.DepthBiasClamp = d.depth_stencil->depth_bias_clamp;
    raster.SlopeScaledDepthBias = d.depth_stencil->depth_bias_slope_scale;
  }

  desc.BlendState.AlphaToCoverageEnable = d.multisample.alpha_to_coverage_enabled ? TRUE : FALSE;
  // Without this, Direct3D 12 would apply the blend state and write mask of target 0 to all
  // targets.
  desc.BlendState.IndependentBlendEnable = TRUE;
  if (d.fragment) {
    // The format and blend arrays have eight entries, the Direct3D 12 limit; the cap keeps the
    // loop inside them.
    desc.NumRenderTargets = static_cast<UINT>(std::min<std::size_t>(d.fragment->targets.size(), 8));
    for (UINT i = 0; i < desc.NumRenderTargets; ++i) {
      const ColorTargetState& target = d.fragment->targets[i];
      desc.RTVFormats[i] = dxgi_format(target.format);
      D3D12_RENDER_TARGET_BLEND_DESC& b = desc.BlendState.RenderTarget[i];
      // The bits go through unchanged, so the mask must use Direct3D 12's order: red 1, green 2,
      // blue 4, alpha 8.
      b.RenderTargetWriteMask = static_cast<UINT8>(std::to_underlying(target.write_mask));
      b.LogicOp = D3D12_LOGIC_OP_NOOP;
      if (target.blend) {
        b.BlendEnable = TRUE;
        b.SrcBlend = blend_factor(target.blend->color.src_factor, false);
        b.DestBlend = blend_factor(target.blend->color.dst_factor, false);
        b.BlendOp = blend_operation(target.blend->color.operation);
        b.SrcBlendAlpha = blend_factor(target.blend->alpha.src_factor, true);
        b.DestBlendAlpha = blend_factor(target.blend->alpha.dst_factor, true);
        b.BlendOpAlpha = blend_operation(target.blend->alpha.operation);
      } else {
        // Zero is no valid blend factor or operation, so the fields are filled even with blending
        // off. One times the source plus zero times the destination leaves the source as it is.
        b.SrcBlend = b.SrcBlendAlpha = D3D12_BLEND_ONE;
        b.DestBlend = b.DestBlendAlpha = D3D12_BLEND_ZERO;
        b.BlendOp = b.BlendOpAlpha = D3D12_BLEND_OP_ADD;
      }
    }
  }
  if (d.depth_stencil) {
    desc.DSVFormat = dxgi_format(d.depth_stencil->format);
    desc.DepthStencilState.DepthEnable = TRUE;
    desc.DepthStencilState.DepthWriteMask =
        d.depth_stencil->depth_write_enabled ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    desc.DepthStencilState.DepthFunc = comparison_func(d.depth_stencil->depth_compare);
  }
  // Must come from the descriptor: a mask left at zero would drop every sample and draw nothing.
  desc.SampleMask = d.multisample.mask;
  desc.SampleDesc.Count = d.multisample.count;
  if (HRESULT r = device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(p->state.put())); FAILED(r)) {
    return std::unexpected(hresult_error("CreateGraphicsPipelineState", r));
  }
  return p;
}

}  // namespace loam::gpu::d3d12
