/*
 * Turns block states into boxes measured in blocks and answers questions about them: what blocks
 * movement, what the outline is, whether a face is sturdy and where a segment first hits. Readers
 * check the properties first, and a state they reject yields an empty optional or
 * OptionalBool::None. Composite shapes collect touching or overlapping boxes and pass them through
 * merge_boxes. Collision and outline lookups classify the state, then run ordered tests in which
 * the first match decides, and the outline falls back to the collision shape. For collision, no
 * value means the shape is not known, while an empty shape means nothing blocks.
 */
#include "world/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/dye.h"
#include "world/block_traits.h"

namespace loam::collision {
namespace {

constexpr std::string_view kNamespace = "voxelmoor:";
// Serves three tests in clip_segment: the smallest squared length, the smallest axis component
// worth dividing by, and the slack at box edges.
constexpr double kSegmentTolerance = 1e-7;
// Face coverage works on the 32-bit block-unit boxes themselves.
constexpr float kFaceTolerance = 1e-7f;
// A box whose far edge is at least this counts as reaching the positive face.
constexpr float kFaceReach = 0.9999999f;

// ---- Property helpers ----

bool has(const PropertyMap& properties, std::string_view key, std::string_view value) {
  const std::string* found = find_property(properties, key);
  return found != nullptr && *found == value;
}

// Accepts exactly "true" and "false". A missing property and any other text both give no value, so
// callers cannot tell the two apart.
std::optional<bool> read_bool(const PropertyMap& properties, std::string_view key) {
  const std::string* found = find_property(properties, key);
  if (found == nullptr) return std::nullopt;
  if (*found == "true") return true;
  if (*found == "false") return false;
  return std::nullopt;
}

bool is_bool(const PropertyMap& properties, std::string_view key) { return read_bool(properties, key).has_value(); }

// The index of the property's value in `values`, or none.
template <std::size_t N>
std::optional<std::size_t> read_choice(const PropertyMap& properties, std::string_view key,
                                       const std::array<std::string_view, N>& values) {
  const std::string* found = find_property(properties, key);
  if (found == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i) {
    if (*found == values[i]) return i;
  }
  return std::nullopt;
}

// The enumerator order must match kFacingNames, because read_facing casts a name's index and
// facing_name indexes the table with the enumerator.
enum class Facing : std::uint8_t { North, South, West, East };
constexpr std::array<std::string_view, 4> kFacingNames = {"north", "south", "west", "east"};

std::optional<Facing> read_facing(const PropertyMap& properties, std::string_view key = "facing") {
  auto index = read_choice(properties, key, kFacingNames);
  if (!index) return std::nullopt;
  return static_cast<Facing>(*index);
}

constexpr std::string_view facing_name(Facing f) { return kFacingNames[static_cast<std::size_t>(f)]; }

constexpr Facing opposite(Facing f) {
  switch (f) {
    case Facing::North: return Facing::South;
    case Facing::South: return Facing::North;
    case Facing::West: return Facing::East;
    case Facing::East: return Facing::West;
  }
  return f;
}

// (x, z) of the facing as a horizontal vector.
constexpr std::array<std::int32_t, 2> facing_vector(Facing f) {
  switch (f) {
    case Facing::North: return {0, -1};
    case Facing::South: return {0, 1};
    case Facing::West: return {-1, 0};
    case Facing::East: return {1, 0};
  }
  return {0, 0};
}

// A one-character value from `lo` to `hi`, as its digit.
std::optional<std::uint8_t> read_digit(const PropertyMap& properties, std::string_view key, char lo, char hi) {
  const std::string* found = find_property(properties, key);
  // The size test rejects values such as "10" before the first character is compared, so with
  // limits '1' and '4' the text "3" gives 3 and "5" gives none.
  if (found == nullptr || found->size() != 1 || (*found)[0] < lo || (*found)[0] > hi) return std::nullopt;
  return static_cast<std::uint8_t>((*found)[0] - '0');
}

// The decimal rendering of a number up to `max`, without sign or leading zeros.
std::optional<std::uint32_t> plain_decimal(std::string_view text, std::uint32_t max) {
  constexpr std::size_t kMaxDigits = 9;  // keeps the accumulation far from overflow
  // A lone "0" is accepted, while empty text and "07" are refused, so a number has one accepted
  // spelling.
  if (text.empty() || text.size() > kMaxDigits || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// ---- Box helpers ----

// A box given in sixteenths of a block; every value used divides exactly.
constexpr ShapeBox px(float x0, float y0, float z0, float x1, float y1, float z1) {
  return {x0 / 16.0f, y0 / 16.0f, z0 / 16.0f, x1 / 16.0f, y1 / 16.0f, z1 / 16.0f};
}

// Axis 0 is x and 1 is y; any other value selects z, here and in hi.
constexpr float lo(const ShapeBox& b, int axis) { return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z; }
constexpr float hi(const ShapeBox& b, int axis) { return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z; }

std::optional<CollisionShape> one(const ShapeBox& box) { return CollisionShape{box}; }
std::optional<CollisionShape> empty_shape() { return CollisionShape{}; }

const ShapeBox kFullBox = px(0, 0, 0, 16, 16, 16);
const ShapeBox kBottomSlabBox = px(0, 0, 0, 16, 8, 16);

// A slab 3 sixteenths thick, flat against the given side of the cell, shared by doors and open
// trapdoors. The full box after the switch is reached just for a value outside the enumeration.
ShapeBox side_slab(Facing side) {
  switch (side) {
    case Facing::North: return px(0, 0, 0, 16, 16, 3);
    case Facing::South: return px(0, 0, 13, 16, 16, 16);
    case Facing::West: return px(0, 0, 0, 3, 16, 16);
    case Facing::East: return px(13, 0, 0, 16, 16, 16);
  }
  return kFullBox;
}

// Used for east and west facings, with the top running the full length of x. The narrow neck
// continues up to 16, and the four upper boxes surround it, so the boxes touch without
// overlapping.
const CollisionShape kAnvilA = {
    px(2, 0, 2, 14, 4, 14),  px(3, 4, 4, 13, 5, 12),    px(4, 5, 6, 12, 16, 10),   px(0, 10, 3, 4, 16, 13),
    px(4, 10, 3, 16, 16, 6), px(4, 10, 10, 16, 16, 13), px(12, 10, 6, 16, 16, 10),
};
// The same solid with x and z exchanged, for north and south facings. The top is divided
// differently, so the box order does not correspond to the other list entry by entry.
const CollisionShape kAnvilB = {
    px(2, 0, 2, 14, 4, 14),  px(4, 4, 3, 12, 5, 13),    px(6, 5, 4, 10, 16, 12),   px(3, 10, 0, 6, 16, 16),
    px(6, 10, 0, 13, 16, 4), px(6, 10, 12, 13, 16, 16), px(10, 10, 4, 13, 16, 12),
};

const std::array<std::string_view, 12> kJigsawOrientations = {
    "down_east", "down_north", "down_south", "down_west", "up_east",  "up_north",
    "up_south",  "up_west",    "east_up",    "north_up",  "south_up", "west_up",
};

// wall_family casts the index of the matched name straight to WallSide, so this order has to agree
// with that enumeration.
constexpr std::array<std::string_view, 3> kWallSideNames = {"none", "low", "tall"};
// The lever and button switches use these indexes: 0 is floor, 2 is ceiling, and 1 falls through
// to the facing switch for walls.
constexpr std::array<std::string_view, 3> kFaceNames = {"floor", "wall", "ceiling"};
// Index 1 means top. stairs_shape tests for it, and stairs_facing_half hands the index to its
// caller.
constexpr std::array<std::string_view, 2> kHalfNames = {"bottom", "top"};
constexpr std::array<std::string_view, 2> kHingeNames = {"left", "right"};
// The case numbers in stairs_shape are indexes into this list, so a new shape belongs at the end
// together with a new case.
constexpr std::array<std::string_view, 5> kStairShapes = {"straight", "inner_left", "inner_right", "outer_left",
                                                          "outer_right"};

}  // namespace

// ---- Property readers of the shape families ----

bool is_dye_colour_name(std::string_view text) { return dye::is_dye_colour(text); }

OptionalBool bool_property(const PropertyMap& properties, std::string_view key) {
  auto value = read_bool(properties, key);
  // None covers both an absent property and one that is not a boolean; False is reserved for a
  // property that reads "false".
  return value ? to_optional_bool(*value) : OptionalBool::None;
}

OptionalBool waterlogged_property(const PropertyMap& properties) { return bool_property(properties, "waterlogged"); }

bool any_not_boolean(std::span<const std::string_view> names, const PropertyMap& properties) {
  for (std::string_view name : names) {
    // A missing name counts as not boolean, so a false result also proves that the names are all
    // present.
    if (!is_bool(properties, name)) return true;
  }
  return false;
}

std::optional<LadderProps> ladder_props(const BlockState& state) {
  const auto& p = state.properties;
  // The exact count rejects a ladder with an extra property, which the two reads below would not
  // notice.
  if (!block_traits::is_named(state.name, NamedBlock::Ladder) || p.size() != 2) return std::nullopt;
  auto facing = read_facing(p);
  auto waterlogged = read_bool(p, "waterlogged");
  if (!facing || !waterlogged) return std::nullopt;
  // The facing is taken from the static name table, not from the state's own string.
  return LadderProps{facing_name(*facing), *waterlogged};
}

namespace {

// The candle reader for a caller that has classified the state already.
std::optional<CandleProps> candle_of(const BlockState& state, const BlockTraits& traits) {
  // The plain candle is a named block and the coloured ones are a dyed family, so both tests are
  // needed.
  if (!traits.is(NamedBlock::Candle) && !traits.is(DyedFamily::Candle)) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 3) return std::nullopt;
  auto candles = read_digit(p, "candles", '1', '4');
  auto lit = read_bool(p, "lit");
  auto waterlogged = read_bool(p, "waterlogged");
  if (!candles || !lit || !waterlogged) return std::nullopt;
  return CandleProps{*lit, *candles, *waterlogged};
}

}  // namespace

std::optional<CandleProps> candle_props(const BlockState& state) {
  return candle_of(state, block_traits::classify(state));
}

std::optional<std::uint8_t> snow_layers(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Snow) || state.properties.size() != 1) return std::nullopt;
  return read_digit(state.properties, "layers", '1', '8');
}

