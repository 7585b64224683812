/*
 * Builds triangle lists for whole-cube blocks and for blocks lying about as dropped items, with
 * textures taken from two tile atlases. For the world, one walker visits the blocks twice: the
 * first pass counts the faces that show, the second emits them. A block's six neighbours become a
 * bit mask of faces, and each set bit becomes six vertices. The corner, neighbour and log turn
 * tables and the mask share the order up, down, east, west, south, north, so they can only be
 * reordered together. Dropped items reuse the corner and UV tables, but find their cells by id and
 * draw all six faces, spinning and bobbing. Nothing is kept between calls.
 */
#include "render/chunks/mesh.h"

#include <bit>
#include <cmath>
#include <limits>

#include "core/ore.h"
#include "core/wood.h"
#include "world/block_traits.h"

namespace loam::mesh {
namespace {

using Corner = std::array<float, 3>;
using UvTable = std::array<std::uint8_t, 4>;

// Corners run counter-clockwise seen from outside the block, so a reordering would turn the face's
// winding. On the four sides, corners 0 and 3 are the low ones and 1 and 2 the high ones, which
// the UV tables rely on to keep a tile upright.
constexpr std::array<std::array<Corner, 4>, kFaceCount> kCorners = {{
    {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},  // up
    {{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},  // down
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},  // east
    {{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},  // west
    {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}},  // south
    {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},  // north
}};
// The step across each face, in the order of `kCorners`: bit f of a face mask, row f here and row
// f there mean the same face.
constexpr std::array<std::array<int, 3>, kFaceCount> kNeighbours = {{
    {0, 1, 0},
    {0, -1, 0},
    {1, 0, 0},
    {-1, 0, 0},
    {0, 0, 1},
    {0, 0, -1},
}};

// Which UV pair each corner takes: one corner order, turned by whole quarters.
constexpr UvTable kUvUnturned = {0, 3, 2, 1};
// Each turn is the same cycle started elsewhere: counted modulo 4, entry k of the three-quarter
// turn is entry k + 1 of the unturned table, of the half turn k + 2, and of the quarter turn k +
// 3.
constexpr UvTable kUvQuarterTurn = {1, 0, 3, 2};
constexpr UvTable kUvThreeQuarterTurn = {3, 2, 1, 0};
constexpr UvTable kUvHalfTurn = {2, 1, 0, 3};

// Two triangles per quad. Vertices 3 and 4 are exact copies of corners 0 and 2, the pattern
// `chunk_upload::repeats_corners` looks for.
constexpr std::array<int, 6> kEmitOrder = {0, 1, 2, 0, 2, 3};

// The low blocks' top lies a sixteenth below a full block; their sides leave out the tile's top sixteenth.
constexpr float kLowHeight = 0.9375f;

// Values of a block's byte 0. The logs are 0 and 1 (see `is_log`), and values without a case in
// `block_tile`, such as 18, have no tile and are not drawn.
constexpr std::uint8_t kGrass = 3, kDirt = 4, kSand = 5, kRedSand = 6, kGravel = 7, kCoarseDirt = 8, kRootedDirt = 9,
                       kPodzol = 10, kMycelium = 11, kDirtPath = 12, kFarmland = 13, kStone = 14, kStoneBricks = 15,
                       kCobblestone = 16, kOre = 17, kPlanks = 19, kCraftingTable = 20;

bool is_side(Face f) { return f != Face::Up && f != Face::Down; }
bool is_low(std::uint8_t kind) { return kind == kDirtPath || kind == kFarmland; }
bool is_log(std::uint8_t kind) { return kind <= 1; }

std::uint8_t log_axis(BlockKind block) {
  const std::uint8_t axis = block.byte(3);
  return axis <= 2 ? axis : 1;  // an axis byte past z stands upright
}

// Axis 0 runs along x, 2 along z, and anything else is upright; the ends are the two faces that
// the axis passes through.
bool is_log_end(std::uint8_t axis, Face face) {
  switch (axis) {
    case 0: return face == Face::East || face == Face::West;
    case 2: return face == Face::South || face == Face::North;
    default: return face == Face::Up || face == Face::Down;
  }
}

// Per face in face order (up, down, east, west, south, north).
const UvTable& log_uv_table(BlockKind block, Face face) {
  using Row = std::array<const UvTable*, kFaceCount>;
  // The rows turn the bark along the log. On the south face of an x log the half turn gives
  // corners 0 and 1, both at x = 1, the tile's v0, and corners 2 and 3, at x = 0, its v1, so the
  // tile's vertical lies along x.
  static constexpr Row kXBark = {&kUvUnturned,         &kUvUnturned, &kUvQuarterTurn,
                                 &kUvThreeQuarterTurn, &kUvHalfTurn, &kUvUnturned};
  static constexpr Row kXCut = {&kUvUnturned,         &kUvUnturned, &kUvThreeQuarterTurn,
                                &kUvThreeQuarterTurn, &kUvHalfTurn, &kUvHalfTurn};
  static constexpr Row kXOther = {&kUvUnturned,         &kUvUnturned, &kUvThreeQuarterTurn,
                                  &kUvThreeQuarterTurn, &kUvHalfTurn, &kUvUnturned};
  static constexpr Row kY = {&kUvQuarterTurn,      &kUvQuarterTurn,      &kUvThreeQuarterTurn,
                             &kUvThreeQuarterTurn, &kUvThreeQuarterTurn, &kUvThreeQuarterTurn};
  static constexpr Row kZBark = {&kUvQuarterTurn, &kUvThreeQuarterTurn, &kUvHalfTurn,
                                 &kUvUnturned,    &kUvThreeQuarterTurn, &kUvQuarterTurn};
  static constexpr Row kZCut = {&kUvQuarterTurn, &kUvQuarterTurn,      &kUvHalfTurn,
                                &kUvHalfTurn,    &kUvThreeQuarterTurn, &kUvThreeQuarterTurn};
  static constexpr Row kZOther = {&kUvQuarterTurn, &kUvThreeQuarterTurn, &kUvHalfTurn,
                                  &kUvUnturned,    &kUvThreeQuarterTurn, &kUvThreeQuarterTurn};
  // An upright log uses `kY` whatever its type, with the same turns `emit_block` gives blocks that
  // are not logs. For a lying log, bark is tested before cut, so a cherry block with the low bit
  // of byte 1 set takes the bark row.
  const std::uint8_t axis = log_axis(block);
  const std::uint8_t type = block.byte(2);
  const bool bark = (block.byte(1) & 1) != 0 || type == 10 || type == 11;  // crimson, warped
  const bool cut = type == 7 || type == 9;                                 // cherry, bamboo
  const Row* row = &kY;
  if (axis == 0) row = bark ? &kXBark : cut ? &kXCut : &kXOther;
  if (axis == 2) row = bark ? &kZBark : cut ? &kZCut : &kZOther;
  return *(*row)[static_cast<std::size_t>(face)];
}

// Kinds whose top and bottom are turned by position, so that wide ground does not show a repeating
// grid. Stone is handled apart in `emit_block`.
bool turns(std::uint8_t kind) {
  switch (kind) {
    case kGrass:
    case kDirt:
    case kSand:
    case kRedSand:
    case kRootedDirt:
    case kPodzol:
    case kMycelium:
    case kDirtPath:
    case kStone: return true;
    default: return false;
  }
}

struct Uv {
  float u0, u1, v0, v1;
};

Uv cell_uv(std::uint32_t cell, std::uint32_t rows) {
  const float column = static_cast<float>(cell % kAtlasColumns);
  const float row = static_cast<float>(cell / kAtlasColumns);
  const float r = static_cast<float>(rows);
  return {column / 8.0f + 1e-5f, (column + 1.0f) / 8.0f - 1e-5f, row / r + 1e-5f, (row + 1.0f) / r - 1e-5f};
}

// In order: lower left, upper left, upper right, lower right, as v0 is the tile's upper edge.
// Through `kUvThreeQuarterTurn` a side's low corner 0 takes pair 3 and its high corner 1 takes
// pair 2, which stands the tile upright.
std::array<std::array<float, 2>, 4> uv_pairs(const Uv& t) {
  return {{{t.u0, t.v1}, {t.u0, t.v0}, {t.u1, t.v0}, {t.u1, t.v1}}};
}

// Bit f set when face f is drawn.
std::uint32_t drawn_faces(std::uint8_t kind, const std::array<std::uint8_t, kFaceCount>& neighbours) {
  const bool low = is_low(kind);
  std::uint32_t mask = 0;
  for (std::size_t f = 0; f < kFaceCount; ++f) {
    const Face face = static_cast<Face>(f);
    const std::uint8_t n = neighbours[f];
    // A low neighbour leaves a gap, so the face shows unless both blocks are low and meet side to
    // side. Any other neighbour but air hides the face, except a low block's top, which lies below
    // the cell's edge. With dirt east of a dirt path, the dirt's west face is drawn and the path's
    // east face is not.
    const bool draw = is_low(n) ? !(low && is_side(face)) : (n == BlockKind::kAir || (low && face == Face::Up));
    if (draw) mask |= 1u << f;
  }
  return mask;
}

void emit_block(std::vector<ChunkVertex>& out, BlockKind block, const IVec3& world, std::uint32_t mask) {
  const std::uint8_t kind = block.byte(0);
  const bool low = is_low(kind);
  std::uint32_t rotation = 0;
  bool mirrored = false;
  if (turns(kind)) {
    const std::uint32_t r = texture_rotation(world);
    // Stone takes only a half turn, from bit 1, and a mirroring, from bit 0: r = 3 gives both.
    // Rotation affects just the top and bottom, while mirroring applies to the sides too.
    if (kind == kStone) {
      rotation = r & 2;
      mirrored = (r & 1) != 0;
    } else {
      rotation = r;
    }
  }
  for (std::size_t f = 0; f < kFaceCount; ++f) {
    const Face face = static_cast<Face>(f);
    if ((mask & (1u << f)) == 0) continue;
    const std::optional<std::uint32_t> tile = block_tile(block, face);
    if (!tile) return;
    Uv t = cell_uv(*tile, kTerrainAtlasRows);
    // A sixteenth of a tile's height in an atlas of 14 rows (14 * 16 = 224). It must change along
    // with `kTerrainAtlasRows`.
    if (low && is_side(face)) t.v0 += 1.0f / 224.0f;
    const auto pairs = uv_pairs(t);
    const UvTable& table = is_log(kind)    ? log_uv_table(block, face)
                           : is_side(face) ? kUvThreeQuarterTurn
                                           : kUvQuarterTurn;
    std::array<ChunkVertex, 4> corners;
    for (std::uint32_t k = 0; k < 4; ++k) {
      std::uint32_t entry = k;
      // Top and bottom list their corners in opposite senses around the vertical, so they shift in
      // opposite directions to turn the same way seen from above. With rotation 1, corner 0 takes
      // entry 1 on the top and entry 3 on the bottom.
      if (face == Face::Up) entry = (k + rotation) % 4;
      if (face == Face::Down) entry = (k + 4 - rotation) % 4;
      std::array<float, 2> uv = pairs[table[entry]];
      // Reflects u about the tile's middle, so u0 and u1 change places.
      if (mirrored) uv[0] = (t.u0 + t.u1) - uv[0];
      const Corner& c = kCorners[f][k];
      const double cy = low ? static_cast<double>(c[1] * kLowHeight) : static_cast<double>(c[1]);
      ChunkVertex& v = corners[k];
      // Positions here are world coordinates, not relative to an origin. The sum is made in
      // double, so a block at the greatest 32-bit coordinate can add 1 without integer overflow,
      // and rounding happens once, on narrowing to float.
      v.position = {static_cast<float>(world.x + static_cast<double>(c[0])), static_cast<float>(world.y + cy),
                    static_cast<float>(world.z + static_cast<double>(c[2]))};
      v.uv = uv;
      v.shade = kFaceShades[f];
      v.tint = {1.0f, 1.0f, 1.0f};
      v.light = kUnlitVertex;
    }
    for (int k : kEmitOrder) out.push_back(corners[static_cast<std::size_t>(k)]);
  }
}

}  // namespace

// Whether there is a tile depends on the kind alone, not on the face; callers rely on this to test
// a block with a single face.
std::optional<std::uint32_t> block_tile(BlockKind block, Face face) {
  const std::uint8_t kind = block.byte(0);
  const bool side = is_side(face);
  const auto by_face = [&](std::uint32_t up, std::uint32_t down, std::uint32_t sides) {
    return face == Face::Up ? up : face == Face::Down ? down : sides;
  };
  if (is_log(kind)) {
    const bool wood = (block.byte(1) & 1) != 0;
    const std::uint32_t end = !wood && is_log_end(log_axis(block), face) ? 1 : 0;
    // Each log type has four tiles: side and end for kind 0, then for kind 1. An upright kind 0
    // log of type 7 has 50 on its sides and 51 on its ends. Types 0 to 12 fill 22 to 73, right up
    // to coarse dirt at 74. With the low bit of byte 1 set, the ends show the side tile too.
    return 22 + 4 * std::uint32_t{block.byte(2)} + 2 * std::uint32_t{kind} + end;
  }
  switch (kind) {
    case kGrass: return by_face(0, 2, 1);
    case kDirt: return 2;
    case kStone: return 3;
    case kStoneBricks: return 4;
    case kPlanks: return 5 + std::uint32_t{block.byte(1)};
    case kCraftingTable:
      // Sides never reach the 0 here, as they are answered on the next line.
      if (!side) return by_face(18, 5, 0);
      return face == Face::East || face == Face::South ? 20 : 19;
    case kCobblestone: return 21;
    case kCoarseDirt: return 74;
    case kRootedDirt: return 75;
    case kPodzol: return by_face(76, 2, 77);
    case kMycelium: return by_face(78, 2, 79);
    case kDirtPath: return by_face(80, 2, 81);
    case kFarmland: return by_face(block.byte(1) == 7 ? 83 : 82, 2, 2);
    case kSand: return 84;
    case kRedSand: return 85;
    case kGravel: return 86;
    case kOre: return 87 + std::uint32_t{block.byte(1)};
    default: return std::nullopt;
  }
}

// A turn of 0 to 3 that depends on the position alone, so meshing a block again gives it the same
// texture. The arithmetic is unsigned because it is meant to wrap, and the 32-bit mix is
// sign-extended before z joins it.
std::uint32_t texture_rotation(const IVec3& p) {
  const std::uint32_t mixed = static_cast<std::uint32_t>(p.x) * 3129871u ^ static_cast<std::uint32_t>(p.y);
  const auto widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(mixed)));
  const std::uint64_t s = widened ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(p.z)) * 116129781u;
  const std::uint64_t h = (s * (s * 42317861u + 11u)) >> 16;
  return static_cast<std::uint32_t>((((h ^ 0x5DEECE66Dull) * 0x5DEECE66Dull + 11u) >> 46) & 3u);
}

