/*
 * Creates the Vulkan instance, picks a physical device and opens a logical device on it.
 * create_core loads the functions, creates the instance and, with validation on, a debug
 * messenger; VulkanInstance then owns the result. An adapter request examines each physical
 * device, drops those that cannot serve, ranks the rest and wraps the best in a VulkanAdapter,
 * which checks the limits only when a device is requested. InstanceCore is shared by reference
 * with adapters and devices and by raw pointer with the debug callback, so it must outlive them
 * and stay at one address.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "gpu/vk_device.h"
#include "platform/vulkan_loader.h"

namespace loam::gpu {
namespace vk {
namespace {

// Serves as the minimum for both the loader and each physical device, and as the version the
// application asks for. Packed versions compare as plain integers because major, minor and patch
// sit in falling order of bits: 1.2.198 is 4202694, below 4206592 for 1.3.0.
constexpr std::uint32_t kApiVersion = VK_API_VERSION_1_3;
constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

std::string version_text(std::uint32_t v) {
  return fmt::format("{}.{}.{}", VK_API_VERSION_MAJOR(v), VK_API_VERSION_MINOR(v), VK_API_VERSION_PATCH(v));
}

// `user` is the InstanceCore that messenger_info stored. Messages can arrive while
// vkCreateInstance is still running, so only the options may be relied on here, not the instance
// or its functions.
VkBool32 VKAPI_PTR on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                    const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  const auto* core = static_cast<const InstanceCore*>(user);
  if (core->options.on_message) core->options.on_message(data->pMessage != nullptr ? data->pMessage : "");
  // VK_FALSE lets the Vulkan call that caused the message go on; VK_TRUE would ask the layer to
  // abort it.
  return VK_FALSE;
}

// The result is used twice in create_core: chained to the instance's create info, and to create
// the lasting messenger. It keeps the raw `core` pointer.
VkDebugUtilsMessengerCreateInfoEXT messenger_info(InstanceCore* core) {
  VkDebugUtilsMessengerCreateInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  // Verbose and info severities are left out, and so are messages of the performance type below.
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  info.pfnUserCallback = on_debug_message;
  info.pUserData = core;
  return info;
}

DeviceType device_type(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

// Lower ranks first. A CPU adapter comes last, but it is not excluded: on a machine with nothing
// else (CI among them) it is the only way to draw.
int rank(DeviceType type, PowerPreference preference) {
  // With LowPower an integrated GPU ranks 0 and a discrete one 1; with any other preference the
  // two swap. The remaining types keep their places.
  const bool low_power = preference == PowerPreference::LowPower;
  switch (type) {
    case DeviceType::DiscreteGpu: return low_power ? 1 : 0;
    case DeviceType::IntegratedGpu: return low_power ? 0 : 1;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Cpu: return 3;
    case DeviceType::Other: return 4;
  }
  // Reached only by a value outside the enumerators, which then ranks with Other.
  return 4;
}

// What a device needs of the hardware, read once per physical device.
struct Candidate {
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties{};
  // Kept for maxBufferSize, which the plain limits structure does not have.
  VkPhysicalDeviceVulkan13Properties properties13{};
  // What the hardware supports, not what is enabled; request_device copies the optional features
  // from here.
  VkPhysicalDeviceFeatures features{};
  // The index of a family with graphics support, used both for the present check and for the
  // device's single queue.
  std::uint32_t queue_family = 0;
  DeviceType type = DeviceType::Other;
  bool swapchain = false;  // offers VK_KHR_swapchain to an instance with surfaces
};

bool has_device_extension(const InstanceCore& core, VkPhysicalDevice physical, std::string_view name) {
  std::uint32_t count = 0;
  // The first call, with a null array, only asks for the count.
  if (core.fn.vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkExtensionProperties> extensions(count);
  // Errors are negative and VK_INCOMPLETE is positive, so a list that was cut short is still
  // searched.
  if (core.fn.vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data()) < VK_SUCCESS) {
    return false;
  }
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const VkExtensionProperties& e) { return e.extensionName == name; });
}

// Returns nothing for a device that lacks Vulkan 1.3, a needed feature or a graphics queue. Limits
// are not checked here; request_device does that against the limits its caller wants.
std::optional<Candidate> examine(const InstanceCore& core, VkPhysicalDevice physical) {
  Candidate c;
  c.physical = physical;
  c.properties13 = {};
  c.properties13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_PROPERTIES;
  VkPhysicalDeviceProperties2 properties{};
  properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  // The chained structure lies inside `c`, so the query below writes the 1.3 properties straight
  // into the candidate.
  properties.pNext = &c.properties13;
  core.fn.vkGetPhysicalDeviceProperties(physical, &c.properties);
  // The version is read with the 1.0 query first, because the 1.3 structures chained for the later
  // queries mean something only to a device that has that version.
  if (c.properties.apiVersion < kApiVersion) return std::nullopt;
  core.fn.vkGetPhysicalDeviceProperties2(physical, &properties);
  VkPhysicalDeviceVulkan13Features f13{};
  f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  VkPhysicalDeviceVulkan12Features f12{};
  f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 features{};
  features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  features.pNext = &f12;
  core.fn.vkGetPhysicalDeviceFeatures2(physical, &features);
  // Translated fragment shaders turn WGSL's discard into a demotion to a helper invocation.
  if (!f13.dynamicRendering || !f13.synchronization2 || !f13.shaderDemoteToHelperInvocation || !f12.timelineSemaphore) {
    return std::nullopt;
  }
  c.features = features.features;
  std::uint32_t count = 0;
  core.fn.vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(count);
  core.fn.vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
  // Takes the first match: with a transfer family at 0 and a graphics family at 1, queue_family
  // becomes 1.
  const auto graphics = std::find_if(families.begin(), families.end(), [](const VkQueueFamilyProperties& f) {
    return (f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && f.queueCount > 0;
  });
  if (graphics == families.end()) return std::nullopt;
  c.queue_family = static_cast<std::uint32_t>(graphics - families.begin());
  c.type = device_type(c.properties.deviceType);
  // VK_KHR_swapchain depends on VK_KHR_surface, so without surfaces on the instance the extension
  // is not even looked for.
  c.swapchain = core.surfaces && has_device_extension(core, physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  return c;
}

// The first limit the hardware cannot give, as "name is X, below Y".
std::optional<std::string> missing_limit(const Candidate& c, const Limits& wanted) {
  const VkPhysicalDeviceLimits& l = c.properties.limits;
  struct Check {
    std::string_view name;
    std::uint64_t has;
    std::uint64_t needs;
  };
  // All values are widened to 64 bits so that one comparison fits them all. Inter-stage variables
  // are counted as vectors of four components, while Vulkan counts single components, so a wish
  // for 16 variables needs maxVertexOutputComponents of at least 64.
  const Check checks[] = {
      {"maxImageDimension1D", l.maxImageDimension1D, wanted.max_texture_dimension_1d},
      {"maxImageDimension2D", l.maxImageDimension2D, wanted.max_texture_dimension_2d},
      {"maxImageDimension3D", l.maxImageDimension3D, wanted.max_texture_dimension_3d},
      {"maxImageArrayLayers", l.maxImageArrayLayers, wanted.max_texture_array_layers},
      {"maxBoundDescriptorSets", l.maxBoundDescriptorSets, wanted.max_bind_groups},
      {"maxPerStageDescriptorUniformBuffers", l.maxPerStageDescriptorUniformBuffers,
       wanted.max_uniform_buffers_per_shader_stage},
      {"maxPerStageDescriptorSampledImages", l.maxPerStageDescriptorSampledImages,
       wanted.max_sampled_textures_per_shader_stage},
      {"maxPerStageDescriptorSamplers", l.maxPerStageDescriptorSamplers, wanted.max_samplers_per_shader_stage},
      {"maxUniformBufferRange", l.maxUniformBufferRange, wanted.max_uniform_buffer_binding_size},
      {"maxVertexInputBindings", l.maxVertexInputBindings, wanted.max_vertex_buffers},
      {"maxVertexInputAttributes", l.maxVertexInputAttributes, wanted.max_vertex_attributes},
      {"maxVertexInputBindingStride", l.maxVertexInputBindingStride, wanted.max_vertex_buffer_array_stride},
      {"maxColorAttachments", l.maxColorAttachments, wanted.max_color_attachments},
      {"maxVertexOutputComponents", l.maxVertexOutputComponents,
       std::uint64_t{wanted.max_inter_stage_shader_variables} * 4},
      {"maxBufferSize", c.properties13.maxBufferSize, wanted.max_buffer_size},
  };
  for (const Check& check : checks) {
    if (check.has < check.needs) return fmt::format("{} is {}, below {}", check.name, check.has, check.needs);
  }
  // An alignment is better when smaller, so this test runs the other way: hardware that needs 64
  // meets a wanted 256, but hardware that needs 256 fails a wanted 64.
  if (l.minUniformBufferOffsetAlignment > wanted.min_uniform_buffer_offset_alignment) {
    return fmt::format("minUniformBufferOffsetAlignment is {}, above {}", l.minUniformBufferOffsetAlignment,
                       wanted.min_uniform_buffer_offset_alignment);
  }
  return std::nullopt;
}

// Holds the chosen candidate by value but the InstanceCore by reference, so an adapter must not be
// used after its instance is gone.
class VulkanAdapter final : public backend::AdapterImpl {
 public:
  VulkanAdapter(const InstanceCore& core, Candidate candidate) : core_(core), c_(std::move(candidate)) {}

  AdapterTarget target() const { return {c_.physical, c_.queue_family}; }

  AdapterInfo info() const override { return {c_.properties.deviceName, c_.type, Backend::Vulkan}; }

  Result<std::unique_ptr<backend::DeviceImpl>> request_device(const DeviceDescriptor& descriptor,
                                                              backend::DeviceLostSink lost) override {
    // An adapter can be handed out and still fail here, since examine does not look at limits.
    if (auto missing = missing_limit(c_, descriptor.required_limits)) {
      return std::unexpected(Error::msg(*missing).context("adapter limits are below the WebGPU defaults"));
    }
    // The queue info stores a pointer to this value, so it has to live until vkCreateDevice
    // returns.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{};
    queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue.queueFamilyIndex = c_.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    // These are the same four features that examine insists on. Support alone is not enough: a
    // feature must also be enabled here before the device may use it, so a new requirement belongs
    // in both places.
    VkPhysicalDeviceVulkan13Features f13{};
    f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    f13.dynamicRendering = VK_TRUE;
    f13.synchronization2 = VK_TRUE;
    f13.shaderDemoteToHelperInvocation = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{};
    f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    f12.timelineSemaphore = VK_TRUE;
    f12.pNext = &f13;
    // The basic features travel in this chained structure, and pEnabledFeatures in the create info
    // must then stay null.
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &f12;
    // Unclipped depth and anisotropic sampling are WebGPU options the hardware may lack.
    features.features.depthClamp = c_.features.depthClamp;
    features.features.samplerAnisotropy = c_.features.samplerAnisotropy;
    // Copied from the hardware's answer like the two above, because asking for a feature it lacks
    // makes vkCreateDevice fail.
    features.features.depthBiasClamp = c_.features.depthBiasClamp;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    const char* swapchain[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    // The same flag goes to load_device below, so the swapchain functions are looked up exactly
    // when the extension is enabled.
    if (c_.swapchain) {
      info.enabledExtensionCount = 1;
      info.ppEnabledExtensionNames = swapchain;
    }
    VkDevice device = VK_NULL_HANDLE;
    if (VkResult r = core_.fn.vkCreateDevice(c_.physical, &info, nullptr, &device); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkCreateDevice", r));
    }
    platform::keep_vulkan_drivers_loaded();
    auto functions = load_device(core_.fn, device, c_.swapchain);
    // No VulkanDevice exists yet to own the handle, and the failed load returned no table, so
    // vkDestroyDevice is looked up by hand.
    if (!functions) {
      auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(core_.fn.vkGetDeviceProcAddr(device, "vkDestroyDevice"));
      if (destroy != nullptr) destroy(device, nullptr);
      return std::unexpected(std::move(functions).error());
    }
    VkPhysicalDeviceMemoryProperties memory;
    core_.fn.vkGetPhysicalDeviceMemoryProperties(c_.physical, &memory);
    auto impl = std::make_unique<VulkanDevice>(core_, c_.physical, device, *functions, c_.queue_family, memory,
                                               c_.properties.limits.bufferImageGranularity, std::move(lost));
    LOAM_TRY(impl->init());
    impl->name(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(device), descriptor.label);
    return impl;
  }

 private:
  const InstanceCore& core_;
  Candidate c_;
};

// Owns the InstanceCore, and with it the VkInstance and messenger that create_core made.
class VulkanInstance final : public backend::InstanceImpl {
 public:
  explicit VulkanInstance(std::unique_ptr<InstanceCore> core) : core_(std::move(core)) {}
  ~VulkanInstance() override {
    // The messenger is a child of the instance and has to go first. It is null when validation is
    // off, and then its destroy function was never loaded.
    if (core_->messenger != VK_NULL_HANDLE)
      core_->fn.vkDestroyDebugUtilsMessengerEXT(core_->instance, core_->messenger, nullptr);
    // core_ is freed only after this body ends, so the callback chained at creation can still
    // reach the options while the instance is destroyed.
    core_->fn.vkDestroyInstance(core_->instance, nullptr);
  }

  Result<std::unique_ptr<backend::SurfaceImpl>> create_surface(const platform::WindowHandle& window) override {
    return create_window_surface(*core_, window);
  }

  // Returns nothing both when enumeration fails and when no device fits. `surface` may be null,
  // which skips the present check.
  std::optional<std::unique_ptr<backend::AdapterImpl>> request_adapter(const RequestAdapterOptions& options,
                                                                       backend::SurfaceImpl* surface) override {
    std::uint32_t count = 0;
    if (core_->fn.vkEnumeratePhysicalDevices(core_->instance, &count, nullptr) != VK_SUCCESS) return std::nullopt;
    std::vector<VkPhysicalDevice> physical(count);
    if (core_->fn.vkEnumeratePhysicalDevices(core_->instance, &count, physical.data()) < VK_SUCCESS) {
      return std::nullopt;
    }
    std::vector<Candidate> candidates;
    for (VkPhysicalDevice p : physical) {
      auto c = examine(*core_, p);
      if (!c) continue;
      // Only a CPU device counts as a fallback adapter.
      if (options.force_fallback_adapter && c->type != DeviceType::Cpu) continue;
      // The swapchain flag is tested first, so can_present is asked only about devices that could
      // have a swapchain.
      if (surface != nullptr && !(c->swapchain && can_present(*core_, c->physical, c->queue_family, *surface))) {
        continue;
      }
      candidates.push_back(std::move(*c));
    }
    if (candidates.empty()) return std::nullopt;
    // The stable sort keeps the driver's order among equal ranks: discrete A, integrated B,
    // discrete C become A, C, B without LowPower, and A is taken.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
      return rank(a.type, options.power_preference) < rank(b.type, options.power_preference);
    });
    return std::make_unique<VulkanAdapter>(*core_, std::move(candidates.front()));
  }

 private:
  std::unique_ptr<InstanceCore> core_;
};

bool has_layer(const GlobalFunctions& g, std::string_view name) {
  std::uint32_t count = 0;
  g.vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  g.vkEnumerateInstanceLayerProperties(&count, layers.data());
  return std::any_of(layers.begin(), layers.end(), [&](const VkLayerProperties& l) { return l.layerName == name; });
}

// The order matters: loader, global functions, version check, instance, instance functions,
// messenger. A failure after vkCreateInstance must destroy the instance by hand, as
// VulkanInstance, whose destructor does so, is not built yet.
Result<std::unique_ptr<InstanceCore>> create_core(VulkanOptions options) {
  const PFN_vkGetInstanceProcAddr entry = LOAM_TRY(platform::vulkan_loader());
  // Allocated on the heap so that its address survives the later moves of the unique_ptr; the
  // debug callback keeps that address.
  auto core = std::make_unique<InstanceCore>();
  core->global = LOAM_TRY(load_global(entry));
  // Must be set before vkCreateInstance, which can already trigger the callback that reads
  // on_message.
  core->options = std::move(options);
  std::uint32_t version = 0;
  core->global.vkEnumerateInstanceVersion(&version);
  if (version < kApiVersion)
    return fail(fmt::format("the Vulkan loader offers version {}, not 1.3", version_text(version)));

  VkApplicationInfo app{};

  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Voxelmoor Loam";
  app.pEngineName = "Voxelmoor Loam";
  app.apiVersion = kApiVersion;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  const char* layers[] = {kValidationLayer};
  // Window surfaces are created after the instance, for windows it cannot know of yet, so it takes
  // every window system the loader offers.
  core->extensions = window_system_extensions(core->global);
  // Has to be read before the debug extension is appended, or validation on a machine without
  // window systems would look like surface support.
  core->surfaces = !core->extensions.empty();
  const VkDebugUtilsMessengerCreateInfoEXT messenger = messenger_info(core.get());
  const bool validation = core->options.validation;
  if (validation) core->extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  // The pointers are taken only after the last push_back, since growing the vector could move the
  // strings and leave these dangling.
  std::vector<const char*> extensions;
  for (const std::string& e : core->extensions) extensions.push_back(e.c_str());
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  if (validation) {
    // Validation that was asked for but is not installed is an error, not silently dropped;
    // checking here gives a clearer message than the one from vkCreateInstance.
    if (!has_layer(core->global, kValidationLayer)) return fail("the Khronos validation layer is not installed");
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = layers;
    // Also reports what happens while the instance itself is created and destroyed.
    info.pNext = &messenger;
  }
  if (VkResult r = core->global.vkCreateInstance(&info, nullptr, &core->instance); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateInstance", r));
  }
  // Both flags repeat what was enabled above, so each optional group is loaded only if its
  // extension is on.
  auto functions = load_instance(core->global, core->instance, validation, core->surfaces);
  if (!functions) {
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
        core->global.vkGetInstanceProcAddr(core->instance, "vkDestroyInstance"));
    if (destroy != nullptr) destroy(core->instance, nullptr);
    return std::unexpected(std::move(functions).error());
  }
  core->fn = *functions;
  if (validation) {
    // The chained info covers only creation and destruction of the instance; this messenger
    // reports everything in between.
    if (VkResult r = core->fn.vkCreateDebugUtilsMessengerEXT(core->instance, &messenger, nullptr, &core->messenger);
        r != VK_SUCCESS) {
      core->fn.vkDestroyInstance(core->instance, nullptr);
      return std::unexpected(vk_error("vkCreateDebugUtilsMessengerEXT", r));
    }
  }
  return core;
}

}  // namespace

// The cast is unchecked, so the adapter must be one that this back end made.
AdapterTarget adapter_target(backend::AdapterImpl& adapter) { return static_cast<VulkanAdapter&>(adapter).target(); }

}  // namespace vk

// A failure in create_core is returned as it is, before any Instance is made.
Result<Instance> create_vulkan_instance(const InstanceDescriptor& descriptor, VulkanOptions options) {
  auto core = LOAM_TRY(vk::create_core(std::move(options)));
  return backend::make_instance(descriptor, std::make_unique<vk::VulkanInstance>(std::move(core)));
}

}  // namespace loam::gpu
