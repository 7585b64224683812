/*
 * Implements a GPU back end in plain memory that writes the calls it receives as lines of text to
 * a trace. Buffers and textures hold real bytes, so uploads and texture-to-buffer copies take
 * effect, while draws are only traced. The instance and the objects made from it share one State
 * with the options, the trace, the queued acquisition outcomes and the devices' loss reporters.
 * Queue writes land at once; recorded copies wait for submit, which runs them before it marks the
 * submission complete. Logging takes the State's mutex, so no code may log while holding it.
 */
#include "gpu/recording_backend.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "gpu/gpu_backend.h"

namespace loam::gpu {

// Begins with the default entries and gives Direct3D 12 one that fails when an instance is asked
// for, so callers meet the failure at creation and not at lookup.
InstanceFactory factory_without_direct3d12() {
  InstanceFactory factory = InstanceFactory::defaults();
  factory.set(Backend::Direct3D12,
              [](const InstanceDescriptor&) -> Result<Instance> { return fail(std::string(kDirect3D12Unavailable)); });
  return factory;
}

// The state behind a RecordingBackend, its copies and the objects they create. The mutex guards
// the trace, the acquisitions and the device list; the options are read without it, as nothing
// changes them after construction.
struct RecordingBackend::State {
  // The acquisitions are a copy that surfaces use up, while the options keep the full list. The
  // copy reads from `options`, so that member has to be declared, and thus initialized, first.
  explicit State(RecordingOptions o) : options(std::move(o)), acquisitions(options.acquisitions) {}

  // Takes the mutex itself, which is not recursive: a caller that already holds it would deadlock.
  // Being const, it needs the mutex and the lines to be mutable.
  void log(std::string line) const {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }

  RecordingOptions options;
  mutable std::mutex mutex;
  mutable std::vector<std::string> lines;
  mutable std::deque<SurfaceTextureStatus> acquisitions;
  // The live devices' loss reporters, by device.
  mutable std::vector<std::pair<const void*, backend::DeviceLostSink>> devices;
};

namespace {

using State = RecordingBackend::State;
using StateRef = Shared<State>;

// The quotes keep an empty label visible as "", so no field drops out of a trace line.
std::string quoted(std::string_view label) { return fmt::format("\"{}\"", label); }

std::string_view power_name(PowerPreference p) {
  switch (p) {
    case PowerPreference::None: return "none";
    case PowerPreference::LowPower: return "low-power";
    case PowerPreference::HighPerformance: return "high-performance";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::string color_text(const Color& c) { return fmt::format("({}, {}, {}, {})", c.r, c.g, c.b, c.a); }

// Makes an object of a back-end interface that has nothing to do here beyond existing. It compiles
// only while Base has no pure virtual function left; labels in the trace come from the front end's
// handles, so none is stored.
template <typename Base>
struct Plain final : Base {};

// A buffer's bytes, zero from the start as a new GPU buffer is. The zeros past what was written are
// put in only when the bytes are read or written beyond them: a chunk's buffer, made with room to
// grow, is then written once by its upload rather than cleared first and written again.
class ZeroedBytes {
 public:
  // Plain `new[]` leaves the bytes unset, which is what saves the clearing; std::make_unique would
  // zero them all at once.
  explicit ZeroedBytes(std::size_t size) : data_(new std::uint8_t[size]), size_(size) {}
  std::size_t size() const { return size_; }
  // Every byte, the unwritten ones as zeros.
  std::span<std::uint8_t> whole() {
    zero_up_to(size_);
    return {data_.get(), size_};
  }
  // Copies `data` in at `offset`, inside the bytes.
  void write(std::size_t offset, std::span<const std::uint8_t> data) {
    // An empty write returns before the zeros up to its offset are put in, and keeps a possibly
    // null pointer away from memcpy.
    if (data.empty()) return;
    std::memcpy(written(offset, data.size()), data.data(), data.size());
  }
  // Where `size` bytes at `offset` are to be copied in, the bytes before them set.
  std::uint8_t* written(std::size_t offset, std::size_t size) {
    // Fills the gap before the write. In 16 fresh bytes, a write of 4 at offset 8 zeroes 0 to 7
    // and moves the mark to 12; reading the whole then zeroes 12 to 15. The caller must fill the
    // range it asked for, since it now counts as set.
    zero_up_to(offset);
    // The mark never moves back. After a write that ended at 12, one of 4 bytes at offset 0 keeps
    // it at 12; lowering it to 4 would let the next read wipe bytes 4 to 11.
    clean_from_ = std::max(clean_from_, offset + size);
    return data_.get() + offset;
  }

 private:
  void zero_up_to(std::size_t end) {
    if (end <= clean_from_) return;
    std::memset(data_.get() + clean_from_, 0, end - clean_from_);
    clean_from_ = end;
  }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t clean_from_ = 0;  // the bytes from here on are zero but not yet set
};

struct RecordingBuffer final : backend::BufferImpl {
  RecordingBuffer(StateRef s, std::string label, ZeroedBytes bytes)
      : state(std::move(s)), label(std::move(label)), bytes(std::move(bytes)) {}
  // Hands out the buffer's own storage, with the unwritten rest set to zero first. The span holds
  // no share in the buffer, so it is valid only as long as the buffer lives.
  Result<std::span<const std::uint8_t>> map_read() override {
    state->log(fmt::format("map_read {}", quoted(label)));
    return std::span<const std::uint8_t>(bytes.whole());
  }
  void unmap() override { state->log(fmt::format("unmap {}", quoted(label))); }

  StateRef state;
  std::string label;
  ZeroedBytes bytes;
};

// A texture held as tightly packed rows, layer after layer, with no padding. The bytes start as
// zeros, and offset is the one place that knows their order.
struct RecordingTexture final : backend::TextureImpl {
  RecordingTexture(StateRef s, TextureDescriptor d) : state(std::move(s)), descriptor(std::move(d)) {
    const std::size_t texels =
        std::size_t{descriptor.size.width} * descriptor.size.height * descriptor.size.depth_or_array_layers;
    bytes.resize(texels * texture_format_block(descriptor.format).bytes);
  }

  Result<std::unique_ptr<backend::TextureViewImpl>> create_view(const backend::ResolvedViewDescriptor& d) override {
    // The layers are printed as a half-open range: base layer 2 with 3 layers reads layers=2..5.
    state->log(fmt::format("create_view {} {} {} layers={}..{}", quoted(d.label), view_dimension_name(d.dimension),
                           texture_format_name(d.format), d.base_array_layer,
                           d.base_array_layer + d.array_layer_count));
    return std::make_unique<Plain<backend::TextureViewImpl>>();
  }

  std::size_t offset(std::uint32_t x, std::uint32_t y, std::uint32_t layer) const {
    // In a 4x4 texture of four-byte texels, texel (1, 2) of layer 1 is number (1 * 4 + 2) * 4 + 1
    // = 25 and starts at byte 100. The sum is done in std::size_t, so large textures do not
    // overflow 32 bits.
    const std::size_t texel = (std::size_t{layer} * descriptor.size.height + y) * descriptor.size.width + x;
    return texel * texture_format_block(descriptor.format).bytes;
  }

  StateRef state;
  TextureDescriptor descriptor;
  std::vector<std::uint8_t> bytes;
};

// The cast is unchecked: it holds only for a buffer created by this back end, and the same goes
// for the texture below. A handle from another back end must not reach a recording device.
RecordingBuffer& buffer_of(const Buffer& b) { return static_cast<RecordingBuffer&>(backend::impl(b)); }
RecordingTexture& texture_of(const Texture& t) { return static_cast<RecordingTexture&>(backend::impl(t)); }

// Calls `copy(texels, linear_offset, row_bytes)` for each row of a copy of `size` texels between
// the texture and linear bytes laid out by `layout`.
template <typename RowCopy>
void for_each_row(RecordingTexture& texture, const Origin3d& origin, const TexelCopyBufferLayout& layout,
                  const Extent3d& size, RowCopy&& copy) {
  const std::size_t row = std::size_t{size.width} * texture_format_block(texture.descriptor.format).bytes;
  // Zero rows per image means the images follow each other with no spare rows, so the copy's own
  // height is used.
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? size.height : layout.rows_per_image;
  for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
    for (std::uint32_t y = 0; y < size.height; ++y) {
      std::uint8_t* texels = texture.bytes.data() + texture.offset(origin.x, origin.y + y, origin.z + z);
      // The linear side steps by bytes_per_row but only `row` bytes are copied, so padding is
      // passed over. With 256 bytes per row and 4 rows per image, row 2 of image 1 starts (1 * 4 +
      // 2) * 256 = 1536 bytes after the layout's offset.
      copy(texels, layout.offset + (std::size_t{z} * rows_per_image + y) * layout.bytes_per_row, row);
    }
  }
}

// The commands that render passes and bundle encoders have in common. They go to the trace as they
// are recorded, not at submission, so their lines come before the submit line.
template <typename Base>
struct RecordingCommands : Base {
  explicit RecordingCommands(StateRef s) : state(std::move(s)) {}
  void set_pipeline(const RenderPipeline& pipeline) override {
    state->log(fmt::format("set_pipeline {}", quoted(pipeline.label())));
  }
  void set_bind_group(std::uint32_t index, const BindGroup& group) override {
    state->log(fmt::format("set_bind_group {} {}", index, quoted(group.label())));
  }
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer) override {
    state->log(fmt::format("set_vertex_buffer {} {}", slot, quoted(buffer.label())));
  }
  void set_index_buffer(const Buffer& buffer, IndexFormat format) override {
    state->log(fmt::format("set_index_buffer {} {}", quoted(buffer.label()),
                           format == IndexFormat::Uint16 ? "uint16" : "uint32"));
  }
  void draw(Range vertices, Range instances) override {
    state->log(fmt::format("draw {}..{} {}..{}", vertices.start, vertices.end, instances.start, instances.end));
  }
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) override {
    state->log(fmt::format("draw_indexed {}..{} {} {}..{}", indices.start, indices.end, base_vertex, instances.start,
                           instances.end));
  }
  StateRef state;
};

// Adds what only a pass can do. The label is kept so that the closing line can name the pass it
// ends.
struct RecordingPass final : RecordingCommands<backend::RenderPassImpl> {
  RecordingPass(StateRef s, std::string label) : RecordingCommands(std::move(s)), label(std::move(label)) {}
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) override {
    state->log(fmt::format("set_scissor_rect {} {} {} {}", x, y, width, height));
  }
  // Names the bundles only. Their draws were traced while the bundles were encoded and are not
  // repeated here.
  void execute_bundles(std::span<const RenderBundle> bundles) override {
    std::string line = "execute_bundles";
    for (const RenderBundle& b : bundles) line += " " + quoted(b.label());
    state->log(std::move(line));
  }
  void end() override { state->log(fmt::format("end_pass {}", quoted(label))); }
  std::string label;
};