bool orientation_props(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Jigsaw) || state.properties.size() != 1) return false;
  return read_choice(state.properties, "orientation", kJigsawOrientations).has_value();
}

std::optional<std::string> banner_props(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  const auto& p = state.properties;
  if (traits.has(BlockFlag::WallBanner)) {
    // A wall-banner ending without a colour is rejected, not retried as a standing banner.
    if (!traits.is(DyedFamily::WallBanner) || p.size() != 1 || !read_facing(p)) return std::nullopt;
  } else if (traits.is(DyedFamily::Banner)) {
    if (p.size() != 1) return std::nullopt;
    const std::string* rotation = find_property(p, "rotation");
    // Rotation is a whole number from 0 to 15: "15" passes, while "16" and "07" are rejected.
    if (rotation == nullptr || !plain_decimal(*rotation, 15)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Both branches that get this far have matched a dyed family, which is what gives traits.dye a
  // meaning as an index.
  const std::string_view colour = dye::kDyeColours[traits.dye];
  std::string id;
  // The 7 is the length of "_banner", so the string is built in one allocation. Wall and standing
  // banners of one colour give the same identifier, without "wall" in it.
  id.reserve(kNamespace.size() + colour.size() + 7);
  id.append(kNamespace).append(colour).append("_banner");
  return id;
}

std::optional<std::string_view> bed_props(const BlockState& state) {
  if (!block_traits::classify(state).is(DyedFamily::Bed)) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 3 || !is_bool(p, "occupied")) return std::nullopt;
  auto facing = read_facing(p);
  auto part = read_choice(p, "part", std::array<std::string_view, 2>{"head", "foot"});
  if (!facing || !part) return std::nullopt;
  // The result is the side of this half on which bed_shape puts the legs. A head facing north
  // gives north, while a foot facing north gives south.
  return facing_name(*part == 0 ? *facing : opposite(*facing));
}

OptionalBool trapdoor_props(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  // Wooden, iron and copper trapdoors are each recognised through a different trait, so all three
  // tests are needed.
  if (!traits.is(WoodenFamily::Trapdoor) && !traits.is(NamedBlock::IronTrapdoor) &&
      traits.shape_family != ShapeFamily::CopperTrapdoor) {
    return OptionalBool::None;
  }
  const auto& p = state.properties;
  if (p.size() != 5 || !read_facing(p) || !read_choice(p, "half", kHalfNames) || !is_bool(p, "powered") ||
      !is_bool(p, "waterlogged")) {
    return OptionalBool::None;
  }
  // "open" is the fifth property. If another property takes its place, the count still matches but
  // this read returns None.
  return bool_property(p, "open");
}

std::optional<WallProps> wall_family(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  if (!traits.game_namespace || traits.shape_family != ShapeFamily::Wall) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 6) return std::nullopt;
  auto north = read_choice(p, "north", kWallSideNames);
  auto east = read_choice(p, "east", kWallSideNames);
  auto south = read_choice(p, "south", kWallSideNames);
  auto west = read_choice(p, "west", kWallSideNames);
  auto up = read_bool(p, "up");
  const OptionalBool waterlogged = waterlogged_property(p);
  // With six entries required above, these six reads account for the whole property set, and one
  // bad value rejects the wall.
  if (!north || !east || !south || !west || !up || !has_value(waterlogged)) return std::nullopt;
  return WallProps{*up,
                   static_cast<WallSide>(*north),
                   static_cast<WallSide>(*east),
                   static_cast<WallSide>(*south),
                   static_cast<WallSide>(*west),
                   waterlogged == OptionalBool::True};
}

std::optional<StairsFacingHalf> stairs_facing_half(const BlockState& state) {
  // Neither the block name nor the property count is checked, so a state with a valid facing and
  // half passes. West with top gives {-1, 0, 0} and 1; callers must know that the block is a
  // stair.
  auto facing = read_facing(state.properties);
  auto half = read_choice(state.properties, "half", kHalfNames);
  if (!facing || !half) return std::nullopt;
  const auto [x, z] = facing_vector(*facing);
  return StairsFacingHalf{{x, 0, z}, static_cast<std::uint8_t>(*half)};
}

bool is_glass_or_stained_glass(const BlockState& state) {
  // Panes and other states with properties are turned away before the cost of classification.
  if (!state.properties.empty()) return false;
  const BlockTraits traits = block_traits::classify(state);
  return traits.is(NamedBlock::Glass) || traits.is(DyedFamily::StainedGlass);
}

// ---- Block-state family readers ----

OptionalBool fence_gate_props(const BlockState& state) {
  if (!block_traits::classify(state).is(WoodenFamily::FenceGate)) return OptionalBool::None;
  const auto& p = state.properties;
  static constexpr std::array<std::string_view, 2> kFlags = {"in_wall", "powered"};
  if (p.size() != 4 || !read_facing(p) || !properties_contain_all(kFlags, p)) return OptionalBool::None;
  return bool_property(p, "open");
}

