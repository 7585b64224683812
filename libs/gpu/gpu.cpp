/*
 * Implements the handles of the GPU API over a back end, with validation in between. A call takes
 * the state behind its handle, gathers broken rules as text, reports them through the instance,
 * and reaches the back end once none are left; a refused creation still returns a handle, to an
 * object that stays invalid. Encoders collect the objects and buffers they use and pass them to
 * the command buffer, where submit stamps the buffers with a submission index. Device::poll
 * compares those stamps with the completed index to answer mappings. The device mutex guards
 * mapping, loss and batch state, and user callbacks run after it is released.
 */
#include "gpu/gpu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "gpu/gpu_object.h"
#include "gpu/validate.h"
#include "platform/parallel.h"

namespace loam::gpu {

namespace detail {

// The cell owns its object. Handles and dependent objects refer to the cell, so a state pointer
// stays good for as long as one of them keeps the cell alive.
ObjectCell::~ObjectCell() { delete object; }

// Returns a reference, so an empty handle needs a string that outlives the call; the static one
// serves every such handle.
const std::string& Handle::label() const {
  static const std::string empty;
  return ref_ ? ref_->object->label : empty;
}

// With a handler installed this returns, so callers have to carry on with an invalid object or a
// skipped command. Without one the process stops here, and the message is flushed first so that it
// is not lost.
void InstanceState::report(std::string_view kind, std::string_view label, std::string rule) const {
  const ValidationError error{std::string(kind), std::string(label), std::move(rule)};
  if (handler) {
    handler(error);
    return;
  }
  std::fprintf(stderr, "%s\n", error.to_string().c_str());
  std::fflush(stderr);
  fatal("stopped by a GPU validation error");
}

DeviceState::~DeviceState() {
  {
    // The lock ends before `impl` is reset: a back end that reports a loss while shutting down
    // enters on_lost(), which takes this same mutex and would deadlock. It then finds `dropping`
    // set and returns.
    std::lock_guard lock(mutex);
    dropping = true;
  }
  // Dropping the last handle is not a loss: the back end may not report one while it shuts down.
  impl.reset();
}

// The first loss wins and later ones are ignored. State changes happen under the lock, while the
// callbacks are moved out and run after it, because they may call map_async() or unmap(), which
// lock the same mutex.
void DeviceState::on_lost(DeviceLostReason reason, std::string message) {
  DeviceLostCallback callback;
  std::vector<PendingMap> failed;
  {
    std::lock_guard lock(mutex);
    if (dropping || lost) return;
    lost.emplace(reason, message);
    failed = std::move(pending_maps);
    pending_maps.clear();
    for (PendingMap& p : failed) {
      // The queue can also hold a refused request for a buffer that is already mapped. Such a
      // buffer keeps its mapping; a buffer still waiting for one goes back to unmapped.
      if (p.buffer->map_state == MapState::Pending) p.buffer->map_state = MapState::Unmapped;
    }
    // Without a callback the loss stays unreported, and set_device_lost_callback() delivers it
    // when one is installed later.
    if (lost_callback) {
      callback = std::move(lost_callback);
      lost_reported = true;
    }
  }
  for (PendingMap& p : failed) p.callback(fail("GPU device is lost"));
  if (callback) callback(reason, message);
}

// Pending mappings point at their buffer without owning it, so they have to leave the queue before
// the buffer's memory goes. The partition is stable, which keeps the other requests in the order
// they were made.
BufferState::~BufferState() {
  // Declared outside the locked block so that the callbacks are destroyed after the mutex is
  // released. A callback may hold the last handle to another buffer, whose destructor locks the
  // same mutex.
  std::vector<PendingMap> dropped;
  DeviceState& d = device_state();
  {
    std::lock_guard lock(d.mutex);
    auto mine = std::stable_partition(d.pending_maps.begin(), d.pending_maps.end(),
                                      [this](const PendingMap& p) { return p.buffer != this; });
    std::move(mine, d.pending_maps.end(), std::back_inserter(dropped));
    d.pending_maps.erase(mine, d.pending_maps.end());
  }
  // Their callbacks go unanswered: nobody holds the buffer any more.
}

// The result points into `entries` and is good until that vector changes; null means that the
// layout has no such binding.
const BindGroupLayoutEntry* BindGroupLayoutState::find(std::uint32_t binding) const {
  for (const BindGroupLayoutEntry& e : entries) {
    if (e.binding == binding) return &e;
  }
  return nullptr;
}

// Reports the problems one by one in the order found. The strings are moved out but the vector
// keeps its length, so the final empty() still tells whether there were any; callers must not read
// the texts afterwards.
bool accept(const InstanceState& instance, std::string_view kind, std::string_view label,
            std::vector<std::string>& problems) {
  for (std::string& p : problems) instance.report(kind, label, std::move(p));
  return problems.empty();
}

// Adds to the list instead of returning a verdict, so a destroyed device is reported along with
// whatever else is wrong with the call.
void usable(std::vector<std::string>& problems, const DeviceState& device) {
  if (device.is_destroyed()) problems.push_back(fmt::format("device \"{}\" is destroyed", device.label));
}

}  // namespace detail

namespace {

using namespace detail;
using validate::Problems;

bool accept(const DeviceState& device, std::string_view kind, std::string_view label, Problems& problems) {
  return detail::accept(*device.instance_state, kind, label, problems);
}

// Creates the state of a new object of `device`, already owned by its handle.
template <typename H, typename State>
std::pair<H, State*> new_child(const Device& device, std::string label) {
  // The raw pointer is for filling in the state and is good only while the returned handle, or a
  // copy of it, lives. The child takes a reference to its device, so a device outlives the objects
  // made from it.
  auto* state = new State(std::move(label), device.ref());
  return {wrap<H>(state), state};
}

// Gives a validated object its back-end implementation, or reports why the back end refused it.
template <typename State, typename Impl>
void adopt(const DeviceState& device, State& state, Result<std::unique_ptr<Impl>> impl) {
  // The object becomes valid after its implementation is in place, so code that has checked
  // `valid` on an adopted object may dereference `impl`. On refusal the caller's handle still
  // works for queries such as label(), but the object stays invalid.
  if (!impl) {
    device.report(state.kind, state.label, impl.error().to_string());
    return;
  }
  state.impl = std::move(*impl);
  state.valid = true;
}

// A new object of `handle`'s device: `check` fills its state and notes broken rules, `create` makes
// the back end's object once none are broken.
template <typename H, typename State, typename Check, typename Create>
H create_object(const Device& handle, std::string label, Check&& check, Create&& create) {
  // `check` runs even when the device is destroyed, so one call reports every broken rule
  // together. It stores the descriptor before validating, which lets a refused object still answer
  // queries such as size() or format(). `create` may rely on what `check` has established, since
  // it is skipped after any problem.
  auto& device = state_of<DeviceState>(handle);
  auto [object, state] = new_child<H, State>(handle, std::move(label));
  Problems problems;
  usable(problems, device);
  check(problems, device, *state);
  if (accept(device, state->kind, state->label, problems)) adopt(device, *state, create(*device.impl, *state));
  return object;
}

// The encoder-wide rules of every encoder call.
void encoder_open(Problems& problems, const CommandEncoderState& encoder) {
  // Adds at most one problem: a finished encoder is reported as finished, and an open pass matters
  // only before that.
  if (encoder.finished) {
    problems.push_back(fmt::format("command encoder \"{}\" is finished", encoder.label));
  } else if (encoder.pass_open) {
    problems.push_back(fmt::format("a render pass of command encoder \"{}\" is still open", encoder.label));
  }
}

// The commands passes and bundle encoders share, with their bookkeeping.
struct Recorder {
  // Made afresh for each command, because it holds references into the owner's state and a
  // `closed` reason worked out at that moment. `used` keeps recorded objects alive until the
  // command buffer goes, while `buffers` lists those whose mapping state submit() has to check.
  // Each command validates first and changes the bookkeeping only once it is accepted, so a
  // refused command leaves the earlier state in force.
  const DeviceState& device;
  const DeviceChild& owner;
  RenderState& render;
  std::vector<ObjectRef>& used;
  std::vector<ObjectRef>& buffers;
  backend::RenderCommandsImpl& impl;
  std::optional<std::string> closed;  // why the owner takes no more commands

