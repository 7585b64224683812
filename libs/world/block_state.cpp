/*
 * Works out which fluid a block state holds, and hands out the numbers that tell registries apart.
 * `fluid_state` goes by the name first, then `waterlogged`, then the water plants, and otherwise
 * reports no fluid.
 */
#include "world/block_state.h"

#include <array>
#include <atomic>

#include "world/block_traits.h"

namespace loam {

namespace detail {
std::uint64_t next_registry_instance() {
  static std::atomic<std::uint64_t> counter{0};
  // Relaxed order is enough because only uniqueness matters; numbers start at 1.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace detail

namespace {

constexpr std::uint8_t kMaxFluidLevel = 15;
constexpr std::uint8_t kFirstFallingLevel = 8;

// An unsigned 8-bit decimal with an optional "+": the game's byte parser, which rejects "-" even for 0.
std::optional<std::uint8_t> parse_level(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so `value` never goes above 2559 and a long number cannot wrap.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

bool copper_grate_name(std::string_view id) { return block_traits::is_copper_grate(id); }

Result<FluidState> BlockState::fluid_state() const {
  const bool water = block_traits::is_named(name, NamedBlock::Water);
  if (water || block_traits::is_named(name, NamedBlock::Lava)) {
    const FluidState::Fluid fluid = water ? FluidState::Fluid::Water : FluidState::Fluid::Lava;
    const auto level_it = properties.find("level");
    if (level_it == properties.end()) return FluidState{fluid, true, false, 8};
    const std::optional<std::uint8_t> level = parse_level(level_it->second);
    if (!level || *level > kMaxFluidLevel) return fail("invalid " + name + " level " + level_it->second);
    if (*level == 0) return FluidState{fluid, true, false, 8};
    // Level 3 gives amount 5 and level 7 gives 1; levels 8 to 15 are falling at full amount.
    if (*level < kFirstFallingLevel) return FluidState{fluid, false, false, static_cast<std::uint8_t>(8 - *level)};
    return FluidState{fluid, false, true, 8};
  }
  if (const auto it = properties.find("waterlogged"); it != properties.end() && it->second == "true") {
    // A waterlogged copper grate reports both `source` and `falling`; other waterlogged blocks
    // report only `source`.
    return FluidState{FluidState::Fluid::Water, true, copper_grate_name(name), 8};
  }
  if (block_traits::is_water_plant(name)) return FluidState{FluidState::Fluid::Water, true, false, 8};
  return FluidState{};
}

}  // namespace loam