struct RecordingBundleEncoder final : RecordingCommands<backend::RenderBundleEncoderImpl> {
  using RecordingCommands::RecordingCommands;
  Result<std::unique_ptr<backend::RenderBundleImpl>> finish(const RenderBundleDescriptor& descriptor) override {
    state->log(fmt::format("finish_bundle {}", quoted(descriptor.label)));
    return std::make_unique<Plain<backend::RenderBundleImpl>>();
  }
};

// Carries the copies from the encoder to submit. Passes leave nothing in it, since their commands
// have no effect beyond the trace.
struct RecordingCommandBuffer final : backend::CommandBufferImpl {
  std::vector<std::function<void()>> copies;  // run at submission, in recording order
};

struct RecordingEncoder final : backend::CommandEncoderImpl {
  RecordingEncoder(StateRef s, std::string label) : state(std::move(s)), label(std::move(label)) {}

  std::unique_ptr<backend::RenderPassImpl> begin_render_pass(const RenderPassDescriptor& d) override {
    // The descriptor needs at least one color attachment, as front() on an empty list is
    // undefined. Only this first one appears in the trace.
    const RenderPassColorAttachment& c = d.color_attachments.front();
    std::string line = fmt::format("begin_render_pass {} color={} {} {}", quoted(d.label), quoted(c.view.label()),
                                   c.load_op == LoadOp::Clear ? "clear" + color_text(c.clear_value) : "load",
                                   c.store_op == StoreOp::Store ? "store" : "discard");
    if (d.depth_stencil_attachment) {
      const RenderPassDepthStencilAttachment& z = *d.depth_stencil_attachment;
      line += fmt::format(" depth={} {} {}", quoted(z.view.label()),
                          z.depth_load_op == LoadOp::Clear ? fmt::format("clear({})", z.depth_clear_value) : "load",
                          z.depth_store_op == StoreOp::Store ? "store" : "discard");
    }
    state->log(std::move(line));
    return std::make_unique<RecordingPass>(state, d.label);
  }

  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                              const Extent3d& size) override {
    state->log(fmt::format("copy_texture_to_buffer {} ({}, {}, {}) -> {} offset={} bytes_per_row={} {}x{}x{}",
                           quoted(source.texture.label()), source.origin.x, source.origin.y, source.origin.z,
                           quoted(destination.buffer.label()), destination.layout.offset,
                           destination.layout.bytes_per_row, size.width, size.height, size.depth_or_array_layers));
    // Bare pointers without a share in either resource, so both texture and buffer have to be
    // alive when submit runs the copy.
    RecordingTexture* texture = &texture_of(source.texture);
    RecordingBuffer* buffer = &buffer_of(destination.buffer);
    // Origin, layout and size are captured by value because the arguments are gone by submission.
    // The texels are read only then, so a queue write made between recording and submit is part of
    // what is copied.
    copies.push_back([texture, buffer, origin = source.origin, layout = destination.layout, size] {
      for_each_row(*texture, origin, layout, size, [&](const std::uint8_t* texels, std::size_t at, std::size_t n) {
        // Going through whole() sets the unwritten bytes first, so the padding between copied rows
        // reads as zero in a fresh buffer. After the first row that step returns at once.
        std::memcpy(buffer->bytes.whole().data() + at, texels, n);
      });
    });
  }

  Result<std::unique_ptr<backend::CommandBufferImpl>> finish() override {
    state->log(fmt::format("finish {}", quoted(label)));
    auto buffer = std::make_unique<RecordingCommandBuffer>();
    // The copies move into the command buffer, which leaves the encoder with none.
    buffer->copies = std::move(copies);
    return buffer;
  }

  StateRef state;
  std::string label;
  std::vector<std::function<void()>> copies;
};