OptionalBool door_props(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  if (!traits.is(WoodenFamily::Door) && traits.shape_family != ShapeFamily::MetalDoor) return OptionalBool::None;
  const auto& p = state.properties;
  if (p.size() != 5 || !read_facing(p) || !read_choice(p, "half", std::array<std::string_view, 2>{"lower", "upper"}) ||
      !read_choice(p, "hinge", kHingeNames) || !is_bool(p, "powered")) {
    return OptionalBool::None;
  }
  return bool_property(p, "open");
}

namespace {

// Four boolean sides and "waterlogged", exactly; the result is the waterlogged flag.
OptionalBool connected_sides_props(const PropertyMap& p) {
  static constexpr std::array<std::string_view, 4> kSides = {"north", "east", "south", "west"};
  // Five entries, four of them boolean sides, leave one place, which the next line requires to be
  // "waterlogged".
  if (p.size() != 5 || any_not_boolean(kSides, p)) return OptionalBool::None;
  return waterlogged_property(p);
}

}  // namespace

OptionalBool fence_family(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  if (!traits.is(NamedBlock::NetherBrickFence) && !traits.is(WoodenFamily::Fence)) return OptionalBool::None;
  return connected_sides_props(state.properties);
}

namespace {

// The shape readers take the traits their caller has already classified: one state's shape asks
// several of them, and classifying again for each would dominate the lookup.
OptionalBool bars_family_of(const BlockState& state, const BlockTraits& traits) {
  // Plain bars and panes share a shape family, while stained panes are found through their dyed
  // family.
  if (traits.shape_family != ShapeFamily::Bars && !traits.is(DyedFamily::StainedGlassPane)) return OptionalBool::None;
  return connected_sides_props(state.properties);
}

}  // namespace

OptionalBool bars_family(const BlockState& state) { return bars_family_of(state, block_traits::classify(state)); }

OptionalBool barrier_props(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Barrier) || state.properties.size() != 1)
    return OptionalBool::None;
  return waterlogged_property(state.properties);
}

std::optional<IVec3> chest_props(const BlockState& state) {
  if (!block_traits::is_chest(state.name)) return std::nullopt;
  const auto& p = state.properties;
  auto facing = read_facing(p);
  if (!facing || !is_bool(p, "waterlogged")) return std::nullopt;
  const auto [fx, fz] = facing_vector(*facing);
  // The offset to the other half is the facing turned by a quarter. For a chest facing north, (0,
  // -1), the left half finds its partner to the east at {1, 0, 0} and the right half to the west
  // at {-1, 0, 0}. A single chest gives no value.
  if (has(p, "type", "left")) return IVec3{-fz, 0, fx};
  if (has(p, "type", "right")) return IVec3{fz, 0, -fx};
  return std::nullopt;
}

OptionalBool is_slab_or_stairs(const BlockState& state) {
  const BlockTraits traits = block_traits::classify(state);
  // False is never returned: a valid slab or stair gives True, and everything else, malformed
  // states included, gives None.
  if (!traits.game_namespace) return OptionalBool::None;
  const auto& p = state.properties;
  if (traits.has(BlockFlag::Slab)) {
    const bool valid = p.size() == 2 && is_bool(p, "waterlogged") &&
                       read_choice(p, "type", std::array<std::string_view, 3>{"top", "bottom", "double"});
    return valid ? OptionalBool::True : OptionalBool::None;
  }
  if (traits.has(BlockFlag::Stairs)) {
    const bool valid = p.size() == 4 && is_bool(p, "waterlogged") && read_facing(p) &&
                       read_choice(p, "half", kHalfNames) && read_choice(p, "shape", kStairShapes);
    return valid ? OptionalBool::True : OptionalBool::None;
  }
  return OptionalBool::None;
}

bool leaf_litter_valid(const BlockState& state) {
  const auto& p = state.properties;
  return block_traits::is_named(state.name, NamedBlock::LeafLitter) && p.size() == 2 && read_facing(p) &&
         read_digit(p, "segment_amount", '1', '4');
}

bool crop_age_valid(const BlockState& state) {
  const NamedBlock kind = block_traits::named_block(state.name);
  // The greatest age stays below 10 for these crops, and outline_shape depends on that when it
  // reads the age from a single character.
  std::uint32_t max_age = 0;
  if (kind == NamedBlock::Wheat || kind == NamedBlock::Carrots || kind == NamedBlock::Potatoes) {
    max_age = 7;
  } else if (kind == NamedBlock::Beetroots) {
    max_age = 3;
  } else {
    return false;
  }
  if (state.properties.size() != 1) return false;
  const std::string* age = find_property(state.properties, "age");
  return age != nullptr && plain_decimal(*age, max_age).has_value();
}

bool is_terracotta_or_dyed(const BlockState& state) {
  if (!state.properties.empty()) return false;
  const BlockTraits traits = block_traits::classify(state);
  return traits.is(NamedBlock::Terracotta) || traits.is(DyedFamily::Terracotta);
}

// ---- Box merging and composite shapes ----

