/*
 * Records rendering and copy commands into Vulkan command buffers. An encoder borrows a recorder
 * from the device, writes barriers, passes and copies straight into its command buffer, and on
 * finish hands the recorder to a command buffer object. Passes share that same command buffer, so
 * a pass has to end before the encoder records anything else. Bundles are plain lists of commands
 * kept on the CPU; a pass replays them through the same draw state as direct calls, so both follow
 * the same binding rules.
 */
#include <fmt/format.h>

#include <array>
#include <variant>

#include "gpu/gpu_object.h"
#include "gpu/vk_device.h"

namespace loam::gpu::vk {
namespace {

// The pass state behind the draw commands. Bind groups wait for the draw that uses them, because
// binding a descriptor set needs the layout of a pipeline that may be set after the group.
struct DrawState {
  // VulkanPass fills this struct by aggregate initialization, so `fn` and `commands` must stay the
  // first two members, in this order.
  const DeviceFunctions& fn;
  VkCommandBuffer commands;
  const VulkanPipeline* pipeline = nullptr;
  // The layout used at the last draw, not that of the current pipeline: only bind_groups() updates
  // it.
  VkPipelineLayout bound_layout = VK_NULL_HANDLE;
  std::array<VkDescriptorSet, detail::kMaxBindGroupSlots> groups{};
  // Bit i stands for groups[i], so the slot count must not exceed 32.
  std::uint32_t dirty = 0;  // groups to bind before the next draw

  void set_pipeline(const VulkanPipeline& p) {
    if (pipeline != &p) fn.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
    // A layout change may invalidate sets already bound, so each group held is marked for binding
    // again. With groups 0 and 2 set, `dirty` gains 0b101. Empty slots stay unmarked, since a null
    // set must not reach vkCmdBindDescriptorSets.
    if (p.layout != bound_layout) {
      for (std::uint32_t i = 0; i < groups.size(); ++i) {
        if (groups[i] != VK_NULL_HANDLE) dirty |= 1u << i;
      }
    }
    pipeline = &p;
  }
  // `index` must be below groups.size(); neither the array access nor the shift checks it.
  void set_bind_group(std::uint32_t index, VkDescriptorSet set) {
    // Replayed bundles set the same group again and again; it stays bound until the layout changes.
    if (groups[index] == set && (dirty & (1u << index)) == 0) return;
    groups[index] = set;
    dirty |= 1u << index;
  }
  void set_vertex_buffer(std::uint32_t slot, VkBuffer buffer) {
    const VkDeviceSize offset = 0;
    fn.vkCmdBindVertexBuffers(commands, slot, 1, &buffer, &offset);
  }
  void set_index_buffer(VkBuffer buffer, IndexFormat format) {
    fn.vkCmdBindIndexBuffer(commands, buffer, 0,
                            format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  }
  // Needs a pipeline to be set, as it reads the pipeline's layout and group count without a null
  // check.
  void bind_groups() {
    // Slots past the pipeline's own count keep their dirty bit. If groups 0 and 1 are dirty and
    // the pipeline has one group, only 0 is bound, and 1 waits for a later pipeline that uses it.
    for (std::uint32_t i = 0; i < pipeline->groups; ++i) {
      if ((dirty & (1u << i)) == 0) continue;
      fn.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout, i, 1, &groups[i], 0,
                                 nullptr);
      dirty &= ~(1u << i);
    }
    bound_layout = pipeline->layout;
  }
  void draw(Range vertices, Range instances) {
    bind_groups();
    // An empty range draws nothing, but its groups are bound by now. `end` must not lie below
    // `start`, or the difference becomes a huge unsigned count. Vertices 3 to 9 give a count of 6
    // with first vertex 3.
    if (vertices.end == vertices.start || instances.end == instances.start) return;
    fn.vkCmdDraw(commands, vertices.end - vertices.start, instances.end - instances.start, vertices.start,
                 instances.start);
  }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) {
    bind_groups();
    if (indices.end == indices.start || instances.end == instances.start) return;
    fn.vkCmdDrawIndexed(commands, indices.end - indices.start, instances.end - instances.start, indices.start,
                        base_vertex, instances.start);
  }
  // What WebGPU's pass holds after bundles: nothing bound. Vulkan keeps its bindings, which the
  // front end's rules never let a draw rely on.
  void reset() {
    // `bound_layout` can stay: with `groups` emptied, the next group set in any slot differs from
    // the null there and is marked dirty. The null pipeline likewise forces the next
    // set_pipeline() to bind, even for the same pipeline.
    pipeline = nullptr;
    groups = {};
    dirty = 0;
  }
};

const VulkanPipeline& pipeline_of(const RenderPipeline& p) {
  return static_cast<const VulkanPipeline&>(backend::impl(p));
}
VkDescriptorSet set_of(const BindGroup& g) { return static_cast<const VulkanBindGroup&>(backend::impl(g)).set; }
VkBuffer buffer_of(const Buffer& b) { return static_cast<const VulkanBuffer&>(backend::impl(b)).buffer; }

// A bundle's commands, checked by the front end when recorded and replayed into each pass.
struct SetPipeline {
  // Borrowed, like the Vulkan handles in the structs below: a bundle keeps none of these objects
  // alive, so they must outlive its last replay.
  const VulkanPipeline* pipeline;
};
struct SetBindGroup {
  std::uint32_t index;
  VkDescriptorSet set;
};
struct SetVertexBuffer {
  std::uint32_t slot;
  VkBuffer buffer;
};
struct SetIndexBuffer {
  VkBuffer buffer;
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

struct VulkanBundle final : backend::RenderBundleImpl {
  std::vector<BundleCommand> commands;
};

class VulkanBundleEncoder final : public backend::RenderBundleEncoderImpl {
 public:
  void set_pipeline(const RenderPipeline& p) override { commands_.push_back(SetPipeline{&pipeline_of(p)}); }
  void set_bind_group(std::uint32_t index, const BindGroup& g) override {
    commands_.push_back(SetBindGroup{index, set_of(g)});
  }
  void set_vertex_buffer(std::uint32_t slot, const Buffer& b) override {
    commands_.push_back(SetVertexBuffer{slot, buffer_of(b)});
  }
  void set_index_buffer(const Buffer& b, IndexFormat format) override {
    commands_.push_back(SetIndexBuffer{buffer_of(b), format});
  }
  void draw(Range vertices, Range instances) override { commands_.push_back(Draw{vertices, instances}); }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) override {
    commands_.push_back(DrawIndexed{indices, base_vertex, instances});
  }
  Result<std::unique_ptr<backend::RenderBundleImpl>> finish(const RenderBundleDescriptor&) override {
    auto bundle = std::make_unique<VulkanBundle>();
    // Moves the list out, so the encoder has nothing left to give a second finish().
    bundle->commands = std::move(commands_);
    return bundle;
  }

