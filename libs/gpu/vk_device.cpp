/*
 * Runs the device's single Vulkan queue: it batches queue writes into one upload command buffer,
 * submits that ahead of the caller's command buffers and gives resources back once the GPU has
 * finished with them. Writes reserve staging memory and record copies into the open upload, which
 * the next numbered submission closes and carries. Each numbered submission signals a timeline
 * semaphore with its index, and the semaphore's counter tells submit and poll which deferred
 * releases, recorders and staging chunks are free again. The state behind this is shared under
 * queue_mutex_, which is not recursive, so helpers that expect it held must not be swapped for
 * methods that take it. init must succeed before the first submission, since it creates the
 * semaphore.
 */
#include "gpu/vk_device.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace loam::gpu::vk {
namespace {

// Queue writes are copied into chunks of this size, reused once their submission completes; a
// larger write gets a chunk of its own size. At this size the allocator gives each chunk memory of
// its own, so staging given back after a burst of writes leaves the process instead of staying in a
// shared block.
constexpr VkDeviceSize kStagingChunkSize = VkDeviceSize{16} << 20;
// Staging offsets suit every texel size and the 4-byte copy alignment.
constexpr VkDeviceSize kStagingAlignment = 16;

// Rounds up to a multiple of the alignment, which must not be zero: with 16, 100 becomes 112 and
// 112 stays 112.
VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// Takes over the VkDevice, which the destructor destroys, but only refers to the instance core,
// which must therefore outlive this object. The allocator is built from the member fn, so fn has
// to stay declared ahead of it.
VulkanDevice::VulkanDevice(const InstanceCore& instance_core, VkPhysicalDevice physical_device, VkDevice vk_device,
                           DeviceFunctions functions, std::uint32_t family,
                           const VkPhysicalDeviceMemoryProperties& memory, VkDeviceSize granularity,
                           backend::DeviceLostSink lost)
    : instance(instance_core),
      fn(functions),
      physical(physical_device),
      device(vk_device),
      queue_family(family),
      allocator(std::make_unique<Allocator>(fn, vk_device, memory, granularity)),
      lost_(std::move(lost)) {
  fn.vkGetDeviceQueue(device, queue_family, 0, &queue);
}

Result<void> VulkanDevice::init() {
  VkSemaphoreTypeCreateInfo type{};
  type.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  // Zero stands for nothing submitted, matching the initial submitted_. A timeline value may only
  // grow, so the first submission index has to be at least 1.
  type.initialValue = 0;
  VkSemaphoreCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  info.pNext = &type;
  if (VkResult r = fn.vkCreateSemaphore(device, &info, nullptr, &timeline_); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateSemaphore", r));
  }
  return {};
}

// The order matters: releases run first, because they can hand recorders and allocations back,
// then the pools go, then the allocator, and the device last because everything before it needs a
// live device.
VulkanDevice::~VulkanDevice() {
  fn.vkDeviceWaitIdle(device);
  {
    std::lock_guard lock(queue_mutex_);
    // An open upload was never submitted, so no completion will ever return its recorder; it is
    // ended and recycled by hand to be destroyed with the others.
    if (upload_) {
      fn.vkEndCommandBuffer(upload_->commands);
      recycle(*upload_);
      upload_.reset();
    }
    // The largest value counts every submission as completed, including one that was only
    // expected, so no release and no chunk in flight is left behind.
    complete(std::numeric_limits<std::uint64_t>::max());
    if (staging_current_) destroy_staging_chunk(*staging_current_);
    for (StagingChunk& c : staging_free_) destroy_staging_chunk(c);
  }
  // Destroying a pool also frees the command buffer allocated from it.
  for (const Recorder& r : free_recorders_) fn.vkDestroyCommandPool(device, r.pool, nullptr);
  for (VkDescriptorPool p : descriptor_pools) fn.vkDestroyDescriptorPool(device, p, nullptr);
  if (timeline_ != VK_NULL_HANDLE) fn.vkDestroySemaphore(device, timeline_, nullptr);
  allocator.reset();
  fn.vkDestroyDevice(device, nullptr);
}

void VulkanDevice::name(VkObjectType type, std::uint64_t handle, std::string_view label) const {
  if (instance.fn.vkSetDebugUtilsObjectNameEXT == nullptr || label.empty()) return;
  // Vulkan wants a terminated string, which a string_view does not promise, so the label is
  // copied.
  const std::string text(label);
  VkDebugUtilsObjectNameInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = text.c_str();
  instance.fn.vkSetDebugUtilsObjectNameEXT(device, &info);
}

void VulkanDevice::full_barrier(VkCommandBuffer commands, bool host_reads) const {
  VkMemoryBarrier2 barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER_2;
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  // Only earlier writes need their results made available. For earlier reads, waiting for their
  // stages is enough to keep a later write from overtaking them.
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  if (host_reads) {
    // ALL_COMMANDS covers work on the queue but not the host, so reads through a mapping need the
    // host stage named as well.
    barrier.dstStageMask |= VK_PIPELINE_STAGE_2_HOST_BIT;
    barrier.dstAccessMask |= VK_ACCESS_2_HOST_READ_BIT;
  }
  VkDependencyInfo dependency{};
  dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
  dependency.memoryBarrierCount = 1;
  dependency.pMemoryBarriers = &barrier;
  fn.vkCmdPipelineBarrier2(commands, &dependency);
}

// ---- recorders ----

Result<Recorder> VulkanDevice::take_recorder() {
  Recorder r;
  {
    // The lock covers only the pop; creating a pool or beginning a buffer works on a recorder
    // nobody else holds.
    std::lock_guard lock(recorder_mutex_);
    if (!free_recorders_.empty()) {
      r = free_recorders_.back();
      free_recorders_.pop_back();
    }
  }
  // The pool is still null only when the free list was empty. A recycled recorder skips creation
  // and goes straight to being begun.
  if (r.pool == VK_NULL_HANDLE) {
    VkCommandPoolCreateInfo pool{};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = queue_family;
    if (VkResult res = fn.vkCreateCommandPool(device, &pool, nullptr, &r.pool); res != VK_SUCCESS) {
      return std::unexpected(vk_error("vkCreateCommandPool", res));
    }
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = r.pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (VkResult res = fn.vkAllocateCommandBuffers(device, &info, &r.commands); res != VK_SUCCESS) {
      fn.vkDestroyCommandPool(device, r.pool, nullptr);
      return std::unexpected(vk_error("vkAllocateCommandBuffers", res));
    }
  }
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  if (VkResult res = fn.vkBeginCommandBuffer(r.commands, &begin); res != VK_SUCCESS) {
    recycle(r);
    return std::unexpected(vk_error("vkBeginCommandBuffer", res));
  }
  return r;
}

// The GPU must be done with the recorder. The pool is made without the flag for resetting single
// command buffers, so resetting the whole pool is what makes its buffer ready to begin again.
void VulkanDevice::recycle(Recorder recorder) {
  fn.vkResetCommandPool(device, recorder.pool, 0);
  // This lock can be taken while queue_mutex_ is held, as when complete runs releases, so code
  // holding recorder_mutex_ must never take queue_mutex_.
  std::lock_guard lock(recorder_mutex_);
  free_recorders_.push_back(recorder);
}

// ---- deferred work ----

void VulkanDevice::defer(std::function<void()> release) {
  std::lock_guard lock(queue_mutex_);
  // An open upload may already use the object and will go out with the next submission. With
  // submitted_ at 7 the release waits for 7, or for 8 while an upload is open. This relies on
  // submission indices rising by one.
  garbage_.push_back({submitted_ + (upload_ ? 1 : 0), std::move(release)});
}

std::uint64_t VulkanDevice::submissions_made() {
  std::lock_guard lock(queue_mutex_);
  return submissions_;
}

std::size_t VulkanDevice::pending_releases() {
  std::lock_guard lock(queue_mutex_);
  // The chunk currently being filled is not counted, as no submission holds it yet.
  return garbage_.size() + staging_in_flight_.size();
}

// Called with queue_mutex_ held, so a release must not call defer or anything else that takes that
// lock.
void VulkanDevice::complete(std::uint64_t completed) {
  while (!garbage_.empty() && garbage_.front().after <= completed) {
    garbage_.front().release();
    garbage_.pop_front();
  }
  // Entries are queued in order of `after` except across an upload; finish the stragglers too.
  std::erase_if(garbage_, [&](Garbage& g) {
    if (g.after > completed) return false;
    g.release();
    return true;
  });
  // Chunks still in use move to the front, so the finished ones form one tail that can be moved to
  // the free list and erased together.
  auto done = std::stable_partition(staging_in_flight_.begin(), staging_in_flight_.end(),
                                    [&](const StagingChunk& c) { return c.submission > completed; });
  const auto now = backend::StagingClock::now();
  for (auto it = done; it != staging_in_flight_.end(); ++it) {
    it->used = 0;
    it->idle_since = now;
    staging_free_.push_back(*it);
  }
  staging_in_flight_.erase(done, staging_in_flight_.end());
  backend::trim_idle_staging(staging_free_, now, [&](StagingChunk& c) { destroy_staging_chunk(c); });
}

void VulkanDevice::report_lost(VkResult result) {
  // The exchange comes second so that other results leave the flag alone, and it lets just one
  // thread deliver the report however many see the loss.
  if (result != VK_ERROR_DEVICE_LOST || lost_reported_.exchange(true)) return;
  lost_(DeviceLostReason::Unknown, "the Vulkan device was lost (VK_ERROR_DEVICE_LOST)");
}

// ---- staging and queue writes ----

Result<VulkanDevice::StagingChunk> VulkanDevice::new_staging_chunk(VkDeviceSize size) {
  StagingChunk c;
  c.size = size;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (VkResult r = fn.vkCreateBuffer(device, &info, nullptr, &c.buffer); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateBuffer", r));
  }
  VkMemoryRequirements requirements;
  fn.vkGetBufferMemoryRequirements(device, c.buffer, &requirements);
  auto memory = allocator->allocate(requirements, MemoryUse::Upload);
  if (!memory) {
    // The buffer has no owner yet, so a failed allocation must destroy it here.
    fn.vkDestroyBuffer(device, c.buffer, nullptr);
    return std::unexpected(std::move(memory).error());
  }
  c.memory = *memory;
  fn.vkBindBufferMemory(device, c.buffer, c.memory.memory, c.memory.offset);
  name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(c.buffer), "staging");
  return c;
}

