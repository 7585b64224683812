#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/game/demo/session.h"
#include "session/items/durability.h"
#include "testing/block_game_fixture.h"

namespace loam::testing {

// Loot tables in which each named block drops one of itself.
inline Shared<BlockLootTables> self_dropping_loot(std::initializer_list<std::string_view> paths) {
  BlockLootTables tables;
  tables.blocks.emplace();
  for (std::string_view path : paths) {
    tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/" + std::string(path)},
                           single_item_table("voxelmoor:" + std::string(path)));
  }
  return Shared<BlockLootTables>::make(std::move(tables));
}

// The experience the orbs in the world hold together.
inline std::int64_t orb_experience(const Session& session) {
  return std::accumulate(session.orbs.orbs.begin(), session.orbs.orbs.end(), std::int64_t{0},
                         [](std::int64_t sum, const ExperienceOrb& orb) {
                           return sum + static_cast<std::int64_t>(orb.value) * orb.count;
                         });
}

// The wear on the stack in a main slot; -1 when the slot is empty or its damage unreadable.
inline std::int32_t wear_in_slot(const Session& session, std::uint8_t index) {
  const ItemStack* stack = session.inventory->slot(ItemSlotKind::Main, index);
  if (!stack) return -1;
  const Result<RepairableDamage> damage = inventory::repairable_damage(*stack);
  return damage ? damage->damage : -1;
}

inline FrameDuration millis(std::uint64_t ms) { return {ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1'000'000}; }

inline void run_ticks(Session& session, int n) {
  for (int i = 0; i < n; ++i) session.tick();
}

}  // namespace loam::testing