std::vector<ChunkVertex> mesh_section_simple(const BlockWorld& world) { return mesh_section_simple(*world.sections()); }

namespace {

// Calls `visit(block, world position, drawn face mask)` for every block that draws a face, in
// section, y, z, x order.
template <typename Visit>
void for_each_drawn_block(const BlockWorld::SectionMap& sections, Visit&& visit) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (const auto& [section_pos, section] : sections) {
    // The six sections across this one's faces, looked up once: a border block reads its neighbour
    // there, the same block the world would give for that position.
    std::array<const DemoSection*, kFaceCount> across{};
    for (std::size_t f = 0; f < kFaceCount; ++f) {
      const auto& d = kNeighbours[f];
      const IVec3 key{section_pos.x + d[0], section_pos.y + d[1], section_pos.z + d[2]};
      const auto it = sections.find(key);
      across[f] = it != sections.end() ? &*it->second : nullptr;
    }
    // Section coordinates must stay within the range whose blocks fit 32 bits: section 134,217,727
    // starts at 2,147,483,632 and its last block is exactly the greatest value.
    const IVec3 base{section_pos.x * 16, section_pos.y * 16, section_pos.z * 16};
    const auto& cells = section->cells;
    for (int y = 0; y < 16; ++y) {
      for (int z = 0; z < 16; ++z) {
        for (int x = 0; x < 16; ++x) {
          const BlockKind block = cells[static_cast<std::size_t>(y << 8 | z << 4 | x)];
          if (block.byte(0) == BlockKind::kAir) continue;
          if (!block_tile(block, Face::Up)) continue;  // draws nothing, whatever its neighbours
          const IVec3 world_pos{base.x + x, base.y + y, base.z + z};
          std::array<std::uint8_t, kFaceCount> neighbours{};
          for (std::size_t f = 0; f < kFaceCount; ++f) {
            const auto& d = kNeighbours[f];
            const int nx = x + d[0], ny = y + d[1], nz = z + d[2];
            // Masking wraps a step out of the section to the far side of the next one: x = 16
            // becomes 0 and x = -1 becomes 15. One index thus serves both this section and the one
            // across the face. A section that is absent counts as air, so faces on that border are
            // drawn.
            const std::size_t index = static_cast<std::size_t>((ny & 15) << 8 | (nz & 15) << 4 | (nx & 15));
            if (nx >= 0 && nx < 16 && ny >= 0 && ny < 16 && nz >= 0 && nz < 16) {
              neighbours[f] = cells[index].byte(0);
              continue;
            }
            // A neighbour past the i32 range counts as air.
            const std::array<std::int32_t, 3> p{world_pos.x, world_pos.y, world_pos.z};
            bool outside = false;
            for (std::size_t a = 0; a < 3; ++a) outside |= (d[a] > 0 && p[a] == kMax) || (d[a] < 0 && p[a] == kMin);
            neighbours[f] = !outside && across[f] != nullptr ? across[f]->cells[index].byte(0) : BlockKind::kAir;
          }
          const std::uint32_t mask = drawn_faces(block.byte(0), neighbours);
          if (mask != 0) visit(block, world_pos, mask);
        }
      }
    }
  }
}

}  // namespace