// The GPU must no longer read the chunk. The caller also has to drop its own record of it, since
// the handles in it are dead afterwards.
void VulkanDevice::destroy_staging_chunk(StagingChunk& chunk) {
  fn.vkDestroyBuffer(device, chunk.buffer, nullptr);
  allocator->release(chunk.memory);
}

Result<StagingSpan> VulkanDevice::reserve_staging(VkDeviceSize size) {
  // With 100 bytes used, a 50-byte write would start at 112 and end at 162; if that end passes the
  // chunk's size, the chunk is retired and another one takes its place.
  if (staging_current_ && align_up(staging_current_->used, kStagingAlignment) + size > staging_current_->size) {
    // The copies out of this chunk sit in the open upload, so the next numbered submission is the
    // earliest that can free it.
    staging_current_->submission = submitted_ + 1;
    staging_in_flight_.push_back(*staging_current_);
    staging_current_.reset();
  }
  if (!staging_current_) {
    const auto fits = backend::latest_idle_fitting(staging_free_, size);
    if (fits != staging_free_.end()) {
      // Copied out before the erase, which invalidates the iterator.
      staging_current_ = *fits;
      staging_free_.erase(fits);
    } else {
      // A 1 KiB write still gets a 16 MiB chunk that later writes share, while a 40 MiB write gets
      // exactly 40 MiB.
      staging_current_ = LOAM_TRY(new_staging_chunk(std::max(size, kStagingChunkSize)));
    }
  }
  StagingChunk& c = *staging_current_;
  const VkDeviceSize offset = align_up(c.used, kStagingAlignment);
  c.used = offset + size;
  return StagingSpan{c.buffer, offset, c.memory.mapped + offset};
}

