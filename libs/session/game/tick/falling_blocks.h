#pragma once

#include <cstdint>

namespace loam {

struct FallingBlock;
struct ItemStore;
struct LoadedGame;
struct RestoreSlots;

namespace falling_blocks {

// The falling block's box: the 32-bit half width and height, widened.
inline constexpr double kHalfWidth = static_cast<double>(0.49f);
inline constexpr double kHeight = static_cast<double>(0.98f);
inline constexpr std::int64_t kReadinessCells = 4096;
inline constexpr std::int32_t kMaxFallTicks = 600;
inline constexpr std::int32_t kMaxFallTicksOutside = 100;

// Moves every falling block once, lands, drops or removes those whose fall has ended.
void run(LoadedGame& game);
// Drops a falling block's item at its position, when entities drop items and the block drops one.
bool drop_falling_block_item(const RestoreSlots& restores, ItemStore& items, const FallingBlock& block);

}  // namespace falling_blocks
}  // namespace loam