std::vector<ChunkVertex> mesh_section_simple(const BlockWorld::SectionMap& sections) {
  // Counted first: growing a list of this size step by step costs more than the meshing.
  std::size_t faces = 0;
  // Both passes must visit the same blocks with the same masks for the reservation to be exact. A
  // lone block in air counts 6 faces and so reserves 36 vertices.
  for_each_drawn_block(sections, [&](BlockKind, const IVec3&, std::uint32_t mask) { faces += std::popcount(mask); });
  std::vector<ChunkVertex> out;
  out.reserve(faces * kEmitOrder.size());
  for_each_drawn_block(
      sections, [&](BlockKind block, const IVec3& pos, std::uint32_t mask) { emit_block(out, block, pos, mask); });
  return out;
}

// Cells of the item atlas, which is laid out apart from the terrain one. From cobblestone to
// gravel they lie 16 below `block_tile`'s (5 against 21, 70 against 86); hanging roots then take
// 71, so ores lie only 15 below. The table is searched first, then wood names, then ores, and an
// unknown id gets `kMissingItemCell`.
std::uint32_t item_cell(std::string_view id, Face face) {
  const auto by_face = [&](std::uint32_t up, std::uint32_t down, std::uint32_t sides) {
    return face == Face::Up ? up : face == Face::Down ? down : sides;
  };
  struct Row {
    std::string_view id;
    std::uint32_t up, down, sides;
  };
  static constexpr std::array<Row, 16> kRows = {{
      {"voxelmoor:grass_block", 0, 2, 1},
      {"voxelmoor:dirt", 2, 2, 2},
      {"voxelmoor:stone", 3, 3, 3},
      {"voxelmoor:stone_button", 3, 3, 3},
      {"voxelmoor:stone_bricks", 4, 4, 4},
      {"voxelmoor:cobblestone", 5, 5, 5},
      {"voxelmoor:coarse_dirt", 58, 58, 58},
      {"voxelmoor:rooted_dirt", 59, 59, 59},
      {"voxelmoor:podzol", 60, 2, 61},
      {"voxelmoor:mycelium", 62, 2, 63},
      {"voxelmoor:dirt_path", 64, 2, 65},
      {"voxelmoor:farmland", 66, 2, 2},
      {"voxelmoor:sand", 68, 68, 68},
      {"voxelmoor:red_sand", 69, 69, 69},
      {"voxelmoor:gravel", 70, 70, 70},
      {"voxelmoor:hanging_roots", 71, 71, 71},
  }};
  for (const Row& row : kRows) {
    if (row.id.size() == id.size() && row.id == id) return by_face(row.up, row.down, row.sides);
  }
  if (const auto wood = wood::wood_block_from_name(id)) {
    // Items stand upright, so only top and bottom can show a log's end.
    const std::uint32_t end = wood->wood == 0 && !is_side(face) ? 1 : 0;
    return 6 + 4 * std::uint32_t{wood->wood_type} + 2 * std::uint32_t{wood->stripped} + end;
  }
  if (const auto ore = ore::ore_kind_from_id(id)) return 72 + std::uint32_t{*ore};
  return kMissingItemCell;
}

