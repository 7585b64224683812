/*
 * Translates between block names and packed 32-bit kinds, edits the sectioned store of the demo
 * world, builds its starting terrain and finds the block a ray hits. Both name directions read the
 * same tables, whose order is part of the encoding. Edits go through set_block, which keeps the
 * section's non-air count, drops a section that becomes empty and advances the revision; the start
 * world is built with the same call. Picking passes the world to clip_ray and turns the hit into a
 * cell, an optional neighbour and a distance.
 */
#include "world/block_world.h"

#include <cmath>
#include <limits>

#include "core/checked_position.h"
#include "core/error.h"
#include "core/ore.h"
#include "core/wood.h"
#include "world/plain_blocks.h"
#include "world/ray_clip.h"

namespace loam {
namespace {

// Kind bytes 3 to 16: the kinds without data, then farmland with its data byte, in table order.
constexpr std::uint8_t kFirstNamedKind = BlockKind::kGrassBlock;
constexpr const auto& kNamedKinds = plain_blocks::kTerrainIds;
constexpr std::string_view kCraftingTableId = plain_blocks::kCraftingTableId;

// Axis byte for wood blocks made from a name, since the name carries no axis.
constexpr std::uint8_t kUprightAxis = 1;

[[noreturn]] void data_out_of_range() { fatal("block kind data out of range"); }

constexpr std::int32_t kFlatHalfWidth = 32;

}  // namespace

std::optional<BlockKind> BlockKind::from_name(std::string_view id) {
  for (std::size_t i = 0; i < kNamedKinds.size(); ++i) {
    // Entry i gets kind byte 3 + i, so entry 11 becomes 14, the value of kStone. Reordering the
    // table would change what stored kinds mean.
    if (kNamedKinds[i] == id) return of(static_cast<std::uint8_t>(kFirstNamedKind + i));
  }
  if (id == kCraftingTableId) return of(kCraftingTable);
  if (const auto ore_kind = ore::ore_kind_from_id(id)) return of(kOre, *ore_kind);
  if (const auto wood_block = wood::wood_block_from_name(id)) {
    // Byte 0 holds the stripped flag here instead of a kind number; kind_class() maps both 0 and 1
    // to the wood class.
    return of(wood_block->stripped, wood_block->wood, wood_block->wood_type, kUprightAxis);
  }
  if (const auto wood_type = wood::wood_type_from_planks(id)) return of(kPlanks, *wood_type);
  return std::nullopt;
}

std::optional<std::string_view> BlockKind::name() const {
  const std::uint8_t cls = kind_class();
  if (cls == kWoodClass) {
    // Byte 0 doubles as the stripped flag and byte 1 is the wood flag; only 0 and 1 index the table.
    if (byte(0) > 1 || byte(1) > 1 || byte(2) >= wood::kWoodTypeCount) data_out_of_range();
    // The row is the wood type and the column is stripped * 2 + wood, so a stripped block with the
    // wood flag set reads column 3.
    const std::string_view id = wood::kWoodBlockIds[byte(2)][byte(0) * 2 + byte(1)];
    if (id.empty()) return std::nullopt;
    return id;
  }
  if (cls == kAirClass) return std::nullopt;
  const std::uint8_t kind = byte(0);
  if (kind >= kFirstNamedKind && kind < kFirstNamedKind + kNamedKinds.size())
    return kNamedKinds[kind - kFirstNamedKind];
  if (kind == kOre) {
    if (byte(1) >= ore::kOreCount) data_out_of_range();
    return ore::kOreIds[byte(1)];
  }
  if (kind == kPlanks) {
    if (byte(1) >= wood::kWoodTypeCount) data_out_of_range();
    return wood::kPlanksIds[byte(1)];
  }
  if (kind == kCraftingTable) return kCraftingTableId;
  return std::nullopt;
}

bool BlockWorld::set_block(const IVec3& pos, BlockKind kind) {
  const BlockKind old = block_at(pos);
  // Equality ignores bytes the kind's class does not use. Returning before make_mut keeps an
  // unchanged write from copying shared data.
  if (old == kind) return false;

  SectionMap& map = sections_.make_mut();
  const IVec3 key = section_of(pos);
  auto it = map.find(key);
  // A missing section reads as air, so the kind written here is not air and the new section cannot
  // stay empty.
  if (it == map.end()) it = map.emplace(key, Shared<DemoSection>::make()).first;
  DemoSection& section = it->second.make_mut();

  if (!old.is_present() && kind.is_present()) ++section.non_air;
  if (old.is_present() && !kind.is_present()) --section.non_air;
  section.cells[DemoSection::index(pos)] = kind;
  // Erasing destroys the section that the reference above points to, so this has to follow the
  // last use of it.
  if (section.non_air == 0) map.erase(it);
  ++revision_;
  return true;
}

BlockWorld BlockWorld::flat_start_world() {
  BlockWorld world;
  for (std::int32_t x = -kFlatHalfWidth; x < kFlatHalfWidth; ++x) {
    for (std::int32_t z = -kFlatHalfWidth; z < kFlatHalfWidth; ++z) {
      world.set_block({x, 0, z}, BlockKind::of(BlockKind::kStone));
      world.set_block({x, 1, z}, BlockKind::of(BlockKind::kDirt));
      world.set_block({x, 2, z}, BlockKind::of(BlockKind::kGrassBlock));
    }
  }
  for (std::int32_t y = 3; y <= 4; ++y) {
    for (std::int32_t x = -2; x <= 0; ++x) world.set_block({x, y, -4}, BlockKind::of(BlockKind::kStone));
  }
  return world;
}

std::optional<PickResult> BlockWorld::pick_block(const std::array<float, 3>& origin,
                                                 const std::array<float, 3>& direction, float reach) const {
  const std::optional<SegmentHit> hit = clip_ray(origin, direction, reach, *this);
  if (!hit) return std::nullopt;
  PickResult result;
  result.block = hit->block;
  if (hit->kind == SegmentHit::Kind::CrossesFace) {
    // The neighbour can leave the 32-bit range at the edge of the world; the whole pick then
    // fails.
    const std::optional<IVec3> adjacent = checked_add(hit->block, hit->face);
    if (!adjacent) return std::nullopt;
    result.has_adjacent = true;
    result.adjacent = *adjacent;
  }
  const double dx = hit->point[0] - static_cast<double>(origin[0]);
  const double dy = hit->point[1] - static_cast<double>(origin[1]);
  const double dz = hit->point[2] - static_cast<double>(origin[2]);
  result.distance = static_cast<float>(std::sqrt(dz * dz + (dy * dy + dx * dx)));
  return result;
}

}  // namespace loam
