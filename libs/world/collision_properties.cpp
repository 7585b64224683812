/*
 * Turns the text properties of a block state into typed values, answering "none" when the state
 * does not fit the family asked about. The usual path is a family test on the name or the traits,
 * then a property count, then a parse of the values; since the names looked up are distinct, a
 * state that passes carries nothing extra. The chest-half reader and the facing-and-half reader
 * skip the count. No state is kept between calls, and the shape builders use these readers both to
 * validate a state and to read it.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/dye.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/collision_detail.h"

namespace loam::collision {
using namespace detail;

namespace {

constexpr std::string_view kNamespace = "voxelmoor:";

// Used as a set: orientation_props asks whether the value is listed and ignores the index, so the
// order has no meaning here.
const std::array<std::string_view, 12> kJigsawOrientations = {
    "down_east", "down_north", "down_south", "down_west", "up_east",  "up_north",
    "up_south",  "up_west",    "east_up",    "north_up",  "south_up", "west_up",
};

// The order must match the WallSide enumerators, because wall_family casts the index found here:
// "low" is index 1 and becomes WallSide::Low.
constexpr std::array<std::string_view, 3> kWallSideNames = {"none", "low", "tall"};

}  // namespace

// ---- Property readers of the shape families ----

bool is_dye_colour_name(std::string_view text) { return dye::is_dye_colour(text); }

// A missing property and a value other than "true" or "false" both become None, so callers cannot
// tell the two apart.
OptionalBool bool_property(const PropertyMap& properties, std::string_view key) {
  auto value = read_bool(properties, key);
  return value ? to_optional_bool(*value) : OptionalBool::None;
}

OptionalBool waterlogged_property(const PropertyMap& properties) { return bool_property(properties, "waterlogged"); }

// An empty list of names gives false, since nothing in it can fail.
bool any_not_boolean(std::span<const std::string_view> names, const PropertyMap& properties) {
  for (std::string_view name : names) {
    if (!is_bool(properties, name)) return true;
  }
  return false;
}

// The returned facing views the static name table rather than the state's own string, so the
// result may outlive the state.
std::optional<LadderProps> ladder_props(const BlockState& state) {
  const auto& p = state.properties;
  if (!block_traits::is_named(state.name, NamedBlock::Ladder) || p.size() != 2) return std::nullopt;
  auto facing = read_facing(p);
  auto waterlogged = read_bool(p, "waterlogged");
  if (!facing || !waterlogged) return std::nullopt;
  return LadderProps{facing_name(*facing), *waterlogged};
}

std::optional<CandleProps> candle_props(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(NamedBlock::Candle) && !traits.is(DyedFamily::Candle)) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 3) return std::nullopt;
  auto candles = read_digit(p, "candles", '1', '4');
  auto lit = read_bool(p, "lit");
  auto waterlogged = read_bool(p, "waterlogged");
  if (!candles || !lit || !waterlogged) return std::nullopt;
  return CandleProps{*lit, *candles, *waterlogged};
}

// The digit reader takes exactly one character, so "8" gives 8 while "0", "9" and "10" give none.
std::optional<std::uint8_t> snow_layers(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Snow) || state.properties.size() != 1) return std::nullopt;
  return read_digit(state.properties, "layers", '1', '8');
}

bool orientation_props(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Jigsaw) || state.properties.size() != 1) return false;
  return read_choice(state.properties, "orientation", kJigsawOrientations).has_value();
}

std::optional<std::string> banner_props(const BlockState& state, const BlockTraits& traits) {
  const auto& p = state.properties;
  if (traits.has(BlockFlag::WallBanner)) {
    // A wall-banner ending without a colour is rejected, not retried as a standing banner.
    if (!traits.is(DyedFamily::WallBanner) || p.size() != 1 || !read_facing(p)) return std::nullopt;
  } else if (traits.is(DyedFamily::Banner)) {
    if (p.size() != 1) return std::nullopt;
    const std::string* rotation = find_property(p, "rotation");
    // Accepts 0 to 15 in plain decimal: "7" passes, "07" fails for its leading zero and "16" for
    // exceeding the maximum. The value is only validated; the result depends on the colour alone.
    if (rotation == nullptr || !plain_decimal(*rotation, 15)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Both branches that get this far have matched a dyed family, which is what makes traits.dye
  // meaningful as an index into the colour table.
  const std::string_view colour = dye::kDyeColours[traits.dye];
  std::string id;
  // The 7 is the length of "_banner"; it must change together with that suffix for the reservation
  // to cover the whole identifier.
  id.reserve(kNamespace.size() + colour.size() + 7);
  id.append(kNamespace).append(colour).append("_banner");
  return id;
}

std::optional<std::string_view> bed_props(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(DyedFamily::Bed)) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 3 || !is_bool(p, "occupied")) return std::nullopt;
  auto facing = read_facing(p);
  auto part = read_choice(p, "part", std::array<std::string_view, 2>{"head", "foot"});
  if (!facing || !part) return std::nullopt;
  // A head keeps its own facing and a foot reports the opposite one. A north-facing bed gives
  // "north" for its head and "south" for its foot, the outer end in both cases.
  return facing_name(*part == 0 ? *facing : opposite(*facing));
}

OptionalBool trapdoor_props(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(WoodenFamily::Trapdoor) && !traits.is(NamedBlock::IronTrapdoor) &&
      traits.shape_family != ShapeFamily::CopperTrapdoor) {
    return OptionalBool::None;
  }
  const auto& p = state.properties;
  // Four of the five properties are checked here; "open" is the fifth and is parsed by the return
  // below, which yields None by itself if it is missing or malformed.
  if (p.size() != 5 || !read_facing(p) || !read_choice(p, "half", kHalfNames) || !is_bool(p, "powered") ||
      !is_bool(p, "waterlogged")) {
    return OptionalBool::None;
  }
  return bool_property(p, "open");
}

// Six properties are expected: four sides with three possible values, and the two flags "up" and
// "waterlogged". One bad value rejects the whole wall, so callers do not see a partly filled
// WallProps.
std::optional<WallProps> wall_family(const BlockState& state, const BlockTraits& traits) {
  if (!traits.game_namespace || traits.shape_family != ShapeFamily::Wall) return std::nullopt;
  const auto& p = state.properties;
  if (p.size() != 6) return std::nullopt;
  auto north = read_choice(p, "north", kWallSideNames);
  auto east = read_choice(p, "east", kWallSideNames);
  auto south = read_choice(p, "south", kWallSideNames);
  auto west = read_choice(p, "west", kWallSideNames);
  auto up = read_bool(p, "up");
  const OptionalBool waterlogged = waterlogged_property(p);
  // The test is for presence, not truth: a dry wall holds OptionalBool::False here and is still
  // valid.
  if (!north || !east || !south || !west || !up || !has_value(waterlogged)) return std::nullopt;
  return WallProps{*up,
                   static_cast<WallSide>(*north),
                   static_cast<WallSide>(*east),
                   static_cast<WallSide>(*south),
                   static_cast<WallSide>(*west),
                   waterlogged == OptionalBool::True};
}

// Neither the block's name nor the property count is checked, so a trapdoor with these two
// properties is read as well. A door gives none, because its halves are "lower" and "upper".
std::optional<StairsFacingHalf> stairs_facing_half(const BlockState& state) {
  auto facing = read_facing(state.properties);
  auto half = read_choice(state.properties, "half", kHalfNames);
  if (!facing || !half) return std::nullopt;
  // facing_vector returns (x, z), so the middle component has to be filled in as 0: north becomes
  // {0, 0, -1}.
  const auto [x, z] = facing_vector(*facing);
  return StairsFacingHalf{{x, 0, z}, static_cast<StairHalf>(*half)};
}

bool is_glass_or_stained_glass(const BlockState& state, const BlockTraits& traits) {
  if (!state.properties.empty()) return false;
  return traits.is(NamedBlock::Glass) || traits.is(DyedFamily::StainedGlass);
}

// ---- Block-state family readers ----

OptionalBool fence_gate_props(const BlockState& state, const BlockTraits& traits) {
  // The result is the open flag, so False means a valid closed gate and None a state that is not a
  // valid gate. Callers that only want validity must use has_value.
  if (!traits.is(WoodenFamily::FenceGate)) return OptionalBool::None;
  const auto& p = state.properties;
  static constexpr std::array<std::string_view, 2> kFlags = {"in_wall", "powered"};
  if (p.size() != 4 || !read_facing(p) || !properties_contain_all(kFlags, p)) return OptionalBool::None;
  return bool_property(p, "open");
}

OptionalBool door_props(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(WoodenFamily::Door) && traits.shape_family != ShapeFamily::MetalDoor) return OptionalBool::None;
  const auto& p = state.properties;
  // Doors name their halves "lower" and "upper", unlike the "bottom" and "top" of stairs and
  // trapdoors, so kHalfNames cannot be used here.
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
  // With five properties in total and four of them known to be sides, "waterlogged" has to be the
  // fifth; if something else takes its place, the read below returns None.
  if (p.size() != 5 || any_not_boolean(kSides, p)) return OptionalBool::None;
  return waterlogged_property(p);
}

}  // namespace

OptionalBool fence_family(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(NamedBlock::NetherBrickFence) && !traits.is(WoodenFamily::Fence)) return OptionalBool::None;
  return connected_sides_props(state.properties);
}

OptionalBool bars_family(const BlockState& state, const BlockTraits& traits) {
  if (traits.shape_family != ShapeFamily::Bars && !traits.is(DyedFamily::StainedGlassPane)) return OptionalBool::None;
  return connected_sides_props(state.properties);
}

OptionalBool barrier_props(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::Barrier) || state.properties.size() != 1)
    return OptionalBool::None;
  return waterlogged_property(state.properties);
}

// The count is left to collision_shape, which checks it before calling. A single chest gives none,
// as it has no other half.
std::optional<IVec3> chest_props(const BlockState& state, const BlockTraits& traits) {
  if (!traits.has(BlockFlag::Chest)) return std::nullopt;
  const auto& p = state.properties;
  auto facing = read_facing(p);
  if (!facing || !is_bool(p, "waterlogged")) return std::nullopt;
  const auto [fx, fz] = facing_vector(*facing);
  // The offset is the facing turned a quarter in the horizontal plane. For a chest facing north,
  // (fx, fz) is (0, -1), so "left" gives {1, 0, 0} and "right" gives {-1, 0, 0}; the two halves
  // thus point at each other.
  if (has(p, "type", "left")) return IVec3{-fz, 0, fx};
  if (has(p, "type", "right")) return IVec3{fz, 0, -fx};
  return std::nullopt;
}

OptionalBool is_slab_or_stairs(const BlockState& state, const BlockTraits& traits) {
  if (!traits.game_namespace) return OptionalBool::None;
  const auto& p = state.properties;
  // A state flagged as a slab is settled here, so malformed slab properties give None without a
  // try as stairs.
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

// Wheat, carrots and potatoes run from age 0 to 7, beetroots from 0 to 3.
bool crop_age_valid(const BlockState& state, const BlockTraits& traits) {
  const NamedBlock kind = traits.kind;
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
  // Both maxima are below 10 and leading zeros are refused, so an accepted age is exactly one
  // character. outline_shape depends on this when it reads just the first character of the value.
  return age != nullptr && plain_decimal(*age, max_age).has_value();
}

bool is_terracotta_or_dyed(const BlockState& state, const BlockTraits& traits) {
  if (!state.properties.empty()) return false;
  return traits.is(NamedBlock::Terracotta) || traits.is(DyedFamily::Terracotta);
}

}  // namespace loam::collision