// Creates the resources and carries out the queue's work on the calling thread, apart from what
// write_buffers spreads over threads. It is listed in the State for as long as it exists, so that
// lose_device can reach it.
struct RecordingDevice final : backend::DeviceImpl {
  RecordingDevice(StateRef s, std::string label, backend::DeviceLostSink sink)
      : state(std::move(s)), label(std::move(label)) {
    std::lock_guard lock(state->mutex);
    state->devices.emplace_back(this, std::move(sink));
  }
  ~RecordingDevice() override {
    std::lock_guard lock(state->mutex);
    // The address is the key, so the entry has to go before the memory can be reused by another
    // device. The mutex keeps this from running while lose_device copies the list.
    std::erase_if(state->devices, [this](const auto& d) { return d.first == this; });
  }

  Result<std::unique_ptr<backend::BufferImpl>> create_buffer(const BufferDescriptor& d,
                                                             std::span<const std::uint8_t> contents) override {
    state->log(fmt::format("create_buffer {} size={} usage={}{}", quoted(d.label), d.size, buffer_usage_text(d.usage),
                           contents.empty() ? "" : " with contents"));
    ZeroedBytes bytes(static_cast<std::size_t>(d.size));
    // Contents longer than the buffer are cut to its size, 20 bytes for a buffer of 16 giving the
    // first 16; shorter ones leave the rest to read as zero.
    bytes.write(0, contents.first(std::min<std::size_t>(contents.size(), bytes.size())));
    return std::make_unique<RecordingBuffer>(state, d.label, std::move(bytes));
  }