  bool check(Problems& problems) {
    // Methods skip their own validation when `closed` is set, so a command on an ended pass yields
    // this one message rather than a string of consequences.
    if (closed) problems.insert(problems.begin(), *closed);
    return accept(device, owner.kind, owner.label, problems);
  }

  void set_pipeline(const RenderPipeline& pipeline) {
    Problems problems;
    if (!closed) validate::set_pipeline(problems, device, render, pipeline);
    if (!check(problems)) return;
    render.pipeline = pipeline.ref();
    // Held here as well as in `render`, since `render` changes with the next set_pipeline() and is
    // reset after bundles run, while the recorded command still needs the pipeline. Repeats are
    // not filtered out.
    used.push_back(pipeline.ref());
    impl.set_pipeline(pipeline);
  }

  void set_bind_group(std::uint32_t index, const BindGroup& group) {
    Problems problems;
    if (!closed) validate::set_bind_group(problems, device, index, group);
    if (!check(problems)) return;
    // The index is used only after validate::set_bind_group() has passed it. `render` remembers
    // the group so that a later draw can be checked against what is bound.
    render.bind_groups[index] = group.ref();
    used.push_back(group.ref());
    // Uniform buffers bound through the group count as used by the submission too.
    for (const BindGroupEntry& e : state_of<BindGroupState>(group).entries) {
      if (const Buffer* b = std::get_if<Buffer>(&e.resource)) buffers.push_back(b->ref());
    }
    impl.set_bind_group(index, group);
  }

  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer) {
    Problems problems;
    if (!closed) validate::set_vertex_buffer(problems, device, slot, buffer);
    if (!check(problems)) return;
    // What is stored here is what validate::draw() sees later; the draw calls themselves take no
    // buffers. The same buffer goes into both lists, one for its lifetime and one for the mapping
    // check at submission.
    render.vertex_buffers[slot] = buffer.ref();
    used.push_back(buffer.ref());
    buffers.push_back(buffer.ref());
    impl.set_vertex_buffer(slot, buffer);
  }

  void set_index_buffer(const Buffer& buffer, IndexFormat format) {
    Problems problems;
    if (!closed) validate::set_index_buffer(problems, device, buffer);
    if (!check(problems)) return;
    render.index_buffer = buffer.ref();
    render.index_format = format;
    used.push_back(buffer.ref());
    buffers.push_back(buffer.ref());
    impl.set_index_buffer(buffer, format);
  }

  // A draw adds nothing to `used` or `buffers`, because the setters have already recorded whatever
  // it reads.
  void draw(Range vertices, Range instances) {
    Problems problems;
    if (!closed) validate::draw(problems, render, vertices, instances);
    if (!check(problems)) return;
    impl.draw(vertices, instances);
  }

  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) {
    Problems problems;
    if (!closed) validate::draw_indexed(problems, render, indices, instances);
    if (!check(problems)) return;
    impl.draw_indexed(indices, base_vertex, instances);
  }
};

Recorder pass_recorder(RenderPassState& pass) {
  CommandEncoderState& encoder = pass.encoder_state();
  // A pass records into the lists of its command encoder, so what it uses ends up in the command
  // buffer. The render state belongs to the pass itself and starts anew with the next one.
  Recorder r{pass.device_state(), pass, pass.render, encoder.used, encoder.buffers, *pass.impl, std::nullopt};
  if (pass.ended) r.closed = fmt::format("render pass \"{}\" has ended", pass.label);
  return r;
}