CollisionShape merge_boxes(std::span<const ShapeBox> boxes) {
  // Cuts space at the box edges, marks the grid cells that lie in some box, then grows marked
  // cells into larger boxes along z, x and y. The result fills the same volume without overlaps.
  // Two boxes with the same footprint, one from y 0 to 0.5 and one from 0.5 to 1, come out as one.
  std::array<std::vector<float>, 3> planes;
  for (int a = 0; a < 3; ++a) {
    auto& list = planes[a];
    list.reserve(boxes.size() * 2);
    for (const ShapeBox& b : boxes) {
      list.push_back(lo(b, a));
      list.push_back(hi(b, a));
    }
    std::sort(list.begin(), list.end());
    // Edges are joined by exact equality, so edges meant to coincide must be the same float.
    // Multiples of a sixteenth are exact in binary and meet this.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // No boxes, or boxes that are all flat at one coordinate, leave fewer than two planes.
    // Returning here also keeps the size() - 1 below from wrapping around.
    if (list.size() < 2) return {};
  }
  const auto& xs = planes[0];
  const auto& ys = planes[1];
  const auto& zs = planes[2];
  const std::size_t nx = xs.size() - 1, ny = ys.size() - 1, nz = zs.size() - 1;
  std::vector<std::uint8_t> cells(nx * ny * nz, 0);
  auto at = [&](std::size_t ix, std::size_t iy, std::size_t iz) -> std::uint8_t& {
    // Cells are stored by y layer, then x row, with z running fastest, which matches the order of
    // the loops.
    return cells[(iy * nx + ix) * nz + iz];
  };
  for (std::size_t iy = 0; iy < ny; ++iy) {
    // Each box edge is a grid plane, so no edge runs through the inside of a cell. Testing the
    // centre therefore decides the whole cell.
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
  for (std::size_t y0 = 0; y0 < ny; ++y0) {
    for (std::size_t x0 = 0; x0 < nx; ++x0) {
      std::size_t z0 = 0;
      while (z0 < nz) {
        if (!at(x0, y0, z0)) {
          ++z0;
          continue;
        }
        // Claims the run of marked cells along z. Cells are cleared as they are claimed, here and
        // in the growth steps, so no cell ends up in two boxes.
        std::size_t z1 = z0;
        while (z1 < nz && at(x0, y0, z1)) at(x0, y0, z1++) = 0;
        // The run may widen by one x step if the whole z run is marked there. A single gap ends
        // the growth, and the cells beyond it are left for a later box.
        std::size_t x1 = x0 + 1;
        for (; x1 < nx; ++x1) {
          bool solid = true;
          for (std::size_t z = z0; z < z1 && solid; ++z) solid = at(x1, y0, z) != 0;
          if (!solid) break;
          for (std::size_t z = z0; z < z1; ++z) at(x1, y0, z) = 0;
        }
        // Upward growth needs the complete x by z rectangle in the next layer, so it has to come
        // after both extents are fixed.
        std::size_t y1 = y0 + 1;
        for (; y1 < ny; ++y1) {
          bool solid = true;
          for (std::size_t x = x0; x < x1 && solid; ++x) {
            for (std::size_t z = z0; z < z1 && solid; ++z) solid = at(x, y1, z) != 0;
          }
          if (!solid) break;
          for (std::size_t x = x0; x < x1; ++x) {
            for (std::size_t z = z0; z < z1; ++z) at(x, y1, z) = 0;
          }
        }
        // The end indexes are exclusive, so as plane indexes they name the far side of the last
        // cell: x0 = 0 and x1 = 2 span xs[0] to xs[2].
        merged.push_back({xs[x0], ys[y0], zs[z0], xs[x1], ys[y1], zs[z1]});
        z0 = z1;
      }
    }
  }
  return merged;
}

bool boxes_equal(std::span<const ShapeBox> a, std::span<const ShapeBox> b) {
  // The comparison depends on order and uses exact values. The same solid cut into different boxes
  // counts as different.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::optional<CollisionShape> bed_shape(const BlockState& state) {
  auto direction = bed_props(state);
  if (!direction) return std::nullopt;
  // The mattress spans 3 to 9 sixteenths in height. The legs are cubes of 3 sixteenths, and this
  // half gets the two on the side named by bed_props, so the seam between the halves has none.
  const ShapeBox mattress{0, 0.1875f, 0, 1, 0.5625f, 1};
  const ShapeBox north_west{0, 0, 0, 0.1875f, 0.1875f, 0.1875f};
  const ShapeBox south_west{0, 0, 0.8125f, 0.1875f, 0.1875f, 1};
  const ShapeBox north_east{0.8125f, 0, 0, 1, 0.1875f, 0.1875f};
  const ShapeBox south_east{0.8125f, 0, 0.8125f, 1, 0.1875f, 1};
  if (*direction == "west") return CollisionShape{mattress, north_west, south_west};
  if (*direction == "north") return CollisionShape{mattress, north_west, north_east};
  if (*direction == "south") return CollisionShape{mattress, south_west, south_east};
  return CollisionShape{mattress, north_east, south_east};
}

std::optional<CollisionShape> straw_bed_shape(const PropertyMap& properties) {
  const ShapeBox base{0, 0, 0, 1, 0.25f, 1};
  const std::string* part = find_property(properties, "part");
  if (part == nullptr) return std::nullopt;
  // The foot is just the flat base and is accepted without a facing; the head needs one to place
  // its raised half.
  if (*part == "foot") return CollisionShape{base};
  if (*part != "head") return std::nullopt;
  auto facing = read_facing(properties);
  if (!facing) return std::nullopt;
  // The head adds a layer from 4 to 5 sixteenths over the half of the cell that the facing points
  // to.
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
  // The full half slab goes in first: the lower half for a bottom stair, the upper half for a top
  // stair. The quarters chosen below fill the other half, from y0 to y1.
  boxes.push_back(top ? ShapeBox{0, 0.5f, 0, 1, 1, 1} : ShapeBox{0, 0, 0, 1, 0.5f, 1});
  const float y0 = top ? 0.0f : 0.5f;
  const float y1 = top ? 0.5f : 1.0f;
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 2; ++k) {
      // i picks the x half and k the z half of the cell. Front is the half the facing points to,
      // and left is the left-hand side when looking that way: facing north, front is k == 0 and
      // left is i == 0.
      bool front = false, left = false;
      switch (*facing) {
        case Facing::East: front = i == 1, left = k == 0; break;
        case Facing::West: front = i == 0, left = k == 1; break;
        case Facing::North: front = k == 0, left = i == 0; break;
        case Facing::South: front = k == 1, left = i == 1; break;
      }
      bool selected = false;
      // A straight stair takes two quarters, an inner corner three and an outer corner one. A
      // straight stair facing east selects i == 1 for both k, the half from x 0.5 to 1.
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
  // Neighbouring quarters are joined again, so a straight stair ends as two boxes, not three.
  return merge_boxes(boxes);
}

std::optional<CollisionShape> cross_shape(const BlockState& state, float lo_edge, float hi_edge, float height) {
  const auto& p = state.properties;
  auto north = read_bool(p, "north");
  auto south = read_bool(p, "south");
  auto west = read_bool(p, "west");
  auto east = read_bool(p, "east");
  // One missing or malformed side rejects the whole shape, so no partial cross is returned. The
  // property count and "waterlogged" are left to the caller.
  if (!north || !south || !west || !east) return std::nullopt;
  // The post is always there and the arms start at its sides. With just the north and south arms,
  // the merge below yields one long box.
  CollisionShape boxes{{lo_edge, 0, lo_edge, hi_edge, height, hi_edge}};
  if (*north) boxes.push_back({lo_edge, 0, 0, hi_edge, height, lo_edge});
  if (*south) boxes.push_back({lo_edge, 0, hi_edge, hi_edge, height, 1});
  if (*west) boxes.push_back({0, 0, lo_edge, lo_edge, height, hi_edge});
  if (*east) boxes.push_back({hi_edge, 0, lo_edge, 1, height, hi_edge});
  return merge_boxes(boxes);
}

std::optional<CollisionShape> vine_outline(const PropertyMap& properties) {
  static constexpr std::array<std::string_view, 5> kPanels = {"north", "south", "west", "east", "up"};
  // Panel i belongs to flag i, so both arrays must keep the same order. The panels are one
  // sixteenth thick and overlap at the corners, which the merge removes.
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
  // A vine with every flag false has no outline at all, which differs from an empty shape.
  if (panels.empty()) return std::nullopt;
  return merge_boxes(panels);
}

// ---- Doors, trapdoors, levers, buttons, fence gates and walls ----

std::optional<CollisionShape> door_shape(const BlockState& state) {
  const OptionalBool open = door_props(state);
  if (!has_value(open)) return std::nullopt;
  auto facing = read_facing(state.properties);
  auto hinge = read_choice(state.properties, "hinge", kHingeNames);
  // door_props has already accepted both properties; they are read again because it reports just
  // the open state.
  if (!facing || !hinge) return std::nullopt;
  // Closed, the door lies against the face behind it; open, it swings to the side of its hinge.
  Facing side = opposite(*facing);
  // A door facing north is closed at z 13 to 16. Opened with a left hinge it lies at x 0 to 3, and
  // with a right hinge at x 13 to 16. The upper and lower halves get the same slab.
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

std::optional<CollisionShape> trapdoor_shape(const BlockState& state) {
  const OptionalBool open = trapdoor_props(state);
  if (!has_value(open)) return std::nullopt;
  const auto& p = state.properties;
  // The half matters just while the trapdoor is closed.
  if (open == OptionalBool::False) {
    if (has(p, "half", "top")) return one(px(0, 13, 0, 16, 16, 16));
    if (has(p, "half", "bottom")) return one(px(0, 0, 0, 16, 3, 16));
    return std::nullopt;
  }
  auto facing = read_facing(p);
  if (!facing) return std::nullopt;
  // Open, it stands against the side opposite its facing: facing north gives z 13 to 16, whichever
  // half it belongs to.
  return one(side_slab(opposite(*facing)));
}

std::optional<CollisionShape> lever_shape(const BlockState& state) {
  const auto& p = state.properties;
  if (p.size() != 3 || !is_bool(p, "powered")) return std::nullopt;
  auto facing = read_facing(p);
  auto face = read_choice(p, "face", kFaceNames);
  if (!facing || !face) return std::nullopt;
  // On floors and ceilings the long side of the lever, 8 sixteenths against 6, follows the axis of
  // its facing.
  const bool along_x = *facing == Facing::East || *facing == Facing::West;
  switch (*face) {
    case 0: return one(along_x ? px(4, 0, 5, 12, 6, 11) : px(5, 0, 4, 11, 6, 12));
    case 2: return one(along_x ? px(4, 10, 5, 12, 16, 11) : px(5, 10, 4, 11, 16, 12));
    default: break;
  }
  // A wall lever points away from its support, so facing north puts it at z 10 to 16, against the
  // southern side.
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
  // A pressed button stands out by 1 sixteenth and a released one by 2. On a ceiling the box
  // starts at 16 - d, so a pressed button there fills y 15 to 16.
  const float d = *powered ? 1.0f : 2.0f;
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

std::optional<ShapeBox> fence_gate_box(const BlockState& state, float height) {
  // The gate's open state is validated but does not affect the box. A caller that wants an open
  // gate to be passable has to test that itself.
  if (!has_value(fence_gate_props(state))) return std::nullopt;
  auto facing = read_facing(state.properties);
  if (!facing) return std::nullopt;
  // The gate is 4 sixteenths thick along its facing and spans the whole cell across it.
  if (*facing == Facing::East || *facing == Facing::West) return ShapeBox{0.375f, 0, 0, 0.625f, height, 1};
  return ShapeBox{0, 0, 0.375f, 1, height, 0.625f};
}

CollisionShape wall_shape(const WallProps& wall, ShapeVariant variant) {
  const bool collision = variant == ShapeVariant::Collision;
  CollisionShape boxes;
  // Collision makes the post and arms 24 sixteenths high, one and a half blocks. The outline stops
  // at 16 for the post and tall arms and at 14 for low arms.
  if (wall.up) boxes.push_back(px(4, 0, 4, 12, collision ? 24 : 16, 12));
  auto arm_height = [&](WallSide side) -> float {
    if (collision) return 24;
    return side == WallSide::Low ? 14 : 16;
  };
  // Arms run past the centre to 11 (or from 5), overlapping the post and one another. Opposite
  // arms therefore join even without a post, and merge_boxes removes the overlap.
  if (wall.north != WallSide::None) boxes.push_back(px(5, 0, 0, 11, arm_height(wall.north), 11));
  if (wall.east != WallSide::None) boxes.push_back(px(5, 0, 5, 16, arm_height(wall.east), 11));
  if (wall.south != WallSide::None) boxes.push_back(px(5, 0, 5, 11, arm_height(wall.south), 16));
  if (wall.west != WallSide::None) boxes.push_back(px(0, 0, 5, 11, arm_height(wall.west), 11));
  return merge_boxes(boxes);
}

// ---- Shapes of block states ----

CollisionShape full_block_shape() { return {kFullBox}; }
CollisionShape bottom_slab_shape() { return {kBottomSlabBox}; }

CollisionShape cauldron_shape() {
  // The corner pieces reach the ground and act as feet. Between them the underside starts at 3
  // sixteenths, the inner floor ends at 4, and walls 2 thick rise to 16, leaving the inside open
  // from above.
  return {
      px(0, 0, 0, 2, 16, 4),    px(0, 0, 12, 2, 16, 16),   px(2, 0, 0, 4, 16, 2),    px(2, 0, 14, 4, 16, 16),
      px(12, 0, 0, 16, 16, 2),  px(12, 0, 14, 16, 16, 16), px(14, 0, 2, 16, 16, 4),  px(14, 0, 12, 16, 16, 14),
      px(0, 3, 4, 16, 4, 12),   px(2, 3, 2, 14, 4, 4),     px(2, 3, 12, 14, 4, 14),  px(4, 3, 0, 12, 16, 2),
      px(4, 3, 14, 12, 16, 16), px(0, 4, 4, 2, 16, 12),    px(14, 4, 4, 16, 16, 12),
  };
}

namespace {

std::optional<CollisionShape> collision_shape_of(const BlockState& state, const BlockTraits& traits) {
  // Blocks with rules of their own are tested ahead of the general shape families at the end,
  // which would otherwise answer for them. After the namespace check, a recognised block with
  // malformed properties often returns no value at once instead of trying later tests.
  const auto& p = state.properties;

  // A crop with a valid age is known not to block movement. One with an invalid age is not
  // rejected here and goes on to the tests below.
  if (crop_age_valid(state)) return empty_shape();

  if (p.empty() && (traits.is(NamedBlock::MossCarpet) || traits.is(DyedFamily::Carpet))) {
    return one(px(0, 0, 0, 16, 1, 16));
  }

  if (auto ladder = ladder_props(state)) {
    // The facing points away from the supporting wall, so a ladder facing north fills z 13 to 16.
    // The last return is east, the one facing left.
    if (ladder->facing == "north") return one(px(0, 0, 13, 16, 16, 16));
    if (ladder->facing == "south") return one(px(0, 0, 0, 16, 16, 3));
    if (ladder->facing == "west") return one(px(13, 0, 0, 16, 16, 16));
    return one(px(0, 0, 0, 3, 16, 16));
  }

  if (auto candle = candle_of(state, traits)) {
    // The boxes enclose the whole group of candles, which is not centred for two and three. The
    // reader limits the count to 1 to 4, so the default case is four.
    switch (candle->candles) {
      case 1: return one(px(7, 0, 7, 9, 6, 9));
      case 2: return one(px(5, 0, 6, 11, 6, 9));
      case 3: return one(px(5, 0, 6, 10, 6, 11));
      default: return one(px(5, 0, 5, 11, 6, 10));
    }
  }

  // The tests below go by flags and families, so a block outside the game namespace stops here
  // without a shape.
  if (!traits.game_namespace) return std::nullopt;

  if (traits.is(NamedBlock::IronChain)) {
    auto axis = read_choice(p, "axis", std::array<std::string_view, 3>{"x", "y", "z"});
    if (p.size() != 2 || !is_bool(p, "waterlogged") || !axis) return std::nullopt;
    // The bar is 3 sixteenths thick, centred from 6.5 to 9.5, and runs through the whole cell
    // along its axis.
    if (*axis == 0) return one(px(0, 6.5f, 6.5f, 16, 9.5f, 9.5f));
    if (*axis == 1) return one(px(6.5f, 0, 6.5f, 9.5f, 16, 9.5f));
    return one(px(6.5f, 6.5f, 0, 9.5f, 9.5f, 16));
  }
  if (traits.is(NamedBlock::Jigsaw)) return orientation_props(state) ? std::optional(full_block_shape()) : std::nullopt;
  if (traits.is(NamedBlock::Barrier))
    return has_value(barrier_props(state)) ? std::optional(full_block_shape()) : std::nullopt;
  if (traits.has(BlockFlag::Wall)) {
    auto wall = wall_family(state);
    if (!wall) return std::nullopt;
    return wall_shape(*wall, ShapeVariant::Collision);
  }
  if (traits.is(NamedBlock::LeafLitter)) return leaf_litter_valid(state) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Stonecutter)) {
    if (p.size() != 1 || !read_facing(p)) return std::nullopt;
    return one(px(0, 0, 0, 16, 9, 16));
  }
  if (traits.is(NamedBlock::FrostedIce)) {
    if (p.size() != 1 || !read_digit(p, "age", '0', '3')) return std::nullopt;
    return full_block_shape();
  }
  if (traits.is(NamedBlock::Anvil) || traits.is(NamedBlock::ChippedAnvil) || traits.is(NamedBlock::DamagedAnvil)) {
    auto facing = p.size() == 1 ? read_facing(p) : std::nullopt;
    if (!facing) return std::nullopt;
    return *facing == Facing::East || *facing == Facing::West ? kAnvilA : kAnvilB;
  }
  if (traits.is(NamedBlock::Cauldron) || traits.is(NamedBlock::LavaCauldron)) {
    return p.empty() ? std::optional(cauldron_shape()) : std::nullopt;
  }
  if (traits.is(NamedBlock::WaterCauldron) || traits.is(NamedBlock::PowderSnowCauldron)) {
    if (p.size() != 1 || !read_digit(p, "level", '1', '3')) return std::nullopt;
    return cauldron_shape();
  }
  if (traits.is(NamedBlock::SculkSensor) || traits.is(NamedBlock::CalibratedSculkSensor)) {
    // The calibrated sensor has a facing as well, hence four properties instead of three; its
    // shape is the same.
    const bool calibrated = traits.is(NamedBlock::CalibratedSculkSensor);
    const std::string* power = find_property(p, "power");
    auto phase =
        read_choice(p, "sculk_sensor_phase", std::array<std::string_view, 3>{"active", "inactive", "cooldown"});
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
  // Standing and wall banners with valid properties block nothing. A malformed banner is not
  // settled here and continues down the tests.
  if (banner_props(state)) return empty_shape();
  if (traits.has(BlockFlag::Chest)) {
    auto type = read_choice(p, "type", std::array<std::string_view, 3>{"single", "left", "right"});
    if (p.size() != 3 || !read_facing(p) || !type || !is_bool(p, "waterlogged")) return std::nullopt;
    if (*type == 0) return one(px(1, 0, 1, 15, 14, 15));
    auto other = chest_props(state);
    if (!other) return std::nullopt;
    // The side toward the partner is extended to the cell boundary so that the halves meet without
    // a gap. A left half facing north has its partner to the east, giving x 1 to 16 and z 1 to 15.
    const float x0 = other->x == -1 ? 0 : 1, x1 = other->x == 1 ? 16 : 15;
    const float z0 = other->z == -1 ? 0 : 1, z1 = other->z == 1 ? 16 : 15;
    return one(px(x0, 0, z0, x1, 14, z1));
  }
  // The box is computed purely to validate the properties; a valid button has no collision.
  if (traits.has(BlockFlag::Button)) return button_shape(p) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Lever)) return lever_shape(state) ? empty_shape() : std::nullopt;
  if (traits.is(NamedBlock::Snow)) {
    auto layers = snow_layers(state);
    if (!layers) return std::nullopt;
    // Collision is one layer lower than the snow: one layer blocks nothing, three reach 4
    // sixteenths and eight reach 14. snow_outline uses the full count.
    if (*layers == 1) return empty_shape();
    return one(px(0, 0, 0, 16, 2.0f * static_cast<float>(*layers - 1), 16));
  }
  if (traits.is(NamedBlock::Lantern) || traits.is(NamedBlock::SoulLantern)) {
    auto hanging = read_bool(p, "hanging");
    if (p.size() != 2 || !is_bool(p, "waterlogged") || !hanging) return std::nullopt;
    // Hanging raises both boxes by one sixteenth: the body moves from 0 to 7 up to 1 to 8, and the
    // cap on top of it from 7 to 9 up to 8 to 10.
    const float h = *hanging ? 1.0f : 0.0f;
    return CollisionShape{px(5, h, 5, 11, h + 7, 11), px(6, h + 7, 6, 10, h + 9, 10)};
  }
  if (traits.is(NamedBlock::Farmland) || traits.is(NamedBlock::DirtPath)) return one(px(0, 0, 0, 16, 15, 16));
  if (traits.is(NamedBlock::Campfire) || traits.is(NamedBlock::SoulCampfire)) {
    static constexpr std::array<std::string_view, 3> kFlags = {"lit", "signal_fire", "waterlogged"};
    if (p.size() != 4 || !read_facing(p) || any_not_boolean(kFlags, p)) return std::nullopt;
    return one(px(0, 0, 0, 16, 7, 16));
  }
  if (traits.is(NamedBlock::SoulSand)) return p.empty() ? one(px(0, 0, 0, 16, 14, 16)) : std::nullopt;
  if (traits.is(NamedBlock::Lodestone) || traits.is(NamedBlock::MagmaBlock)) {
    return p.empty() ? std::optional(full_block_shape()) : std::nullopt;
  }
  if (traits.is(NamedBlock::StrawBed)) return straw_bed_shape(p);
  // Smaller than the cell by a sixteenth on the sides and the top, whereas the outline is the full
  // cube.
  if (traits.is(NamedBlock::HoneyBlock)) return one(px(1, 0, 1, 15, 15, 15));
  if (traits.has(BlockFlag::Bed)) return bed_shape(state);
  if (traits.is(NamedBlock::FlowerPot) || traits.has(BlockFlag::Potted)) return one(px(5, 0, 5, 11, 6, 11));
  if (traits.shape_family == ShapeFamily::Empty) return empty_shape();
  if (traits.has(BlockFlag::Sapling) || traits.has(BlockFlag::Tulip)) return empty_shape();
  if (traits.has(BlockFlag::Slab)) {
    if (has(p, "type", "top")) return one(px(0, 8, 0, 16, 16, 16));
    if (has(p, "type", "bottom")) return bottom_slab_shape();
    if (has(p, "type", "double")) return full_block_shape();
    return std::nullopt;
  }
  if (traits.has(BlockFlag::Stairs)) return stairs_shape(p);
  if (traits.has(BlockFlag::FenceGate)) {
    const OptionalBool open = fence_gate_props(state);
    // None must be handled apart from True: a malformed gate has no known shape, while an open one
    // is known to block nothing.
    if (open == OptionalBool::None) return std::nullopt;
    if (open == OptionalBool::True) return empty_shape();
    // One and a half blocks high when closed, the same as fences and walls.
    auto box = fence_gate_box(state, 1.5f);
    if (!box) return std::nullopt;
    return one(*box);
  }
  if (traits.has(BlockFlag::Door)) return door_shape(state);
  if (traits.has(BlockFlag::Trapdoor)) return trapdoor_shape(state);
  if (traits.has(BlockFlag::Fence)) return cross_shape(state, 0.375f, 0.625f, 1.5f);
  // The arms are 2 sixteenths thick and one block high, against 4 sixteenths and one and a half
  // blocks for fences.
  if (has_value(bars_family_of(state, traits))) return cross_shape(state, 0.4375f, 0.5625f, 1.0f);
  if (traits.shape_family == ShapeFamily::Full || traits.shape_family == ShapeFamily::FullByEnding)
    return full_block_shape();
  return std::nullopt;
}

}  // namespace