Result<VkCommandBuffer> VulkanDevice::upload_commands() {
  if (!upload_) {
    upload_ = LOAM_TRY(take_recorder());
    // Serials start at 1, so a buffer's initial 0 means it was never written through an upload.
    // Moving on also makes the marks left by earlier uploads stale without visiting the buffers.
    ++upload_serial_;
    // Writes wait for every earlier submission that may still read what they overwrite.
    full_barrier(upload_->commands);
  }
  return upload_->commands;
}

// The callback runs under queue_mutex_, which keeps the upload from being submitted half recorded;
// it must not call back into methods that take the lock.
void VulkanDevice::record_upload(const std::function<void(VkCommandBuffer)>& record) {
  std::lock_guard lock(queue_mutex_);
  auto commands = upload_commands();
  if (!commands) {
    fatal(fmt::format("cannot record GPU uploads: {}", commands.error().to_string()));
  }
  record(*commands);
}

std::uint8_t* VulkanDevice::unused_mapping(const VulkanBuffer& target, std::uint64_t offset) const {
  // Without coherent memory the bytes would need an explicit flush, which this path does not do.
  if (target.memory.mapped == nullptr || !target.memory.coherent) return nullptr;
  // A submission made since the buffer was created may read it; a copy waiting in the upload would
  // land after the bytes and over them.
  if (target.created_at != submissions_ || (upload_ && target.upload_serial == upload_serial_)) return nullptr;
  return target.memory.mapped + offset;
}