 private:
  std::vector<BundleCommand> commands_;
};

class VulkanPass final : public backend::RenderPassImpl {
 public:
  // Rendering has already begun on `commands` when the pass is made; begin_render_pass() sees to
  // that.
  VulkanPass(const VulkanDevice& device, VkCommandBuffer commands) : device_(device), state_{device.fn, commands} {}

  void set_pipeline(const RenderPipeline& p) override { state_.set_pipeline(pipeline_of(p)); }
  void set_bind_group(std::uint32_t index, const BindGroup& g) override { state_.set_bind_group(index, set_of(g)); }
  void set_vertex_buffer(std::uint32_t slot, const Buffer& b) override { state_.set_vertex_buffer(slot, buffer_of(b)); }
  void set_index_buffer(const Buffer& b, IndexFormat format) override { state_.set_index_buffer(buffer_of(b), format); }
  void draw(Range vertices, Range instances) override { state_.draw(vertices, instances); }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) override {
    state_.draw_indexed(indices, base_vertex, instances);
  }

  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override {
    const VkRect2D rect{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
    // Goes straight to the command buffer and is not part of DrawState, so reset() leaves it alone
    // and bundles draw under the pass's current scissor.
    device_.fn.vkCmdSetScissor(state_.commands, 0, 1, &rect);
  }

  void execute_bundles(std::span<const RenderBundle> bundles) override {
    for (const RenderBundle& b : bundles) {
      // Each bundle starts from nothing bound, so it can't inherit state from the pass or from the
      // bundle before it.
      state_.reset();
      for (const BundleCommand& c : static_cast<const VulkanBundle&>(backend::impl(b)).commands) {
        std::visit(
            [&](const auto& command) {
              using T = std::decay_t<decltype(command)>;
              if constexpr (std::is_same_v<T, SetPipeline>) state_.set_pipeline(*command.pipeline);
              if constexpr (std::is_same_v<T, SetBindGroup>) state_.set_bind_group(command.index, command.set);
              if constexpr (std::is_same_v<T, SetVertexBuffer>) state_.set_vertex_buffer(command.slot, command.buffer);
              if constexpr (std::is_same_v<T, SetIndexBuffer>) state_.set_index_buffer(command.buffer, command.format);
              if constexpr (std::is_same_v<T, Draw>) state_.draw(command.vertices, command.instances);
              if constexpr (std::is_same_v<T, DrawIndexed>) {
                state_.draw_indexed(command.indices, command.base_vertex, command.instances);
              }
            },
            c);
      }
    }
    // Runs for an empty list too: after this call the pass must set its pipeline and groups again
    // before drawing.
    state_.reset();
  }

  // Closes the vkCmdBeginRendering of begin_render_pass(); the encoder's next barrier must come
  // after it.
  void end() override { device_.fn.vkCmdEndRendering(state_.commands); }

 private:
  const VulkanDevice& device_;
  DrawState state_;
};

struct VulkanCommandBuffer final : backend::CommandBufferImpl {
  VulkanCommandBuffer(VulkanDevice& d, Recorder r) : device(d), recorder(r) {}
  ~VulkanCommandBuffer() override {
    // The GPU may still be executing these commands, so recycling is deferred. The lambda copies
    // the recorder and the device pointer because this object is gone by the time it runs.
    device.defer([d = &device, r = recorder] { d->recycle(r); });
  }
  VulkanDevice& device;
  Recorder recorder;
};

class VulkanEncoder final : public backend::CommandEncoderImpl {
 public:
  VulkanEncoder(VulkanDevice& device, Recorder recorder) : device_(device), recorder_(recorder) {}
  ~VulkanEncoder() override {
    // Never finished: nothing will submit what it recorded.
    if (recorder_) device_.recycle(*recorder_);
  }

