/*
 * Presents rendered frames to a window through a Vulkan swapchain. Surface creation checks that
 * the window and loader support it and yields an object that must be configured before images can
 * be acquired. Configuring builds the swapchain, with semaphores, a fence and two recorded command
 * buffers for each image. A frame then runs as acquire, the caller's own submissions, and present,
 * with at most one image held at a time. A lost, hidden or resized window is reported as a status
 * by the next acquisition, which tells the caller when to configure again.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "gpu/vk_device.h"

namespace loam::gpu::vk {
namespace {

// Each of these builds on VK_KHR_surface, which is looked up separately. The order here is the
// order in which the supported ones are returned.
constexpr std::array<std::string_view, 5> kWindowSystems = {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                                            "VK_KHR_wayland_surface", "VK_KHR_win32_surface",
                                                            "VK_EXT_metal_surface"};
// An acquisition waits this long for an image before it reports a time-out.
constexpr std::uint64_t kAcquireTimeoutNanoseconds = 1'000'000'000;
// For fence waits on work known to have been submitted, where a time-out would have no useful
// meaning.
constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

// Inverts vk_format() by trying every TextureFormat value, so the enumerators must run without
// gaps from 0 to kTextureFormatCount - 1. A Vulkan format with no counterpart gives nullopt, which
// makes capabilities() leave it out.
std::optional<TextureFormat> texture_format_of(VkFormat format) {
  for (std::size_t i = 0; i < kTextureFormatCount; ++i) {
    const auto candidate = static_cast<TextureFormat>(i);
    if (vk_format(candidate) == format) return candidate;
  }
  return std::nullopt;
}

// Never yields an automatic mode, since those are choices made at configuration and not something
// a surface reports. Vulkan modes without a counterpart give nullopt and are skipped by
// capabilities().
std::optional<PresentMode> present_mode_of(VkPresentModeKHR mode) {
  switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
    default: return std::nullopt;
  }
}

// The automatic modes take the best the surface offers; FIFO is always offered.
VkPresentModeKHR vk_present_mode(PresentMode mode, const std::vector<VkPresentModeKHR>& offered) {
  // Only AutoNoVsync consults the offered list: with FIFO and IMMEDIATE offered, mailbox is
  // missing and the result is IMMEDIATE. A mode named explicitly is returned as it is, so it has
  // to be one that capabilities() lists for this surface.
  const auto has = [&](VkPresentModeKHR m) { return std::find(offered.begin(), offered.end(), m) != offered.end(); };
  switch (mode) {
    case PresentMode::AutoVsync:
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::AutoNoVsync:
      if (has(VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
      if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
      return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

// Translates bit by bit, and Vulkan usages without a counterpart drop out. For example,
// COLOR_ATTACHMENT | TRANSFER_DST | INPUT_ATTACHMENT becomes RenderAttachment | CopyDst.
TextureUsage usages_of(VkImageUsageFlags flags) {
  TextureUsage usages = TextureUsage::None;
  if ((flags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) != 0) usages = usages | TextureUsage::RenderAttachment;
  if ((flags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0) usages = usages | TextureUsage::CopySrc;
  if ((flags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0) usages = usages | TextureUsage::CopyDst;
  if ((flags & VK_IMAGE_USAGE_SAMPLED_BIT) != 0) usages = usages | TextureUsage::TextureBinding;
  if ((flags & VK_IMAGE_USAGE_STORAGE_BIT) != 0) usages = usages | TextureUsage::StorageBinding;
  return usages;
}

// The reverse of usages_of(). A usage added to one of the two needs its line in the other, or a
// surface would advertise something the swapchain is not created with.
VkImageUsageFlags vk_usage(TextureUsage usage) {
  VkImageUsageFlags flags = 0;
  if (contains(usage, TextureUsage::RenderAttachment)) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (contains(usage, TextureUsage::CopySrc)) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (contains(usage, TextureUsage::CopyDst)) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (contains(usage, TextureUsage::TextureBinding)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (contains(usage, TextureUsage::StorageBinding)) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
  return flags;
}

// The order matters twice: it is the order of preference when vk_alpha_mode() falls back, and the
// order in which capabilities() lists the modes. Opaque has to stay first for the automatic choice
// to prefer it.
constexpr std::array<std::pair<VkCompositeAlphaFlagBitsKHR, CompositeAlphaMode>, 4> kAlphaModes{{
    {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, CompositeAlphaMode::Opaque},
    {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PreMultiplied},
    {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PostMultiplied},
    {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, CompositeAlphaMode::Inherit},
}};

// Automatic alpha is opaque where the surface allows it, else the first mode it offers.
VkCompositeAlphaFlagBitsKHR vk_alpha_mode(CompositeAlphaMode mode, VkCompositeAlphaFlagsKHR offered) {
  // The first pass honours a requested mode that the surface supports. The automatic mode has no
  // row in the table, so it matches nothing here and goes on to the second pass.
  for (const auto& [bit, alpha] : kAlphaModes) {
    if (alpha == mode && (offered & bit) != 0) return bit;
  }
  // Also reached by an explicit mode the surface lacks. With pre-multiplied and inherit offered, a
  // request for opaque ends up as pre-multiplied, the first row whose bit is set.
  for (const auto& [bit, alpha] : kAlphaModes) {
    if ((offered & bit) != 0) return bit;
  }
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// Everything but the swapchain lives in the general layout. Each acquired image enters it once its
// acquisition semaphore has signalled, and leaves it for presentation after the frame's commands;
// both transitions are recorded once per image and replayed.
struct SwapchainImage {
  VkImage image = VK_NULL_HANDLE;
  VkCommandBuffer to_general = VK_NULL_HANDLE;
  VkCommandBuffer to_present = VK_NULL_HANDLE;
  // After the swap in acquire(), this is the semaphore that the latest acquisition of this image
  // signals and that `to_general` waits on.
  VkSemaphore acquired = VK_NULL_HANDLE;     // exchanged with the spare one on each acquisition
  // Kept per image, not per frame: getting the same image back from an acquisition is what shows
  // that its previous presentation has finished with the semaphore.
  VkSemaphore presentable = VK_NULL_HANDLE;  // signalled by `to_present`, awaited by the presentation
  VkFence done = VK_NULL_HANDLE;             // signalled by `to_present`
  // Set only after a successful submission, so acquire() never waits on a fence that nothing will
  // signal. It starts false to match a fence that is created unsignalled.
  bool in_flight = false;                    // `done` has a signal pending
};

// Owns the surface and, once configured, everything built on it. The command pool and the spare
// semaphore belong to the device and survive a rebuild of the swapchain; the per-image objects are
// replaced with it. It keeps a reference to the InstanceCore, which therefore has to outlive it.
class VulkanSurface final : public backend::SurfaceImpl {
 public:
  VulkanSurface(const InstanceCore& core, VkSurfaceKHR surface, platform::WindowHandle window)
      : core_(core), surface_(surface), window_(std::move(window)) {}

  // The order is forced by Vulkan: the swapchain goes before its surface, and command buffers are
  // freed while their pool still exists. `window_` is a member, so it is released after this body,
  // when the surface is already gone. A surface that was never configured has only the surface
  // itself to destroy.
  ~VulkanSurface() override {
    release_swapchain();
    if (device_ != nullptr && pool_ != VK_NULL_HANDLE)
      device_->fn.vkDestroyCommandPool(device_->device, pool_, nullptr);
    if (device_ != nullptr && spare_ != VK_NULL_HANDLE)
      device_->fn.vkDestroySemaphore(device_->device, spare_, nullptr);
    core_.fn.vkDestroySurfaceKHR(core_.instance, surface_, nullptr);
  }

  VkSurfaceKHR handle() const { return surface_; }

  // Queries the surface directly and needs no configure() first. If the last query fails, the
  // usages stay None and the list of alpha modes stays empty.
  SurfaceCapabilities capabilities(backend::AdapterImpl& adapter) override {
    const VkPhysicalDevice physical = adapter_target(adapter).physical;
    SurfaceCapabilities out;
    out.usages = TextureUsage::None;
    std::uint32_t count = 0;
    core_.fn.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    core_.fn.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, formats.data());
    // The second call writes back how many entries it filled, which can be fewer than the first
    // call announced; the resize drops the unfilled tail.
    formats.resize(count);
    for (const VkSurfaceFormatKHR& f : formats) {
      // rebuild() creates its swapchains in this colour space, so a format offered only with
      // another one could not be configured.
      if (f.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) continue;
      const std::optional<TextureFormat> format = texture_format_of(f.format);
      if (format && std::find(out.formats.begin(), out.formats.end(), *format) == out.formats.end()) {
        out.formats.push_back(*format);
      }
    }
    count = 0;
    core_.fn.vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    core_.fn.vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface_, &count, modes.data());
    modes.resize(count);
    for (VkPresentModeKHR m : modes) {
      if (const std::optional<PresentMode> mode = present_mode_of(m)) out.present_modes.push_back(*mode);
    }
    VkSurfaceCapabilitiesKHR caps{};
    if (core_.fn.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface_, &caps) == VK_SUCCESS) {
      out.usages = usages_of(caps.supportedUsageFlags);
      // Walks the table rather than the bits, so the list starts with opaque whenever the surface
      // supports it.
      for (const auto& [bit, alpha] : kAlphaModes) {
        if ((caps.supportedCompositeAlpha & bit) != 0) out.alpha_modes.push_back(alpha);
      }
    }
    return out;
  }

  // Can be called repeatedly, for instance after each resize. The device and configuration are
  // stored before rebuild() runs, so they stay in place even when it reports an error.
  Result<void> configure(backend::DeviceImpl& device, const SurfaceConfiguration& configuration) override {
    auto& vulkan = static_cast<VulkanDevice&>(device);
    // The entry point is null when the device was created without the swapchain extension.
    // Checking first leaves an existing configuration untouched.
    if (vulkan.fn.vkCreateSwapchainKHR == nullptr) return fail("the device was created without swapchain support");
    // The pool and the spare semaphore were created by the previous device and cannot be used with
    // another. The swapchain is released first because that waits for the old queue and returns
    // the command buffers to the pool. Clearing both handles makes rebuild() create them anew on
    // the new device.
    if (device_ != nullptr && device_ != &vulkan) {
      release_swapchain();
      device_->fn.vkDestroyCommandPool(device_->device, pool_, nullptr);
      device_->fn.vkDestroySemaphore(device_->device, spare_, nullptr);
      pool_ = VK_NULL_HANDLE;
      spare_ = VK_NULL_HANDLE;
    }
    device_ = &vulkan;
    configuration_ = configuration;
    return rebuild();
  }

  // Needs an earlier configure(), because `device_` is used without a null check. The tests run
  // from the most lasting condition to the least: a lost surface, an image still held, no
  // swapchain, a size mismatch. An image that is still held is reported as Ready, even if it was
  // Suboptimal when first acquired.
  backend::AcquiredTexture acquire() override {
    if (lost_) return {SurfaceTextureStatus::Lost, nullptr};
    // An image given out and dropped unpresented is handed out again: Vulkan cannot take it back.
    if (held_) return {SurfaceTextureStatus::Ready, texture(*held_)};
    if (swapchain_ == VK_NULL_HANDLE) {
      // A minimised window has no extent; once it has one again the configuration is out of date.
      VkSurfaceCapabilitiesKHR caps{};
      if (core_.fn.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physical, surface_, &caps) ==
          VK_ERROR_SURFACE_LOST_KHR) {
        lost_ = true;
        return {SurfaceTextureStatus::Lost, nullptr};
      }
      const bool zero = caps.currentExtent.width == 0 || caps.currentExtent.height == 0;
      return {zero ? SurfaceTextureStatus::Occluded : SurfaceTextureStatus::Outdated, nullptr};
    }
    // The swapchain exists, but with the window's size instead of the configured one. The caller
    // is asked to configure again before any image is taken.
    if (mismatched_) return {SurfaceTextureStatus::Outdated, nullptr};
    std::uint32_t index = 0;
    // The index is known only after the call, yet the semaphore has to be passed in, so it cannot
    // be the image's own. The spare one is used, which has no signal or wait pending.
    const VkResult r = device_->fn.vkAcquireNextImageKHR(device_->device, swapchain_, kAcquireTimeoutNanoseconds,
                                                         spare_, VK_NULL_HANDLE, &index);
    SurfaceTextureStatus status = SurfaceTextureStatus::Ready;
    switch (r) {
      case VK_SUCCESS: break;
      // A success code: the image is acquired and its semaphore will be signalled, so the path
      // below has to run just as it does for VK_SUCCESS.
      case VK_SUBOPTIMAL_KHR: status = SurfaceTextureStatus::Suboptimal; break;
      // This and the failures below acquire no image and leave the semaphore unsignalled, so the
      // spare one can serve the next attempt as it is.
      case VK_ERROR_OUT_OF_DATE_KHR: return {SurfaceTextureStatus::Outdated, nullptr};
      case VK_TIMEOUT:
      case VK_NOT_READY: return {SurfaceTextureStatus::Timeout, nullptr};
      case VK_ERROR_SURFACE_LOST_KHR: lost_ = true; return {SurfaceTextureStatus::Lost, nullptr};
      // Unlike the case above, `lost_` stays unset, so the next call tries the swapchain again.
      default: return {SurfaceTextureStatus::Lost, nullptr};
    }
    SwapchainImage& image = images_[index];
    // The fence covers this image's previous `to_present` and the work submitted before it,
    // including its `to_general`. Once it has signalled, both command buffers may be submitted
    // again and the image's old acquisition semaphore is free. The reset readies the fence for the
    // next present().
    if (image.in_flight) {
      device_->fn.vkWaitForFences(device_->device, 1, &image.done, VK_TRUE, kForever);
      device_->fn.vkResetFences(device_->device, 1, &image.done);
      image.in_flight = false;
    }
    // Example: the spare is S and image 1 holds A1. An acquisition signals S and returns index 1;
    // after the swap image 1 holds S, which the submission below waits on, and A1 becomes the
    // spare for the next acquisition. A1 is idle because the fence wait came first.
    std::swap(spare_, image.acquired);
    VkSemaphoreSubmitInfo wait{};
    wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    wait.semaphore = image.acquired;
    // Covers all stages to match the source stage of the barrier in `to_general`. The layout
    // change is thereby chained after the semaphore and cannot start while the presentation engine
    // still reads the image.
    wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkCommandBufferSubmitInfo commands{};
    commands.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    commands.commandBuffer = image.to_general;
    VkSubmitInfo2 info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    info.waitSemaphoreInfoCount = 1;
    info.pWaitSemaphoreInfos = &wait;
    info.commandBufferInfoCount = 1;
    info.pCommandBufferInfos = &commands;
    if (device_->submit_unnumbered(info, VK_NULL_HANDLE) != VK_SUCCESS) return {SurfaceTextureStatus::Lost, nullptr};
    // Recorded only once the transition is submitted, so a held image is one whose move to the
    // general layout is already queued ahead of the caller's commands.
    held_ = index;
    return {status, texture(index)};
  }

  // The frame's commands must be submitted before this call, since `to_present` relies on queue
  // order to follow them. Without a held image it does nothing, so a second call in a row is
  // harmless.
  void present() override {
    if (!held_) return;
    // Copied out because the presentation info below points at the index, and cleared so that the
    // next acquire() asks for a new image.
    const std::uint32_t index = *std::exchange(held_, std::nullopt);
    SwapchainImage& image = images_[index];
    VkSemaphoreSubmitInfo signal{};
    signal.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    signal.semaphore = image.presentable;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkCommandBufferSubmitInfo commands{};
    commands.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    commands.commandBuffer = image.to_present;
    VkSubmitInfo2 info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    info.commandBufferInfoCount = 1;
    info.pCommandBufferInfos = &commands;
    info.signalSemaphoreInfoCount = 1;
    info.pSignalSemaphoreInfos = &signal;
    if (device_->submit_unnumbered(info, image.done) != VK_SUCCESS) return;
    // From here until the fence wait in acquire(), the image's command buffers and fence are in
    // use by the queue.
    image.in_flight = true;
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &image.presentable;
    present.swapchainCount = 1;
    present.pSwapchains = &swapchain_;
    present.pImageIndices = &index;
    // An out-of-date swapchain shows up again at the next acquisition.
    if (device_->present(present) == VK_ERROR_SURFACE_LOST_KHR) lost_ = true;
  }

 private:
  // Wraps the image without owning it: swapchain images are destroyed with their swapchain, never
  // one by one. A texture handed out before a rebuild therefore refers to an image that no longer
  // exists afterwards.
  std::unique_ptr<backend::TextureImpl> texture(std::uint32_t index) {
    auto t = std::make_unique<VulkanTexture>(*device_);
    t->image = images_[index].image;
    t->format = configuration_.format;
    t->size = {extent_.width, extent_.height, 1};
    t->owns_image = false;
    return t;
  }

  // A surface that cannot take a swapchain now (minimised, lost) is no configuration error: the
  // acquisitions report it.
  Result<void> rebuild() {
    const DeviceFunctions& fn = device_->fn;
    const VkDevice device = device_->device;
    if (pool_ == VK_NULL_HANDLE) {
      VkCommandPoolCreateInfo pool{};
      pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
      pool.queueFamilyIndex = device_->queue_family;
      if (VkResult r = fn.vkCreateCommandPool(device, &pool, nullptr, &pool_); r != VK_SUCCESS) {
        return std::unexpected(vk_error("vkCreateCommandPool", r));
      }
    }
    // Made once per device and then kept in rotation by the swap in acquire(). Together with one
    // semaphore per image, there is one more acquisition semaphore than there are images.
    if (spare_ == VK_NULL_HANDLE) spare_ = LOAM_TRY(new_semaphore());
    VkSurfaceCapabilitiesKHR caps{};
    const VkResult queried = core_.fn.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physical, surface_, &caps);
    if (queried == VK_ERROR_SURFACE_LOST_KHR) {
      release_swapchain();
      lost_ = true;
      return {};
    }
    if (queried != VK_SUCCESS) return std::unexpected(vk_error("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", queried));
    // The only place that clears the flag: a lost surface stays lost for acquire() until a
    // configuration finds that it answers again.
    lost_ = false;
    // Where the window system dictates the size, minimum and maximum are equal and the clamp
    // yields the window's size. Configured as 800x600 with both limits at 1024x768, the extent
    // becomes 1024x768 and the configuration counts as mismatched. With wide limits the configured
    // size passes unchanged.
    const VkExtent2D extent{std::clamp(configuration_.width, caps.minImageExtent.width, caps.maxImageExtent.width),
                            std::clamp(configuration_.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
    // Vulkan does not allow a swapchain with a zero extent. With none present, acquire() queries
    // the surface itself and reports Occluded until the extent is non-zero again.
    if (extent.width == 0 || extent.height == 0) {
      release_swapchain();
      return {};
    }
    // The window's size decides; a configuration of another size stays out of date until the
    // next one matches.
    mismatched_ = extent.width != configuration_.width || extent.height != configuration_.height;

    std::uint32_t count = 0;
    core_.fn.vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    core_.fn.vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical, surface_, &count, modes.data());
    modes.resize(count);

    // One image more than the frame latency, so one can be on screen while the others are queued.
    // A latency of 2 asks for 3 images; a surface with a maximum of 2 brings that down to 2. A
    // maximum of 0 means no upper limit, hence the test before the min.
    std::uint32_t image_count = std::max(configuration_.desired_maximum_frame_latency + 1, caps.minImageCount);
    if (caps.maxImageCount > 0) image_count = std::min(image_count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface_;
    info.minImageCount = image_count;
    info.imageFormat = vk_format(configuration_.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = vk_usage(configuration_.usage);
    // No queue families are listed, and the barriers transfer no ownership: one family renders and
    // presents.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = vk_alpha_mode(configuration_.alpha_mode, caps.supportedCompositeAlpha);
    info.presentMode = vk_present_mode(configuration_.present_mode, modes);
    info.clipped = VK_TRUE;
    // Handing over the old swapchain lets the driver reuse its resources. It has to be alive
    // during the call, so it is released only afterwards. The call retires it even when creation
    // fails, which is why the release comes before the result is examined.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    const VkResult created = fn.vkCreateSwapchainKHR(device, &info, nullptr, &swapchain);
    release_swapchain();
    if (created == VK_ERROR_SURFACE_LOST_KHR) {
      lost_ = true;
      return {};
    }
    if (created != VK_SUCCESS) return std::unexpected(vk_error("vkCreateSwapchainKHR", created));
    swapchain_ = swapchain;
    extent_ = extent;
    device_->name(VK_OBJECT_TYPE_SWAPCHAIN_KHR, reinterpret_cast<std::uint64_t>(swapchain), "window swapchain");

    // The driver may create more images than the minimum requested, so the count is asked for
    // again.
    fn.vkGetSwapchainImagesKHR(device, swapchain_, &count, nullptr);
    std::vector<VkImage> images(count);
    fn.vkGetSwapchainImagesKHR(device, swapchain_, &count, images.data());
    for (VkImage image : images) {
      // The entry joins the list before prepare() fills it. If that fails halfway,
      // release_swapchain() still finds and destroys the handles made so far.
      SwapchainImage& s = images_.emplace_back();
      s.image = image;
      LOAM_TRY(prepare(s));
    }
    return {};
  }

  Result<VkSemaphore> new_semaphore() {
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    if (VkResult r = device_->fn.vkCreateSemaphore(device_->device, &info, nullptr, &semaphore); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkCreateSemaphore", r));
    }
    return semaphore;
  }

  // Gives one image its synchronisation objects and its two recorded command buffers. On an error
  // it returns at once with the remaining handles null, which release_swapchain() allows for.
  Result<void> prepare(SwapchainImage& s) {
    const DeviceFunctions& fn = device_->fn;
    s.acquired = LOAM_TRY(new_semaphore());
    s.presentable = LOAM_TRY(new_semaphore());
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    if (VkResult r = fn.vkCreateFence(device_->device, &fence, nullptr, &s.done); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkCreateFence", r));
    }
    VkCommandBuffer buffers[2] = {};
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = pool_;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 2;
    if (VkResult r = fn.vkAllocateCommandBuffers(device_->device, &allocate, buffers); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkAllocateCommandBuffers", r));
    }
    s.to_general = buffers[0];
    s.to_present = buffers[1];
    // UNDEFINED as the old layout is valid whatever state the image is in, so one recording serves
    // both the first use and every return from presentation. The price is that the previous
    // contents are discarded: a frame cannot build on what the image showed before.
    LOAM_TRY(record_transition(s.to_general, s.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL));
    LOAM_TRY(record_transition(s.to_present, s.image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR));
    return {};
  }

  // Recorded without the one-time flag, so the buffer can be submitted again and again, though not
  // while an earlier submission of it is pending; the fence wait in acquire() sees to that. The
  // pool is created without the reset flag, so recording into the same buffer twice would need a
  // change there.
  Result<void> record_transition(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to) {
    const DeviceFunctions& fn = device_->fn;
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    if (VkResult r = fn.vkBeginCommandBuffer(commands, &begin); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkBeginCommandBuffer", r));
    }
    VkImageMemoryBarrier2 barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    if (to == VK_IMAGE_LAYOUT_PRESENT_SRC_KHR) {
      // The presentation engine's reads need no access mask; the semaphore orders them.
      barrier.dstStageMask = VK_PIPELINE_STAGE_2_NONE;
      barrier.dstAccessMask = VK_ACCESS_2_NONE;
    } else {
      // Nothing has to be made available when entering the general layout, because the old
      // contents are discarded.
      barrier.srcAccessMask = VK_ACCESS_2_NONE;
    }
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // One mip level and one layer, matching the single array layer the swapchain is created with.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    fn.vkCmdPipelineBarrier2(commands, &dependency);
    if (VkResult r = fn.vkEndCommandBuffer(commands); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkEndCommandBuffer", r));
    }
    return {};
  }

  // Waits for the queue (resizes are rare), then drops the swapchain and what each image had.
  void release_swapchain() {
    // With no swapchain there are no images either, so calling this twice or before the first
    // configuration does nothing. The pool and the spare semaphore are left for the caller.
    if (device_ == nullptr || swapchain_ == VK_NULL_HANDLE) return;
    const DeviceFunctions& fn = device_->fn;
    const VkDevice device = device_->device;
    device_->wait_queue_idle();
    for (SwapchainImage& s : images_) {
      // Both buffers come from one allocation, so testing the first is enough. The null tests here
      // matter for an image whose preparation stopped early.
      if (s.to_general != VK_NULL_HANDLE) {
        const VkCommandBuffer buffers[2] = {s.to_general, s.to_present};
        fn.vkFreeCommandBuffers(device, pool_, 2, buffers);
      }
      if (s.acquired != VK_NULL_HANDLE) fn.vkDestroySemaphore(device, s.acquired, nullptr);
      if (s.presentable != VK_NULL_HANDLE) fn.vkDestroySemaphore(device, s.presentable, nullptr);
      if (s.done != VK_NULL_HANDLE) fn.vkDestroyFence(device, s.done, nullptr);
    }
    images_.clear();
    // The index would otherwise point into the emptied list, and the next acquire() would hand out
    // an image that is gone.
    held_.reset();
    if (swapchain_ != VK_NULL_HANDLE) fn.vkDestroySwapchainKHR(device, swapchain_, nullptr);
    swapchain_ = VK_NULL_HANDLE;
  }

  const InstanceCore& core_;
  VkSurfaceKHR surface_;
  platform::WindowHandle window_;   // the window system's surface lives as long as its window
  VulkanDevice* device_ = nullptr;  // the front end keeps the configured device alive
  SurfaceConfiguration configuration_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkSemaphore spare_ = VK_NULL_HANDLE;  // the next acquisition signals it
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  // The size the swapchain was really created with, which can differ from the configured one.
  VkExtent2D extent_{};
  std::vector<SwapchainImage> images_;
  std::optional<std::uint32_t> held_;  // acquired, not yet presented
  // Means something only while a swapchain exists; acquire() checks for that first.
  bool mismatched_ = false;
  bool lost_ = false;
};

}  // namespace

// Returns the instance extensions to enable for window output, or an empty list when the loader
// cannot present at all. A non-empty result starts with VK_KHR_surface, on which the others
// depend.
std::vector<std::string> window_system_extensions(const GlobalFunctions& global) {
  std::uint32_t count = 0;
  if (global.vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) != VK_SUCCESS) return {};
  std::vector<VkExtensionProperties> offered(count);
  // Compares with `<` because VK_INCOMPLETE is positive: a list cut short is still usable, and
  // only real errors are negative.
  if (global.vkEnumerateInstanceExtensionProperties(nullptr, &count, offered.data()) < VK_SUCCESS) return {};
  offered.resize(count);
  const auto has = [&](std::string_view name) {
    return std::any_of(offered.begin(), offered.end(),
                       [&](const VkExtensionProperties& e) { return e.extensionName == name; });
  };
  if (!has(VK_KHR_SURFACE_EXTENSION_NAME)) return {};
  std::vector<std::string> extensions{VK_KHR_SURFACE_EXTENSION_NAME};
  for (std::string_view system : kWindowSystems) {
    if (has(system)) extensions.emplace_back(system);
  }
  return extensions;
}

// The window handle must not be null. Every check comes before the surface is created, so a
// refusal leaves nothing to clean up. The VulkanSurface takes over the new surface and keeps its
// own copy of the window handle.
Result<std::unique_ptr<backend::SurfaceImpl>> create_window_surface(const InstanceCore& core,
                                                                    const platform::WindowHandle& window) {
  const auto* vulkan = dynamic_cast<const platform::VulkanWindowBackend*>(&window->backend());
  if (vulkan == nullptr) return fail("this window cannot present GPU frames");
  if (!core.surfaces) return fail("the Vulkan loader offers no window surfaces");
  // An instance's extensions are fixed at its creation, so one the window needs but the instance
  // lacks can only be reported here.
  for (const std::string& needed : LOAM_TRY(vulkan->vulkan_instance_extensions())) {
    if (std::find(core.extensions.begin(), core.extensions.end(), needed) == core.extensions.end()) {
      return fail(fmt::format("the Vulkan loader lacks the window's extension {}", needed));
    }
  }
  const std::uint64_t surface = LOAM_TRY(vulkan->create_vulkan_surface(reinterpret_cast<std::uint64_t>(core.instance)));
  // The handle arrives as a 64-bit integer and is cast back to its Vulkan type; from here on the
  // new object destroys it.
  return std::make_unique<VulkanSurface>(core, reinterpret_cast<VkSurfaceKHR>(surface), window);
}

// Support depends on the queue family as well as on the device. A surface that is not a
// VulkanSurface, or a query that fails, counts as unable to present.
bool can_present(const InstanceCore& core, VkPhysicalDevice physical, std::uint32_t queue_family,
                 backend::SurfaceImpl& surface) {
  const auto* vulkan = dynamic_cast<const VulkanSurface*>(&surface);
  if (vulkan == nullptr) return false;
  VkBool32 supported = VK_FALSE;
  if (core.fn.vkGetPhysicalDeviceSurfaceSupportKHR(physical, queue_family, vulkan->handle(), &supported) !=
      VK_SUCCESS) {
    return false;
  }
  return supported == VK_TRUE;
}

}  // namespace loam::gpu::vk
