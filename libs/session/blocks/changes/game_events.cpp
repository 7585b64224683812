/*
 * Decides whether a vibration can pass from one point to another, and supplies the event ids and
 * distances that go with it. vibration_occluded turns away input it cannot walk, moves both points
 * to the centres of their cells and hands six slightly shifted lines to walk_line, which goes cell
 * by cell and asks block_tag_lookup about the blocks it meets. One clear line settles the answer
 * at once, six blocked ones mean occluded, and otherwise doubt about a block leaves the result
 * undecided. The world is only read here.
 */
#include "session/blocks/changes/game_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/shared_queries.h"

namespace loam {
namespace game_events {
namespace {

const std::array<std::string_view, 46> kEventNames = {
    "block_activate",
    "block_attach",
    "block_change",
    "block_close",
    "block_deactivate",
    "block_destroy",
    "block_detach",
    "block_open",
    "block_place",
    "bounce",
    "container_close",
    "container_open",
    "drink",
    "eat",
    "elytra_glide",
    "entity_damage",
    "entity_die",
    "entity_dismount",
    "entity_interact",
    "entity_mount",
    "entity_place",
    "entity_action",
    "equip",
    "explode",
    "flap",
    "fluid_pickup",
    "fluid_place",
    "hit_ground",
    "instrument_play",
    "item_interact_finish",
    "item_interact_start",
    "jukebox_play",
    "jukebox_stop_play",
    "lightning_strike",
    "note_block_play",
    "prime_fuse",
    "projectile_land",
    "projectile_shoot",
    "sculk_sensor_tendrils_clicking",
    "shear",
    "shriek",
    "splash",
    "step",
    "swim",
    "teleport",
    "unequip",
};

}  // namespace

// The set is built on the first call and kept for the life of the program; C++ runs that first
// build once even if several threads arrive together. The numbered ids are generated, from
// voxelmoor:resonate_1 to voxelmoor:resonate_15.
const IdTextSet& game_event_table() {
  static const IdTextSet table = [] {
    std::vector<std::string> plain(kEventNames.begin(), kEventNames.end());
    IdTextSet out;
    for (std::string& id : namespaced_ids(plain)) out.insert(std::move(id));
    for (int n = 1; n <= 15; ++n) out.insert("voxelmoor:resonate_" + std::to_string(n));
    return out;
  }();
  return table;
}

std::optional<float> vibration_distance(const DVec3& a, const DVec3& b) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return std::nullopt;
  }
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  // Worked in double and narrowed last. Finite coordinates can still lie too far apart for a
  // float, hence the second finiteness test on the result.
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  if (!std::isfinite(distance)) return std::nullopt;
  return distance;
}

// 0 not in the tag, 1 in it, 2 not a block this installation knows.
OptionalBool block_tag_lookup(const VibrationTags& tags, const IdTextSet& tag, std::string_view name) {
  if (!tags.all_blocks.contains(name)) return OptionalBool::None;
  return tag.contains(name) ? OptionalBool::True : OptionalBool::False;
}

std::string full_event_id(std::string_view event) {
  if (event.find(':') != std::string_view::npos) return std::string(event);
  return "voxelmoor:" + std::string(event);
}