Recorder bundle_recorder(RenderBundleEncoderState& bundle) {
  // A bundle encoder keeps lists of its own, which finish() hands to the bundle. They reach a
  // command encoder later, when a pass executes that bundle.
  Recorder r{bundle.device_state(), bundle, bundle.render, bundle.used, bundle.buffers, *bundle.impl, std::nullopt};
  if (bundle.finished) r.closed = fmt::format("render bundle encoder \"{}\" is finished", bundle.label);
  return r;
}

// The recorder of a valid pass or bundle encoder; none for an invalid one, whose fault was reported
// when it was made.
std::optional<Recorder> recorder_of(const Handle& handle) {
  // Passes and bundle encoders share the RenderCommands calls, so the handle's type does not say
  // which it holds and the object has to be asked.
  Object* object = handle.ref()->object;
  if (auto* pass = dynamic_cast<RenderPassState*>(object)) {
    if (pass->valid) return pass_recorder(*pass);
  } else if (auto* bundle = dynamic_cast<RenderBundleEncoderState*>(object)) {
    if (bundle->valid) return bundle_recorder(*bundle);
  }
  return std::nullopt;
}

std::vector<std::uint8_t> padded_contents(std::span<const std::uint8_t> contents) {
  std::vector<std::uint8_t> out(contents.begin(), contents.end());
  // Rounds the length up to a multiple of the alignment and fills with zeros. With an alignment of
  // 4, 5 bytes give (5 + 3) / 4 * 4 = 8, 8 bytes stay 8, and empty contents stay empty.
  out.resize((out.size() + kCopyBufferAlignment - 1) / kCopyBufferAlignment * kCopyBufferAlignment, 0);
  return out;
}

}  // namespace

// ---- instances and adapters ----

Instance backend::make_instance(const InstanceDescriptor& descriptor, std::unique_ptr<InstanceImpl> impl) {
  auto* state = new InstanceState();
  state->backend = descriptor.backend;
  // An instance made without a handler stops the process at its first validation error; see
  // InstanceState::report().
  state->handler = descriptor.on_validation_error;
  state->impl = std::move(impl);
  return wrap<Instance>(state);
}

Result<Instance> Instance::create(InstanceDescriptor descriptor) {
  return InstanceFactory::defaults().create(descriptor);
}

Backend Instance::backend() const { return state_of<InstanceState>(*this).backend; }

// A null `surface` tells the back end that there is no surface to match. The adapter keeps a
// reference to its instance, so the instance outlives the caller's handle if need be.
std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  auto& instance = state_of<InstanceState>(*this);
  backend::SurfaceImpl* surface = nullptr;
  // Every adapter can render into an off-screen surface, so it narrows nothing.
  if (options.compatible_surface && !state_of<SurfaceState>(options.compatible_surface).offscreen) {
    surface = state_of<SurfaceState>(options.compatible_surface).impl.get();
  }
  auto impl = instance.impl->request_adapter(options, surface);
  if (!impl) return std::nullopt;
  auto* state = new AdapterState();
  state->instance = ref();
  state->impl = std::move(*impl);
  state->label = state->impl->info().name;
  return wrap<Adapter>(state);
}

AdapterInfo Adapter::info() const { return state_of<AdapterState>(*this).impl->info(); }

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  auto& adapter = state_of<AdapterState>(*this);
  auto* state = new DeviceState(descriptor.label);
  // Wrapped before the back end is asked, so each early return below frees the state through the
  // handle. If check_device() refuses, that same release marks the device as dropping, and its
  // shutdown is not reported as a loss.
  Device device = wrap<Device>(state);
  state->instance = adapter.instance;
  state->adapter = ref();
  // A plain pointer for quick access when reporting; it stays good because `state->instance` above
  // holds the instance. The temporary handle serves only to reach the state.
  state->instance_state = &state_of<InstanceState>(Instance(adapter.instance));
  state->limits = descriptor.required_limits;
  // The callback captures the bare state, as a reference to the device would form a cycle with the
  // implementation it owns. DeviceState's destructor releases the implementation before the other
  // members, so on_lost() still finds them during shutdown.
  auto impl = adapter.impl->request_device(descriptor, [state](DeviceLostReason reason, std::string message) {
    state->on_lost(reason, std::move(message));
  });
  if (!impl) return std::unexpected(std::move(impl).error());
  state->impl = std::move(*impl);
  LOAM_TRY(adapter.impl->check_device(device));
  return device;
}

// ---- devices ----

const Limits& Device::limits() const { return state_of<DeviceState>(*this).limits; }

// Each call makes a new queue object without an implementation of its own. Submission order,
// indices and locks live in the device, so several queue handles act as one queue.
Queue Device::queue() const {
  auto [queue, state] = new_child<Queue, QueueState>(*this, label());
  state->valid = true;
  return queue;
}

// A loss is reported once. If it came before any callback was installed, this call delivers it at
// once on the calling thread, after releasing the lock; before a loss, a new callback replaces the
// earlier one.
void Device::set_device_lost_callback(DeviceLostCallback callback) const {
  auto& device = state_of<DeviceState>(*this);
  std::optional<std::pair<DeviceLostReason, std::string>> already;
  {
    std::lock_guard lock(device.mutex);
    if (device.lost_reported) return;
    if (device.lost) {
      // The callback is not moved in this branch, because it is called below.
      already = device.lost;
      device.lost_reported = true;
    } else {
      device.lost_callback = std::move(callback);
    }
  }
  if (already && callback) callback(already->first, already->second);
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  return create_object<Buffer, BufferState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, BufferState& state) {
        // The state keeps the descriptor because later calls need it: size() and usage() answer
        // from it, and map_async() looks there for map-read usage.
        state.descriptor = descriptor;
        validate::buffer(problems, device.limits, descriptor);
      },
      [&](backend::DeviceImpl& device, BufferState&) { return device.create_buffer(descriptor, {}); });
}

