/*
 * Records render passes, bundles and texture readbacks into Direct3D 12 command lists. An encoder
 * owns a recorder with its list and opens passes on it; a pass forwards its calls to a DrawState,
 * which holds back bind groups and vertex buffers until a draw flushes them. Bundles are stored as
 * plain commands and replayed through the same DrawState. Textures are in their rest state between
 * operations: a pass or copy moves them out of it and back. Finishing hands the recorder and the
 * descriptor heaps to a command buffer, so passes must have ended by then.
 */
#include <fmt/format.h>

#include <array>
#include <variant>

#include "gpu/d3d12_device.h"
#include "gpu/gpu_object.h"

namespace loam::gpu::d3d12 {
namespace {

// Also the bound for `slot` in set_vertex_buffer, which indexes the array without a check.
constexpr std::size_t kMaxVertexBuffers = 8;

// A vertex buffer view without its stride, which only the pipeline knows and flush adds.
struct VertexBinding {
  D3D12_GPU_VIRTUAL_ADDRESS address = 0;
  UINT size = 0;
};

// The pass state behind the draw commands. Bind groups and vertex buffers wait for the draw that
// uses them: their root parameters and strides belong to a pipeline that may be set after them.
struct DrawState {
  ID3D12GraphicsCommandList* list;
  // The shader-visible heaps the list has bound, each kept by the command buffer until it has run.
  std::vector<Com<ID3D12DescriptorHeap>>* kept = nullptr;
  // These start without a heap, so the first flush with a dirty group binds the device's current
  // pair.
  BoundHeap views{};
  BoundHeap samplers{};
  const D3D12Pipeline* pipeline = nullptr;
  // What the list itself holds. reset() leaves it alone, because forgetting the pipeline does not
  // change the list's root signature.
  ID3D12RootSignature* bound_root = nullptr;
  std::array<const D3D12BindGroup*, detail::kMaxBindGroupSlots> groups{};
  // Bit i is set while group i still has to be written to the list.
  std::uint32_t dirty_groups = 0;
  std::array<VertexBinding, kMaxVertexBuffers> vertices{};
  bool dirty_vertices = false;