std::optional<CollisionShape> collision_shape(const BlockState& state) {
  return collision_shape_of(state, block_traits::classify(state));
}

std::optional<CollisionShape> snow_outline(const BlockState& state) {
  auto layers = snow_layers(state);
  if (!layers) return std::nullopt;
  // Counts all layers at 2 sixteenths each, so three layers give 6 and eight fill the cell.
  return one(px(0, 0, 0, 16, 2.0f * static_cast<float>(*layers), 16));
}

std::optional<CollisionShape> outline_shape(const BlockState& state) {
  // Blocks whose outline differs from their collision shape are handled first; the rest reach the
  // collision lookup at the end, which reuses these traits.
  const BlockTraits traits = block_traits::classify(state);
  const auto& p = state.properties;

  if (crop_age_valid(state)) {
    // crop_age_valid guarantees that the property exists and is a single digit, so neither the
    // dereference nor the first character needs a check.
    const float age = static_cast<float>((*find_property(p, "age"))[0] - '0');
    const bool tall = block_traits::named_any(state.name, {NamedBlock::Wheat, NamedBlock::Beetroots});
    // Wheat and beetroots grow 2 sixteenths per age and the other crops 1. Wheat at age 7 is 16
    // high, beetroots at age 3 are 8, and carrots at age 7 are 9.
    return one(px(0, 0, 0, 16, tall ? 2 * age + 2 : age + 2, 16));
  }

  if (!traits.game_namespace) return std::nullopt;

  if (traits.has(BlockFlag::Wall)) {
    auto wall = wall_family(state);
    if (!wall) return std::nullopt;
    return wall_shape(*wall, ShapeVariant::Outline);
  }
  if (traits.has(BlockFlag::FenceGate)) {
    // A gate set in a wall is lowered to 13 sixteenths. An open gate keeps its outline, although
    // it has no collision.
    auto box = fence_gate_box(state, has(p, "in_wall", "true") ? 0.8125f : 1.0f);
    if (!box) return std::nullopt;
    return one(*box);
  }
  if (banner_props(state)) {
    // banner_props accepts both kinds, so the flag separates the standing box from the wall panel,
    // which is 2 sixteenths deep and lies on the side opposite its facing.
    if (!traits.has(BlockFlag::WallBanner)) return one(px(4, 0, 4, 12, 16, 12));
    auto facing = read_facing(p);
    if (!facing) return std::nullopt;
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
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock)) {
    // An explicit empty shape, unlike the fallback at the end, which turns an empty collision
    // shape into no value.
    return empty_shape();
  }
  // The outline is the full cube, although the collision shape ends at 14 sixteenths.
  if (traits.is(NamedBlock::SoulSand) && p.empty()) return full_block_shape();
  if (traits.is(NamedBlock::FlowerPot) || traits.has(BlockFlag::Potted)) return one(px(5, 0, 5, 11, 6, 11));
  if (traits.is(NamedBlock::HoneyBlock)) return full_block_shape();
  if (traits.is(NamedBlock::Fern) || traits.is(NamedBlock::DeadBush) || traits.is(NamedBlock::ShortGrass))
    return one(px(2, 0, 2, 14, 13, 14));
  if (traits.is(NamedBlock::TallGrass) || traits.is(NamedBlock::LargeFern)) return full_block_shape();
  // The bamboo sapling is left to the fallback, where its empty collision shape means no outline.
  if (traits.has(BlockFlag::Sapling) && !traits.is(NamedBlock::BambooSapling)) return one(px(2, 0, 2, 14, 12, 14));
  if (traits.is(NamedBlock::Torch) || traits.is(NamedBlock::SoulTorch)) return one(px(6, 0, 6, 10, 10, 10));
  if (traits.is(NamedBlock::WallTorch) || traits.is(NamedBlock::SoulWallTorch)) {
    auto facing = read_facing(p);
    if (!facing) return std::nullopt;
    // The torch is attached to the side opposite its facing: facing north gives z 11 to 16, with
    // the box raised to y 3 to 13.
    switch (*facing) {
      case Facing::North: return one(px(5.5f, 3, 11, 10.5f, 13, 16));
      case Facing::South: return one(px(5.5f, 3, 0, 10.5f, 13, 5));
      case Facing::West: return one(px(11, 3, 5.5f, 16, 13, 10.5f));
      case Facing::East: return one(px(0, 3, 5.5f, 5, 13, 10.5f));
    }
    return std::nullopt;
  }
  if (traits.is(NamedBlock::Vine)) return vine_outline(p);
  // The outline stops at the top of the cell, while the collision shape of the same fence reaches
  // 1.5.
  if (traits.has(BlockFlag::Fence)) return cross_shape(state, 0.375f, 0.625f, 1.0f);
  if (has_value(bars_family_of(state, traits))) return cross_shape(state, 0.4375f, 0.5625f, 1.0f);

  auto shape = collision_shape_of(state, traits);
  // A block without an outline rule of its own that blocks nothing has no outline either.
  if (!shape || shape->empty()) return std::nullopt;
  return shape;
}