  std::unique_ptr<backend::RenderPassImpl> begin_render_pass(const RenderPassDescriptor& d) override {
    const VkCommandBuffer commands = recorder_->commands;
    // Coarse and always correct: each pass and copy waits for all that came before it.
    device_.full_barrier(commands);
    // Needs at least one color attachment, since front() on an empty list is undefined.
    const RenderPassColorAttachment& c = d.color_attachments.front();
    const auto& color_view = static_cast<const VulkanTextureView&>(backend::impl(c.view));
    VkRenderingAttachmentInfo color{};
    color.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    color.imageView = color_view.view;
    // Passes and copies both name the GENERAL layout, so no layout transition is recorded between
    // them.
    color.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    color.loadOp = c.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    color.storeOp = c.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    clear_color(color.clearValue.color, color_view.format, c.clear_value);
    // Declared outside the branch because `info` points to it, and it must live until
    // vkCmdBeginRendering. Without a depth attachment the pointer stays null.
    VkRenderingAttachmentInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    const Extent3d size = color_view.size;
    VkRenderingInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    info.renderArea = {{0, 0}, {size.width, size.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    if (d.depth_stencil_attachment) {
      const RenderPassDepthStencilAttachment& z = *d.depth_stencil_attachment;
      depth.imageView = static_cast<const VulkanTextureView&>(backend::impl(z.view)).view;
      depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
      depth.loadOp = z.depth_load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.storeOp =
          z.depth_store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
      depth.clearValue.depthStencil = {z.depth_clear_value, 0};
      info.pDepthAttachment = &depth;
    }
    device_.fn.vkCmdBeginRendering(commands, &info);
    // Clip space's y up becomes the framebuffer's y down in the translated vertex shaders, which
    // negate their position's y, so the viewport stays the plain one.
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height), 0.0f, 1.0f};
    device_.fn.vkCmdSetViewport(commands, 0, 1, &viewport);
    // Resets the scissor to the whole attachment, so a smaller one set in an earlier pass of this
    // command buffer doesn't carry over.
    device_.fn.vkCmdSetScissor(commands, 0, 1, &info.renderArea);
    return std::make_unique<VulkanPass>(device_, commands);
  }

  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                              const Extent3d& size) override {
    const VkCommandBuffer commands = recorder_->commands;
    device_.full_barrier(commands);
    const auto& texture = static_cast<const VulkanTexture&>(backend::impl(source.texture));
    const std::uint32_t texel = texture_format_block(texture.format).bytes;
    VkBufferImageCopy region{};
    region.bufferOffset = destination.layout.offset;
    // Vulkan counts the row length in texels, not bytes: 1024 bytes per row at 4 bytes per texel
    // gives 256. A remainder would be dropped, so rows must be a whole number of texels.
    region.bufferRowLength = destination.layout.bytes_per_row / texel;
    region.bufferImageHeight = destination.layout.rows_per_image;
    // The z origin and depth select array layers, so the offset's z stays 0 and the extent's depth
    // 1. Origin z 2 with depth 3 copies layers 2, 3 and 4.
    region.imageSubresource = {aspect_of(texture.format), 0, source.origin.z, size.depth_or_array_layers};
    region.imageOffset = {static_cast<std::int32_t>(source.origin.x), static_cast<std::int32_t>(source.origin.y), 0};
    region.imageExtent = {size.width, size.height, 1};
    // Vulkan forbids zero extents and layer counts, so an empty copy records only its barrier.
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
    device_.fn.vkCmdCopyImageToBuffer(commands, texture.image, VK_IMAGE_LAYOUT_GENERAL, buffer_of(destination.buffer),
                                      1, &region);
  }

