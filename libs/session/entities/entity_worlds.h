#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "session/entities/item_tick.h"
#include "session/entities/movement.h"
#include "world/block_world.h"

namespace loam {

// The demo world's blocks for the item and orb ticks; it has no fluids, rain or block names.
class DemoEntityWorld final : public EntityWorld {
 public:
  explicit DemoEntityWorld(const BlockWorld& world) : world_(world) {}

  DVec3 move_box(const Aabb& box, const DVec3& motion, bool on_ground) override;
  bool box_is_free(const Aabb& box) override;
  std::optional<IVec3> find_supporting_block(const DVec3& position, double half_width, const DVec3& offset) override;

 private:
  const BlockWorld& world_;
};

}  // namespace loam