// ---- Faces ----

namespace {

// The boxes that reach the cell face toward `direction`, in box order.
CollisionShape face_boxes(std::span<const ShapeBox> shape, int axis, bool positive) {
  CollisionShape boxes;
  if (shape.empty()) return boxes;
  float extreme = positive ? hi(shape[0], axis) : lo(shape[0], axis);
  for (const ShapeBox& b : shape) extreme = positive ? std::max(extreme, hi(b, axis)) : std::min(extreme, lo(b, axis));
  const float face = positive ? 1.0f : 0.0f;
  // The outermost extent must lie on the cell face itself, so a shape that extends beyond it fails
  // as well. A fence reaching 1.5 has no boxes for its upper face.
  if (std::fabs(extreme - face) > kFaceTolerance) return boxes;
  for (const ShapeBox& b : shape) {
    // Once the shape as a whole reaches the face, boxes that stop short of it are dropped, since
    // they cannot cover any part of it.
    const bool touches = positive ? lo(b, axis) < 1.0f && hi(b, axis) >= kFaceReach
                                  : lo(b, axis) <= kFaceTolerance && hi(b, axis) > 0.0f;
    if (touches) boxes.push_back(b);
  }
  return boxes;
}

std::vector<float> face_coordinates(std::span<const ShapeBox> boxes, int axis) {
  // 0 and 1 are always included so that a margin no box reaches becomes a strip of its own and is
  // tested. Clamping keeps boxes that extend beyond the cell from adding strips outside it.
  std::vector<float> coords{0.0f, 1.0f};
  for (const ShapeBox& b : boxes) {
    coords.push_back(std::clamp(lo(b, axis), 0.0f, 1.0f));
    coords.push_back(std::clamp(hi(b, axis), 0.0f, 1.0f));
  }
  std::sort(coords.begin(), coords.end());
  coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
  return coords;
}

bool is_unit_axis(IVec3 d) {
  const int zeros = (d.x == 0) + (d.y == 0) + (d.z == 0);
  const int units = (d.x == 1 || d.x == -1) + (d.y == 1 || d.y == -1) + (d.z == 1 || d.z == -1);
  // Both counts are needed: {0, 2, 0} has two zeros but no unit, and {0, 0, 0} has three zeros.
  return zeros == 2 && units == 1;
}

Sturdiness sturdy_if(bool value) { return value ? Sturdiness::Sturdy : Sturdiness::NotSturdy; }

}  // namespace