  void set_pipeline(const D3D12Pipeline& p) {
    if (pipeline != &p) {
      list->SetPipelineState(p.state.get());
      list->IASetPrimitiveTopology(p.topology);
    }
    // A change of root signature invalidates every root argument on the list, so all groups held
    // are written again. Pipelines sharing one root signature keep their bindings.
    if (p.root.get() != bound_root) {
      list->SetGraphicsRootSignature(p.root.get());
      bound_root = p.root.get();
      for (std::uint32_t i = 0; i < groups.size(); ++i) {
        if (groups[i] != nullptr) dirty_groups |= 1u << i;
      }
    }
    // Has to run before `pipeline` is replaced, as it compares the old strides with the new ones.
    if (pipeline == nullptr || pipeline->strides != p.strides) dirty_vertices = true;
    pipeline = &p;
  }
  void set_bind_group(std::uint32_t index, const D3D12BindGroup& g) {
    // Groups are compared by address; one that is already on the list costs nothing, one still
    // waiting stays marked.
    if (groups[index] == &g && (dirty_groups & (1u << index)) == 0) return;
    groups[index] = &g;
    dirty_groups |= 1u << index;
  }
  void set_vertex_buffer(std::uint32_t slot, const D3D12Buffer& b) {
    vertices[slot] = {b.resource->GetGPUVirtualAddress(), static_cast<UINT>(b.size)};
    dirty_vertices = true;
  }
  // Goes to the list at once, since this view needs nothing from the pipeline.
  void set_index_buffer(const D3D12Buffer& b, IndexFormat format) {
    D3D12_INDEX_BUFFER_VIEW view{};
    view.BufferLocation = b.resource->GetGPUVirtualAddress();
    view.SizeInBytes = static_cast<UINT>(b.size);
    view.Format = format == IndexFormat::Uint16 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    list->IASetIndexBuffer(&view);
  }
  // A heap grown since the list bound its heaps holds every earlier descriptor at the same index:
  // the list moves to it, and every table is set again from it.
  void bind_newest_heaps(D3D12Device& device) {
    BoundHeap newest_views = device.views.bound();
    BoundHeap newest_samplers = device.samplers.bound();
    if (newest_views.heap.get() == views.heap.get() && newest_samplers.heap.get() == samplers.heap.get()) return;
    views = std::move(newest_views);
    samplers = std::move(newest_samplers);
    // The call replaces both heaps together, so growth of either one binds the pair again.
    ID3D12DescriptorHeap* heaps[] = {views.heap.get(), samplers.heap.get()};
    list->SetDescriptorHeaps(2, heaps);
    kept->push_back(views.heap);
    kept->push_back(samplers.heap);
    // Clean groups are marked too, since their tables still point into the heap just replaced.
    for (std::uint32_t i = 0; i < groups.size(); ++i) {
      if (groups[i] != nullptr) dirty_groups |= 1u << i;
    }
  }
  // Writes what has changed since the last draw; a pipeline must be set. The heaps come first,
  // because binding them can mark more groups and the table handles below are computed from the
  // bound heaps.
  void flush() {
    if (dirty_groups != 0) bind_newest_heaps(pipeline->device);
    // Groups past the pipeline's own count keep their bit. With groups 0 to 2 set and a pipeline
    // of two, bit 2 waits for a pipeline that has a third group.
    for (std::uint32_t i = 0; i < pipeline->groups.size(); ++i) {
      if ((dirty_groups & (1u << i)) == 0 || groups[i] == nullptr) continue;
      const D3D12BindGroup& g = *groups[i];
      const GroupParameters& params = pipeline->groups[i];
      // Uniform buffers sit in consecutive root parameters: with first_uniform 2, two buffers go
      // to parameters 2 and 3.
      for (UINT u = 0; u < params.uniform_count && u < g.uniforms.size(); ++u) {
        list->SetGraphicsRootConstantBufferView(params.first_uniform + u, g.uniforms[u]);
      }
      if (params.views && g.views) {
        list->SetGraphicsRootDescriptorTable(*params.views, views.gpu(*g.views));
      }
      if (params.samplers && g.samplers) {
        list->SetGraphicsRootDescriptorTable(*params.samplers, samplers.gpu(*g.samplers));
      }
      dirty_groups &= ~(1u << i);
    }
    if (dirty_vertices && !pipeline->strides.empty()) {
      // Hides the heap member `views` inside this block. Slots never set keep address and size
      // zero, which is a null view.
      std::array<D3D12_VERTEX_BUFFER_VIEW, kMaxVertexBuffers> views{};
      const auto count = static_cast<UINT>(std::min(pipeline->strides.size(), kMaxVertexBuffers));
      for (UINT i = 0; i < count; ++i) views[i] = {vertices[i].address, vertices[i].size, pipeline->strides[i]};
      list->IASetVertexBuffers(0, count, views.data());
    }
    // Cleared even if the pipeline reads no vertex buffers or fewer than are set: a later pipeline
    // that reads more has other strides, and set_pipeline then marks them again.
    dirty_vertices = false;
  }
  void draw(Range v, Range instances) {
    flush();
    // Tested after the flush, so an empty draw still writes its state. Ranges exclude their end: 6
    // to 12 draws six vertices starting at vertex 6.
    if (v.end == v.start || instances.end == instances.start) return;
    list->DrawInstanced(v.end - v.start, instances.end - instances.start, v.start, instances.start);
  }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) {
    flush();
    if (indices.end == indices.start || instances.end == instances.start) return;
    list->DrawIndexedInstanced(indices.end - indices.start, instances.end - instances.start, indices.start, base_vertex,
                               instances.start);
  }
  // What WebGPU's pass holds after bundles: nothing bound.
  void reset() {
    pipeline = nullptr;
    groups = {};
    dirty_groups = 0;
    vertices = {};
    // Marked although the slots are empty, so the next draw with strides replaces the views left
    // on the list.
    dirty_vertices = true;
  }
};

// The casts here are unchecked: the objects must have been made by this back end.
const D3D12Pipeline& pipeline_of(const RenderPipeline& p) {
  return static_cast<const D3D12Pipeline&>(backend::impl(p));
}
const D3D12BindGroup& group_of(const BindGroup& g) { return static_cast<const D3D12BindGroup&>(backend::impl(g)); }
const D3D12Buffer& buffer_of(const Buffer& b) { return static_cast<const D3D12Buffer&>(backend::impl(b)); }

// A bundle's commands, checked by the front end when recorded and replayed into each pass.
struct SetPipeline {
  // Borrowed, as are the pointers in the commands below: the objects must outlive every replay of
  // the bundle.
  const D3D12Pipeline* pipeline;
};
struct SetBindGroup {
  std::uint32_t index;
  const D3D12BindGroup* group;
};
struct SetVertexBuffer {
  std::uint32_t slot;
  const D3D12Buffer* buffer;
};
struct SetIndexBuffer {
  const D3D12Buffer* buffer;
  IndexFormat format;
};
struct Draw {
  Range vertices;
  Range instances;
};
struct DrawIndexed {
  Range indices;
  std::int32_t base_vertex;
  Range instances;
};
using BundleCommand = std::variant<SetPipeline, SetBindGroup, SetVertexBuffer, SetIndexBuffer, Draw, DrawIndexed>;

// A list of commands to replay, not a native Direct3D bundle, so it can go through DrawState like
// direct calls.
struct D3D12Bundle final : backend::RenderBundleImpl {
  std::vector<BundleCommand> commands;
};

// Recording touches no command list; it only gathers commands, which finish moves into the bundle,
// leaving the encoder spent.
class D3D12BundleEncoder final : public backend::RenderBundleEncoderImpl {
 public:
  void set_pipeline(const RenderPipeline& p) override { commands_.push_back(SetPipeline{&pipeline_of(p)}); }
  void set_bind_group(std::uint32_t index, const BindGroup& g) override {
    commands_.push_back(SetBindGroup{index, &group_of(g)});
  }
  void set_vertex_buffer(std::uint32_t slot, const Buffer& b) override {
    commands_.push_back(SetVertexBuffer{slot, &buffer_of(b)});
  }
  void set_index_buffer(const Buffer& b, IndexFormat format) override {
    commands_.push_back(SetIndexBuffer{&buffer_of(b), format});
  }
  void draw(Range vertices, Range instances) override { commands_.push_back(Draw{vertices, instances}); }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) override {
    commands_.push_back(DrawIndexed{indices, base_vertex, instances});
  }
  Result<std::unique_ptr<backend::RenderBundleImpl>> finish(const RenderBundleDescriptor&) override {
    auto bundle = std::make_unique<D3D12Bundle>();
    bundle->commands = std::move(commands_);
    return bundle;
  }