Result<std::uint8_t*> VulkanDevice::stage_buffer_copy(VulkanBuffer& target, std::uint64_t offset, std::size_t size) {
  // A buffer nothing has used yet takes the bytes in its own memory where it is mapped, as on a device
  // whose memory is the host's: a world's first meshes are gigabytes, which staging would have written
  // twice and faulted in twice.
  if (std::uint8_t* direct = unused_mapping(target, offset)) return direct;
  // Staging is reserved before the command buffer is touched, so a failed reservation leaves no
  // copy recorded.
  const StagingSpan span = LOAM_TRY(reserve_staging(size));
  const VkCommandBuffer commands = LOAM_TRY(upload_commands());
  // Two writes to one range keep their order only with a barrier between them.
  full_barrier(commands);
  const VkBufferCopy region{span.offset, offset, size};
  fn.vkCmdCopyBuffer(commands, span.buffer, target.buffer, 1, &region);
  // Marks the open upload as the one holding the buffer's last write, which finish_writes_to and
  // unused_mapping check.
  target.upload_serial = upload_serial_;
  return span.bytes;
}

Result<void> VulkanDevice::stage_buffer_write(VulkanBuffer& target, std::uint64_t offset,
                                              std::span<const std::uint8_t> data) {
  std::lock_guard lock(queue_mutex_);
  // The copy is recorded before its bytes exist. That works because the lock taken above keeps the
  // upload from being submitted until the memcpy is done.
  std::uint8_t* staged = LOAM_TRY(stage_buffer_copy(target, offset, data.size()));
  std::memcpy(staged, data.data(), data.size());
  return {};
}

Result<void> VulkanDevice::finish_writes_to(const VulkanBuffer& buffer) {
  std::lock_guard lock(queue_mutex_);
  // Either nothing is waiting or the last write went out with an earlier upload, so there is
  // nothing to hurry.
  if (!upload_ || buffer.upload_serial != upload_serial_) return {};
  // Taking the upload out first means the next write opens a new one with a new serial. The
  // staging chunk stays current and is retired as usual with a later numbered submission.
  const Recorder upload = *std::exchange(upload_, std::nullopt);
  full_barrier(upload.commands, true);
  fn.vkEndCommandBuffer(upload.commands);
  VkCommandBufferSubmitInfo commands{};
  commands.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
  commands.commandBuffer = upload.commands;
  VkSubmitInfo2 info{};
  info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
  info.commandBufferInfoCount = 1;
  info.pCommandBufferInfos = &commands;
  // Outside the numbered submissions: nothing else waits for it, so the queue is simply drained.
  VkResult r = fn.vkQueueSubmit2(queue, 1, &info, VK_NULL_HANDLE);
  // Counted although it signals no index: unused_mapping must know that the queue has been given
  // work since a buffer was created.
  ++submissions_;
  if (r == VK_SUCCESS) r = fn.vkQueueWaitIdle(queue);
  // The queue has been drained, so the recorder can be reset at once instead of through garbage_.
  recycle(upload);
  if (r != VK_SUCCESS) return std::unexpected(vk_error("vkQueueSubmit2", r));
  return {};
}

VkResult VulkanDevice::submit_unnumbered(const VkSubmitInfo2& info, VkFence fence) {
  VkResult r;
  {
    std::lock_guard lock(queue_mutex_);
    r = fn.vkQueueSubmit2(queue, 1, &info, fence);
    ++submissions_;
  }
  report_lost(r);
  return r;
}

VkResult VulkanDevice::present(const VkPresentInfoKHR& info) {
  VkResult r;
  {
    std::lock_guard lock(queue_mutex_);
    // Not added to submissions_, since presenting runs no command buffer that could read a buffer.
    r = fn.vkQueuePresentKHR(queue, &info);
  }
  report_lost(r);
  return r;
}

void VulkanDevice::wait_queue_idle() {
  VkResult r;
  {
    std::lock_guard lock(queue_mutex_);
    r = fn.vkQueueWaitIdle(queue);
  }
  report_lost(r);
}