Buffer Device::create_buffer(const BufferInitDescriptor& descriptor) const {
  const std::vector<std::uint8_t> contents = padded_contents(descriptor.contents);
  // The buffer is as large as the padded contents, so size() can exceed what the caller passed:
  // with an alignment of 4, 5 bytes make a buffer of 8. `contents` has to live until
  // create_object() returns, since the back end is handed that vector.
  const BufferDescriptor plain{descriptor.label, contents.size(), descriptor.usage};
  return create_object<Buffer, BufferState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, BufferState& state) {
        state.descriptor = plain;
        validate::buffer(problems, device.limits, plain);
      },
      [&](backend::DeviceImpl& device, BufferState&) { return device.create_buffer(plain, contents); });
}

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
  return create_object<Texture, TextureState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, TextureState& state) {
        // Kept for the size, format and usage queries, and for create_view(), which checks a
        // view's request against it.
        state.descriptor = descriptor;
        validate::texture(problems, device.limits, descriptor);
      },
      [&](backend::DeviceImpl& device, TextureState&) { return device.create_texture(descriptor); });
}

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
  return create_object<Sampler, SamplerState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState&, SamplerState& state) {
        state.descriptor = descriptor;
        validate::sampler(problems, descriptor);
      },
      [&](backend::DeviceImpl& device, SamplerState&) { return device.create_sampler(descriptor); });
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
  return create_object<BindGroupLayout, BindGroupLayoutState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, BindGroupLayoutState& state) {
        state.entries = descriptor.entries;
        // The state holds the entries by ascending binding, so bindings given as 2, 0, 1 are kept
        // as 0, 1, 2. Validation and the back end still receive the caller's order.
        std::ranges::sort(state.entries, {}, &BindGroupLayoutEntry::binding);
        validate::bind_group_layout(problems, device.limits, descriptor);
      },
      [&](backend::DeviceImpl& device, BindGroupLayoutState&) { return device.create_bind_group_layout(descriptor); });
}

BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  return create_object<BindGroup, BindGroupState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, BindGroupState& state) {
        state.layout = descriptor.layout.ref();
        // Recorder::set_bind_group() walks these entries to find the buffers a submission uses, so
        // they have to stay with the group. The handles in them also keep the bound resources
        // alive.
        state.entries = descriptor.entries;
        validate::bind_group(problems, device, descriptor);
      },
      [&](backend::DeviceImpl& device, BindGroupState&) { return device.create_bind_group(descriptor); });
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
  return create_object<PipelineLayout, PipelineLayoutState>(
      *this, descriptor.label,
      [&](Problems& problems, const DeviceState& device, PipelineLayoutState& state) {
        state.bind_group_layouts = descriptor.bind_group_layouts;
        validate::pipeline_layout(problems, device, descriptor);
      },
      [&](backend::DeviceImpl& device, PipelineLayoutState&) { return device.create_pipeline_layout(descriptor); });
}

ShaderModule Device::create_shader_module(std::string_view label, std::string_view wgsl) const {
  return create_object<ShaderModule, ShaderModuleState>(
      *this, std::string(label),
      [&](Problems& problems, const DeviceState&, ShaderModuleState& state) {
        // The WGSL text itself is the key. A text that is not found leaves a null pointer and a
        // problem, and that problem stops the creation step below from dereferencing it.
        state.shader = find_shader(wgsl);
        if (!state.shader) problems.push_back("its WGSL text is not registered by the shader build");
      },
      [&](backend::DeviceImpl& device, ShaderModuleState& state) {
        return device.create_shader_module(label, *state.shader);
      });
}

// Does not go through create_object() because the back-end work may be put off. Validation happens
// here in either case, so broken rules are reported at the call and not when the batch finishes.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  auto& device = state_of<DeviceState>(*this);
  auto [pipeline, state] = new_child<RenderPipeline, RenderPipelineState>(*this, descriptor.label);
  Problems problems;
  usable(problems, device);
  // Holds the layout and shader modules for as long as the pipeline, whether or not the caller
  // keeps its handles.
  state->keep = {descriptor.layout.ref(), descriptor.vertex.module.ref()};
  if (descriptor.fragment) state->keep.push_back(descriptor.fragment->module.ref());
  validate::render_pipeline(problems, device, descriptor, *state);
  if (!accept(device, state->kind, state->label, problems)) return pipeline;
  // Only the thread that opened the batch defers; others build at once even while it is open. A
  // deferred pipeline stays invalid until PipelineBatch::finish(), so it cannot be used before
  // then. The lock ends before the build below, which may be slow.
  if (device.impl->builds_pipelines_concurrently()) {
    std::lock_guard lock(device.mutex);
    if (device.batch_thread == std::this_thread::get_id()) {
      device.batched_pipelines.push_back({pipeline.ref(), descriptor});
      return pipeline;
    }
  }
  adopt(device, *state, device.impl->create_render_pipeline(descriptor));
  return pipeline;
}

namespace backend {

std::vector<Result<std::unique_ptr<RenderPipelineImpl>>> DeviceImpl::create_render_pipelines(
    std::span<const RenderPipelineDescriptor> descriptors, std::size_t threads) {
  // Sized in advance so that each task writes its own slot and needs no lock. Results keep the
  // order of the descriptors, whichever build ends first. create_render_pipeline() runs on several
  // threads at once here, so a back end that defers to batches must allow that.
  std::vector<Result<std::unique_ptr<RenderPipelineImpl>>> built(descriptors.size());
  platform::parallel_for("voxelmoor-gpu-pipelines", std::min(threads, descriptors.size()), descriptors.size(),
                         [&](std::size_t i) { built[i] = create_render_pipeline(descriptors[i]); });
  return built;
}

}  // namespace backend

// From here to finish(), render pipelines made on this thread are queued. A device takes one batch
// at a time, so a nested one stops the process. A thread count of 0 is raised to 1.
PipelineBatch::PipelineBatch(const Device& device, std::size_t threads)
    : device_(device), threads_(std::max<std::size_t>(threads, 1)) {
  auto& state = state_of<DeviceState>(device_);
  std::lock_guard lock(state.mutex);
  if (state.batch_thread) fatal("a pipeline batch is already open on this device");
  state.batch_thread = std::this_thread::get_id();
}

PipelineBatch::~PipelineBatch() { finish(); }

