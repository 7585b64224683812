// The translated code computes what WGSL defines: a shader of checks drawn into an 8 by 1 float target
// on Direct3D 12, its pixels read back and compared with WGSL's values.

#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#include <initguid.h>
// initguid.h first: the interface IDs are defined in this file.
#include <d3d12.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "d3d12_test_objects.h"
#include "gpu/shader_registry.h"
#include "semantics_wgsl.h"

namespace {

using loam::d3d12_test::buffer_desc;
using loam::d3d12_test::Com;
using loam::d3d12_test::heap;

// One pixel for each row of the expected table in the test. The target's width, the viewport, the
// scissor and the copy footprint take it from here, so a new row of checks changes this number
// too.
constexpr UINT kWidth = 8;

// The uniform as WGSL lays it out: scale at 0, offsets at 16, matrix at 64, pick at 128, bias at 136.
std::array<float, 64> params() {
  // 64 floats are 256 bytes, the size of the upload buffer the test copies them into.
  // Value-initialising them leaves the padding that the layout puts between members at zero.
  std::array<float, 64> p{};
  p[2] = 0.5f;                                                               // scale.z
  // An array element in a uniform starts on a 16-byte boundary, so each step of i moves on four
  // floats: the y values land at indices 5, 9 and 13, which are bytes 20, 36 and 52.
  for (int i = 0; i < 3; ++i) p[4 + 4 * i + 1] = static_cast<float>(i + 1);  // offsets[i].y
  for (int i = 0; i < 16; ++i) p[16 + i] = static_cast<float>(i + 1);        // columns (1..4), (5..8), ...
  // The two indices are integers in the shader, so their bits are copied into the float array.
  // Assigning them as floats would store 2.0f, whose bits read as an integer are 1073741824.
  const std::uint32_t pick[2] = {0, 2};
  std::memcpy(&p[32], pick, sizeof(pick));
  p[34] = 0.25f;  // bias
  return p;
}

// One triangle runs every check, and each pixel returns four results. The setup steps use ASSERT
// because each needs the object made before it, while the comparison at the end uses EXPECT so
// that one run lists every wrong component.
TEST(D3d12Semantics, TranslatedExpressionsComputeWgslValues) {
  const loam::Shared<loam::gpu::RegisteredShader> shader = loam::gpu::find_shader(loam::shaders::semantics_wgsl());
  ASSERT_TRUE(shader);
  const loam::gpu::ShaderEntryPoint* vs = shader->reflection.find("vertex");
  const loam::gpu::ShaderEntryPoint* ps = shader->reflection.find("fragment");
  ASSERT_TRUE(vs != nullptr && ps != nullptr);
  // Exactly one binding is required before the element is read below. The root signature copies
  // its register and space from the reflection, so the draw would follow a changed number without
  // complaint; the two checks after this one are what notice it.
  ASSERT_EQ(ps->bindings.size(), 1u);
  EXPECT_EQ(ps->bindings[0].register_index, 3u);
  EXPECT_EQ(ps->bindings[0].register_space, 1u);

  Com<ID3D12Device> device;
  ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, device.out()), S_OK);

  // The uniform as a root constant buffer view at b3, space 1.
  D3D12_ROOT_PARAMETER parameter{};
  // A root view takes the buffer's address straight from the command list, so this test needs no
  // shader-visible descriptor heap.
  parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
  parameter.Descriptor.ShaderRegister = ps->bindings[0].register_index;
  parameter.Descriptor.RegisterSpace = ps->bindings[0].register_space;
  parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
  D3D12_ROOT_SIGNATURE_DESC root_desc{};
  root_desc.NumParameters = 1;
  root_desc.pParameters = &parameter;
  Com<ID3DBlob> blob;
  Com<ID3DBlob> error;
  ASSERT_EQ(D3D12SerializeRootSignature(&root_desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob.p, &error.p), S_OK);
  Com<ID3D12RootSignature> root;
  ASSERT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                        root.out()),
            S_OK);

  // What is left at zero matters as well: with no input layout the vertex stage gets no vertex
  // data, and with no depth format or depth test nothing is rejected by depth. The write mask and
  // the sample mask have to be set, since zero in either would leave the target unwritten.
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root.p;
  d.VS = {vs->dxbc.data(), vs->dxbc.size()};
  d.PS = {ps->dxbc.data(), ps->dxbc.size()};
  d.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
  d.SampleMask = UINT_MAX;
  d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  d.RasterizerState.DepthClipEnable = TRUE;
  d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.NumRenderTargets = 1;
  // A 32-bit float target stores the results as they are. A normalised format would clamp values
  // such as -110 or 120 to its own range.
  d.RTVFormats[0] = DXGI_FORMAT_R32G32B32A32_FLOAT;
  d.SampleDesc.Count = 1;
  Com<ID3D12PipelineState> pipeline;
  ASSERT_EQ(device->CreateGraphicsPipelineState(&d, IID_ID3D12PipelineState, pipeline.out()), S_OK);

  D3D12_RESOURCE_DESC target_desc{};
  target_desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  target_desc.Width = kWidth;
  target_desc.Height = 1;
  target_desc.DepthOrArraySize = 1;
  target_desc.MipLevels = 1;
  target_desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
  target_desc.SampleDesc.Count = 1;
  target_desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  const D3D12_HEAP_PROPERTIES default_heap = heap(D3D12_HEAP_TYPE_DEFAULT);
  Com<ID3D12Resource> target;
  // The target starts out in the render target state, which is the state the barrier after the
  // draw names as its previous one.
  ASSERT_EQ(
      device->CreateCommittedResource(&default_heap, D3D12_HEAP_FLAG_NONE, &target_desc,
                                      D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, IID_ID3D12Resource, target.out()),
      S_OK);
  D3D12_DESCRIPTOR_HEAP_DESC rtv_heap_desc{};
  rtv_heap_desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
  rtv_heap_desc.NumDescriptors = 1;
  Com<ID3D12DescriptorHeap> rtv_heap;
  ASSERT_EQ(device->CreateDescriptorHeap(&rtv_heap_desc, IID_ID3D12DescriptorHeap, rtv_heap.out()), S_OK);
  const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtv_heap->GetCPUDescriptorHandleForHeapStart();
  device->CreateRenderTargetView(target.p, nullptr, rtv);

  const D3D12_HEAP_PROPERTIES upload_heap = heap(D3D12_HEAP_TYPE_UPLOAD);
  const D3D12_RESOURCE_DESC upload_desc = buffer_desc(256);
  Com<ID3D12Resource> uniform;
  ASSERT_EQ(
      device->CreateCommittedResource(&upload_heap, D3D12_HEAP_FLAG_NONE, &upload_desc,
                                      D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_ID3D12Resource, uniform.out()),
      S_OK);
  void* mapped = nullptr;
  ASSERT_EQ(uniform->Map(0, nullptr, &mapped), S_OK);
  const std::array<float, 64> values = params();
  std::memcpy(mapped, values.data(), sizeof(values));
  uniform->Unmap(0, nullptr);

  const D3D12_HEAP_PROPERTIES readback_heap = heap(D3D12_HEAP_TYPE_READBACK);
  // One row is 8 pixels of 16 bytes, 128 in all, but a texture copy needs a row pitch that is a
  // multiple of 256, so the buffer has room for one padded row.
  const D3D12_RESOURCE_DESC readback_desc = buffer_desc(256);
  Com<ID3D12Resource> readback;
  ASSERT_EQ(
      device->CreateCommittedResource(&readback_heap, D3D12_HEAP_FLAG_NONE, &readback_desc,
                                      D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_ID3D12Resource, readback.out()),
      S_OK);

  D3D12_COMMAND_QUEUE_DESC queue_desc{};
  queue_desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  Com<ID3D12CommandQueue> queue;
  ASSERT_EQ(device->CreateCommandQueue(&queue_desc, IID_ID3D12CommandQueue, queue.out()), S_OK);
  Com<ID3D12CommandAllocator> allocator;
  ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, allocator.out()),
            S_OK);
  Com<ID3D12GraphicsCommandList> list;
  // A new list is already open for recording and starts with this pipeline, so no call sets the
  // pipeline later.
  ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.p, pipeline.p,
                                      IID_ID3D12GraphicsCommandList, list.out()),
            S_OK);
  list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
  const D3D12_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(kWidth), 1.0f, 0.0f, 1.0f};
  const D3D12_RECT scissor{0, 0, static_cast<LONG>(kWidth), 1};
  list->RSSetViewports(1, &viewport);
  list->RSSetScissorRects(1, &scissor);
  list->SetGraphicsRootSignature(root.p);
  list->SetGraphicsRootConstantBufferView(0, uniform->GetGPUVirtualAddress());
  list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // No vertex buffer is bound. The three vertices differ only in what the vertex stage makes of
  // their index.
  list->DrawInstanced(3, 1, 0, 0);
  // The copy below may read the target only in the copy source state, so the transition has to be
  // recorded between the draw and the copy.
  D3D12_RESOURCE_BARRIER barrier{};
  barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
  barrier.Transition.pResource = target.p;
  barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
  barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_RENDER_TARGET;
  barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_COPY_SOURCE;
  list->ResourceBarrier(1, &barrier);
  D3D12_TEXTURE_COPY_LOCATION to{};
  to.pResource = readback.p;
  to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
  to.PlacedFootprint.Footprint = {DXGI_FORMAT_R32G32B32A32_FLOAT, kWidth, 1, 1, 256};
  D3D12_TEXTURE_COPY_LOCATION from{};
  from.pResource = target.p;
  from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
  list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
  ASSERT_EQ(list->Close(), S_OK);
  ID3D12CommandList* lists[] = {list.p};
  queue->ExecuteCommandLists(1, lists);
  Com<ID3D12Fence> fence;
  ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, fence.out()), S_OK);
  // The signal is queued behind the command list, so the fence reaches 1 only after the draw and
  // the copy have finished. Mapping the readback buffer before that could show bytes the GPU has
  // not written yet.
  ASSERT_EQ(queue->Signal(fence.p, 1), S_OK);
  while (fence->GetCompletedValue() < 1) std::this_thread::yield();

  // 32 floats are 128 bytes, the used first half of the padded row. With a single row, no pitch
  // has to be stepped over.
  std::array<float, kWidth * 4> pixels{};
  ASSERT_EQ(readback->Map(0, nullptr, &mapped), S_OK);
  std::memcpy(pixels.data(), mapped, sizeof(pixels));
  readback->Unmap(0, nullptr);
  // The outer index is the pixel's x and the inner one its component. 4294967040 is 2^32 - 256,
  // the largest float below 2^32.
  const std::array<std::array<float, 4>, kWidth> expected = {{
      {90.0f, 120.0f, 3.0f, 0.75f},                // uniform matrix times vector, array at a computed row, packing
      {0.21404114f, 0.0015479876f, 1.0f, 103.0f},  // early returns of inlined calls, loops
      {-7.0f, 4294967040.0f, 2.0f, 22.0f},         // conversions saturate, select, max, dot
      {5.0f, 2.5f, 5.0f, 1.0f},                    // clamp, mix, length, cross
      {-2.0f, 0.25f, 3.0f, 4.0f},                  // floor, fract, integer abs, sqrt
      {40.0f, 9.0f, 3.5f, 5.0f},                   // local and constant arrays and vectors at computed indices
      {70.0f, 1.0f, -110.0f, 0.0f},                // vector times matrix, vector comparison, logic
      {0.0f, 1.0f, 1.0f, 5.0f},                    // sin, cos, normalize, unsigned arithmetic
  }};
  for (UINT x = 0; x < kWidth; ++x) {
    for (UINT c = 0; c < 4; ++c) {
      const float want = expected[x][c];
      // The tolerance has a fixed and a relative part. For an expected 0 it is 0.00001, for 120
      // about 0.00121, and for 4294967040 about 42950, since neighbouring floats of that size are
      // already 256 apart.
      EXPECT_NEAR(pixels[x * 4 + c], want, 1e-5f + 1e-5f * std::abs(want)) << "pixel " << x << " component " << c;
    }
  }
}

}  // namespace
