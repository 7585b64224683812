/*
 * Works out what a block state does to light: how much it absorbs, how much it emits and which
 * cells of its six faces are closed. A fixed list of steps is walked until one decides, so the
 * order of the steps is part of the result. The behaviour found is then joined with face masks cut
 * from boxes on a grid of sixteenths. If the list gives no behaviour, or the boxes are missing or
 * do not fit the grid, the collision shape decides everything instead. Nothing is stored between
 * calls.
 */
#include "world/light_properties.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/dye.h"
#include "core/wood.h"
#include "world/block_properties.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam::light {
namespace {

constexpr std::string_view kNamespace = "voxelmoor:";

using Row = LightRow;

// The meaning of `param` depends on the row: it is the emission for torches, lanterns, plain
// emitters, amethyst buds and solid blocks, but the greatest accepted age for aged plants.
struct NamedRow {
  Row row = Row::None;
  std::uint8_t param = 0;
};

// The verdict of one step: undecided (go on with the next step), or decided with a behaviour or none.
struct Verdict {
  bool decided = false;
  std::optional<LightBehaviour> behaviour;
};

constexpr Verdict kContinue{};
// Unlike light_of(0, 0), which describes a fully transparent block, this ends the list without a
// behaviour, and light_properties then judges the state by its collision shape.
constexpr Verdict kNoLight{true, std::nullopt};
constexpr Verdict light_of(std::uint8_t opacity, std::uint8_t emission) {
  return Verdict{true, LightBehaviour{opacity, emission}};
}
// Holding water costs one level, the same opacity that fluids_and_ladder gives to water itself.
constexpr std::uint8_t as_opacity(bool waterlogged) { return waterlogged ? 1 : 0; }

bool listed(std::span<const std::string_view> list, std::string_view text) {
  for (std::string_view entry : list) {
    if (entry == text) return true;
  }
  return false;
}

const std::string* property(const BlockState& state, std::string_view name) {
  return find_property(state.properties, name);
}

bool property_is(const BlockState& state, std::string_view name, std::string_view value) {
  const std::string* found = property(state, name);
  return found != nullptr && *found == value;
}

// A missing property fails just as an unlisted value does; callers that must tell the two apart
// have to look the property up themselves.
bool property_in(const BlockState& state, std::string_view name, std::span<const std::string_view> values) {
  const std::string* found = property(state, name);
  return found != nullptr && listed(values, *found);
}

// A one-character value from `lo` to `hi`.
std::optional<std::uint8_t> digit(const BlockState& state, std::string_view name, char lo, char hi) {
  const std::string* found = property(state, name);
  // The length test comes before the character tests, so an empty value is never indexed and texts
  // such as "08" or "10" are refused. The bounds must be digits themselves, because the result is
  // the distance from '0'.
  if (found == nullptr || found->size() != 1 || (*found)[0] < lo || (*found)[0] > hi) return std::nullopt;
  return static_cast<std::uint8_t>((*found)[0] - '0');
}

OptionalBool boolean(const BlockState& state, std::string_view name) {
  return collision::bool_property(state.properties, name);
}

// A missing or malformed flag reads as false here, so steps that must refuse such a state test
// has_value as well.
bool is_true(OptionalBool value) { return value == OptionalBool::True; }

// ---- The steps of the decision list ----

Verdict simple_blocks(const BlockState& s, Row row) {
  if (row == Row::PlainOpen) return s.properties.empty() ? light_of(0, 0) : kContinue;
  if (row == Row::MushroomBlock) {
    static constexpr std::array<std::string_view, 6> kSides = {"up", "down", "north", "south", "east", "west"};
    // Six names found among exactly six properties leave no room for an extra one, so the state is
    // matched completely.
    return s.properties.size() == 6 && all_bool_properties(s, kSides) ? light_of(15, 0) : kContinue;
  }
  return kContinue;
}

Verdict slabs_and_stairs(const BlockState& s, const BlockTraits& traits) {
  if (!traits.known_slab_or_stairs) return kContinue;
  // From here on the step decides every state: a slab or stairs that does not validate ends the
  // list instead of being tried against the later steps.
  if (!has_value(collision::is_slab_or_stairs(s, traits)) || s.properties.empty()) return kNoLight;
  // Tested before "waterlogged", so a double slab is opaque whatever that flag says.
  if (property_is(s, "type", "double")) return light_of(15, 0);
  switch (boolean(s, "waterlogged")) {
    case OptionalBool::False: return light_of(0, 0);
    case OptionalBool::True: return light_of(1, 0);
    case OptionalBool::None: return kNoLight;
  }
  return kNoLight;
}

Verdict shape_families(const BlockState& s, const BlockTraits& traits) {
  // A jigsaw whose orientation does not validate is not refused here but falls through to the
  // checks below.
  if (traits.is(NamedBlock::Jigsaw) && collision::orientation_props(s)) return light_of(15, 0);
  auto waterlogged_verdict = [](OptionalBool waterlogged) {
    return has_value(waterlogged) ? light_of(as_opacity(is_true(waterlogged)), 0) : kNoLight;
  };
  // From here to the trapdoor, a matching kind or flag settles the matter: a state its reader
  // rejects gets no behaviour and does not reach the later steps.
  if (traits.is(NamedBlock::Barrier)) return waterlogged_verdict(collision::barrier_props(s));
  if (traits.has(BlockFlag::Fence)) return waterlogged_verdict(collision::fence_family(s, traits));
  if (traits.has(BlockFlag::Wall)) {
    const auto wall = collision::wall_family(s, traits);
    return wall ? light_of(as_opacity(wall->waterlogged), 0) : kNoLight;
  }
  if (traits.has(BlockFlag::FenceGate))
    return has_value(collision::fence_gate_props(s, traits)) ? light_of(0, 0) : kNoLight;
  if (traits.has(BlockFlag::Door)) return has_value(collision::door_props(s, traits)) ? light_of(0, 0) : kNoLight;
  if (traits.has(BlockFlag::Trapdoor)) {
    // The reader validates "waterlogged" but answers the open flag.
    if (!has_value(collision::trapdoor_props(s, traits))) return kNoLight;
    return waterlogged_verdict(boolean(s, "waterlogged"));
  }
  // No flag guards this call, so an empty answer only means the state is not a valid bed, and the
  // list goes on.
  if (collision::bed_props(s, traits)) return light_of(0, 0);
  return kContinue;
}

// Handles rows whose light depends on property values. In most cases a wrong number of properties
// passes the state on, while the right number with a bad value ends the list. The cave vines cases
// differ: there a wrong number ends the list too.
Verdict named_with_properties(const BlockState& s, Row row) {
  const auto& p = s.properties;
  const OptionalBool waterlogged = boolean(s, "waterlogged");
  // This is 0 for a missing flag as well as for a false one, so the cases that return `w` check
  // has_value(waterlogged) first.
  const std::uint8_t w = as_opacity(is_true(waterlogged));
  switch (row) {
    case Row::Snow: {
      if (p.size() != 1) return kContinue;
      const auto layers = digit(s, "layers", '1', '8');
      if (!layers) return kNoLight;
      // Only the full eight layers are opaque. Lower snow has opacity 0 here, and its blocking
      // comes from the box that face_boxes builds for the layer count.
      return *layers == 8 ? light_of(15, 0) : light_of(0, 0);
    }
    case Row::Rail: {
      if (p.size() != 2) return kContinue;
      static constexpr std::array<std::string_view, 10> kShapes = {
          "north_south",     "east_west",  "ascending_east", "ascending_west", "ascending_north",
          "ascending_south", "south_east", "south_west",     "north_west",     "north_east"};
      if (!property_in(s, "shape", kShapes) || !has_value(waterlogged)) return kNoLight;
      return light_of(w, 0);
    }
    case Row::Chest: {
      if (p.size() != 3 || !has_horizontal_facing(s)) return kContinue;
      static constexpr std::array<std::string_view, 3> kTypes = {"single", "left", "right"};
      if (!property_in(s, "type", kTypes) || !has_value(waterlogged)) return kNoLight;
      return light_of(w, 0);
    }
    case Row::Farmland:
      if (p.size() != 1) return kContinue;
      return digit(s, "moisture", '0', '7') ? light_of(0, 0) : kNoLight;
    case Row::DirtPath: return p.empty() ? light_of(0, 0) : kContinue;
    case Row::CaveVines: {
      // The age is checked but does not alter the light; only the berries do, giving 14 or 0.
      if (p.size() != 2 || !int_property_within(s, "age", 25)) return kNoLight;
      const OptionalBool berries = boolean(s, "berries");
      if (!has_value(berries)) return kNoLight;
      return light_of(0, is_true(berries) ? 14 : 0);
    }
    case Row::CaveVinesPlant: {
      const OptionalBool berries = boolean(s, "berries");
      if (p.size() != 1 || !has_value(berries)) return kNoLight;
      return light_of(0, is_true(berries) ? 14 : 0);
    }
    case Row::RedstoneOre: {
      if (p.size() != 1) return kContinue;
      const OptionalBool lit = boolean(s, "lit");
      if (!has_value(lit)) return kNoLight;
      // The ore stays opaque in both states, so "lit" changes the emission alone.
      return light_of(15, is_true(lit) ? 9 : 0);
    }
    case Row::RedstoneLamp: {
      if (p.size() != 1) return kContinue;
      const OptionalBool lit = boolean(s, "lit");
      if (!has_value(lit)) return kNoLight;
      return light_of(15, is_true(lit) ? 15 : 0);
    }
    case Row::RedstoneBlock: return p.empty() ? light_of(15, 0) : kContinue;
    case Row::BigDripleaf: {
      // A missing or unknown facing passes the state on, whereas a wrong property count, tilt or
      // waterlogged value after it ends the list.
      if (!has_horizontal_facing(s)) return kContinue;
      static constexpr std::array<std::string_view, 4> kTilts = {"none", "unstable", "partial", "full"};
      if (!has_value(waterlogged) || p.size() != 3 || !property_in(s, "tilt", kTilts)) return kNoLight;
      return light_of(w, 0);
    }
    case Row::BigDripleafStem:
      if (!has_horizontal_facing(s)) return kContinue;
      if (!has_value(waterlogged) || p.size() != 2) return kNoLight;
      return light_of(w, 0);
    case Row::SmallDripleaf: {
      if (!has_horizontal_facing(s)) return kContinue;
      static constexpr std::array<std::string_view, 2> kHalves = {"lower", "upper"};
      if (!has_value(waterlogged) || p.size() != 3 || !property_in(s, "half", kHalves)) return kNoLight;
      return light_of(w, 0);
    }
    default: return kContinue;
  }
}

Verdict buttons_and_lever(const BlockState& s, const BlockTraits& traits) {
  // Past this test the step decides: a switch block without a valid outline gets no behaviour.
  if (!traits.switch_block) return kContinue;
  // The shape is computed only to validate the state.
  return collision::outline_shape(s, traits) ? light_of(0, 0) : kNoLight;
}

Verdict torches_and_lanterns(const BlockState& s, NamedRow named) {
  const auto& p = s.properties;
  switch (named.row) {
    case Row::Torch: return p.empty() ? light_of(0, named.param) : kContinue;
    case Row::WallTorch: return p.size() == 1 && has_horizontal_facing(s) ? light_of(0, named.param) : kContinue;
    case Row::Lantern: {
      if (p.size() != 2) return kContinue;
      const OptionalBool waterlogged = boolean(s, "waterlogged");
      if (!has_value(boolean(s, "hanging")) || !has_value(waterlogged)) return kNoLight;
      return light_of(as_opacity(is_true(waterlogged)), named.param);
    }
    case Row::RedstoneTorch:
    case Row::RedstoneWallTorch: {
      // The standing torch carries only "lit" and the wall torch carries "lit" and "facing", hence
      // one property against two. A state of any other form goes on to the next step.
      const bool shaped = named.row == Row::RedstoneTorch ? p.size() == 1 : p.size() == 2 && has_horizontal_facing(s);
      if (!shaped) return kContinue;
      const OptionalBool lit = boolean(s, "lit");
      if (!has_value(lit)) return kNoLight;
      return light_of(0, is_true(lit) ? 7 : 0);
    }
    default: return kContinue;
  }
}

Verdict candles(const BlockState& s, const BlockTraits& traits) {
  const auto candle = collision::candle_props(s, traits);
  if (!candle) return kContinue;
  // Each candle adds three levels when lit, so two lit candles emit 6. Unlit candles emit nothing,
  // whatever their number.
  return light_of(as_opacity(candle->waterlogged), candle->lit ? static_cast<std::uint8_t>(3 * candle->candles) : 0);
}

Verdict fluids_and_ladder(const BlockState& s, Row row) {
  if (row == Row::Water || row == Row::Lava) {
    if (s.properties.size() != 1) return kContinue;
    // The fluid level is only validated, from 0 to 15. Flowing and still fluid get the same
    // result: opacity 1, with emission 15 for lava and 0 for water.
    if (!int_property_within(s, "level", 15)) return kNoLight;
    return light_of(1, row == Row::Lava ? 15 : 0);
  }
  if (row == Row::Ladder) {
    const auto ladder = collision::ladder_props(s);
    // A ladder is always decided here, as its row means nothing to the later steps.
    return ladder ? light_of(as_opacity(ladder->waterlogged), 0) : kNoLight;
  }
  return kContinue;
}

Verdict glass_and_terracotta(const BlockState& s, const BlockTraits& traits) {
  // These two readers test the whole state themselves, so a miss just means the block is neither
  // and the list goes on.
  if (collision::is_glass_or_stained_glass(s, traits)) return light_of(0, 0);
  if (collision::is_terracotta_or_dyed(s, traits)) return light_of(15, 0);
  return kContinue;
}

Verdict plants(const BlockState& s, NamedRow named) {
  const auto& p = s.properties;
  const OptionalBool waterlogged = boolean(s, "waterlogged");
  const std::uint8_t w = as_opacity(is_true(waterlogged));
  switch (named.row) {
    case Row::Plant: return p.empty() ? light_of(0, 0) : kContinue;
    case Row::TallPlant: {
      if (p.size() != 1) return kContinue;
      static constexpr std::array<std::string_view, 2> kHalves = {"lower", "upper"};
      return property_in(s, "half", kHalves) ? light_of(0, 0) : kNoLight;
    }
    case Row::AgedPlant:
      if (p.size() != 1) return kContinue;
      // The parameter is a limit here, not an emission: with 7, ages 0 to 7 are accepted and 8
      // ends the list.
      return int_property_within(s, "age", named.param) ? light_of(0, 0) : kNoLight;
    case Row::Sapling:
      if (p.size() != 1) return kContinue;
      return int_property_within(s, "stage", 1) ? light_of(0, 0) : kNoLight;
    case Row::PlainEmitter: return p.empty() ? light_of(0, named.param) : kContinue;
    case Row::IronChain:
      if (p.size() != 2 || !has_axis(s)) return kContinue;
      return has_value(waterlogged) ? light_of(w, 0) : kNoLight;
    case Row::AmethystBud: {
      if (p.size() != 2) return kContinue;
      static constexpr std::array<std::string_view, 6> kFacings = {"up", "down", "north", "south", "east", "west"};
      if (!property_in(s, "facing", kFacings) || !has_value(waterlogged)) return kNoLight;
      return light_of(w, named.param);
    }
    case Row::GlowLichen: {
      if (p.size() != 7) return kContinue;
      // "waterlogged" has to stay last, because the loop below takes the first six entries as the
      // faces.
      static constexpr std::array<std::string_view, 7> kFlags = {"down", "up",   "north",      "south",
                                                                 "west", "east", "waterlogged"};
      if (!all_bool_properties(s, kFlags)) return kNoLight;
      bool any_face = false;
      for (std::size_t i = 0; i < 6; ++i) any_face = any_face || is_true(boolean(s, kFlags[i]));
      // The number of covered faces does not matter: one face gives 7 and so do six. With none the
      // lichen is dark.
      return light_of(w, any_face ? 7 : 0);
    }
    default: return kContinue;
  }
}

Verdict bars_and_panes(const BlockState& s, const BlockTraits& traits) {
  // None can mean another kind of block as well as a malformed state, so it passes the state on
  // instead of ending the list as the fence and wall checks do.
  const OptionalBool waterlogged = collision::bars_family(s, traits);
  return has_value(waterlogged) ? light_of(as_opacity(is_true(waterlogged)), 0) : kContinue;
}

// A failed condition goes on to the wood test, which none of these names passes.
Verdict solid_and_named(const BlockState& s, NamedRow named) {
  const auto& p = s.properties;
  const OptionalBool waterlogged = boolean(s, "waterlogged");
  // The arguments are evaluated before the call, so the opacity and emission passed in must be
  // valid to compute even when the condition is false.
  auto when = [](bool ok, std::uint8_t opacity, std::uint8_t emission) {
    return ok ? light_of(opacity, emission) : kContinue;
  };
  switch (named.row) {
    // The parameter lets a solid block glow while staying fully opaque; 0 makes it an ordinary
    // one.
    case Row::Solid: return when(p.empty(), 15, named.param);
    case Row::Translucent: return when(p.empty(), 1, 0);
    case Row::AxisSolid: return when(p.size() == 1 && has_axis(s), 15, 0);
    case Row::Snowy: return when(p.size() == 1 && has_value(boolean(s, "snowy")), 15, 0);
    case Row::Vine: {
      static constexpr std::array<std::string_view, 5> kSides = {"north", "south", "east", "west", "up"};
      return when(p.size() == 5 && all_bool_properties(s, kSides), 0, 0);
    }
    case Row::Kelp: return when(p.size() == 1 && int_property_within(s, "age", 25), 1, 0);
    case Row::FrostedIce: return when(p.size() == 1 && digit(s, "age", '0', '3'), 1, 0);
    case Row::TallSeagrass: {
      static constexpr std::array<std::string_view, 2> kHalves = {"lower", "upper"};
      return when(p.size() == 1 && property_in(s, "half", kHalves), 1, 0);
    }
    case Row::PotentSulfur: {
      static constexpr std::array<std::string_view, 5> kStates = {"dry", "wet", "dormant", "erupting", "continuous"};
      return when(p.size() == 1 && property_in(s, "potent_sulfur_state", kStates), 15, 0);
    }
    case Row::MangroveRoots: return when(p.size() == 1 && has_value(waterlogged), 1, 0);
    case Row::JackOLantern: return when(p.size() == 1 && has_horizontal_facing(s), 15, 15);
    case Row::LeafLitter:
      return when(p.size() == 2 && has_horizontal_facing(s) && digit(s, "segment_amount", '1', '4'), 0, 0);
    case Row::Leaves:
      // "waterlogged" is only validated here. Leaves cost one level whether or not they hold
      // water, unlike dripstone below, where the flag sets the opacity.
      return when(p.size() == 3 && has_value(boolean(s, "persistent")) && has_value(waterlogged) &&
                      digit(s, "distance", '1', '7'),
                  1, 0);
    case Row::Dripstone: {
      static constexpr std::array<std::string_view, 5> kThickness = {"tip", "tip_merge", "frustum", "middle", "base"};
      static constexpr std::array<std::string_view, 2> kVertical = {"up", "down"};
      return when(p.size() == 3 && property_in(s, "thickness", kThickness) &&
                      property_in(s, "vertical_direction", kVertical) && has_value(waterlogged),
                  as_opacity(is_true(waterlogged)), 0);
    }
    default: return kContinue;
  }
}

// The last step, and the one that ends the list: every path returns a decided verdict. Without
// properties only planks pass, and with a single valid "axis" only names known as wood blocks do;
// everything else gets no behaviour.
Verdict wood(const BlockState& s, const BlockTraits& traits) {
  if (s.properties.empty()) return traits.is(WoodenFamily::Planks) ? light_of(15, 0) : kNoLight;
  if (s.properties.size() == 1 && has_axis(s) && wood::wood_block_from_name(s.name)) return light_of(15, 0);
  return kNoLight;
}

// ---- Face masks ----

struct FaceAxes {
  // `normal` is the axis the face looks along. `row` selects one of the face's 16 mask rows and
  // `bit` the bit within that row, so for the x faces the rows run up y and the bits along z.
  int normal, row, bit;
};
// Axis numbers 0 x, 1 y, 2 z, per face in direction order.
constexpr std::array<FaceAxes, kLightDirections> kFaceAxes = {{
    {0, 1, 2},
    {0, 1, 2},
    {1, 0, 2},
    {1, 0, 2},
    {2, 0, 1},
    {2, 0, 1},
}};

// Any axis other than 0 and 1 is read as z, so callers must keep to 0, 1 and 2.
float lower(const ShapeBox& b, int axis) { return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z; }
float upper(const ShapeBox& b, int axis) { return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z; }

// A coordinate as a whole number of sixteenths within the face, or none.
std::optional<int> sixteenths(float value) {
  const float scaled = value * 16.0f;
  // The range test is written as a negation so that NaN fails it too. A value of 0.5 gives 8,
  // while 0.53125 scales to 8.5 and gives none.
  if (!(scaled >= 0.0f && scaled <= 16.0f) || std::floor(scaled) != scaled) return std::nullopt;
  return static_cast<int>(scaled);
}

// The whole sixteenths inside a box edge, clamped to the face: the lower edge rounds up, the upper down.
int inner_sixteenth(float value, bool lower_edge) {
  float scaled = value * 16.0f;
  if (!(scaled > 0.0f)) scaled = 0.0f;  // NaN too
  if (scaled > 16.0f) scaled = 16.0f;
  // With a value of 0.53125, which scales to 8.5, a lower edge becomes 9 and an upper edge 8, so
  // the half-covered cell stays open in both cases.
  return static_cast<int>(lower_edge ? std::ceil(scaled) : std::floor(scaled));
}

// The boxes that cut the faces: none when the state cannot be shaped, empty for open faces.
std::optional<CollisionShape> face_boxes(const BlockState& s, const BlockTraits& traits) {
  // The two empty answers must be kept apart: no value makes light_properties drop the listed
  // behaviour, while an empty shape keeps it and closes no face cells.
  if (traits.known_slab_or_stairs) {
    if (!has_value(collision::is_slab_or_stairs(s, traits))) return std::nullopt;
    // A double slab is already fully opaque.
    if (property_is(s, "type", "double")) return CollisionShape{};
    return collision::collision_shape(s, traits);
  }
  const NamedBlock block = traits.kind;
  if (block == NamedBlock::Snow) {
    const std::string* layers = property(s, "layers");
    if (layers == nullptr) return std::nullopt;
    float count = 0;
    const auto [end, error] = std::from_chars(layers->data(), layers->data() + layers->size(), count);
    // The whole text must be read as a number; trailing characters make the state unshapeable.
    if (error != std::errc() || end != layers->data() + layers->size()) return std::nullopt;
    // Each layer is an eighth of the block, or two mask rows. Three layers reach 0.375, so rows 0
    // to 5 of the side faces close, along with the whole bottom face. The top face closes only at
    // eight layers.
    return CollisionShape{ShapeBox{0, 0, 0, 1, count * 0.125f, 1}};
  }
  if (traits.is(BlockGroup::SunkenGround)) return collision::collision_shape(s, traits);
  // Every other listed block has open faces and acts on light through its opacity alone.
  return CollisionShape{};
}

// Exact: every face-reaching box edge must be a whole sixteenth within the face, else the cut fails.
// Inward: an edge between sixteenths closes only the cells the box covers whole, so light is never
// shut out where the shape leaves a gap.
enum class Cut : std::uint8_t { Exact, Inward };

// Closes the cells of the faces that the boxes cover; false when an exact cut meets a box that does not
// fit the grid.
bool cut_faces(LightProperties& result, std::span<const ShapeBox> boxes, Cut cut) {
  for (std::size_t face = 0; face < kLightDirections; ++face) {
    const FaceAxes axes = kFaceAxes[face];
    // Faces come in pairs along one axis, with the even index on the positive side, which matches
    // the order of kFaceAxes.
    const bool positive = face % 2 == 0;
    for (const ShapeBox& box : boxes) {
      // A box that stops short of the face leaves it open, however large the box is. A box that
      // reaches beyond the block still counts.
      const bool reaches = positive ? upper(box, axes.normal) >= 1.0f : lower(box, axes.normal) <= 0.0f;
      if (!reaches) continue;
      int row_min = 0, row_max = 0, bit_min = 0, bit_max = 0;
      if (cut == Cut::Exact) {
        const auto r0 = sixteenths(lower(box, axes.row)), r1 = sixteenths(upper(box, axes.row));
        const auto b0 = sixteenths(lower(box, axes.bit)), b1 = sixteenths(upper(box, axes.bit));
        // Faces cut before this point keep their bits, so after a false return the result is half
        // done and must be thrown away, as light_properties does.
        if (!r0 || !r1 || !b0 || !b1) return false;
        // Reversed edges would give a negative shift below. Equal edges are allowed and simply
        // close no cells.
        if (*r1 < *r0 || *b1 < *b0) return false;
        row_min = *r0, row_max = *r1, bit_min = *b0, bit_max = *b1;
      } else {
        row_min = inner_sixteenth(lower(box, axes.row), true), row_max = inner_sixteenth(upper(box, axes.row), false);
        bit_min = inner_sixteenth(lower(box, axes.bit), true), bit_max = inner_sixteenth(upper(box, axes.bit), false);
        // Rounding inward can make a thin box vanish or even cross over: edges at 8.25 and 8.75
        // sixteenths become 9 and 8. Skipping it here also keeps the shift below from going
        // negative.
        if (row_max <= row_min || bit_max <= bit_min) continue;
      }
      // Sets the bits from bit_min up to but not including bit_max: 4 and 12 give 0xFF << 4 =
      // 0x0FF0. A full width shifts by 16, which needs the unsigned 32-bit arithmetic before the
      // result is narrowed to 0xFFFF.
      const auto bits = static_cast<std::uint16_t>(((1u << (bit_max - bit_min)) - 1u) << bit_min);
      // Combining with OR lets several boxes close one face together, and overlapping boxes do no
      // harm.
      for (int row = row_min; row < row_max; ++row) result.faces[face][static_cast<std::size_t>(row)] |= bits;
    }
  }
  return true;
}

// Sums up the masks in has_occlusion, which becomes true as soon as one row has a closed cell. It
// has to run after the last cut, since later changes to the faces would not be noticed.
LightProperties finish(LightProperties result) {
  for (const FaceMask& mask : result.faces) {
    for (std::uint16_t row : mask) result.has_occlusion = result.has_occlusion || row != 0;
  }
  return result;
}

// A state the list does not describe is judged by the shape the game already gives it: a full cube
// stops light as stone does, and so does a state whose shape is not known, which movement also takes
// for a full cube; any other shape lets light through, closing the parts of the faces its boxes cover
// and costing what water costs when it holds water. Only listed blocks give off light.
LightProperties shape_properties(const BlockState& s, const BlockTraits& traits) {
  LightProperties result;
  const std::optional<CollisionShape> shape = collision::collision_shape(s, traits);
  // The missing shape must be tested first, because the comparison reads through the optional.
  if (!shape || collision::boxes_equal(*shape, collision::full_block_shape())) {
    result.opacity = kMaxLightLevel;
    return result;
  }
  result.opacity = as_opacity(is_true(boolean(s, "waterlogged")));
  // The return value can be ignored: an inward cut skips boxes that do not fit and never fails.
  cut_faces(result, *shape, Cut::Inward);
  return finish(result);
}

}  // namespace

