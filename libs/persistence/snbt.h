#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "persistence/nbt_tag.h"

// The SNBT text form of NBT values: a small strict grammar with bounded size, depth and value count.
namespace loam::snbt {

inline constexpr std::size_t kMaxTextBytes = 1'048'576;
inline constexpr std::uint32_t kMaxDepth = 128;
inline constexpr std::uint32_t kMaxValues = 100'000;

// Parses a text whose root value must be a compound. A repeated key replaces the earlier value in
// its first position.
Result<NbtTag> parse_root(const TarnString& text);

}  // namespace loam::snbt
