/*
 * Provides a scripted world for entity tick tests, so that they need no real chunks. Tests set the
 * public fields to choose the answers, and the overrides return them or apply simple floor
 * geometry. Calls with side effects are recorded in other fields for the test to inspect
 * afterwards.
 */
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/entities/item_tick.h"

namespace loam::testing {

// A world of air over a solid floor whose top is at `floor_y`; boxes are origin-relative. Moves clip
// only the downward motion at the floor, which is all the entity ticks need to land and rest.
class FloorWorld : public EntityWorld {
 public:
  double floor_y = 64.0;
  std::string floor_block = "voxelmoor:stone";
  std::optional<bool> suppress;  // none: the bounce tag is unavailable
  // Blocks placed here win over both the floor and the air in block_at(), but do not affect
  // movement.
  std::map<IVec3, std::string> names;
  EntityFluids fluid_state;
  std::optional<std::vector<std::uint8_t>> contacts;
  Rain rain = Rain::Dry;
  std::function<DVec3(const Aabb&, const DVec3&)> mover;  // overrides the floor clip
  std::function<Result<Resistance>(std::string_view)> resistance;
  // Counts every move_box() call, including those answered by mover.
  std::uint32_t moves = 0;
  std::vector<std::int32_t> experience;
  bool experience_fails = false;
  std::vector<IVec3> surface_effects;
  bool bubble_flag = false;
  bool plain = true;

  DVec3 move_box(const Aabb& box, const DVec3& motion, bool) override {
    ++moves;
    if (mover) return mover(box, motion);
    DVec3 m = motion;
    // Only a box that starts at or above the floor is stopped. With the floor at 64, a bottom at
    // 64.1 and a motion of -0.3, the motion becomes about -0.1; a box already below falls on
    // freely.
    if (box.min[1] + m[1] < floor_y && box.min[1] >= floor_y) m[1] = floor_y - box.min[1];
    return m;
  }
  // A bottom exactly at the floor counts as free, so a resting entity is not taken to be stuck.
  bool box_is_free(const Aabb& box) override { return box.min[1] >= floor_y; }
  std::optional<IVec3> find_supporting_block(const DVec3& p, double, const DVec3& offset) override {
    // The offset point must lie on the floor plane, give or take rounding.
    if (std::abs(p[1] + offset[1] - floor_y) > 1e-6) return std::nullopt;
    // Rounding down keeps negative columns right: x -0.5 is in column -1.
    return IVec3{static_cast<std::int32_t>(std::floor(p[0] + offset[0])), static_cast<std::int32_t>(floor_y) - 1,
                 static_cast<std::int32_t>(std::floor(p[2] + offset[2]))};
  }
  EntityFluids fluids(const Aabb&, double) override { return fluid_state; }
  std::optional<std::vector<std::uint8_t>> fluid_contacts(const Aabb&, const DVec3&, const DVec3&) override {
    return contacts;
  }
  std::optional<EntityBlock> block_at(const IVec3& p) override {
    const auto it = names.find(p);
    if (it != names.end()) return EntityBlock{1, it->second, block_traits::classify(it->second)};
    if (p.y < floor_y) return EntityBlock{1, floor_block, block_traits::classify(floor_block)};
    return EntityBlock{0, "voxelmoor:air", block_traits::classify("voxelmoor:air")};
  }
  std::optional<bool> suppresses_bounce(const EntityBlock&) override { return suppress; }
  Rain rain_exposure(const DVec3&, double) override { return rain; }
  void bubble_column_surface_effect(const IVec3& at) override { surface_effects.push_back(at); }
  void note_bubble_column_contact() override { bubble_flag = true; }
  bool sweep_is_plain(const Aabb&, const DVec3&) override { return plain; }
  Result<Resistance> damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                       std::string_view type) override {
    if (resistance) return resistance(type);
    // Unless a test scripts the answer, the base class's own evaluation runs.
    return EntityWorld::damage_resistance(stack, damage, type);
  }
  Result<RepairOutcome> repair_with_experience(const PlayerInventory&, std::int32_t value, Lcg48Random&) override {
    // Hands the whole value back with no repaired stack.
    return RepairOutcome{value, std::nullopt};
  }
  bool add_experience(std::int32_t points) override {
    // A failed call leaves no record.
    if (experience_fails) return false;
    experience.push_back(points);
    return true;
  }
};

}  // namespace loam::testing