 private:
  std::vector<BundleCommand> commands_;
};

// The textures a pass draws into, moved to their attachment states for the pass and back after it.
struct Attachment {
  ID3D12Resource* resource = nullptr;
  // The state the texture has outside passes and copies; it is both the starting point and the end
  // of each transition here.
  D3D12_RESOURCE_STATES rest = D3D12_RESOURCE_STATE_COMMON;
  D3D12_RESOURCE_STATES during = D3D12_RESOURCE_STATE_COMMON;
};

class D3D12Pass final : public backend::RenderPassImpl {
 public:
  // `kept` is the encoder's own vector, which finish moves away, so the pass must make its last
  // draw before the encoder finishes.
  D3D12Pass(ID3D12GraphicsCommandList* list, std::vector<Com<ID3D12DescriptorHeap>>& kept,
            std::vector<Attachment> attachments)
      : state_{.list = list, .kept = &kept}, attachments_(std::move(attachments)) {}

  void set_pipeline(const RenderPipeline& p) override { state_.set_pipeline(pipeline_of(p)); }
  void set_bind_group(std::uint32_t index, const BindGroup& g) override { state_.set_bind_group(index, group_of(g)); }
  void set_vertex_buffer(std::uint32_t slot, const Buffer& b) override { state_.set_vertex_buffer(slot, buffer_of(b)); }
  void set_index_buffer(const Buffer& b, IndexFormat format) override { state_.set_index_buffer(buffer_of(b), format); }
  void draw(Range vertices, Range instances) override { state_.draw(vertices, instances); }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) override {
    state_.draw_indexed(indices, base_vertex, instances);
  }

  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override {
    // Direct3D takes edges, not a size: x 10 and width 20 give left 10 and right 30, with the
    // right edge excluded.
    const D3D12_RECT rect{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                          static_cast<LONG>(y + height)};
    state_.list->RSSetScissorRects(1, &rect);
  }

  void execute_bundles(std::span<const RenderBundle> bundles) override {
    for (const RenderBundle& b : bundles) {
      // Each bundle starts with nothing bound, so it cannot inherit state from the pass or from
      // the bundle before it.
      state_.reset();
      for (const BundleCommand& c : static_cast<const D3D12Bundle&>(backend::impl(b)).commands) {
        // The branch is picked at compile time for each command type, so each visit runs just one
        // of them.
        std::visit(
            [&](const auto& command) {
              using T = std::decay_t<decltype(command)>;
              if constexpr (std::is_same_v<T, SetPipeline>) state_.set_pipeline(*command.pipeline);
              if constexpr (std::is_same_v<T, SetBindGroup>) state_.set_bind_group(command.index, *command.group);
              if constexpr (std::is_same_v<T, SetVertexBuffer>) state_.set_vertex_buffer(command.slot, *command.buffer);
              if constexpr (std::is_same_v<T, SetIndexBuffer>) state_.set_index_buffer(*command.buffer, command.format);
              if constexpr (std::is_same_v<T, Draw>) state_.draw(command.vertices, command.instances);
              if constexpr (std::is_same_v<T, DrawIndexed>) {
                state_.draw_indexed(command.indices, command.base_vertex, command.instances);
              }
            },
            c);
      }
    }
    // After the bundles the pass has to set its pipeline, groups and vertex buffers again before
    // drawing.
    state_.reset();
  }

  // The only place that returns the attachments to rest; the destructor does not, so a pass must
  // be ended before its list is closed.
  void end() override {
    for (const Attachment& a : attachments_) transition(state_.list, a.resource, a.during, a.rest);
  }

 private:
  DrawState state_;
  std::vector<Attachment> attachments_;
};