  Result<std::unique_ptr<backend::TextureImpl>> create_texture(const TextureDescriptor& d) override {
    state->log(fmt::format("create_texture {} {}x{}x{} {} usage={}", quoted(d.label), d.size.width, d.size.height,
                           d.size.depth_or_array_layers, texture_format_name(d.format), texture_usage_text(d.usage)));
    return std::make_unique<RecordingTexture>(state, d);
  }

  Result<std::unique_ptr<backend::SamplerImpl>> create_sampler(const SamplerDescriptor& d) override {
    state->log(fmt::format("create_sampler {}", quoted(d.label)));
    return std::make_unique<Plain<backend::SamplerImpl>>();
  }

  Result<std::unique_ptr<backend::BindGroupLayoutImpl>> create_bind_group_layout(
      const BindGroupLayoutDescriptor& d) override {
    state->log(fmt::format("create_bind_group_layout {} entries={}", quoted(d.label), d.entries.size()));
    return std::make_unique<Plain<backend::BindGroupLayoutImpl>>();
  }

  Result<std::unique_ptr<backend::BindGroupImpl>> create_bind_group(const BindGroupDescriptor& d) override {
    std::string line = fmt::format("create_bind_group {} layout={}", quoted(d.label), quoted(d.layout.label()));
    for (const BindGroupEntry& e : d.entries) {
      const std::string& resource =
          std::visit([](const auto& h) -> const std::string& { return h.label(); }, e.resource);
      line += fmt::format(" {}={}", e.binding, quoted(resource));
    }
    state->log(std::move(line));
    return std::make_unique<Plain<backend::BindGroupImpl>>();
  }

  Result<std::unique_ptr<backend::PipelineLayoutImpl>> create_pipeline_layout(
      const PipelineLayoutDescriptor& d) override {
    std::string line = fmt::format("create_pipeline_layout {}", quoted(d.label));
    for (const BindGroupLayout& l : d.bind_group_layouts) line += " " + quoted(l.label());
    state->log(std::move(line));
    return std::make_unique<Plain<backend::PipelineLayoutImpl>>();
  }

  // The shader itself is ignored, so a module can be made here whatever code was registered for
  // it.
  Result<std::unique_ptr<backend::ShaderModuleImpl>> create_shader_module(std::string_view label,
                                                                          const RegisteredShader&) override {
    state->log(fmt::format("create_shader_module {}", quoted(label)));
    return std::make_unique<Plain<backend::ShaderModuleImpl>>();
  }

  Result<std::unique_ptr<backend::RenderPipelineImpl>> create_render_pipeline(
      const RenderPipelineDescriptor& d) override {
    state->log(fmt::format("create_render_pipeline {} layout={} vertex={} fragment={}", quoted(d.label),
                           quoted(d.layout.label()), d.vertex.entry_point,
                           d.fragment ? d.fragment->entry_point : std::string("none")));
    return std::make_unique<Plain<backend::RenderPipelineImpl>>();
  }

  std::unique_ptr<backend::CommandEncoderImpl> create_command_encoder(std::string_view label) override {
    state->log(fmt::format("create_command_encoder {}", quoted(label)));
    return std::make_unique<RecordingEncoder>(state, std::string(label));
  }