// Runs once: the exchange makes a second call, or the destructor after an explicit finish(), do
// nothing.
void PipelineBatch::finish() {
  if (!std::exchange(open_, false)) return;
  auto& device = state_of<DeviceState>(device_);
  std::vector<DeviceState::PendingPipeline> pending;
  {
    std::lock_guard lock(device.mutex);
    // Closing the batch and taking its list under one lock leaves no moment in which a pipeline
    // could be queued and then forgotten. The builds run unlocked, so other threads can go on
    // using the device.
    device.batch_thread.reset();
    pending = std::exchange(device.batched_pipelines, {});
  }
  if (pending.empty()) return;
  std::vector<RenderPipelineDescriptor> descriptors;
  descriptors.reserve(pending.size());
  for (const DeviceState::PendingPipeline& p : pending) descriptors.push_back(p.descriptor);
  std::vector<Result<std::unique_ptr<backend::RenderPipelineImpl>>> built =
      device.impl->create_render_pipelines(descriptors, threads_);
  // Refusals are reported in the order the pipelines were made.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // The queue entry owns a reference to its pipeline, so this object still exists even if the
    // caller has dropped the handle meanwhile.
    adopt(device, static_cast<RenderPipelineState&>(*pending[i].pipeline->object), std::move(built[i]));
  }
}

CommandEncoder Device::create_command_encoder(std::string_view label) const {
  auto& device = state_of<DeviceState>(*this);
  auto [encoder, state] = new_child<CommandEncoder, CommandEncoderState>(*this, std::string(label));
  Problems problems;
  usable(problems, device);
  if (accept(device, state->kind, state->label, problems)) {
    state->impl = device.impl->create_command_encoder(label);
    state->valid = true;
  }
  return encoder;
}

RenderBundleEncoder Device::create_render_bundle_encoder(const RenderBundleEncoderDescriptor& descriptor) const {
  auto& device = state_of<DeviceState>(*this);
  auto [encoder, state] = new_child<RenderBundleEncoder, RenderBundleEncoderState>(*this, descriptor.label);
  // Stored before validation because draws in the bundle are checked against these formats, and
  // finish() copies them to the bundle.
  state->render.color_formats = descriptor.color_formats;
  state->render.depth_format = descriptor.depth_stencil_format;
  Problems problems;
  usable(problems, device);
  validate::render_bundle_encoder(problems, device.limits, descriptor);
  if (accept(device, state->kind, state->label, problems)) {
    state->impl = device.impl->create_render_bundle_encoder(descriptor);
    state->valid = true;
  }
  return encoder;
}

// Advances the back end, then answers the mappings that have become ready. The back end is polled
// without the lock, since it may wait for a long time and may report a loss, which needs the
// mutex.
Result<void> Device::poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) const {
  auto& device = state_of<DeviceState>(*this);
  {
    std::lock_guard lock(device.mutex);
    if (device.lost) return fail(fmt::format("GPU device is lost: {}", device.lost->second));
  }
  const SubmissionIndex completed = LOAM_TRY(device.impl->poll(wait_for, timeout));
  std::vector<std::pair<MapCallback, Result<void>>> ready;
  {
    std::lock_guard lock(device.mutex);
    std::vector<PendingMap> waiting;
    for (PendingMap& p : device.pending_maps) {
      // Failures are tested first and do not touch the buffer's state: the buffer may be mapped
      // already, or may have a newer request pending after an unmap().
      if (p.failure) {
        ready.emplace_back(std::move(p.callback), std::unexpected(std::move(*p.failure)));
      } else if (p.buffer->last_submission <= completed) {
        auto bytes = p.buffer->impl->map_read();
        if (bytes) {
          p.buffer->map_state = MapState::Mapped;
          p.buffer->mapped = *bytes;
          ready.emplace_back(std::move(p.callback), Result<void>{});
        } else {
          p.buffer->map_state = MapState::Unmapped;
          ready.emplace_back(std::move(p.callback), std::unexpected(std::move(bytes).error()));
        }
      } else {
        waiting.push_back(std::move(p));
      }
    }
    device.pending_maps = std::move(waiting);
  }
  // By now the queue holds just the requests still waiting and the mutex is free, so a callback
  // may read the mapped range, unmap, or ask for another mapping.
  for (auto& [callback, outcome] : ready) callback(std::move(outcome));
  return {};
}

void Device::destroy() const {
  auto& device = state_of<DeviceState>(*this);
  {
    std::lock_guard lock(device.mutex);
    if (device.destroyed) return;
    // Set before the back end is torn down, so a second call returns early. on_lost() follows
    // without the lock, which it takes itself; it fails the pending mappings and informs the
    // callback, unless the back end has already reported a loss.
    device.destroyed = true;
  }
  device.impl->destroy();
  device.on_lost(DeviceLostReason::Destroyed, "device was destroyed");
}

// ---- queues ----

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const {
  auto& queue = state_of<QueueState>(*this);
  auto& device = queue.device_state();
  Problems problems;
  usable(problems, device);
  // The buffer's state is read only if the handle passes this check. The lock covers that reading,
  // because poll() and unmap() change the state under it, perhaps on another thread.
  if (validate::object(problems, buffer, device, "destination")) {
    std::lock_guard lock(device.mutex);
    validate::write_buffer(problems, state_of<BufferState>(buffer), offset, data.size());
  }
  if (accept(device, queue.kind, queue.label, problems)) device.impl->write_buffer(buffer, offset, data);
}