struct D3D12CommandBuffer final : backend::CommandBufferImpl {
  D3D12CommandBuffer(D3D12Device& d, Recorder r, std::vector<Com<ID3D12DescriptorHeap>> h)
      : device(d), recorder(std::move(r)), heaps(std::move(h)) {}
  ~D3D12CommandBuffer() override {
    // The callback captures the heaps only to hold them until the device runs it, after which the
    // recorder goes back for reuse. The device is captured by pointer and must still exist then.
    device.defer([d = &device, r = recorder, h = std::move(heaps)] { d->recycle(r); });
  }
  D3D12Device& device;
  Recorder recorder;
  std::vector<Com<ID3D12DescriptorHeap>> heaps;  // those the list bound
};

class D3D12Encoder final : public backend::CommandEncoderImpl {
 public:
  D3D12Encoder(D3D12Device& device, Recorder recorder) : device_(device), recorder_(std::move(recorder)) {}
  ~D3D12Encoder() override {
    // Never finished: nothing will submit what it recorded.
    if (recorder_) {
      // A command list has to be closed before it can be reset for another recording.
      recorder_->list->Close();
      device_.recycle(std::move(*recorder_));
    }
  }

  std::unique_ptr<backend::RenderPassImpl> begin_render_pass(const RenderPassDescriptor& d) override {
    ID3D12GraphicsCommandList* list = recorder_->list.get();
    std::vector<Attachment> attachments;
    // Only the first color attachment is used, and there must be one.
    const RenderPassColorAttachment& c = d.color_attachments.front();
    const auto& color = static_cast<const D3D12TextureView&>(backend::impl(c.view));
    attachments.push_back({color.texture->resource, color.texture->rest, D3D12_RESOURCE_STATE_RENDER_TARGET});
    const D3D12TextureView* depth = nullptr;
    if (d.depth_stencil_attachment) {
      depth = &static_cast<const D3D12TextureView&>(backend::impl(d.depth_stencil_attachment->view));
      attachments.push_back({depth->texture->resource, depth->texture->rest, D3D12_RESOURCE_STATE_DEPTH_WRITE});
    }
    // Comes before the clears, which need the attachments in their render target and depth write
    // states.
    for (const Attachment& a : attachments) transition(list, a.resource, a.rest, a.during);
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = *color.rtv;
    const D3D12_CPU_DESCRIPTOR_HANDLE* dsv = depth != nullptr ? &*depth->dsv : nullptr;
    list->OMSetRenderTargets(1, &rtv, FALSE, dsv);
    if (c.load_op == LoadOp::Clear) {
      // Integer targets take the clear value as it is; Direct3D converts it as their format.
      const FLOAT value[4] = {static_cast<FLOAT>(c.clear_value.r), static_cast<FLOAT>(c.clear_value.g),
                              static_cast<FLOAT>(c.clear_value.b), static_cast<FLOAT>(c.clear_value.a)};
      list->ClearRenderTargetView(rtv, value, 0, nullptr);
    }
    if (depth != nullptr && d.depth_stencil_attachment->depth_load_op == LoadOp::Clear) {
      list->ClearDepthStencilView(*dsv, D3D12_CLEAR_FLAG_DEPTH, d.depth_stencil_attachment->depth_clear_value, 0, 0,
                                  nullptr);
    }
    // The viewport and scissor start out covering the whole color view. Direct3D 12 always applies
    // the scissor test, so without a rectangle nothing would be drawn.
    const Extent3d size = color.size;
    const D3D12_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height),
                                  0.0f, 1.0f};
    list->RSSetViewports(1, &viewport);
    const D3D12_RECT scissor{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    list->RSSetScissorRects(1, &scissor);
    return std::make_unique<D3D12Pass>(list, heaps_, std::move(attachments));
  }

  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                              const Extent3d& size) override {
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
    ID3D12GraphicsCommandList* list = recorder_->list.get();
    const auto& texture = static_cast<const D3D12Texture&>(backend::impl(source.texture));
    const auto& buffer = static_cast<const D3D12Buffer&>(backend::impl(destination.buffer));
    D3D12_RESOURCE_DESC desc;
    texture.resource->GetDesc(&desc);
    // Zero means the layers follow each other without gaps, each as tall as the copy.
    const std::uint32_t rows_per_image =
        destination.layout.rows_per_image == 0 ? size.height : destination.layout.rows_per_image;
    transition(list, texture.resource, texture.rest, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // Each layer is a subresource of its own and takes a separate copy. For 32 rows of 256 bytes,
    // layer 1 lands 8192 bytes after layer 0.
    for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
      D3D12_TEXTURE_COPY_LOCATION from{};
      from.pResource = texture.resource;
      from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
      from.SubresourceIndex = source.origin.z + z;
      D3D12_TEXTURE_COPY_LOCATION to{};
      to.pResource = buffer.resource.get();
      to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
      to.PlacedFootprint.Offset =
          destination.layout.offset + std::uint64_t{z} * rows_per_image * destination.layout.bytes_per_row;
      // bytes_per_row becomes the row pitch, which Direct3D requires to be a multiple of 256.
      to.PlacedFootprint.Footprint = {desc.Format, size.width, size.height, 1, destination.layout.bytes_per_row};
      // Right, bottom and back are exclusive, so 0 to 1 in depth is the single slice of a 2D
      // layer.
      const D3D12_BOX box{
          source.origin.x, source.origin.y, 0, source.origin.x + size.width, source.origin.y + size.height, 1};
      list->CopyTextureRegion(&to, 0, 0, 0, &from, &box);
    }
    transition(list, texture.resource, D3D12_RESOURCE_STATE_COPY_SOURCE, texture.rest);
  }

  Result<std::unique_ptr<backend::CommandBufferImpl>> finish() override {
    // On failure the recorder stays with the encoder, whose destructor then recycles it.
    if (HRESULT r = recorder_->list->Close(); FAILED(r)) return std::unexpected(hresult_error("Close", r));
    auto buffer = std::make_unique<D3D12CommandBuffer>(device_, std::move(*recorder_), std::move(heaps_));
    // Moving from the value leaves the optional engaged; without this the destructor would close
    // and recycle a recorder already given away.
    recorder_.reset();
    return buffer;
  }

 private:
  D3D12Device& device_;
  // Empty once finish has succeeded, which tells the destructor there is nothing to give back.
  std::optional<Recorder> recorder_;
  std::vector<Com<ID3D12DescriptorHeap>> heaps_;
};

}  // namespace

// The pointer is borrowed: the command buffer's recorder owns the list.
ID3D12GraphicsCommandList* command_list_of(const CommandBuffer& command_buffer) {
  return static_cast<const D3D12CommandBuffer&>(backend::impl(command_buffer)).recorder.list.get();
}

std::unique_ptr<backend::CommandEncoderImpl> D3D12Device::create_command_encoder(std::string_view) {
  auto recorder = take_recorder();
  // The return type has no room for an error, so failing to get a recorder goes to fatal.
  if (!recorder) fatal(fmt::format("cannot record GPU commands: {}", recorder.error().to_string()));
  return std::make_unique<D3D12Encoder>(*this, std::move(*recorder));
}

std::unique_ptr<backend::RenderBundleEncoderImpl> D3D12Device::create_render_bundle_encoder(
    const RenderBundleEncoderDescriptor&) {
  // Needs neither the device nor the descriptor, since bundle commands reach a list only when a
  // pass replays them.
  return std::make_unique<D3D12BundleEncoder>();
}

}  // namespace loam::gpu::d3d12
