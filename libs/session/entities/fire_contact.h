#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "session/entities/player_phase_state.h"
#include "world/fluid_bubble.h"
#include "world/fluid_entity.h"
#include "world/movement.h"

namespace loam {

// A block a moving box reached on its way: fire, a lit campfire, a honey block or a bubble column.
struct PathContact {
  double t = 0.0;  // fraction of its sub-step at which the box first touches the cell
  IVec3 pos;
  std::uint8_t step = 0;     // index of the sub-step in the axis order
  ContactBlock kind = ContactBlock::Fire;
  std::uint8_t variant = 0;  // fire and campfire: 1 plain, 2 soul; honey 7; a column's drag flag
  friend bool operator==(const PathContact&, const PathContact&) = default;
};

namespace fire_contact {

// The most cells one scan looks at over all its sub-steps.
inline constexpr std::uint64_t kMaxCells = 4096;

// The contacts of the box moving by `displacement`, split into axis moves (y first, then the larger
// horizontal axis of `order`), in the order they act; none when the scan cannot be made.
std::optional<std::vector<PathContact>> collect_path_contacts(const Aabb& box, const DVec3& displacement,
                                                              const DVec3& order, const FluidQueryContext& world);
// The same walk listing only bubble columns.
std::optional<std::vector<PathContact>> collect_bubble_columns(const Aabb& box, const DVec3& displacement,
                                                               const DVec3& order, const FluidQueryContext& world);
// How many whole cells the contact lies ahead of the box's leading face as its sub-step begins.
std::int64_t cells_before_contact(const Aabb& box, const DVec3& displacement, const DVec3& order, std::uint8_t step,
                                  const IVec3& cell);
// Whether the box still overlaps the cell after its sub-step.
bool still_touching(const Aabb& box, const DVec3& displacement, const DVec3& order, std::uint8_t step,
                    const IVec3& cell);

// The bubble-column walk handed to the fluid code's column contacts.
class ContactWalk final : public BlockContactWalk {
 public:
  explicit ContactWalk(const FluidQueryContext& world) : world_(world) {}
  std::optional<std::vector<BlockContact>> collect(const Aabb& box, const DVec3& movement, const DVec3& order) override;
  bool still_touching(const Aabb& box, const DVec3& movement, const DVec3& order, const BlockContact& contact) override;

 private:
  const FluidQueryContext& world_;
};

}  // namespace fire_contact
}  // namespace loam