// Judges each write alone: a refused one is reported and left out, and the others still go to the
// back end in their given order. submit(), in contrast, takes all of its command buffers or none.
void Queue::write_buffers(std::span<const BufferWrite> writes, std::size_t threads) const {
  auto& queue = state_of<QueueState>(*this);
  auto& device = queue.device_state();
  std::vector<BufferWrite> accepted;
  accepted.reserve(writes.size());
  for (const BufferWrite& write : writes) {
    Problems problems;
    usable(problems, device);
    static const Buffer none;
    // A write without a buffer pointer is checked as an empty handle, so it goes through the same
    // test as other unusable destinations.
    if (validate::object(problems, write.buffer ? *write.buffer : none, device, "destination")) {
      std::lock_guard lock(device.mutex);
      validate::write_buffer(problems, state_of<BufferState>(*write.buffer), write.offset, write.bytes());
    }
    if (accept(device, queue.kind, queue.label, problems)) accepted.push_back(write);
  }
  if (!accepted.empty()) device.impl->write_buffers(accepted, std::max<std::size_t>(threads, 1));
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) const {
  auto& queue = state_of<QueueState>(*this);
  auto& device = queue.device_state();
  Problems problems;
  usable(problems, device);
  validate::write_texture(problems, device, destination, data.size(), layout, size);
  if (accept(device, queue.kind, queue.label, problems)) device.impl->write_texture(destination, data, layout, size);
}

// Lets `fill` produce the texels instead of copying from the caller's memory, with rows and layers
// packed without gaps. For a texel of 4 bytes and a size of 16 x 8 x 2, a row takes 64 bytes and
// the whole 64 * 8 * 2 = 1024.
void Queue::write_texture_with(const TexelCopyTextureInfo& destination, const Extent3d& size,
                               const TexelFill& fill) const {
  auto& queue = state_of<QueueState>(*this);
  auto& device = queue.device_state();
  Problems problems;
  usable(problems, device);
  // The layout follows from the texture's format; a missing or foreign texture is refused below
  // before its format matters.
  const std::uint64_t texel = destination.texture ? texture_format_block(destination.texture.format()).bytes : 0;
  const TexelCopyBufferLayout layout{0, static_cast<std::uint32_t>(texel * size.width), size.height};
  // Widened before multiplying, because row bytes times height times layers can exceed 32 bits for
  // a large texture.
  const std::uint64_t bytes = std::uint64_t{layout.bytes_per_row} * size.height * size.depth_or_array_layers;
  validate::write_texture(problems, device, destination, bytes, layout, size);
  if (accept(device, queue.kind, queue.label, problems))
    device.impl->write_texture_with(destination, layout, size, static_cast<std::size_t>(bytes), fill);
}

SubmissionIndex Queue::submit(std::span<const CommandBuffer> command_buffers) const {
  auto& queue = state_of<QueueState>(*this);
  auto& device = queue.device_state();
  // Held until the back end has taken the work, so that submissions reach it in the order of their
  // indices. poll() relies on that order when it treats every index up to the completed one as
  // done. This mutex is taken before the device mutex.
  std::lock_guard submitting(device.submit_mutex);
  Problems problems;
  usable(problems, device);
  SubmissionIndex index;
  {
    std::lock_guard lock(device.mutex);
    for (const CommandBuffer& cb : command_buffers) {
      if (!validate::object(problems, cb, device, "submitted")) continue;
      const auto& s = state_of<CommandBufferState>(cb);
      if (s.submitted) problems.push_back(fmt::format("command buffer \"{}\" was already submitted", s.label));
      for (const ObjectRef& b : s.buffers) {
        const auto& buffer = static_cast<const BufferState&>(*b->object);
        // A pending mapping blocks the submission as well as a finished one, since the GPU must
        // not use a buffer that the CPU has been promised.
        if (buffer.map_state != MapState::Unmapped) {
          problems.push_back(
              fmt::format("buffer \"{}\" is mapped while command buffer \"{}\" uses it", buffer.label, s.label));
        }
      }
    }
    // An index is drawn only when the entire list passes, so a refused submission uses up no
    // number and marks nothing. Checks and stamps share one lock, which keeps a map_async() on
    // another thread from slipping in between them.
    if (problems.empty()) {
      index = SubmissionIndex{++device.submissions};
      for (const CommandBuffer& cb : command_buffers) {
        auto& s = state_of<CommandBufferState>(cb);
        s.submitted = true;
        for (const ObjectRef& b : s.buffers) static_cast<BufferState&>(*b->object).last_submission = index;
      }
    }
  }
  if (!accept(device, queue.kind, queue.label, problems)) return {};
  device.impl->submit(command_buffers, index);
  return index;
}

SubmissionIndex Queue::submit(std::initializer_list<CommandBuffer> command_buffers) const {
  return submit(std::span<const CommandBuffer>(command_buffers.begin(), command_buffers.size()));
}

// ---- buffers ----

std::uint64_t Buffer::size() const { return state_of<BufferState>(*this).descriptor.size; }
BufferUsage Buffer::usage() const { return state_of<BufferState>(*this).descriptor.usage; }

// The callback is answered by a later poll(), even for a refused request, so callers see one path
// for success and failure. The broken rules go to the validation handler too, after the lock is
// released.
void Buffer::map_async(MapMode, MapCallback callback) const {
  auto& buffer = state_of<BufferState>(*this);
  auto& device = buffer.device_state();
  Problems problems;
  usable(problems, device);
  bool lost = false;
  {
    std::lock_guard lock(device.mutex);
    if (!buffer.valid) problems.push_back("the buffer is invalid");
    if (!contains(buffer.descriptor.usage, BufferUsage::MapRead)) problems.push_back("the buffer lacks map-read usage");
    if (buffer.map_state != MapState::Unmapped) problems.push_back("the buffer is already mapped or being mapped");
    lost = device.lost.has_value();
    if (!lost) {
      // A refused mapping is answered by the next poll, like a granted one.
      PendingMap pending{&buffer, std::move(callback), std::nullopt};
      if (problems.empty()) {
        buffer.map_state = MapState::Pending;
      } else {
        pending.failure = Error::msg("the buffer cannot be mapped");
      }
      device.pending_maps.push_back(std::move(pending));
    }
  }
  // A lost device is never polled successfully again, so its answer cannot wait for a poll.
  if (lost) callback(fail("GPU device is lost"));
  accept(device, buffer.kind, buffer.label, problems);
}