// Properties outside `names` go unnoticed, so callers that need an exact match also compare the
// property count. An empty list of names gives true.
bool all_bool_properties(const BlockState& state, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    if (!has_value(boolean(state, name))) return false;
  }
  return true;
}

bool has_axis(const BlockState& state) {
  static constexpr std::array<std::string_view, 3> kAxes = {"x", "y", "z"};
  return property_in(state, "axis", kAxes);
}

bool has_horizontal_facing(const BlockState& state) {
  static constexpr std::array<std::string_view, 4> kFacings = {"north", "south", "east", "west"};
  return property_in(state, "facing", kFacings);
}

bool int_property_within(const BlockState& state, std::string_view name, std::uint8_t max) {
  const std::string* text = property(state, name);
  if (text == nullptr || text->empty()) return false;
  // Read as an unsigned byte (a leading plus is allowed by the reading), then printed back: only the
  // canonical text survives the round trip.
  std::string_view digits = *text;
  if (digits.front() == '+') digits.remove_prefix(1);
  std::uint8_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A lone "+" leaves no digits, "12x" leaves text unread and "256" does not fit the byte; all
  // three are refused.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return false;
  // The text "7" prints back as itself and passes, while "07" and "+7" both read as 7 but differ
  // from the printed "7".
  return value <= max && std::to_string(value) == *text;
}