bool shape_face_coverage(std::span<const ShapeBox> shape, IVec3 direction) {
  const std::array<std::int32_t, 3> d = {direction.x, direction.y, direction.z};
  // The first non-zero component picks the axis, so a diagonal direction is treated as its x part
  // if it has one. A zero direction is never covered.
  int axis = -1;
  for (int a = 0; a < 3 && axis < 0; ++a) {
    if (d[a] != 0) axis = a;
  }
  if (axis < 0) return false;
  const CollisionShape boxes = face_boxes(shape, axis, d[axis] >= 1);
  if (boxes.empty()) return false;
  // u and v are the two axes lying in the face: y and z for x, x and z for y, x and y for z.
  const int u = axis == 0 ? 1 : 0;
  const int v = axis == 2 ? 1 : 2;
  const std::vector<float> us = face_coordinates(boxes, u);
  const std::vector<float> vs = face_coordinates(boxes, v);
  for (std::size_t i = 0; i + 1 < us.size(); ++i) {
    const float cu = (us[i] + us[i + 1]) * 0.5f;
    for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
      const float cv = (vs[j] + vs[j + 1]) * 0.5f;
      const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const ShapeBox& b) {
        return lo(b, u) <= cu && cu <= hi(b, u) && lo(b, v) <= cv && cv <= hi(b, v);
      });
      // One uncovered strip is enough to fail. For a bottom stair facing east, slab and step
      // together cover the east face, while on the west face just the slab reaches and the upper
      // half stays open.
      if (!covered) return false;
    }
  }
  return true;
}

bool shape_covers_face(std::span<const ShapeBox> shape, IVec3 direction) {
  return shape_face_coverage(shape, direction);
}