// The span points into the back end's mapping and ends with unmap(). On a buffer that is not
// mapped, the result is an empty span after a report.
std::span<const std::uint8_t> Buffer::get_mapped_range() const {
  auto& buffer = state_of<BufferState>(*this);
  auto& device = buffer.device_state();
  Problems problems;
  {
    std::lock_guard lock(device.mutex);
    if (buffer.map_state == MapState::Mapped) return buffer.mapped;
    problems.push_back("the buffer is not mapped");
  }
  accept(device, buffer.kind, buffer.label, problems);
  return {};
}

// Ends a mapping or calls off a pending one, and does nothing to an unmapped buffer. A called-off
// request stays in the queue with a failure, so its callback is still answered by the next poll.
void Buffer::unmap() const {
  auto& buffer = state_of<BufferState>(*this);
  auto& device = buffer.device_state();
  std::lock_guard lock(device.mutex);
  if (buffer.map_state == MapState::Mapped) {
    buffer.impl->unmap();
    buffer.mapped = {};
  } else if (buffer.map_state == MapState::Pending) {
    for (PendingMap& p : device.pending_maps) {
      // A request that has already failed keeps its own reason. Since the buffer counts as
      // unmapped at once, it can be mapped again before that poll; the old and the new entry then
      // sit side by side.
      if (p.buffer == &buffer && !p.failure) p.failure = Error::msg("the mapping was aborted by unmap");
    }
  }
  buffer.map_state = MapState::Unmapped;
}

// ---- textures ----

TextureView Texture::create_view(const TextureViewDescriptor& descriptor) const {
  auto& texture = state_of<TextureState>(*this);
  auto& device = texture.device_state();
  // A view without a label takes its texture's, so messages about it still name something. The
  // reference set below keeps the texture alive for as long as the view.
  auto* state = new TextureViewState(descriptor.label.empty() ? texture.label : descriptor.label, texture.device);
  TextureView view = wrap<TextureView>(state);
  state->texture = ref();
  Problems problems;
  usable(problems, device);
  if (!texture.valid) {
    problems.push_back(fmt::format("texture \"{}\" is invalid", texture.label));
  } else {
    validate::texture_view(problems, texture.descriptor, descriptor, state->descriptor);
  }
  // Set after validation, which fills `state->descriptor` and could replace a label written
  // earlier. The back end is given this filled-in descriptor, not the caller's.
  state->descriptor.label = state->label;
  if (accept(device, state->kind, state->label, problems))
    adopt(device, *state, texture.impl->create_view(state->descriptor));
  return view;
}

Extent3d Texture::size() const { return state_of<TextureState>(*this).descriptor.size; }
TextureFormat Texture::format() const { return state_of<TextureState>(*this).descriptor.format; }
TextureUsage Texture::usage() const { return state_of<TextureState>(*this).descriptor.usage; }

Texture TextureView::texture() const { return Texture(state_of<TextureViewState>(*this).texture); }
TextureFormat TextureView::format() const { return state_of<TextureViewState>(*this).descriptor.format; }
TextureViewDimension TextureView::dimension() const { return state_of<TextureViewState>(*this).descriptor.dimension; }

// ---- encoders ----

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) const {
  auto& encoder = state_of<CommandEncoderState>(*this);
  auto& device = encoder.device_state();
  auto* state = new RenderPassState(descriptor.label, encoder.device);
  RenderPass pass = wrap<RenderPass>(state);
  state->encoder = ref();
  Problems problems;
  usable(problems, device);
  if (encoder.valid) encoder_open(problems, encoder);
  validate::render_pass(problems, device, descriptor, state->attachment_size);
  // An invalid encoder was reported when it was made, so its passes are returned invalid without
  // further messages. Formats and attachments are recorded below only for an accepted pass.
  if (!encoder.valid || !accept(device, state->kind, state->label, problems)) return pass;
  for (const RenderPassColorAttachment& c : descriptor.color_attachments) {
    state->render.color_formats.push_back(c.view.format());
    encoder.use(c.view);
  }
  if (descriptor.depth_stencil_attachment) {
    state->render.depth_format = descriptor.depth_stencil_attachment->view.format();
    encoder.use(descriptor.depth_stencil_attachment->view);
  }
  state->impl = encoder.impl->begin_render_pass(descriptor);
  state->valid = true;
  // Locks the encoder itself until RenderPass::end(): copies, a second pass and finish() are
  // refused while this is set.
  encoder.pass_open = true;
  return pass;
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                                            const Extent3d& size) const {
  auto& encoder = state_of<CommandEncoderState>(*this);
  auto& device = encoder.device_state();
  if (!encoder.valid) return;
  Problems problems;
  usable(problems, device);
  encoder_open(problems, encoder);
  validate::copy_texture_to_buffer(problems, device, source, destination, size);
  if (!accept(device, encoder.kind, encoder.label, problems)) return;
  // `use` and `use_buffer` put the objects on the lists that finish() hands over; submit() finds
  // the destination buffer there and refuses the submission while it is mapped.
  encoder.use(source.texture);
  encoder.use_buffer(destination.buffer);
  encoder.impl->copy_texture_to_buffer(source, destination, size);
}

CommandBuffer CommandEncoder::finish() const {
  auto& encoder = state_of<CommandEncoderState>(*this);
  auto& device = encoder.device_state();
  auto* state = new CommandBufferState(encoder.label, encoder.device);
  CommandBuffer buffer = wrap<CommandBuffer>(state);
  if (!encoder.valid) return buffer;
  Problems problems;
  usable(problems, device);
  encoder_open(problems, encoder);
  // A refusal here, for example over an open pass, leaves the encoder unfinished with its
  // recordings intact, so finish() can be called again once the pass has ended.
  if (!accept(device, encoder.kind, encoder.label, problems)) return buffer;
  encoder.finished = true;
  // The lists move to the command buffer, which keeps the recorded objects alive after the encoder
  // is gone. `finished` is set before the back end is asked, so the encoder stays closed even if
  // the back end refuses.
  state->used = std::move(encoder.used);
  state->buffers = std::move(encoder.buffers);
  adopt(device, *state, encoder.impl->finish());
  return buffer;
}