std::optional<LightBehaviour> light_behaviour(const BlockState& state, const BlockTraits& traits) {
  // Names outside this namespace skip the list, so light_properties judges such blocks by their
  // collision shape.
  if (!std::string_view(state.name).starts_with(kNamespace)) return std::nullopt;
  const NamedRow named{traits.light_row, traits.light_param};
  // The steps in order, evaluated only until one decides.
  using Step = Verdict (*)(const BlockState&, const BlockTraits&, NamedRow);
  // The lambdas capture nothing and therefore convert to plain function pointers, giving steps
  // with different parameters one signature. Keep the wood step last: it decides everything that
  // reaches it, so a step placed after it would not run.
  static constexpr Step kSteps[] = {
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return simple_blocks(s, n.row); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return slabs_and_stairs(s, t); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return shape_families(s, t); },
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return named_with_properties(s, n.row); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return buttons_and_lever(s, t); },
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return torches_and_lanterns(s, n); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return candles(s, t); },
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return fluids_and_ladder(s, n.row); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return glass_and_terracotta(s, t); },
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return plants(s, n); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return bars_and_panes(s, t); },
      [](const BlockState& s, const BlockTraits&, NamedRow n) { return solid_and_named(s, n); },
      [](const BlockState& s, const BlockTraits& t, NamedRow) { return wood(s, t); },
  };
  for (const Step step : kSteps) {
    const Verdict verdict = step(state, traits, named);
    // A decided verdict without a behaviour also stops here, so a later step cannot rescue a state
    // that an earlier one refused.
    if (verdict.decided) return verdict.behaviour;
  }
  return std::nullopt;
}