Sturdiness face_is_sturdy(const BlockState& state, IVec3 direction) {
  const BlockTraits traits = block_traits::classify(state);
  // Undetermined means that no rule applies, which callers must keep apart from NotSturdy. A
  // direction that is not a unit axis gets it too.
  if (!is_unit_axis(direction) || !traits.game_namespace) return Sturdiness::Undetermined;
  const auto& p = state.properties;
  const bool down = direction == IVec3{0, -1, 0};

  if (traits.is(NamedBlock::Snow)) {
    auto layers = p.size() == 1 ? read_digit(p, "layers", '1', '8') : std::nullopt;
    if (!layers) return Sturdiness::Undetermined;
    // Eight layers are sturdy on all sides even though their collision box is 14 sixteenths high,
    // so snow has to be settled before the shape is consulted.
    return sturdy_if(*layers == 8 || down);
  }
  if (p.empty() && (traits.is(NamedBlock::MossCarpet) || traits.is(DyedFamily::Carpet))) return sturdy_if(down);
  if (ladder_props(state)) {
    auto shape = collision_shape(state);
    if (!shape) return Sturdiness::Undetermined;
    return sturdy_if(shape_face_coverage(*shape, direction));
  }
  if (traits.has(BlockFlag::Air)) return Sturdiness::NotSturdy;
  // Sturdy on every side despite a collision height of 14 sixteenths, which is why this also
  // precedes the shape tests.
  if (traits.is(NamedBlock::SoulSand)) return p.empty() ? Sturdiness::Sturdy : Sturdiness::Undetermined;

  auto shape = collision_shape(state);
  if (!shape) return Sturdiness::Undetermined;
  if (shape->empty()) return Sturdiness::NotSturdy;

  // These are settled by identity: no side of them is sturdy, whatever their boxes cover.
  if (traits.has(BlockFlag::Chest) || traits.is(NamedBlock::HoneyBlock) || traits.is(NamedBlock::FlowerPot) ||
      traits.is(NamedBlock::GlassPane) || traits.has(BlockFlag::Potted)) {
    return Sturdiness::NotSturdy;
  }
  // Their tops lie below the cell face, so the underside is the one sturdy side.
  if (traits.is(NamedBlock::Farmland) || traits.is(NamedBlock::DirtPath) || traits.is(NamedBlock::StrawBed))
    return sturdy_if(down);
  if (traits.is(NamedBlock::IronBars) || traits.is(NamedBlock::Lantern) || traits.is(NamedBlock::SoulLantern) ||
      candle_of(state, traits) || traits.has(BlockFlag::StainedGlassPane) || traits.has(BlockFlag::Fence) ||
      traits.has(BlockFlag::Leaves) || traits.has(BlockFlag::Bed)) {
    return Sturdiness::NotSturdy;
  }
  if (traits.has(BlockFlag::Slab) || traits.has(BlockFlag::Stairs))
    return sturdy_if(shape_face_coverage(*shape, direction));
  const ShapeBox unit{0, 0, 0, 1, 1, 1};
  // A single exact unit box is sturdy in every direction. Any other shape stays undetermined, even
  // where it happens to cover the face.
  if (boxes_equal(*shape, std::span(&unit, 1))) return Sturdiness::Sturdy;
  return Sturdiness::Undetermined;
}

// ---- Segment clipping ----

namespace {

// The face opposite to the unit direction nearest to d; earlier directions win ties.
IVec3 entry_face_of_direction(const DVec3& d) {
  static constexpr std::array<IVec3, 6> kDirections = {{
      {0, -1, 0},
      {0, 1, 0},
      {0, 0, -1},
      {0, 0, 1},
      {-1, 0, 0},
      {1, 0, 0},
  }};
  const float dx = static_cast<float>(d[0]);
  const float dy = static_cast<float>(d[1]);
  const float dz = static_cast<float>(d[2]);
  // A direction must beat this tiny positive value to win. If rounding to float leaves all
  // components at zero, the initial winner stays and the result is {0, 0, 1}.
  float best = std::numeric_limits<float>::denorm_min();
  IVec3 winner{0, 0, -1};
  for (const IVec3& dir : kDirections) {
    const float dot = static_cast<float>(dir.x) * dx + static_cast<float>(dir.y) * dy + static_cast<float>(dir.z) * dz;
    // The strict comparison makes the table order settle ties: for (1, 1, 0) up wins over east,
    // and the returned face is {0, -1, 0}.
    if (dot > best) {
      best = dot;
      winner = dir;
    }
  }
  return {-winner.x, -winner.y, -winner.z};
}

}  // namespace

std::optional<SegmentHit> clip_segment(std::span<const ShapeBox> boxes, IVec3 block, const DVec3& from,
                                       const DVec3& to) {
  if (boxes.empty()) return std::nullopt;
  // Infinite or NaN coordinates would spoil the comparisons below, so such a segment counts as a
  // miss.
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(from[a]) || !std::isfinite(to[a])) return std::nullopt;
  }
  const DVec3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  // This compares the squared length, so segments shorter than about 0.0003 blocks are ignored.
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kSegmentTolerance) return std::nullopt;

  const DVec3 base{static_cast<double>(block.x), static_cast<double>(block.y), static_cast<double>(block.z)};
  auto world_min = [&](const ShapeBox& b) { return DVec3{base[0] + b.min_x, base[1] + b.min_y, base[2] + b.min_z}; };
  auto world_max = [&](const ShapeBox& b) { return DVec3{base[0] + b.max_x, base[1] + b.max_y, base[2] + b.max_z}; };

  // Testing a point a thousandth of the way along settles segments that begin on a surface. From
  // the top of a full block, going down starts inside it, while going up starts outside.
  const DVec3 start{from[0] + 0.001 * d[0], from[1] + 0.001 * d[1], from[2] + 0.001 * d[2]};
  // All boxes are tested for containment before any crossing, so starting inside a later box takes
  // precedence over entering an earlier one.
  for (const ShapeBox& b : boxes) {
    const DVec3 lo = world_min(b);
    const DVec3 hi = world_max(b);
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && lo[a] <= start[a] && start[a] < hi[a];
    if (inside) return SegmentHit{start, block, entry_face_of_direction(d), SegmentHit::Kind::StartsInside};
  }

  // The strict comparison against this bound means that touching a box exactly at the end of the
  // segment is no hit, and that equal distances keep the earlier box and axis.
  double t_best = 1.0;
  std::optional<IVec3> face;
  for (const ShapeBox& b : boxes) {
    const DVec3 lo = world_min(b);
    const DVec3 hi = world_max(b);
    for (int a = 0; a < 3; ++a) {
      // A segment almost parallel to these planes cannot enter through them, and dividing by the
      // tiny component would give a meaningless t.
      if (std::abs(d[a]) <= kSegmentTolerance) continue;
      // Just the plane facing the start can be an entry: the lower one when moving in the positive
      // direction, the upper one otherwise.
      const double plane = d[a] > 0 ? lo[a] : hi[a];
      const double t = (plane - from[a]) / d[a];
      if (!(t > 0 && t < t_best)) continue;
      bool within = true;
      for (int o = 0; o < 3 && within; ++o) {
        if (o == a) continue;
        const double c = from[o] + t * d[o];
        // The slack lets a segment that runs exactly along an edge, or through the seam between
        // two boxes, still hit.
        within = c > lo[o] - kSegmentTolerance && c < hi[o] + kSegmentTolerance;
      }
      if (!within) continue;
      t_best = t;
      // The face normal points back against the motion. From y 2 down to y 0 over a full block at
      // y 0, the plane is 1, t is 0.5 and the face is {0, 1, 0}.
      const int sign = d[a] > 0 ? -1 : 1;
      face = IVec3{a == 0 ? sign : 0, a == 1 ? sign : 0, a == 2 ? sign : 0};
    }
  }
  if (!face) return std::nullopt;
  return SegmentHit{{from[0] + t_best * d[0], from[1] + t_best * d[1], from[2] + t_best * d[2]},
                    block,
                    *face,
                    SegmentHit::Kind::CrossesFace};
}

}  // namespace loam::collision