// Like the other RenderCommands calls, does nothing on an invalid pass or bundle encoder: the
// fault was reported when it was made, and a message for each command would bury it.
void RenderCommands::set_pipeline(const RenderPipeline& pipeline) const {
  if (auto recorder = recorder_of(*this)) recorder->set_pipeline(pipeline);
}

void RenderCommands::set_bind_group(std::uint32_t index, const BindGroup& group) const {
  if (auto recorder = recorder_of(*this)) recorder->set_bind_group(index, group);
}

void RenderCommands::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer) const {
  if (auto recorder = recorder_of(*this)) recorder->set_vertex_buffer(slot, buffer);
}

void RenderCommands::set_index_buffer(const Buffer& buffer, IndexFormat format) const {
  if (auto recorder = recorder_of(*this)) recorder->set_index_buffer(buffer, format);
}

void RenderCommands::draw(Range vertices, Range instances) const {
  if (auto recorder = recorder_of(*this)) recorder->draw(vertices, instances);
}

void RenderCommands::draw_indexed(Range indices, std::int32_t base_vertex, Range instances) const {
  if (auto recorder = recorder_of(*this)) recorder->draw_indexed(indices, base_vertex, instances);
}

// Handled here and not in Recorder because it needs the attachment size, which begin_render_pass()
// works out and a bundle encoder lacks.
void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) const {
  auto& pass = state_of<RenderPassState>(*this);
  if (!pass.valid) return;
  Recorder recorder = pass_recorder(pass);
  Problems problems;
  if (!recorder.closed) validate::scissor_rect(problems, pass.attachment_size, x, y, width, height);
  if (recorder.check(problems)) pass.impl->set_scissor_rect(x, y, width, height);
}

void RenderPass::execute_bundles(std::span<const RenderBundle> bundles) const {
  auto& pass = state_of<RenderPassState>(*this);
  if (!pass.valid) return;
  Recorder recorder = pass_recorder(pass);
  Problems problems;
  if (!recorder.closed) {
    // The bundles are checked together before any is recorded, so one bad bundle keeps the whole
    // call from running.
    for (const RenderBundle& b : bundles) validate::execute_bundle(problems, pass.device_state(), pass.render, b);
  }
  if (!recorder.check(problems)) return;
  for (const RenderBundle& b : bundles) {
    const auto& bundle = state_of<RenderBundleState>(b);
    recorder.used.push_back(b.ref());
    // The buffers are copied, not moved, because a bundle may be executed again. Its other objects
    // need no copy: the reference added above keeps the bundle, and the bundle keeps them.
    recorder.buffers.insert(recorder.buffers.end(), bundle.buffers.begin(), bundle.buffers.end());
  }
  pass.impl->execute_bundles(bundles);
  // In WebGPU, running bundles clears the pass's pipeline, bind groups and buffers, so a later
  // draw in this pass has to set them again.
  pass.render.reset();
}

void RenderPass::end() const {
  auto& pass = state_of<RenderPassState>(*this);
  if (!pass.valid) return;
  Recorder recorder = pass_recorder(pass);
  Problems problems;
  if (!recorder.check(problems)) return;
  // From here on commands on the pass, a second end() included, are reported as coming after its
  // end, while the encoder accepts commands again.
  pass.ended = true;
  pass.encoder_state().pass_open = false;
  pass.impl->end();
}

RenderBundle RenderBundleEncoder::finish(const RenderBundleDescriptor& descriptor) const {
  auto& encoder = state_of<RenderBundleEncoderState>(*this);
  auto& device = encoder.device_state();
  auto* state = new RenderBundleState(descriptor.label.empty() ? encoder.label : descriptor.label, encoder.device);
  RenderBundle bundle = wrap<RenderBundle>(state);
  if (!encoder.valid) return bundle;
  Recorder recorder = bundle_recorder(encoder);
  Problems problems;
  usable(problems, device);
  if (!recorder.check(problems)) return bundle;
  encoder.finished = true;
  // The formats are copied so that a pass can be compared with the bundle. The lists are moved, as
  // the finished encoder has no more use for them.
  state->color_formats = encoder.render.color_formats;
  state->depth_format = encoder.render.depth_format;
  state->used = std::move(encoder.used);
  state->buffers = std::move(encoder.buffers);
  adopt(device, *state, encoder.impl->finish(RenderBundleDescriptor{state->label}));
  return bundle;
}

// ---- back-end access ----

namespace backend {

// These accessors do not check anything: the handle must hold an object with an implementation,
// since an invalid one has a null pointer here. Back ends use them on the handles inside
// descriptors that validation has already passed.
BufferImpl& impl(const Buffer& h) { return *state_of<BufferState>(h).impl; }
TextureImpl& impl(const Texture& h) { return *state_of<TextureState>(h).impl; }
TextureViewImpl& impl(const TextureView& h) { return *state_of<TextureViewState>(h).impl; }
SamplerImpl& impl(const Sampler& h) { return *state_of<SamplerState>(h).impl; }
BindGroupLayoutImpl& impl(const BindGroupLayout& h) { return *state_of<BindGroupLayoutState>(h).impl; }
BindGroupImpl& impl(const BindGroup& h) { return *state_of<BindGroupState>(h).impl; }
PipelineLayoutImpl& impl(const PipelineLayout& h) { return *state_of<PipelineLayoutState>(h).impl; }
ShaderModuleImpl& impl(const ShaderModule& h) { return *state_of<ShaderModuleState>(h).impl; }
RenderPipelineImpl& impl(const RenderPipeline& h) { return *state_of<RenderPipelineState>(h).impl; }
CommandBufferImpl& impl(const CommandBuffer& h) { return *state_of<CommandBufferState>(h).impl; }
RenderBundleImpl& impl(const RenderBundle& h) { return *state_of<RenderBundleState>(h).impl; }
DeviceImpl& impl(const Device& h) { return *state_of<DeviceState>(h).impl; }

}  // namespace backend

}  // namespace loam::gpu