namespace {

// Keeps the floored value, and at least one more cell at each end, within 32 bits; casting a
// larger double to an integer would be undefined behaviour.
bool finite_in_walk_range(double v) { return std::isfinite(v) && v > -2147483647.0 && v < 2147483646.0; }

// 0 reaches its end, 1 blocked, 2 uncertain.
OptionalBool walk_line(const BlockReads& reads, const VibrationTags& tags, const DVec3& start, const DVec3& end) {
  DVec3 a{}, b{};
  for (int i = 0; i < 3; ++i) {
    const double delta = end[i] - start[i];
    a[i] = start[i] - 0.0000001 * delta;
    b[i] = end[i] + 0.0000001 * delta;
  }
  std::array<std::int32_t, 3> voxel{};
  std::array<std::int32_t, 3> step{};
  std::array<double, 3> increment{};
  std::array<double, 3> boundary{};
  for (int i = 0; i < 3; ++i) {
    const double floor = std::floor(a[i]);
    voxel[i] = static_cast<std::int32_t>(floor);
    const double delta = b[i] - a[i];
    step[i] = delta > 0.0 ? 1 : (delta < 0.0 ? -1 : 0);
    if (step[i] == 0) {
      // An axis the line does not move on gets a boundary that never falls to 1.0, so it is never
      // stepped, and the division below never sees a zero delta.
      increment[i] = std::numeric_limits<double>::max();
      boundary[i] = std::numeric_limits<double>::max();
    } else {
      // increment is the share of the line spent crossing one cell on this axis, boundary the
      // share at which the next cell face is met. With a at 0.25 and a delta of 2, increment is
      // 0.5 and faces come at 0.375 and 0.875; the next, at 1.375, lies past the end.
      increment[i] = 1.0 / std::fabs(delta);
      const double frac = a[i] - floor;
      boundary[i] = increment[i] * (step[i] > 0 ? 1.0 - frac : frac);
    }
  }
  bool uncertain = false;
  const LoadedWorld& world = *reads.world.world;
  auto test = [&]() -> bool {
    const auto [loaded, id] = BlockReads::full_chunk_block_at(world, IVec3{}, reads.world.min_y, reads.world.top,
                                                              IVec3{voxel[0], voxel[1], voxel[2]}, reads.blocks.air);
    const BlockState* state = loaded ? world.state(id) : nullptr;
    if (!state) {
      // An unreadable block does not stop the walk, because an occluding block further on still
      // blocks the line whatever this one is.
      uncertain = true;
      return false;
    }
    const OptionalBool occludes = block_tag_lookup(tags, tags.occludes, state->name);
    if (occludes == OptionalBool::None) uncertain = true;
    return occludes == OptionalBool::True;
  };
  if (test()) return OptionalBool::True;
  while (boundary[0] <= 1.0 || boundary[1] <= 1.0 || boundary[2] <= 1.0) {
    int axis = 2;
    // The nearest face is crossed first. On a tie z goes before y and y before x, which fixes the
    // side cell that is tested when a line passes exactly through an edge or corner.
    if (boundary[0] < boundary[1] && boundary[0] < boundary[2]) {
      axis = 0;
    } else if (boundary[1] <= boundary[0] && boundary[1] < boundary[2]) {
      axis = 1;
    }
    if (__builtin_add_overflow(voxel[axis], step[axis], &voxel[axis])) return OptionalBool::None;
    boundary[axis] += increment[axis];
    if (test()) return OptionalBool::True;
  }
  return uncertain ? OptionalBool::None : OptionalBool::False;
}

}  // namespace

OptionalBool vibration_occluded(const BlockReads& reads, const DVec3& source, const DVec3& target) {
  const WorldTables& installed = reads.installed;
  for (int i = 0; i < 3; ++i) {
    if (!finite_in_walk_range(source[i]) || !finite_in_walk_range(target[i])) return OptionalBool::None;
  }
  if (!installed.vibration_tags) return OptionalBool::None;
  const VibrationTags& tags = (*installed.vibration_tags)->second;
  DVec3 s0{}, e{};
  double manhattan = 0.0;
  for (int i = 0; i < 3; ++i) {
    s0[i] = std::floor(source[i]) + 0.5;
    e[i] = std::floor(target[i]) + 0.5;
    manhattan += std::fabs(s0[i] - e[i]);
  }
  // Each step of the walk moves one cell on one axis, so this sum bounds the work: cells (0,0,0)
  // and (3,4,0) are 7 apart and take 7 steps.
  if (manhattan > kMaxOcclusionWalk) return OptionalBool::None;
  static constexpr std::array<std::array<double, 3>, 6> kNudges{
      {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};
  bool uncertain = false;
  for (const auto& nudge : kNudges) {
    const DVec3 start{s0[0] + nudge[0] * 0.00001, s0[1] + nudge[1] * 0.00001, s0[2] + nudge[2] * 0.00001};
    if (start == e) return OptionalBool::False;
    const OptionalBool line = walk_line(reads, tags, start, e);
    if (line == OptionalBool::False) return OptionalBool::False;
    // Keep trying, since a later shifted line may still prove clear and settle the answer.
    if (line == OptionalBool::None) uncertain = true;
  }
  return uncertain ? OptionalBool::None : OptionalBool::True;
}

}  // namespace game_events
}  // namespace loam