void VulkanDevice::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
  // Vulkan does not allow a copy region of size zero, so an empty write must stop before one is
  // recorded.
  if (data.empty()) return;
  auto written = stage_buffer_write(static_cast<VulkanBuffer&>(backend::impl(buffer)), offset, data);
  if (!written) fatal(fmt::format("cannot stage a GPU buffer write: {}", written.error().to_string()));
}

void VulkanDevice::write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t threads) {
  // Held until the bytes are in: no submission can take the recorded copies before then.
  std::lock_guard lock(queue_mutex_);
  // The callback uses stage_buffer_copy rather than stage_buffer_write, which would lock the mutex
  // already held here.
  backend::write_staged(writes, threads, [&](const Queue::BufferWrite& write) {
    auto staged = stage_buffer_copy(static_cast<VulkanBuffer&>(backend::impl(*write.buffer)), write.offset,
                                    static_cast<std::size_t>(write.bytes()));
    if (!staged) fatal(fmt::format("cannot stage a GPU buffer write: {}", staged.error().to_string()));
    return *staged;
  });
}

void VulkanDevice::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                                 const TexelCopyBufferLayout& layout, const Extent3d& size) {
  const auto& target = static_cast<const VulkanTexture&>(backend::impl(destination.texture));
  const std::size_t row = std::size_t{size.width} * texture_format_block(target.format).bytes;
  // Zero means the images follow each other without spare rows.
  const std::size_t rows_per_image = layout.rows_per_image == 0 ? size.height : layout.rows_per_image;
  const std::uint8_t* source = data.data() + layout.offset;
  stage_texture_write(destination, size, [&](std::uint8_t* out, std::size_t total) {
    // Rows are packed tightly: the caller's row pitch need not be a whole number of texels, which a
    // buffer-to-image copy needs.
    if (layout.bytes_per_row == row && rows_per_image == size.height) {
      std::memcpy(out, source, total);
      return;
    }
    for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
      for (std::uint32_t y = 0; y < size.height; ++y) {
        // For 3 texels of 4 bytes and a pitch of 256, row 1 is read from byte 256 but written at
        // byte 12. Layers are rows_per_image rows apart in the source and directly adjacent in
        // staging.
        std::memcpy(out, source + (z * rows_per_image + y) * std::size_t{layout.bytes_per_row}, row);
        out += row;
      }
    }
  });
}

void VulkanDevice::write_texture_with(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout&,
                                      const Extent3d& size, std::size_t bytes, const Queue::TexelFill& fill) {
  // Filled straight into the staging memory the copy reads.
  stage_texture_write(destination, size, [&](std::uint8_t* out, std::size_t total) {
    // The layout is ignored, so fill has to produce tightly packed rows itself. Capping the length
    // keeps it inside the reserved bytes.
    fill({out, std::min(bytes, total)});
  });
}

