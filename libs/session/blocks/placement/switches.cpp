/*
 * Builds the state of a placed lever or button, picks a button's release delay, and reads back a
 * switch block only if its outline is known.
 */
#include "session/blocks/placement/switches.h"

#include <cmath>
#include <string>

#include "session/blocks/placement/placement.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::int32_t kStoneButtonDelay = 20;
constexpr std::int32_t kButtonDelay = 30;

}  // namespace

std::int32_t button_release_delay(std::string_view button) {
  return block_traits::is_named(button, NamedBlock::StoneButton) ||
                 block_traits::is_named(button, NamedBlock::PolishedBlackstoneButton)
             ? kStoneButtonDelay
             : kButtonDelay;
}

std::optional<BlockState> attached_switch_state(std::string_view name, const IVec3& from_support, float yaw) {
  // Checked ahead of the direction, so a bad yaw is refused even for a wall, where the yaw is not
  // otherwise used.
  if (!std::isfinite(yaw)) return std::nullopt;
  std::string face = "wall";
  std::string_view facing;
  // Support below means the switch lies up from it, giving "floor". The vertical direction cannot
  // serve as a facing, so the yaw supplies one.
  if (from_support == kUp || from_support == kDown) {
    face = from_support == kUp ? "floor" : "ceiling";
    facing = direction_name(horizontal_of_index(yaw_facing_index(yaw)));
  } else if (from_support == kEast || from_support == kWest || from_support == kSouth || from_support == kNorth) {
    facing = direction_name(from_support);
  } else {
    return std::nullopt;
  }
  return BlockState{std::string(name), {{"face", face}, {"facing", std::string(facing)}, {"powered", "false"}}};
}

std::optional<ReadBlock> read_switch(const BlockReads& reads, const IVec3& relative) {
  std::optional<ReadBlock> block = read_full(reads, relative);
  // The short-circuit matters: the state and id are touched only once the read has succeeded.
  if (!block || !collision::outline_shape(*block->state, reads.world.world->traits(block->id))) return std::nullopt;
  return block;
}

}  // namespace loam