  Result<std::unique_ptr<backend::CommandBufferImpl>> finish() override {
    const VkCommandBuffer commands = recorder_->commands;
    // Mapped reads of what the commands wrote come after the submission completes.
    device_.full_barrier(commands, true);
    if (VkResult r = device_.fn.vkEndCommandBuffer(commands); r != VK_SUCCESS) {
      // The encoder still holds the recorder here, so its destructor recycles it.
      return std::unexpected(vk_error("vkEndCommandBuffer", r));
    }
    auto buffer = std::make_unique<VulkanCommandBuffer>(device_, *recorder_);
    // Ownership has passed to the command buffer; clearing this stops the destructor from
    // recycling the recorder a second time. No other recording call may follow, as they all
    // dereference it.
    recorder_.reset();
    return buffer;
  }

 private:
  // WebGPU's clear colour is four doubles whatever the format; integer formats take them as integers.
  static void clear_color(VkClearColorValue& out, TextureFormat format, const Color& c) {
    // VkClearColorValue is a union, so the member written must match the format's type. Integer
    // casts cut toward zero, 3.7 becoming 3, and the value must fit the target type or the cast is
    // undefined.
    switch (texture_format_sample_type(format)) {
      case TextureSampleType::Uint:
        out.uint32[0] = static_cast<std::uint32_t>(c.r);
        out.uint32[1] = static_cast<std::uint32_t>(c.g);
        out.uint32[2] = static_cast<std::uint32_t>(c.b);
        out.uint32[3] = static_cast<std::uint32_t>(c.a);
        break;
      case TextureSampleType::Sint:
        out.int32[0] = static_cast<std::int32_t>(c.r);
        out.int32[1] = static_cast<std::int32_t>(c.g);
        out.int32[2] = static_cast<std::int32_t>(c.b);
        out.int32[3] = static_cast<std::int32_t>(c.a);
        break;
      default:
        out.float32[0] = static_cast<float>(c.r);
        out.float32[1] = static_cast<float>(c.g);
        out.float32[2] = static_cast<float>(c.b);
        out.float32[3] = static_cast<float>(c.a);
    }
  }

  VulkanDevice& device_;
  std::optional<Recorder> recorder_;
};

}  // namespace

// The handle is borrowed: it still belongs to the command buffer object, whose destructor gives it
// up for recycling.
VkCommandBuffer command_buffer_of(const CommandBuffer& command_buffer) {
  return static_cast<const VulkanCommandBuffer&>(backend::impl(command_buffer)).recorder.commands;
}

std::unique_ptr<backend::CommandEncoderImpl> VulkanDevice::create_command_encoder(std::string_view label) {
  auto recorder = take_recorder();
  // The return type has no room for an error, so failing to get a recorder is fatal. The recorder
  // must come with its command buffer already begun, as the encoder records into it at once.
  if (!recorder) fatal(fmt::format("cannot record GPU commands: {}", recorder.error().to_string()));
  name(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(recorder->commands), label);
  return std::make_unique<VulkanEncoder>(*this, *recorder);
}

std::unique_ptr<backend::RenderBundleEncoderImpl> VulkanDevice::create_render_bundle_encoder(
    const RenderBundleEncoderDescriptor&) {
  // Makes no Vulkan object, so unlike the encoder above it has no recorder to take and no failure
  // to report.
  return std::make_unique<VulkanBundleEncoder>();
}

}  // namespace loam::gpu::vk