void VulkanDevice::stage_texture_write(const TexelCopyTextureInfo& destination, const Extent3d& size,
                                       const std::function<void(std::uint8_t*, std::size_t)>& write) {
  // Vulkan requires non-zero extents and layer counts in a copy.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  auto& target = static_cast<VulkanTexture&>(backend::impl(destination.texture));
  const std::size_t texel = texture_format_block(target.format).bytes;
  // The first factor is widened, so the product is computed in size_t: 64 by 64 texels of 4 bytes
  // in 6 layers give 98304 bytes.
  const std::size_t total = std::size_t{size.width} * texel * size.height * size.depth_or_array_layers;
  std::lock_guard lock(queue_mutex_);
  auto span = reserve_staging(total);
  // A staging error is passed on in place of the command buffer, so the single check below covers
  // both steps.
  auto commands = span ? upload_commands() : std::unexpected(span.error());
  if (!commands) fatal(fmt::format("cannot stage a GPU texture write: {}", commands.error().to_string()));
  write(span->bytes, total);
  full_barrier(*commands);
  // Row length and image height stay zero, which tells Vulkan that the staged rows are tightly
  // packed. Depth counts as array layers starting at origin.z, hence the extent's depth of 1.
  VkBufferImageCopy region{};
  region.bufferOffset = span->offset;
  region.imageSubresource = {aspect_of(target.format), 0, destination.origin.z, size.depth_or_array_layers};
  region.imageOffset = {static_cast<std::int32_t>(destination.origin.x),
                        static_cast<std::int32_t>(destination.origin.y), 0};
  region.imageExtent = {size.width, size.height, 1};
  fn.vkCmdCopyBufferToImage(*commands, span->buffer, target.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
}

// ---- submission ----

void VulkanDevice::submit(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) {
  // The loss is reported after the queue lock is released: the report takes the front end's lock,
  // which mapping holds while it takes this one.
  const VkResult r = submit_locked(command_buffers, index);
  if (r != VK_SUCCESS) report_lost(r);
}

VkResult VulkanDevice::submit_locked(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) {
  std::vector<VkCommandBufferSubmitInfo> infos;
  std::lock_guard lock(queue_mutex_);
  std::optional<Recorder> upload = std::exchange(upload_, std::nullopt);
  if (upload) {
    // Makes the uploaded data visible to the command buffers that follow in the same submission;
    // the upload has to be first in the list for that.
    full_barrier(upload->commands);
    fn.vkEndCommandBuffer(upload->commands);
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, upload->commands, 0});
  }
  for (const CommandBuffer& cb : command_buffers) {
    infos.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, command_buffer_of(cb), 0});
  }
  VkSemaphoreSubmitInfo signal{};
  signal.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
  signal.semaphore = timeline_;
  signal.value = index.value;
  signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 info{};
  info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
  info.commandBufferInfoCount = static_cast<std::uint32_t>(infos.size());
  info.pCommandBufferInfos = infos.data();
  info.signalSemaphoreInfoCount = 1;
  info.pSignalSemaphoreInfos = &signal;
  const VkResult r = fn.vkQueueSubmit2(queue, 1, &info, VK_NULL_HANDLE);
  // Later calls to defer and reserve_staging derive their waiting points from this value, so it
  // has to move under the same lock as the submission.
  submitted_ = index.value;
  ++submissions_;
  if (staging_current_) {
    // Retired even when partly empty, because the submitted copies may still be reading it.
    staging_current_->submission = index.value;
    staging_in_flight_.push_back(*staging_current_);
    staging_current_.reset();
  }
  // The GPU is still to run this command buffer, so its pool is reset only after this index
  // completes.
  if (upload) garbage_.push_back({index.value, [this, recorder = *upload] { recycle(recorder); }});
  // A frame loop never polls: what earlier submissions held is given back here once the GPU is done
  // with it, so released objects, recorders and staging stay bounded by the frames in flight.
  std::uint64_t completed = 0;
  if (r == VK_SUCCESS && fn.vkGetSemaphoreCounterValue(device, timeline_, &completed) == VK_SUCCESS)
    complete(completed);
  return r;
}

Result<SubmissionIndex> VulkanDevice::poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) {
  std::uint64_t target = 0;
  {
    std::lock_guard lock(queue_mutex_);
    // A submission that was never made cannot complete; waiting for it would only time out.
    if (wait_for) target = std::min(wait_for->value, submitted_);
  }
  if (target > 0) {
    VkSemaphoreWaitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    info.semaphoreCount = 1;
    info.pSemaphores = &timeline_;
    info.pValues = &target;
    // A negative timeout becomes zero, which checks once without blocking. The lock is not held
    // during the wait, so other threads can keep submitting.
    const std::uint64_t nanoseconds = static_cast<std::uint64_t>(std::max<Timeout::rep>(timeout.count(), 0));
    const VkResult r = fn.vkWaitSemaphores(device, &info, nanoseconds);
    if (r == VK_TIMEOUT) {
      return fail(fmt::format("submission {} did not complete within {} ms", target,
                              std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
    }
    if (r != VK_SUCCESS) {
      report_lost(r);
      return std::unexpected(vk_error("vkWaitSemaphores", r));
    }
  }
  std::uint64_t completed = 0;
  // Read afresh because the GPU may have passed the target by now; the caller gets the real
  // progress, and everything up to it is released.
  if (VkResult r = fn.vkGetSemaphoreCounterValue(device, timeline_, &completed); r != VK_SUCCESS) {
    report_lost(r);
    return std::unexpected(vk_error("vkGetSemaphoreCounterValue", r));
  }
  std::lock_guard lock(queue_mutex_);
  complete(completed);
  return SubmissionIndex{completed};
}

void VulkanDevice::destroy() {
  fn.vkDeviceWaitIdle(device);
  std::lock_guard lock(queue_mutex_);
  // Releases that wait on a still open upload belong to submitted_ + 1 and stay queued, because
  // the upload may refer to their objects; the destructor runs them if no later submission does.
  complete(submitted_);
}

}  // namespace loam::gpu::vk