LightProperties light_properties(const BlockState& state, const BlockTraits& traits) {
  // The listed values are used only if all three stages succeed: a behaviour, boxes and an exact
  // cut. Otherwise the listed opacity and emission are dropped together with the masks, and the
  // shape is judged afresh.
  if (const auto behaviour = light_behaviour(state, traits)) {
    if (const auto boxes = face_boxes(state, traits)) {
      LightProperties result;
      result.opacity = behaviour->opacity;
      result.emission = behaviour->emission;
      if (cut_faces(result, *boxes, Cut::Exact)) return finish(result);
    }
  }
  return shape_properties(state, traits);
}

bool sky_light_properties_differ(const BlockState* old_state, const BlockTraits& old_traits,
                                 const BlockState& new_state, const BlockTraits& new_traits) {
  // Without an old state there is nothing to compare, so the change counts as a difference and
  // old_traits is not read.
  if (old_state == nullptr) return true;
  const LightProperties before = light_properties(*old_state, old_traits);
  const LightProperties after = light_properties(new_state, new_traits);
  // Emission is left out on purpose of the comparison: a redstone lamp that switches from unlit to
  // lit keeps opacity 15 and its open faces, so the answer is false.
  return before.opacity != after.opacity || before.faces != after.faces;
}

}  // namespace loam::light
