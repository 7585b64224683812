#include "platform/vulkan_loader.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(VulkanLoader, OpensTheSystemLoaderWithoutSdlVideo) {
  // CI installs the loader; without SDL's video system it is opened directly.
  auto entry = platform::vulkan_loader();
  ASSERT_TRUE(entry) << entry.error().to_string();
  EXPECT_NE((*entry)(VK_NULL_HANDLE, "vkCreateInstance"), nullptr);
  auto again = platform::vulkan_loader();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *entry);
}

}  // namespace
}  // namespace loam