  std::unique_ptr<backend::RenderBundleEncoderImpl> create_render_bundle_encoder(
      const RenderBundleEncoderDescriptor& d) override {
    state->log(fmt::format("create_render_bundle_encoder {}{}{}", quoted(d.label),
                           d.depth_read_only ? " depth_read_only" : "",
                           d.stencil_read_only ? " stencil_read_only" : ""));
    return std::make_unique<RecordingBundleEncoder>(state);
  }

  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) override {
    state->log(fmt::format("write_buffer {} offset={} size={}", quoted(buffer.label()), offset, data.size()));
    buffer_of(buffer).bytes.write(static_cast<std::size_t>(offset), data);
  }

  void write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t threads) override {
    // Two writes to one buffer may overlap, and the later must land last.
    std::vector<const RecordingBuffer*> targets;
    targets.reserve(writes.size());
    // Only this list of pointers is sorted, which brings equal ones together; the order of
    // `writes` and of their trace lines stays as given.
    for (const Queue::BufferWrite& write : writes) targets.push_back(&buffer_of(*write.buffer));
    std::ranges::sort(targets);
    // A buffer that occurs twice sends the whole batch to the base class. Past this point each
    // write has a buffer to itself, so no two of them touch the same memory.
    if (std::ranges::adjacent_find(targets) != targets.end())
      return backend::DeviceImpl::write_buffers(writes, threads);
    std::vector<backend::PlacedWrite> placed;
    placed.reserve(writes.size());
    for (const Queue::BufferWrite& write : writes) {
      state->log(
          fmt::format("write_buffer {} offset={} size={}", quoted(write.buffer->label()), write.offset, write.bytes()));
      // An empty write is traced but not placed, so it does not move the buffer's mark of what is
      // set.
      if (write.bytes() == 0) continue;
      RecordingBuffer& target = buffer_of(*write.buffer);
      const auto size = static_cast<std::size_t>(write.bytes());
      // written() updates the buffer's bookkeeping, so it is called here on one thread for each
      // write, before the threads start. The pointers stay good because a buffer's storage is
      // never reallocated.
      placed.push_back({target.bytes.written(static_cast<std::size_t>(write.offset), size), &write});
    }
    backend::write_side_by_side(placed, threads);
  }

  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                     const TexelCopyBufferLayout& layout, const Extent3d& size) override {
    log_texture_write(destination, layout, size);
    // `at` already includes the layout's offset, so it counts from the start of `data`, which has
    // to reach to the end of the last row.
    for_each_row(
        texture_of(destination.texture), destination.origin, layout, size,
        [&](std::uint8_t* texels, std::size_t at, std::size_t n) { std::memcpy(texels, data.data() + at, n); });
  }

  void write_texture_with(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout& layout,
                          const Extent3d& size, std::size_t bytes, const Queue::TexelFill& fill) override {
    RecordingTexture& texture = texture_of(destination.texture);
    const Extent3d& whole = texture.descriptor.size;
    // Whole rows of whole images lie back to back in the texture's own bytes: filled in place.
    const bool contiguous =
        destination.origin.x == 0 && size.width == whole.width &&
        (size.depth_or_array_layers == 1 || (destination.origin.y == 0 && size.height == whole.height));
    if (!contiguous) return backend::DeviceImpl::write_texture_with(destination, layout, size, bytes, fill);
    log_texture_write(destination, layout, size);
    // In an 8x8 texture of four-byte texels, a write of 8x2 at (0, 4) gets the 64 bytes from 4 * 8
    // * 4 = 128 on.
    fill(std::span(texture.bytes).subspan(texture.offset(0, destination.origin.y, destination.origin.z), bytes));
  }

  void log_texture_write(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout& layout,
                         const Extent3d& size) {
    state->log(fmt::format("write_texture {} ({}, {}, {}) {}x{}x{} bytes_per_row={}",
                           quoted(destination.texture.label()), destination.origin.x, destination.origin.y,
                           destination.origin.z, size.width, size.height, size.depth_or_array_layers,
                           layout.bytes_per_row));
  }

  void submit(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) override {
    std::string line = fmt::format("submit {}", index.value);
    for (const CommandBuffer& cb : command_buffers) line += " " + quoted(cb.label());
    state->log(std::move(line));
    // The copies run here in the order of the buffers and, within each, of recording. They end
    // before the index below is stored, so a poll that reports it implies their results are in
    // memory.
    for (const CommandBuffer& cb : command_buffers) {
      for (const auto& copy : static_cast<RecordingCommandBuffer&>(backend::impl(cb)).copies) copy();
    }
    // This is the device's own mutex, which guards `completed` alone. Trace lines are written
    // before it is taken.
    std::lock_guard lock(mutex);
    completed = index;
  }

  // Does not wait, whatever index or timeout is given: submit has done its work by the time it
  // returns, so the last stored index is the answer.
  Result<SubmissionIndex> poll(std::optional<SubmissionIndex> wait_for, Timeout) override {
    state->log(wait_for ? fmt::format("poll wait={}", wait_for->value) : std::string("poll"));
    std::lock_guard lock(mutex);
    return completed;
  }

  // Only traces the call. The loss reporter stays listed until the destructor runs.
  void destroy() override { state->log(fmt::format("destroy_device {}", quoted(label))); }

  StateRef state;
  std::string label;
  std::mutex mutex;
  SubmissionIndex completed;
};