std::vector<ChunkVertex> dropped_item_block_mesh(std::span<const DroppedItemBlock> items,
                                                 std::optional<std::span<const bool>> has_model, const IVec3& origin,
                                                 float time) {
  std::vector<ChunkVertex> out;
  const float ticks = time * 20.0f;
  // Only the fraction of a tick is taken from `time`; whole ticks come from each item's age.
  // Adding the two keeps the motion smooth between ticks.
  const float frac = ticks - std::floor(ticks);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An item is skipped only when its own flag is set; without a list, or past its end, it is
    // drawn here.
    if (has_model && i < has_model->size() && (*has_model)[i]) continue;
    const DroppedItemBlock& item = items[i];
    const float v = static_cast<float>(item.age) + frac;
    // The block turns one radian every 20 ticks and floats between 0 and 0.2 above its position.
    // At v = 40.5 the angle is 2.025 and the lift about 0.02.
    const float a = v / 20.0f;
    const float b = std::sin(v / 10.0f) * 0.1f + 0.1f;
    const float sa = std::sin(a), ca = std::cos(a);
    const float wx = static_cast<float>(item.position[0] - origin.x);
    const float wy = static_cast<float>(item.position[1] - origin.y);
    const float wz = static_cast<float>(item.position[2] - origin.z);
    // A dropped block is drawn after the block its item places, which only its id names.
    const NamedBlock kind = block_traits::named_block(item.id);
    const bool low = block_traits::group_of(kind) == BlockGroup::SunkenGround;
    const bool thin = kind == NamedBlock::HangingRoots;
    const bool grass = kind == NamedBlock::GrassBlock;
    for (std::size_t f = 0; f < kFaceCount; ++f) {
      const Face face = static_cast<Face>(f);
      Uv t = cell_uv(item_cell(item.id, face), kItemAtlasRows);
      // The same sixteenth as in `emit_block`, for an item atlas of 12 rows (12 * 16 = 192).
      if (low && is_side(face)) t.v0 += 1.0f / 192.0f;
      const auto pairs = uv_pairs(t);
      const UvTable& table = is_side(face) ? kUvThreeQuarterTurn : kUvQuarterTurn;
      const std::array<float, 3> tint =
          grass && face == Face::Up ? std::array<float, 3>{0.49f, 0.72f, 0.26f} : std::array<float, 3>{1, 1, 1};
      for (int k : kEmitOrder) {
        const Corner& c = kCorners[f][static_cast<std::size_t>(k)];
        // A cube with edges of a quarter block, centred in x and z so that it spins about its own
        // middle, with its base at y = 0. The low and thin scalings must come before the rotation
        // below, or the flattened side would not turn with the block.
        const float ex = (c[0] - 0.5f) * 0.25f;
        float ey = c[1] * 0.25f;
        float ez = (c[2] - 0.5f) * 0.25f;
        if (low) ey *= 0.9375f;
        if (thin) ez *= 0.0625f;
        ChunkVertex vertex;
        vertex.position = {ex * ca - ez * sa + wx, ey + b + wy, ex * sa + ez * ca + wz};
        vertex.uv = pairs[table[static_cast<std::size_t>(k)]];
        vertex.shade = kFaceShades[f];
        vertex.tint = tint;
        vertex.light = kUnlitVertex;
        out.push_back(vertex);
      }
    }
  }
  return out;
}

}  // namespace loam::mesh
