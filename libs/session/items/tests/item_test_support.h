#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "persistence/snbt.h"
#include "session/items/component_patch.h"
#include "session/items/item_stack.h"
#include "testing/snbt_text.h"

// Patches written as SNBT, and stacks built the way every producer builds them.
namespace loam::testing {

// Resolved with the maximum the check gives when it accepts, else unresolved.
inline ItemStack checked_stack(std::string_view id, NbtTag components, std::int32_t count = 1) {
  const PatchCheck check = ComponentPatch::validate(id, components);
  auto stack = check.accepted ? ItemStack::make(std::string(id), count, check.max_stack_size, std::move(components))
                              : ItemStack::new_unresolved(std::string(id), count, std::move(components));
  EXPECT_TRUE(stack) << id;
  return stack ? std::move(*stack) : ItemStack{};
}

}  // namespace loam::testing
