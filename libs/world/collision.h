#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "world/block_properties.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// One axis-aligned box of a block shape, in block units from the block's minimum corner.
struct ShapeBox {
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
  friend bool operator==(const ShapeBox&, const ShapeBox&) = default;
};

// Boxes in the order consumers walk them; empty means no collision. Where a shape may be unknown it
// travels as std::optional<CollisionShape>, so that "no shape known" stays apart from "no boxes".
using CollisionShape = std::vector<ShapeBox>;

using DVec3 = std::array<double, 3>;

struct SegmentHit {
  enum class Kind : std::uint8_t { CrossesFace = 0, StartsInside = 1 };
  DVec3 point{};
  IVec3 block;
  IVec3 face;  // unit normal of the face the segment enters through
  Kind kind = Kind::CrossesFace;
};

// A boolean that may be absent, stored as one byte.
enum class OptionalBool : std::uint8_t { False = 0, True = 1, None = 2 };

constexpr OptionalBool to_optional_bool(bool value) { return value ? OptionalBool::True : OptionalBool::False; }
constexpr bool has_value(OptionalBool value) { return value != OptionalBool::None; }

enum class Sturdiness : std::uint8_t { NotSturdy = 0, Sturdy = 1, Undetermined = 2 };

enum class WallSide : std::uint8_t { None = 0, Low = 1, Tall = 2 };

struct LadderProps {
  std::string_view facing;  // one of "north", "south", "east", "west" (static text)
  bool waterlogged = false;
  friend bool operator==(const LadderProps&, const LadderProps&) = default;
};

struct CandleProps {
  bool lit = false;
  std::uint8_t candles = 1;  // 1 to 4
  bool waterlogged = false;
  friend bool operator==(const CandleProps&, const CandleProps&) = default;
};

struct WallProps {
  bool up = false;
  WallSide north = WallSide::None, east = WallSide::None, south = WallSide::None, west = WallSide::None;
  bool waterlogged = false;
  friend bool operator==(const WallProps&, const WallProps&) = default;
};

// In the order of the "half" property's values, which the reader indexes.
enum class StairHalf : std::uint8_t { Bottom = 0, Top = 1 };

struct StairsFacingHalf {
  IVec3 facing;  // horizontal unit vector, y always 0
  StairHalf half = StairHalf::Bottom;
  friend bool operator==(const StairsFacingHalf&, const StairsFacingHalf&) = default;
};

// Walls collide taller than they are outlined.
enum class ShapeVariant : std::uint8_t { Collision, Outline };

