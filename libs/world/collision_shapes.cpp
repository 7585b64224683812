/*
 * Maps block states to the boxes they collide with and the boxes a player aims at. Two
 * dispatchers, collision_shape and outline_shape, test the families in a fixed order, and the
 * first match that returns decides the result, so specific blocks have to stand before general
 * families. The outline dispatcher falls back on the collision one for blocks it does not treat
 * itself. Builders that compose overlapping or touching boxes pass them through merge_boxes, which
 * makes the list disjoint and its order predictable. Throughout, none means that no shape is
 * known, while an empty list is a known shape without boxes.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "world/block_traits.h"
#include "world/collision.h"
#include "world/collision_detail.h"

namespace loam::collision {
using namespace detail;

namespace {

// The anvil for east and west facings: its top spans x 0 to 16 and z 3 to 13. The boxes are
// already disjoint, with the narrow column filling the gap that the four top pieces leave around
// it.
const CollisionShape kAnvilA = {
    px(2, 0, 2, 14, 4, 14),  px(3, 4, 4, 13, 5, 12),    px(4, 5, 6, 12, 16, 10),   px(0, 10, 3, 4, 16, 13),
    px(4, 10, 3, 16, 16, 6), px(4, 10, 10, 16, 16, 13), px(12, 10, 6, 16, 16, 10),
};
// The same solid turned for north and south, its top spanning z 0 to 16. The top is cut along
// different lines here, so swapping x and z in the other list would give the same volume but
// different boxes.
const CollisionShape kAnvilB = {
    px(2, 0, 2, 14, 4, 14),  px(4, 4, 3, 12, 5, 13),    px(6, 5, 4, 10, 16, 12),   px(3, 10, 0, 6, 16, 16),
    px(6, 10, 0, 13, 16, 4), px(6, 10, 12, 13, 16, 16), px(10, 10, 4, 13, 16, 12),
};

// The lever and button builders switch on these indices: 0 is the floor, 2 the ceiling, and 1
// falls through to the boxes chosen by facing.
constexpr std::array<std::string_view, 3> kFaceNames = {"floor", "wall", "ceiling"};

}  // namespace

// ---- Box merging and composite shapes ----

CollisionShape merge_boxes(std::span<const ShapeBox> boxes) {
  // Collects the distinct box edges along each axis. They cut space into a grid in which a cell
  // lies wholly inside or wholly outside a given box, so one test per cell is enough. Duplicates
  // are found by exact float equality, so edges meant to coincide must be the same value;
  // sixteenths are represented exactly and meet this.
  std::array<std::vector<float>, 3> planes;
  for (int a = 0; a < 3; ++a) {
    auto& list = planes[a];
    list.reserve(boxes.size() * 2);
    for (const ShapeBox& b : boxes) {
      list.push_back(lo(b, a));
      list.push_back(hi(b, a));
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // Two planes are needed to enclose a cell. This returns an empty shape for empty input, and it
    // also keeps the unsigned size() - 1 below from wrapping around.
    if (list.size() < 2) return {};
  }
  const auto& xs = planes[0];
  const auto& ys = planes[1];
  const auto& zs = planes[2];
  const std::size_t nx = xs.size() - 1, ny = ys.size() - 1, nz = zs.size() - 1;
  std::vector<std::uint8_t> cells(nx * ny * nz, 0);
  auto at = [&](std::size_t ix, std::size_t iy, std::size_t iz) -> std::uint8_t& {
    // z varies fastest, then x, then y, the same nesting as the scan that lists the boxes.
    return cells[(iy * nx + ix) * nz + iz];
  };
  for (std::size_t iy = 0; iy < ny; ++iy) {
    // Cells are sampled at their centres, which lie between neighbouring planes, so the strict
    // comparisons below meet no ties. Planes 0, 0.5 and 1 give the centres 0.25 and 0.75.
    const float cy = (ys[iy] + ys[iy + 1]) * 0.5f;
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const float cx = (xs[ix] + xs[ix + 1]) * 0.5f;
      for (std::size_t iz = 0; iz < nz; ++iz) {
        const float cz = (zs[iz] + zs[iz + 1]) * 0.5f;
        for (const ShapeBox& b : boxes) {
          if (b.min_x < cx && cx < b.max_x && b.min_y < cy && cy < b.max_y && b.min_z < cz && cz < b.max_z) {
            at(ix, iy, iz) = 1;
            break;
          }
        }
      }
    }
  }

  CollisionShape merged;
  // Each filled cell still unclaimed starts a new box, which grows along z, then x, then y. Cells
  // are cleared as they are claimed, so no cell ends up in two boxes. Growing in another order
  // would cover the same volume but could change the boxes and their order.
  for (std::size_t y0 = 0; y0 < ny; ++y0) {
    for (std::size_t x0 = 0; x0 < nx; ++x0) {
      std::size_t z0 = 0;
      while (z0 < nz) {
        if (!at(x0, y0, z0)) {
          ++z0;
          continue;
        }
        // z1 ends one past the last filled cell of the run. Clearing during the walk is fine here,
        // because a run along z is kept whatever its length.
        std::size_t z1 = z0;
        while (z1 < nz && at(x0, y0, z1)) at(x0, y0, z1++) = 0;
        std::size_t x1 = x0 + 1;
        for (; x1 < nx; ++x1) {
          // The row is tested over the whole z run before anything is cleared. A partly filled row
          // therefore stays intact and is picked up by a later box.
          bool solid = true;
          for (std::size_t z = z0; z < z1 && solid; ++z) solid = at(x1, y0, z) != 0;
          if (!solid) break;
          for (std::size_t z = z0; z < z1; ++z) at(x1, y0, z) = 0;
        }
        std::size_t y1 = y0 + 1;
        for (; y1 < ny; ++y1) {
          // The same rule one dimension up: the layer above must be filled under the whole x and z
          // extent, or the box stops here and the layer is left for later.
          bool solid = true;
          for (std::size_t x = x0; x < x1 && solid; ++x) {
            for (std::size_t z = z0; z < z1 && solid; ++z) solid = at(x, y1, z) != 0;
          }
          if (!solid) break;
          for (std::size_t x = x0; x < x1; ++x) {
            for (std::size_t z = z0; z < z1; ++z) at(x, y1, z) = 0;
          }
        }
        // Cell i lies between planes i and i + 1, and the end indices are exclusive, so they name
        // the closing planes directly. The scan resumes at z1, as the cells before it have been
        // claimed.
        merged.push_back({xs[x0], ys[y0], zs[z0], xs[x1], ys[y1], zs[z1]});
        z0 = z1;
      }
    }
  }
  return merged;
}

bool boxes_equal(std::span<const ShapeBox> a, std::span<const ShapeBox> b) {
  // The size test has to come first: this form of std::equal reads as many elements from b as a
  // holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::optional<CollisionShape> bed_shape(const BlockState& state, const BlockTraits& traits) {
  auto direction = bed_props(state, traits);
  // The direction points away from the other half, so it names the outer end of the bed, and the
  // two legs stand at that end. A foot part of a north-facing bed gives "south" and gets the two
  // southern legs.
  if (!direction) return std::nullopt;
  const ShapeBox mattress{0, 0.1875f, 0, 1, 0.5625f, 1};
  const ShapeBox north_west{0, 0, 0, 0.1875f, 0.1875f, 0.1875f};
  const ShapeBox south_west{0, 0, 0.8125f, 0.1875f, 0.1875f, 1};
  const ShapeBox north_east{0.8125f, 0, 0, 1, 0.1875f, 0.1875f};
  const ShapeBox south_east{0.8125f, 0, 0.8125f, 1, 0.1875f, 1};
  if (*direction == "west") return CollisionShape{mattress, north_west, south_west};
  if (*direction == "north") return CollisionShape{mattress, north_west, north_east};
  if (*direction == "south") return CollisionShape{mattress, south_west, south_east};
  // The direction is one of four facing names, so "east" is what remains.
  return CollisionShape{mattress, north_east, south_east};
}

std::optional<CollisionShape> straw_bed_shape(const PropertyMap& properties) {
  const ShapeBox base{0, 0, 0, 1, 0.25f, 1};
  const std::string* part = find_property(properties, "part");
  if (part == nullptr) return std::nullopt;
  // The foot is the bare base and does not depend on the facing, so it is accepted without reading
  // that property. The head requires it to place its pad.
  if (*part == "foot") return CollisionShape{base};
  if (*part != "head") return std::nullopt;
  auto facing = read_facing(properties);
  if (!facing) return std::nullopt;
  // The pad is one sixteenth high, from 0.25 to 0.3125, and covers the half of the block on the
  // facing side; facing west it fills x 0 to 0.5.
  switch (*facing) {
    case Facing::West: return CollisionShape{base, {0, 0.25f, 0, 0.5f, 0.3125f, 1}};
    case Facing::East: return CollisionShape{base, {0.5f, 0.25f, 0, 1, 0.3125f, 1}};
    case Facing::North: return CollisionShape{base, {0, 0.25f, 0, 1, 0.3125f, 0.5f}};
    case Facing::South: return CollisionShape{base, {0, 0.25f, 0.5f, 1, 0.3125f, 1}};
  }
  return std::nullopt;
}

std::optional<CollisionShape> stairs_shape(const PropertyMap& properties) {
  auto facing = read_facing(properties);
  auto half = read_choice(properties, "half", kHalfNames);
  auto shape = read_choice(properties, "shape", kStairShapes);
  if (!facing || !half || !shape) return std::nullopt;
  const bool top = *half == 1;
  CollisionShape boxes;
  // The half slab is present in every stair shape. The step is built from quarters in the other
  // half of the height, so upside-down stairs swap the two y ranges.
  boxes.push_back(top ? ShapeBox{0, 0.5f, 0, 1, 1, 1} : ShapeBox{0, 0, 0, 1, 0.5f, 1});
  const float y0 = top ? 0.0f : 0.5f;
  const float y1 = top ? 0.5f : 1.0f;
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 2; ++k) {
      // i picks the x half and k the z half of a quarter. "front" means the quarter lies on the
      // facing side, "left" that it lies to the left when looking along the facing: facing east,
      // front is i == 1 and left is the northern k == 0.
      bool front = false, left = false;
      switch (*facing) {
        case Facing::East: front = i == 1, left = k == 0; break;
        case Facing::West: front = i == 0, left = k == 1; break;
        case Facing::North: front = k == 0, left = i == 0; break;
        case Facing::South: front = k == 1, left = i == 1; break;
      }
      bool selected = false;
      // The cases follow the order of kStairShapes. Facing east, inner_left takes both front
      // quarters and the left one behind, three in total, while outer_left keeps just the front
      // quarter at i = 1, k = 0.
      switch (*shape) {
        case 0: selected = front; break;
        case 1: selected = front || left; break;
        case 2: selected = front || !left; break;
        case 3: selected = front && left; break;
        case 4: selected = front && !left; break;
      }
      if (selected) {
        const float fi = static_cast<float>(i), fk = static_cast<float>(k);
        boxes.push_back({0.5f * fi, y0, 0.5f * fk, 0.5f * (fi + 1), y1, 0.5f * (fk + 1)});
      }
    }
  }
  // Merging joins the quarters into larger steps. Straight bottom stairs facing east go in as a
  // slab and two quarters and come out as two boxes: the slab, and x 0.5 to 1, y 0.5 to 1 over the
  // full z.
  return merge_boxes(boxes);
}

std::optional<CollisionShape> cross_shape(const BlockState& state, float lo_edge, float hi_edge, float height) {
  const auto& p = state.properties;
  auto north = read_bool(p, "north");
  auto south = read_bool(p, "south");
  auto west = read_bool(p, "west");
  auto east = read_bool(p, "east");
  // All four sides must be readable even when they are false. "waterlogged" and the property count
  // are not looked at here.
  if (!north || !south || !west || !east) return std::nullopt;
  CollisionShape boxes{{lo_edge, 0, lo_edge, hi_edge, height, hi_edge}};
  if (*north) boxes.push_back({lo_edge, 0, 0, hi_edge, height, lo_edge});
  if (*south) boxes.push_back({lo_edge, 0, hi_edge, hi_edge, height, 1});
  if (*west) boxes.push_back({0, 0, lo_edge, lo_edge, height, hi_edge});
  if (*east) boxes.push_back({hi_edge, 0, lo_edge, 1, height, hi_edge});
  // The arms share edges with the post, so straight runs fuse: with north and south set and the
  // other sides clear, the post and two arms become one box along the full z.
  return merge_boxes(boxes);
}

std::optional<CollisionShape> vine_outline(const PropertyMap& properties) {
  static constexpr std::array<std::string_view, 5> kPanels = {"north", "south", "west", "east", "up"};
  // Paired by index with kPanels, so both lists must be changed together. The panels are one
  // sixteenth thick.
  static const std::array<ShapeBox, 5> kPanelBoxes = {{
      {0, 0, 0, 1, 1, 0.0625f},
      {0, 0, 0.9375f, 1, 1, 1},
      {0, 0, 0, 0.0625f, 1, 1},
      {0.9375f, 0, 0, 1, 1, 1},
      {0, 0.9375f, 0, 1, 1, 1},
  }};
  CollisionShape panels;
  for (std::size_t i = 0; i < kPanels.size(); ++i) {
    auto value = read_bool(properties, kPanels[i]);
    if (!value) return std::nullopt;
    if (*value) panels.push_back(kPanelBoxes[i]);
  }
  // A vine with no panel set has nothing to outline and is reported as none rather than as an
  // empty shape. Panels that meet at a corner overlap, which the merge below resolves.
  if (panels.empty()) return std::nullopt;
  return merge_boxes(panels);
}

// ---- Doors, trapdoors, levers, buttons, fence gates and walls ----

std::optional<CollisionShape> door_shape(const BlockState& state, const BlockTraits& traits) {
  const OptionalBool open = door_props(state, traits);
  if (!has_value(open)) return std::nullopt;
  auto facing = read_facing(state.properties);
  auto hinge = read_choice(state.properties, "hinge", kHingeNames);
  if (!facing || !hinge) return std::nullopt;
  // Closed, the door lies against the face behind it; open, it swings to the side of its hinge.
  Facing side = opposite(*facing);
  // Left and right are taken looking along the facing. A north-facing door lies on the south side
  // when closed, and opens to the west side with a left hinge or the east side with a right one.
  if (open == OptionalBool::True) {
    const bool left = *hinge == 0;
    switch (*facing) {
      case Facing::North: side = left ? Facing::West : Facing::East; break;
      case Facing::South: side = left ? Facing::East : Facing::West; break;
      case Facing::West: side = left ? Facing::South : Facing::North; break;
      case Facing::East: side = left ? Facing::North : Facing::South; break;
    }
  }
  return one(side_slab(side));
}

std::optional<CollisionShape> trapdoor_shape(const BlockState& state, const BlockTraits& traits) {
  const OptionalBool open = trapdoor_props(state, traits);
  if (!has_value(open)) return std::nullopt;
  const auto& p = state.properties;
  // A closed trapdoor is a horizontal plate three sixteenths thick, placed by its half, and its
  // facing has no effect. An open one is the reverse: it stands against the side opposite its
  // facing and the half has no effect.
  if (open == OptionalBool::False) {
    if (has(p, "half", "top")) return one(px(0, 13, 0, 16, 16, 16));
    if (has(p, "half", "bottom")) return one(px(0, 0, 0, 16, 3, 16));
    return std::nullopt;
  }
  auto facing = read_facing(p);
  if (!facing) return std::nullopt;
  return one(side_slab(opposite(*facing)));
}

std::optional<CollisionShape> lever_shape(const BlockState& state) {
  const auto& p = state.properties;
  if (p.size() != 3 || !is_bool(p, "powered")) return std::nullopt;
  auto facing = read_facing(p);
  auto face = read_choice(p, "face", kFaceNames);
  if (!facing || !face) return std::nullopt;
  // On a floor or ceiling the lever's box is longer along the facing axis, 8 sixteenths against 6
  // across it.
  const bool along_x = *facing == Facing::East || *facing == Facing::West;
  switch (*face) {
    case 0: return one(along_x ? px(4, 0, 5, 12, 6, 11) : px(5, 0, 4, 11, 6, 12));
    case 2: return one(along_x ? px(4, 10, 5, 12, 16, 11) : px(5, 10, 4, 11, 16, 12));
    default: break;
  }
  // A wall lever sits against the face opposite its facing: facing north, it occupies z 10 to 16
  // at the south side.
  switch (*facing) {
    case Facing::North: return one(px(5, 4, 10, 11, 12, 16));
    case Facing::South: return one(px(5, 4, 0, 11, 12, 6));
    case Facing::West: return one(px(10, 4, 5, 16, 12, 11));
    case Facing::East: return one(px(0, 4, 5, 6, 12, 11));
  }
  return std::nullopt;
}

std::optional<CollisionShape> button_shape(const PropertyMap& properties) {
  auto facing = read_facing(properties);
  auto powered = read_bool(properties, "powered");
  auto face = read_choice(properties, "face", kFaceNames);
  if (!facing || !powered || !face) return std::nullopt;
  // How far the button stands out from its surface, in sixteenths: 1 when pressed, 2 otherwise. An
  // unpressed wall button facing north fills z 14 to 16, a pressed one z 15 to 16.
  const float d = *powered ? 1.0f : 2.0f;
  // Unlike the lever, the button is narrower along the facing axis: 4 sixteenths against 6 across
  // it.
  const bool along_x = *facing == Facing::East || *facing == Facing::West;
  switch (*face) {
    case 0: return one(along_x ? px(6, 0, 5, 10, d, 11) : px(5, 0, 6, 11, d, 10));
    case 2: return one(along_x ? px(6, 16 - d, 5, 10, 16, 11) : px(5, 16 - d, 6, 11, 16, 10));
    default: break;
  }
  switch (*facing) {
    case Facing::North: return one(px(5, 6, 16 - d, 11, 10, 16));
    case Facing::South: return one(px(5, 6, 0, 11, 10, d));
    case Facing::West: return one(px(16 - d, 6, 5, 16, 10, 11));
    case Facing::East: return one(px(0, 6, 5, d, 10, 11));
  }
  return std::nullopt;
}

// The box is the same for open and closed gates; a caller that cares about the open flag must test
// it first, as collision_shape does. The gate spans the block across its facing, so an east or
// west gate runs along z.
std::optional<ShapeBox> fence_gate_box(const BlockState& state, const BlockTraits& traits, float height) {
  if (!has_value(fence_gate_props(state, traits))) return std::nullopt;
  auto facing = read_facing(state.properties);
  if (!facing) return std::nullopt;
  if (*facing == Facing::East || *facing == Facing::West) return ShapeBox{0.375f, 0, 0, 0.625f, height, 1};
  return ShapeBox{0, 0, 0.375f, 1, height, 0.625f};
}

CollisionShape wall_shape(const WallProps& wall, ShapeVariant variant) {
  const bool collision = variant == ShapeVariant::Collision;
  CollisionShape boxes;
  // 24 sixteenths make the post 1.5 blocks tall for collision; the outline stops at 16.
  if (wall.up) boxes.push_back(px(4, 0, 4, 12, collision ? 24 : 16, 12));
  // Low and tall sides collide at the same height and differ in the outline alone, 14 against 16
  // sixteenths.
  auto arm_height = [&](WallSide side) -> float {
    if (collision) return 24;
    return side == WallSide::Low ? 14 : 16;
  };
  // The arms reach through the centre instead of stopping at a post, so a wall without one has no
  // gap. Opposite arms overlap between 5 and 11; for collision, north plus south merge into one
  // box over z 0 to 16.
  if (wall.north != WallSide::None) boxes.push_back(px(5, 0, 0, 11, arm_height(wall.north), 11));
  if (wall.east != WallSide::None) boxes.push_back(px(5, 0, 5, 16, arm_height(wall.east), 11));
  if (wall.south != WallSide::None) boxes.push_back(px(5, 0, 5, 11, arm_height(wall.south), 16));
  if (wall.west != WallSide::None) boxes.push_back(px(0, 0, 5, 11, arm_height(wall.west), 11));
  // With no post and no sides the list is empty, and the merge returns an empty shape.
  return merge_boxes(boxes);
}

// ---- Shapes of block states ----

CollisionShape full_block_shape() { return {kFullBox}; }
CollisionShape bottom_slab_shape() { return {kBottomSlabBox}; }

// The boxes are disjoint: L-shaped corner columns that double as feet, a floor from y 3 to 4, and
// walls around a hollow from 2 to 14 in x and z. Below y 3 the space between the feet is open.
CollisionShape cauldron_shape() {
  return {
      px(0, 0, 0, 2, 16, 4),    px(0, 0, 12, 2, 16, 16),   px(2, 0, 0, 4, 16, 2),    px(2, 0, 14, 4, 16, 16),
      px(12, 0, 0, 16, 16, 2),  px(12, 0, 14, 16, 16, 16), px(14, 0, 2, 16, 16, 4),  px(14, 0, 12, 16, 16, 14),
      px(0, 3, 4, 16, 4, 12),   px(2, 3, 2, 14, 4, 4),     px(2, 3, 12, 14, 4, 14),  px(4, 3, 0, 12, 16, 2),
      px(4, 3, 14, 12, 16, 16), px(0, 4, 4, 2, 16, 12),    px(14, 4, 4, 16, 16, 12),
  };
}

std::optional<CollisionShape> collision_shape(const BlockState& state, const BlockTraits& traits) {
  const auto& p = state.properties;

  if (crop_age_valid(state, traits)) return empty_shape();

  if (p.empty() && traits.carpet) {
    return one(px(0, 0, 0, 16, 1, 16));
  }

  // A ladder hangs on the side opposite its facing, so north gives z 13 to 16. A ladder whose
  // properties do not parse is not rejected here but goes on to the tests below.
  if (auto ladder = ladder_props(state)) {
    if (ladder->facing == "north") return one(px(0, 0, 13, 16, 16, 16));
    if (ladder->facing == "south") return one(px(0, 0, 0, 16, 16, 3));
    if (ladder->facing == "west") return one(px(13, 0, 0, 16, 16, 16));
    return one(px(0, 0, 0, 3, 16, 16));
  }

  if (auto candle = candle_props(state, traits)) {
    switch (candle->candles) {
      case 1: return one(px(7, 0, 7, 9, 6, 9));
      case 2: return one(px(5, 0, 6, 11, 6, 9));
      case 3: return one(px(5, 0, 6, 10, 6, 11));
      // Four candles; candle_props admits counts from 1 to 4 alone.
      default: return one(px(5, 0, 5, 11, 6, 10));
    }
  }

  // Crops, carpets, ladders and candles are decided before this gate. From here on, a state
  // without the game namespace flag has no known shape.
  if (!traits.game_namespace) return std::nullopt;

  if (traits.is(NamedBlock::IronChain)) {
    auto axis = read_choice(p, "axis", std::array<std::string_view, 3>{"x", "y", "z"});
    if (p.size() != 2 || !is_bool(p, "waterlogged") || !axis) return std::nullopt;
    if (*axis == 0) return one(px(0, 6.5f, 6.5f, 16, 9.5f, 9.5f));
    if (*axis == 1) return one(px(6.5f, 0, 6.5f, 9.5f, 16, 9.5f));
    return one(px(6.5f, 6.5f, 0, 9.5f, 9.5f, 16));
  }
  // Wrapping the shape in std::optional gives the conditional a type that std::nullopt can convert
  // to.
  if (traits.is(NamedBlock::Jigsaw)) return orientation_props(state) ? std::optional(full_block_shape()) : std::nullopt;
  if (traits.is(NamedBlock::Barrier))
    return has_value(barrier_props(state)) ? std::optional(full_block_shape()) : std::nullopt;
  // The flag selects the branch and wall_family then validates the state; a malformed wall returns
  // none at once instead of trying later families.
  if (traits.has(BlockFlag::Wall)) {
    auto wall = wall_family(state, traits);
    if (!wall) return std::nullopt;
    return wall_shape(*wall, ShapeVariant::Collision);
  }
  if (traits.is(NamedBlock::LeafLitter)) return leaf_litter_valid(state) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Stonecutter)) {
    if (p.size() != 1 || !read_facing(p)) return std::nullopt;
    return one(px(0, 0, 0, 16, 9, 16));
  }
  if (traits.is(NamedBlock::FrostedIce)) {
    // The age does not affect the shape, but a value outside 0 to 3 makes the state invalid and so
    // its shape unknown.
    if (p.size() != 1 || !read_digit(p, "age", '0', '3')) return std::nullopt;
    return full_block_shape();
  }
  if (traits.is(BlockGroup::Anvil)) {
    auto facing = p.size() == 1 ? read_facing(p) : std::nullopt;
    if (!facing) return std::nullopt;
    return *facing == Facing::East || *facing == Facing::West ? kAnvilA : kAnvilB;
  }
  if (traits.is(NamedBlock::Cauldron) || traits.is(NamedBlock::LavaCauldron)) {
    return p.empty() ? std::optional(cauldron_shape()) : std::nullopt;
  }
  if (traits.is(NamedBlock::WaterCauldron) || traits.is(NamedBlock::PowderSnowCauldron)) {
    // Levels 1 to 3 share the empty cauldron's boxes; the contents add no collision.
    if (p.size() != 1 || !read_digit(p, "level", '1', '3')) return std::nullopt;
    return cauldron_shape();
  }
  if (traits.has(BlockFlag::SculkSensor)) {
    const bool calibrated = traits.is(NamedBlock::CalibratedSculkSensor);
    const std::string* power = find_property(p, "power");
    auto phase =
        read_choice(p, "sculk_sensor_phase", std::array<std::string_view, 3>{"active", "inactive", "cooldown"});
    // The calibrated sensor has a facing in addition to the three shared properties, hence four
    // instead of three.
    if (p.size() != (calibrated ? 4u : 3u) || power == nullptr || !plain_decimal(*power, 15) || !phase ||
        !is_bool(p, "waterlogged") || (calibrated && !read_facing(p))) {
      return std::nullopt;
    }
    return bottom_slab_shape();
  }
  if (traits.is(NamedBlock::BrewingStand)) {
    static constexpr std::array<std::string_view, 3> kBottles = {"has_bottle_0", "has_bottle_1", "has_bottle_2"};
    if (p.size() != 3 || !properties_contain_all(kBottles, p)) return std::nullopt;
    return CollisionShape{px(1, 0, 1, 15, 2, 15), px(7, 2, 7, 9, 14, 9)};
  }
  // The identifier is discarded; its presence shows that the state is a valid banner, which has no
  // collision. An invalid one continues to the tests below.
  if (banner_props(state, traits)) return empty_shape();
  if (traits.has(BlockFlag::Chest)) {
    auto type = read_choice(p, "type", std::array<std::string_view, 3>{"single", "left", "right"});
    if (p.size() != 3 || !read_facing(p) || !type || !is_bool(p, "waterlogged")) return std::nullopt;
    if (*type == 0) return one(px(1, 0, 1, 15, 14, 15));
    auto other = chest_props(state, traits);
    if (!other) return std::nullopt;
    // A double chest is inset by one sixteenth except toward its other half, where it reaches the
    // block edge so the halves meet. A left half facing north has its partner at x + 1, giving x 1
    // to 16 and z 1 to 15.
    const float x0 = other->x == -1 ? 0 : 1, x1 = other->x == 1 ? 16 : 15;
    const float z0 = other->z == -1 ? 0 : 1, z1 = other->z == 1 ? 16 : 15;
    return one(px(x0, 0, z0, x1, 14, z1));
  }
  // The shape is built merely to validate the state. Buttons and levers do not collide, and their
  // boxes serve the outline.
  if (traits.has(BlockFlag::Button)) return button_shape(p) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Lever)) return lever_shape(state) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Snow)) {
    auto layers = snow_layers(state);
    if (!layers) return std::nullopt;
    // Snow collides one layer lower than it looks: one layer gives no box, and eight layers give
    // 14 sixteenths where the outline has 16.
    if (*layers == 1) return empty_shape();
    return one(px(0, 0, 0, 16, 2.0f * static_cast<float>(*layers - 1), 16));
  }
  if (traits.is(BlockGroup::Lantern)) {
    auto hanging = read_bool(p, "hanging");
    if (p.size() != 2 || !is_bool(p, "waterlogged") || !hanging) return std::nullopt;
    // Hanging lifts both boxes by one sixteenth: the body runs from y 1 to 8 and the cap from 8 to
    // 10, against 0 to 7 and 7 to 9 when standing.
    const float h = *hanging ? 1.0f : 0.0f;
    return CollisionShape{px(5, h, 5, 11, h + 7, 11), px(6, h + 7, 6, 10, h + 9, 10)};
  }
  if (traits.is(BlockGroup::SunkenGround)) return one(px(0, 0, 0, 16, 15, 16));
  if (traits.is(BlockGroup::Campfire)) {
    static constexpr std::array<std::string_view, 3> kFlags = {"lit", "signal_fire", "waterlogged"};
    if (p.size() != 4 || !read_facing(p) || any_not_boolean(kFlags, p)) return std::nullopt;
    return one(px(0, 0, 0, 16, 7, 16));
  }
  if (traits.is(NamedBlock::SoulSand)) return p.empty() ? one(px(0, 0, 0, 16, 14, 16)) : std::nullopt;
  if (traits.is(NamedBlock::Lodestone) || traits.is(NamedBlock::MagmaBlock)) {
    return p.empty() ? std::optional(full_block_shape()) : std::nullopt;
  }
  if (traits.is(NamedBlock::StrawBed)) return straw_bed_shape(p);
  if (traits.is(NamedBlock::HoneyBlock)) return one(px(1, 0, 1, 15, 15, 15));
  if (traits.has(BlockFlag::Bed)) return bed_shape(state, traits);
  if (traits.flower_pot) return one(px(5, 0, 5, 11, 6, 11));
  if (traits.shape_family == ShapeFamily::Empty) return empty_shape();
  if (traits.has(BlockFlag::Sapling) || traits.has(BlockFlag::Tulip)) return empty_shape();
  if (traits.has(BlockFlag::Slab)) {
    // Only "type" is read, so the other properties of a slab are not validated here;
    // is_slab_or_stairs does the strict check.
    if (has(p, "type", "top")) return one(px(0, 8, 0, 16, 16, 16));
    if (has(p, "type", "bottom")) return bottom_slab_shape();
    if (has(p, "type", "double")) return full_block_shape();
    return std::nullopt;
  }
  if (traits.has(BlockFlag::Stairs)) return stairs_shape(p);
  if (traits.has(BlockFlag::FenceGate)) {
    const OptionalBool open = fence_gate_props(state, traits);
    if (open == OptionalBool::None) return std::nullopt;
    // An open gate can be walked through, which is a known empty shape and differs from the none
    // of an invalid gate above.
    if (open == OptionalBool::True) return empty_shape();
    // Closed gates, like fences and walls, collide 1.5 blocks tall.
    auto box = fence_gate_box(state, traits, 1.5f);
    if (!box) return std::nullopt;
    return one(*box);
  }
  if (traits.has(BlockFlag::Door)) return door_shape(state, traits);
  if (traits.has(BlockFlag::Trapdoor)) return trapdoor_shape(state, traits);
  if (traits.has(BlockFlag::Fence)) return cross_shape(state, 0.375f, 0.625f, 1.5f);
  // has_value matters here, since a dry pane or bar yields False and is valid all the same. The
  // post is two sixteenths thick, against four for a fence.
  if (has_value(bars_family(state, traits))) return cross_shape(state, 0.4375f, 0.5625f, 1.0f);
  // Full cubes come near the end so that the blocks with their own shape have been picked out
  // above.
  if (traits.shape_family == ShapeFamily::Full || traits.shape_family == ShapeFamily::FullByEnding)
    return full_block_shape();
  return std::nullopt;
}

std::optional<CollisionShape> snow_outline(const BlockState& state) {
  auto layers = snow_layers(state);
  if (!layers) return std::nullopt;
  return one(px(0, 0, 0, 16, 2.0f * static_cast<float>(*layers), 16));
}

std::optional<CollisionShape> outline_shape(const BlockState& state, const BlockTraits& traits) {
  const auto& p = state.properties;

  if (crop_age_valid(state, traits)) {
    // crop_age_valid has just guaranteed that "age" exists and is a single digit, so both the
    // dereference and the first character are enough.
    const float age = static_cast<float>((*find_property(p, "age"))[0] - '0');
    const bool tall = traits.is(NamedBlock::Wheat) || traits.is(NamedBlock::Beetroots);
    // Wheat and beetroots grow two sixteenths per age and the other crops one: wheat at age 7
    // reaches 16, carrots at age 7 reach 9, beetroots at age 3 reach 8.
    return one(px(0, 0, 0, 16, tall ? 2 * age + 2 : age + 2, 16));
  }

  if (!traits.game_namespace) return std::nullopt;

  if (traits.has(BlockFlag::Wall)) {
    auto wall = wall_family(state, traits);
    if (!wall) return std::nullopt;
    return wall_shape(*wall, ShapeVariant::Outline);
  }
  if (traits.has(BlockFlag::FenceGate)) {
    // A gate set into a wall is outlined at 13 sixteenths instead of a full block. Open gates keep
    // their outline although they lose their collision.
    auto box = fence_gate_box(state, traits, has(p, "in_wall", "true") ? 0.8125f : 1.0f);
    if (!box) return std::nullopt;
    return one(*box);
  }
  if (banner_props(state, traits)) {
    if (!traits.has(BlockFlag::WallBanner)) return one(px(4, 0, 4, 12, 16, 12));
    auto facing = read_facing(p);
    if (!facing) return std::nullopt;
    // The wall banner is a sheet two sixteenths thick against the side opposite its facing.
    switch (*facing) {
      case Facing::North: return one(px(0, 0, 14, 16, 12.5f, 16));
      case Facing::South: return one(px(0, 0, 0, 16, 12.5f, 2));
      case Facing::West: return one(px(14, 0, 0, 16, 12.5f, 16));
      case Facing::East: return one(px(0, 0, 0, 2, 12.5f, 16));
    }
    return std::nullopt;
  }
  if (traits.is(NamedBlock::Snow)) return snow_outline(state);
  if (traits.is(NamedBlock::Lever)) return lever_shape(state);
  if (traits.has(BlockFlag::Button)) return button_shape(p);
  // Air and fluids return an empty shape, a definite "nothing to aim at"; the fallback at the end
  // turns an empty collision shape into none instead.
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock)) {
    return empty_shape();
  }
  // Soul sand collides at 14 sixteenths but is outlined as a full cube, so it must be caught
  // before the fallback.
  if (traits.is(NamedBlock::SoulSand) && p.empty()) return full_block_shape();
  if (traits.flower_pot) return one(px(5, 0, 5, 11, 6, 11));
  if (traits.is(NamedBlock::HoneyBlock)) return full_block_shape();
  if (traits.is(BlockGroup::ShortPlant)) return one(px(2, 0, 2, 14, 13, 14));
  if (traits.is(BlockGroup::TallPlant)) return full_block_shape();
  // Bamboo saplings do not take this box and continue to the later tests.
  if (traits.has(BlockFlag::Sapling) && !traits.is(NamedBlock::BambooSapling)) return one(px(2, 0, 2, 14, 12, 14));
  if (traits.is(BlockGroup::StandingTorch)) return one(px(6, 0, 6, 10, 10, 10));
  if (traits.is(BlockGroup::WallTorch)) {
    auto facing = read_facing(p);
    if (!facing) return std::nullopt;
    // The torch leans on the side opposite its facing: facing north, it occupies z 11 to 16.
    switch (*facing) {
      case Facing::North: return one(px(5.5f, 3, 11, 10.5f, 13, 16));
      case Facing::South: return one(px(5.5f, 3, 0, 10.5f, 13, 5));
      case Facing::West: return one(px(11, 3, 5.5f, 16, 13, 10.5f));
      case Facing::East: return one(px(0, 3, 5.5f, 5, 13, 10.5f));
    }
    return std::nullopt;
  }
  if (traits.is(NamedBlock::Vine)) return vine_outline(p);
  // Same cross as for collision, but one block tall instead of 1.5.
  if (traits.has(BlockFlag::Fence)) return cross_shape(state, 0.375f, 0.625f, 1.0f);
  if (has_value(bars_family(state, traits))) return cross_shape(state, 0.4375f, 0.5625f, 1.0f);

  auto shape = collision_shape(state, traits);
  // An empty collision shape says nothing about what can be aimed at, so a block that reaches this
  // point without collision boxes is reported as having no known outline.
  if (!shape || shape->empty()) return std::nullopt;
  return shape;
}

}  // namespace loam::collision