struct RecordingAdapter final : backend::AdapterImpl {
  RecordingAdapter(StateRef s, AdapterInfo i) : state(std::move(s)), adapter(std::move(i)) {}
  AdapterInfo info() const override { return adapter; }
  Result<std::unique_ptr<backend::DeviceImpl>> request_device(const DeviceDescriptor& d,
                                                              backend::DeviceLostSink sink) override {
    // A configured failure is returned for each request, and no device is created or listed; the
    // trace marks the line as failed.
    if (state->options.device_failure) {
      state->log(fmt::format("request_device {} -> failed", quoted(d.label)));
      return fail(*state->options.device_failure);
    }
    state->log(fmt::format("request_device {}", quoted(d.label)));
    return std::make_unique<RecordingDevice>(state, d.label, std::move(sink));
  }
  StateRef state;
  AdapterInfo adapter;
};

// Hands out memory textures with the size, format and usage last configured, so configure has to
// come before the first acquire that yields one.
struct RecordingSurface final : backend::SurfaceImpl {
  explicit RecordingSurface(StateRef s) : state(std::move(s)) {}

  SurfaceCapabilities capabilities(backend::AdapterImpl&) override { return state->options.surface; }

  Result<void> configure(backend::DeviceImpl&, const SurfaceConfiguration& c) override {
    state->log(fmt::format("configure_surface {} {}x{} {} usage={}", texture_format_name(c.format), c.width, c.height,
                           present_mode_name(c.present_mode), texture_usage_text(c.usage)));
    configuration = c;
    return {};
  }

  backend::AcquiredTexture acquire() override {
    SurfaceTextureStatus status = SurfaceTextureStatus::Ready;
    {
      // The lock ends with this block because the log call after it takes the same mutex. Once the
      // queue is empty, the status stays Ready.
      std::lock_guard lock(state->mutex);
      if (!state->acquisitions.empty()) {
        status = state->acquisitions.front();
        state->acquisitions.pop_front();
      }
    }
    state->log(fmt::format("acquire {}", surface_status_name(status)));
    backend::AcquiredTexture acquired{status, nullptr};
    if (status == SurfaceTextureStatus::Ready || status == SurfaceTextureStatus::Suboptimal) {
      TextureDescriptor d;
      d.label = "surface texture";
      d.size = {configuration.width, configuration.height, 1};
      d.format = configuration.format;
      d.usage = configuration.usage;
      // Made directly and not through the device, so an acquired frame adds no create_texture line
      // to the trace.
      acquired.texture = std::make_unique<RecordingTexture>(state, std::move(d));
    }
    return acquired;
  }

  void present() override { state->log("present"); }

  StateRef state;
  SurfaceConfiguration configuration;
};

