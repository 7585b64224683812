#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/shared.h"

namespace loam {

// A block of the demo world, packed in 32 bits. Byte 0 selects the kind; wood blocks, farmland,
// ores and planks carry data in the higher bytes.
struct BlockKind {
  static constexpr std::uint8_t kAir = 2;
  static constexpr std::uint8_t kGrassBlock = 3;
  static constexpr std::uint8_t kDirt = 4;
  static constexpr std::uint8_t kDirtPath = 12;
  static constexpr std::uint8_t kFarmland = 13;
  static constexpr std::uint8_t kStone = 14;
  static constexpr std::uint8_t kOre = 17;
  static constexpr std::uint8_t kPlanks = 19;
  static constexpr std::uint8_t kCraftingTable = 20;
  static constexpr std::uint8_t kNone = 255;

  // Every switch over kinds goes through this class number: air is 0, wood 16.
  static constexpr std::uint8_t kAirClass = 0;
  static constexpr std::uint8_t kWoodClass = 16;

  std::uint32_t value = kAir;

  static constexpr BlockKind of(std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0, std::uint8_t b3 = 0) {
    return BlockKind{static_cast<std::uint32_t>(b0) | static_cast<std::uint32_t>(b1) << 8 |
                     static_cast<std::uint32_t>(b2) << 16 | static_cast<std::uint32_t>(b3) << 24};
  }
  static constexpr BlockKind air() { return of(kAir); }

  constexpr std::uint8_t byte(int index) const { return static_cast<std::uint8_t>(value >> (8 * index)); }
  constexpr std::uint8_t kind_class() const {
    return byte(0) < 2 ? kWoodClass : static_cast<std::uint8_t>(byte(0) - 2);
  }
  constexpr bool is_present() const { return byte(0) != kAir; }

  static std::optional<BlockKind> from_name(std::string_view id);
  // The block identifier; none for air and unknown kinds.
  std::optional<std::string_view> name() const;

  // Same class, then the bytes that class uses: all four for wood, two for farmland, ores and
  // planks, the kind byte alone for the rest.
  friend constexpr bool operator==(BlockKind a, BlockKind b) {
    if (a.kind_class() != b.kind_class()) return false;
    switch (a.kind_class()) {
      case kWoodClass: return a.value == b.value;
      case kFarmland - 2:
      case kOre - 2:
      case kPlanks - 2: return (a.value & 0xFFFF) == (b.value & 0xFFFF);
      default: return a.byte(0) == b.byte(0);
    }
  }
};

inline constexpr std::size_t kDemoSectionCells = 4096;

// A 16x16x16 section of the demo world.
struct DemoSection {
  std::array<BlockKind, kDemoSectionCells> cells = filled_with_air();
  std::uint64_t non_air = 0;

  static constexpr std::size_t index(const IVec3& p) {
    return static_cast<std::size_t>((p.y & 15) << 8 | (p.z & 15) << 4 | (p.x & 15));
  }

 private:
  static constexpr std::array<BlockKind, kDemoSectionCells> filled_with_air() {
    std::array<BlockKind, kDemoSectionCells> cells{};
    cells.fill(BlockKind::air());
    return cells;
  }
};

// What the player looks at: the hit cell and the cell in front of the hit face.
struct PickResult {
  bool has_adjacent = false;
  IVec3 adjacent;  // meaningful only with has_adjacent
  IVec3 block;
  float distance = 0;
};

// The demo world's block store: only sections holding a non-air block are present. The map and the
// sections are shared handles, so snapshots for the mesher are cheap and writes copy on demand.
class BlockWorld {
 public:
  using SectionMap = std::map<IVec3, Shared<DemoSection>>;

  BlockWorld() = default;

  // A 64x64 flat square of stone, dirt and grass around the origin, with a small stone wall.
  static BlockWorld flat_start_world();

  BlockKind block_at(const IVec3& pos) const {
    const auto it = sections_->find(section_of(pos));
    return it != sections_->end() ? it->second->cells[DemoSection::index(pos)] : BlockKind::air();
  }

  // true when the stored block changed.
  bool set_block(const IVec3& pos, BlockKind kind);

  std::optional<PickResult> pick_block(const std::array<float, 3>& origin, const std::array<float, 3>& direction,
                                       float reach) const;

  const Shared<SectionMap>& sections() const { return sections_; }
  std::uint64_t revision() const { return revision_; }

  static constexpr IVec3 section_of(const IVec3& pos) { return {pos.x >> 4, pos.y >> 4, pos.z >> 4}; }

 private:
  Shared<SectionMap> sections_ = Shared<SectionMap>::make();
  std::uint64_t revision_ = 0;
};

}  // namespace loam
