#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "persistence/snbt.h"

namespace loam::testing {

// A compound from SNBT text (quote names holding ":"); a parse error fails the test.
inline NbtTag snbt(std::string_view text) {
  auto parsed = snbt::parse_root(tarn::from_str(text));
  EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error().to_string());
  return parsed ? std::move(*parsed) : NbtTag(NbtCompound{});
}

}  // namespace loam::testing