namespace collision {

// Besides the plank woods, doors and trapdoors come in iron and in every copper weathering stage.
inline constexpr std::array<std::string_view, 9> kMetalDoorMaterials = {
    "iron",
    "copper",
    "exposed_copper",
    "weathered_copper",
    "oxidized_copper",
    "waxed_copper",
    "waxed_exposed_copper",
    "waxed_weathered_copper",
    "waxed_oxidized_copper",
};

// ---- Shapes of block states ----

// Readers take the state's traits beside it, read by state id: a state built from an item's name is
// interned before it is asked about.

// The collision shape of a state, computed from its name and properties; none when no shape is known.
std::optional<CollisionShape> collision_shape(const BlockState& state, const BlockTraits& traits);
// What the player aims at; thin blocks without collision still get a box here.
std::optional<CollisionShape> outline_shape(const BlockState& state, const BlockTraits& traits);

CollisionShape full_block_shape();
CollisionShape bottom_slab_shape();
CollisionShape cauldron_shape();
std::optional<CollisionShape> snow_outline(const BlockState& state);

std::optional<CollisionShape> door_shape(const BlockState& state, const BlockTraits& traits);
std::optional<CollisionShape> trapdoor_shape(const BlockState& state, const BlockTraits& traits);
std::optional<CollisionShape> lever_shape(const BlockState& state);
std::optional<CollisionShape> button_shape(const PropertyMap& properties);
// `height` in block units.
std::optional<ShapeBox> fence_gate_box(const BlockState& state, const BlockTraits& traits, float height);
CollisionShape wall_shape(const WallProps& wall, ShapeVariant variant);

// The union of `boxes` as non-overlapping boxes grown greedily, listed by their first cell in a
// y, then x, then z scan.
CollisionShape merge_boxes(std::span<const ShapeBox> boxes);
std::optional<CollisionShape> bed_shape(const BlockState& state, const BlockTraits& traits);
std::optional<CollisionShape> straw_bed_shape(const PropertyMap& properties);
std::optional<CollisionShape> stairs_shape(const PropertyMap& properties);
// A post from lo to hi with an arm toward each side whose property is "true"; block units.
std::optional<CollisionShape> cross_shape(const BlockState& state, float lo, float hi, float height);
std::optional<CollisionShape> vine_outline(const PropertyMap& properties);
// Exact equality of every value of two box lists (false when their lengths differ).
bool boxes_equal(std::span<const ShapeBox> a, std::span<const ShapeBox> b);

// ---- Faces ----

// Whether the block offers a full solid face toward `direction` (a unit axis vector).
Sturdiness face_is_sturdy(const BlockState& state, const BlockTraits& traits, IVec3 direction);
bool shape_face_coverage(std::span<const ShapeBox> shape, IVec3 direction);
// Whether the boxes cover the whole cell face toward `direction`.
bool shape_covers_face(std::span<const ShapeBox> shape, IVec3 direction);

// ---- Property readers of the shape families; none means "not a valid state of this family" ----

std::optional<LadderProps> ladder_props(const BlockState& state);
std::optional<CandleProps> candle_props(const BlockState& state, const BlockTraits& traits);
std::optional<std::uint8_t> snow_layers(const BlockState& state);
bool orientation_props(const BlockState& state);
// The identifier of the standing banner of the same colour, for standing and wall banners alike.
std::optional<std::string> banner_props(const BlockState& state, const BlockTraits& traits);
// The facing that points away from the bed's other half (static text).
std::optional<std::string_view> bed_props(const BlockState& state, const BlockTraits& traits);
// The open flag.
OptionalBool trapdoor_props(const BlockState& state, const BlockTraits& traits);
std::optional<WallProps> wall_family(const BlockState& state, const BlockTraits& traits);
// Reads "facing" and "half" of any block.
std::optional<StairsFacingHalf> stairs_facing_half(const BlockState& state);
bool is_glass_or_stained_glass(const BlockState& state, const BlockTraits& traits);
OptionalBool bool_property(const PropertyMap& properties, std::string_view key);
OptionalBool waterlogged_property(const PropertyMap& properties);
// True at the first listed name that is missing or not a boolean.
bool any_not_boolean(std::span<const std::string_view> names, const PropertyMap& properties);

// ---- Block-state family readers ----

OptionalBool fence_gate_props(const BlockState& state, const BlockTraits& traits);  // open
OptionalBool door_props(const BlockState& state, const BlockTraits& traits);        // open
OptionalBool fence_family(const BlockState& state, const BlockTraits& traits);      // waterlogged
OptionalBool bars_family(const BlockState& state, const BlockTraits& traits);       // waterlogged
OptionalBool barrier_props(const BlockState& state);                                // waterlogged
// The offset from this half of a double chest to the other half.
std::optional<IVec3> chest_props(const BlockState& state, const BlockTraits& traits);
// True for a valid slab or stairs state, None otherwise.
OptionalBool is_slab_or_stairs(const BlockState& state, const BlockTraits& traits);
bool leaf_litter_valid(const BlockState& state);
bool crop_age_valid(const BlockState& state, const BlockTraits& traits);
bool is_terracotta_or_dyed(const BlockState& state, const BlockTraits& traits);
bool is_dye_colour_name(std::string_view text);

// ---- Segment clipping ----

// The first hit of the segment from..to against `boxes` placed at `block`; none when the segment
// misses, is shorter than the tolerance or is not finite.
std::optional<SegmentHit> clip_segment(std::span<const ShapeBox> boxes, IVec3 block, const DVec3& from,
                                       const DVec3& to);

}  // namespace collision
}  // namespace loam