// Starts the chain of objects: it gives out surfaces and adapters, and passes each of them the
// shared State. The window handle is not looked at.
struct RecordingInstance final : backend::InstanceImpl {
  explicit RecordingInstance(StateRef s) : state(std::move(s)) {}

  Result<std::unique_ptr<backend::SurfaceImpl>> create_surface(const platform::WindowHandle&) override {
    if (state->options.surface_failure) {
      state->log("create_surface -> failed");
      return fail(*state->options.surface_failure);
    }
    state->log("create_surface");
    return std::make_unique<RecordingSurface>(state);
  }

  std::optional<std::unique_ptr<backend::AdapterImpl>> request_adapter(const RequestAdapterOptions& options,
                                                                       backend::SurfaceImpl* surface) override {
    const auto& adapters = state->options.adapters;
    // Takes the first match in the order of the options. The power preference and the surface are
    // traced but do not affect the choice. With a discrete GPU listed before a Cpu adapter, the
    // first wins unless a fallback is forced, which picks the second.
    const auto found = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterInfo& a) {
      return !options.force_fallback_adapter || a.device_type == DeviceType::Cpu;
    });
    const std::string head =
        fmt::format("request_adapter power={} fallback={} surface={}", power_name(options.power_preference),
                    options.force_fallback_adapter ? "forced" : "allowed", surface != nullptr ? "yes" : "no");
    // No match is an empty optional and not an error, which also covers an empty adapter list.
    if (found == adapters.end()) {
      state->log(head + " -> none");
      return std::nullopt;
    }
    state->log(fmt::format("{} -> {}", head, quoted(found->name)));
    return std::make_unique<RecordingAdapter>(state, *found);
  }

  StateRef state;
};

}  // namespace

RecordingBackend::RecordingBackend(RecordingOptions options) : state_(StateRef::make(std::move(options))) {}
// Copies share the State and do not duplicate it, so lines logged through one are seen in the
// trace of the other.
RecordingBackend::RecordingBackend(const RecordingBackend& other) = default;
RecordingBackend& RecordingBackend::operator=(const RecordingBackend& other) = default;
RecordingBackend::~RecordingBackend() = default;

Instance RecordingBackend::create_instance(const InstanceDescriptor& descriptor) const {
  state_->log(fmt::format("create_instance {}", backend_name(descriptor.backend)));
  return backend::make_instance(descriptor, std::make_unique<RecordingInstance>(state_));
}

InstanceFactory::Entry RecordingBackend::entry() const {
  // The lambda holds a copy of the backend, so the entry can outlive this object and still logs to
  // the same trace.
  return [backend = *this](const InstanceDescriptor& descriptor) -> Result<Instance> {
    return backend.create_instance(descriptor);
  };
}

std::vector<std::string> RecordingBackend::trace() const {
  // Returns a copy made under the lock, so lines logged later do not change what the caller holds.
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

std::vector<std::string> RecordingBackend::take_trace() const {
  std::lock_guard lock(state_->mutex);
  // Reads and empties the trace in one locked step, so a line logged meanwhile by another thread
  // lands either in this result or in the next one.
  return std::exchange(state_->lines, {});
}

void RecordingBackend::push_acquisition(SurfaceTextureStatus status) const {
  std::lock_guard lock(state_->mutex);
  // Queued behind what is left from the options: with Lost still waiting, pushing Suboptimal makes
  // the next acquisitions Lost, Suboptimal and then Ready.
  state_->acquisitions.push_back(status);
}

void RecordingBackend::lose_device(DeviceLostReason reason, std::string message) const {
  std::vector<backend::DeviceLostSink> sinks;
  {
    std::lock_guard lock(state_->mutex);
    // The reporters are copied so that they can be called without the lock. One that logs, or
    // destroys a device, takes the same mutex and would deadlock otherwise.
    for (const auto& d : state_->devices) sinks.push_back(d.second);
  }
  state_->log(fmt::format("lose_device {} {}", device_lost_reason_name(reason), quoted(message)));
  for (const auto& sink : sinks) sink(reason, message);
}

}  // namespace loam::gpu
