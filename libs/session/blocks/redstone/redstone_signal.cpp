/*
 * Works out the redstone signal a block gives and the signal that comes out of a position.
 * `block_signal` judges a state alone, `block_signal_at` finds the state in the world and handles
 * trapped chests, which need session data, and `signal_at` adds the strong power around a
 * conductor. A state that lacks the expected form gives `kUnknownSignal`, which callers carry on
 * as undecided instead of counting it as no power.
 */
#include "session/blocks/redstone/redstone_signal.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "session/blocks/redstone/sculk_sensor.h"
#include "session/items/saved_chest.h"
#include "session/residency/deferred_updates.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace redstone_signal {
namespace {

// Both constants are decided answers with level 0; the conductor field tells a search whether to
// look behind the block.
constexpr BlockSignal kNoSignal{0, 0, OptionalBool::False};
constexpr BlockSignal kConducts{0, 0, OptionalBool::True};

// The one property `key`, with one of `values`; anything else is not the listed state.
bool only_property(const BlockState& state, std::string_view key, std::initializer_list<std::string_view> values) {
  if (state.properties.size() != 1) return false;
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return false;
  return std::find(values.begin(), values.end(), it->second) != values.end();
}

// "0" to "15" written canonically.
bool canonical_level(std::string_view text) {
  // Two characters at most keep the value under 100. "0" and "15" pass, "07" fails on its leading
  // zero, and "16" fails only at the final comparison.
  if (text.empty() || text.size() > 2) return false;
  if (text.size() == 2 && text[0] == '0') return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 15;
}

std::optional<IVec3> horizontal_facing(std::string_view text) {
  if (text == "west") return IVec3{-1, 0, 0};
  if (text == "east") return IVec3{1, 0, 0};
  if (text == "north") return IVec3{0, 0, -1};
  if (text == "south") return IVec3{0, 0, 1};
  return std::nullopt;
}

// The pointer leads into the state's own map, so it is usable only while that state lives and
// keeps the property; null when the key is absent.
const std::string* property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  return it == state.properties.end() ? nullptr : &it->second;
}

// Shared by levers and buttons. `attached` is the `d` seen from the block that holds the switch:
// for a floor switch the holder is below and looks up at it, and for a wall switch facing east the
// holder is to the west and looks east.
BlockSignal switch_signal(const BlockState& state, const IVec3& d) {
  const std::string* facing_text = property(state, "facing");
  const std::string* face = property(state, "face");
  const std::string* powered = property(state, "powered");
  if (!facing_text || !face || !powered) return kUnknownSignal;
  const std::optional<IVec3> facing = horizontal_facing(*facing_text);
  // Required for floor and ceiling switches too, although their facing does not change the levels.
  if (!facing) return kUnknownSignal;
  IVec3 attached;
  if (*face == "floor") {
    attached = {0, 1, 0};
  } else if (*face == "ceiling") {
    attached = {0, -1, 0};
  } else if (*face == "wall") {
    attached = *facing;
  } else {
    return kUnknownSignal;
  }
  if (*powered == "false") return kNoSignal;
  if (*powered != "true") return kUnknownSignal;
  // A powered floor lever gives the block below (`d` = 0, 1, 0) weak 15 and strong 15, and the
  // block to its east (`d` = -1, 0, 0) weak 15 and strong 0.
  return BlockSignal{kMaxSignal, d == attached ? kMaxSignal : std::uint8_t{0}, OptionalBool::False};
}

}  // namespace

bool unit_axis(const IVec3& d) {
  // The count rejects the zero vector and diagonals such as (1, 1, 0); the second test rejects
  // longer steps such as (2, 0, 0).
  const int nonzero = (d.x != 0) + (d.y != 0) + (d.z != 0);
  return nonzero == 1 && (d.x == 1 || d.x == -1 || d.y == 1 || d.y == -1 || d.z == 1 || d.z == -1);
}

// The first matching branch decides, and each branch also checks the state's form before it
// answers.
BlockSignal block_signal(const BlockState& state, const BlockTraits& traits, const IVec3& d) {
  if (!unit_axis(d)) return kUnknownSignal;
  const NamedBlock block = traits.kind;
  if (block == NamedBlock::Chest) return collision::collision_shape(state, traits) ? kNoSignal : kUnknownSignal;
  // Three properties, together with the three keys `switch_signal` requires, leave no room for an
  // extra one.
  if (block == NamedBlock::Lever) return state.properties.size() == 3 ? switch_signal(state, d) : kUnknownSignal;
  if (traits.is_button() && traits.game_namespace)
    return collision::outline_shape(state, traits) ? switch_signal(state, d) : kUnknownSignal;
  if (traits.has(BlockFlag::SculkSensor)) {
    const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(state);
    if (!sensor) return kUnknownSignal;
    // `d` equals the facing for the receiver behind the sensor: one facing north gives nothing to
    // the block south of it.
    if (sensor->variant == SensorVariant::Calibrated && sculk_sensor::facing_vector(*sensor) == d) return kNoSignal;
    const IVec3 up{0, 1, 0};
    // Only the block below gets strong power. With power 6 it receives weak 6 and strong 6, while
    // a block at the side receives weak 6 and strong 0.
    return BlockSignal{sensor->power, d == up ? sensor->power : std::uint8_t{0}, OptionalBool::False};
  }
  if (block == NamedBlock::RedstoneBlock) {
    // With strong 0, it powers what it touches, but a conductor beside it passes nothing on.
    return state.properties.empty() ? BlockSignal{kMaxSignal, 0, OptionalBool::False} : kUnknownSignal;
  }
  if (traits.is(Conduction::PlainConductor) || traits.is(WoodenFamily::Planks)) {
    // A conductor has no level of its own here; whoever asks must look for strong power around it,
    // as `signal_at` does.
    return state.properties.empty() ? kConducts : kUnknownSignal;
  }
  if (traits.has(BlockFlag::SnowyGround))
    return only_property(state, "snowy", {"true", "false"}) ? kConducts : kUnknownSignal;
  if (block == NamedBlock::RedstoneLamp)
    return only_property(state, "lit", {"true", "false"}) ? kConducts : kUnknownSignal;
  if (block == NamedBlock::Basalt || block == NamedBlock::HayBlock || traits.wood_table_axis) {
    return only_property(state, "axis", {"x", "y", "z"}) ? kConducts : kUnknownSignal;
  }
  if (traits.is(Conduction::PlainNonConductor)) return state.properties.empty() ? kNoSignal : kUnknownSignal;
  if (traits.has(BlockFlag::FluidBlock)) {
    const std::string* level = property(state, "level");
    return state.properties.size() == 1 && level && canonical_level(*level) ? kNoSignal : kUnknownSignal;
  }
  if (block == NamedBlock::Farmland) {
    const std::string* moisture = property(state, "moisture");
    return state.properties.size() == 1 && moisture && moisture->size() == 1 && (*moisture)[0] >= '0' &&
                   (*moisture)[0] <= '7'
               ? kNoSignal
               : kUnknownSignal;
  }
  // An unlisted block is undecided, not silent, so a search that meets one cannot conclude that
  // there is no power.
  return kUnknownSignal;
}

}  // namespace redstone_signal

namespace {

constexpr std::array<IVec3, 6> kSignalOrder{{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

// Whether the trapped chest's data can be trusted: placed this session or saved with a readable entry.
bool trapped_chest_known(const SignalReads& reads, const IVec3& absolute) {
  // Asked first, so a chest placed this session counts without any saved entry.
  if (reads.placed_chests.contains(absolute)) return true;
  const ChunkPos chunk = chunk_of(absolute);
  const BlockEntityData* entities = reads.world.world->chunk_block_entities(chunk);
  if (!entities) return false;
  const Result<std::optional<SavedChest>> chest =
      read_chest_block_entities(*entities, chunk.x, chunk.z, absolute, true);
  // A failed read and a read that finds no chest both count as not known.
  return chest && chest->has_value();
}

}  // namespace

namespace redstone_signal {

BlockSignal block_signal_at(const SignalReads& reads, const IVec3& position, const IVec3& d) {
  const std::optional<IVec3> absolute = reads.absolute_position(position);
  if (!absolute) return kUnknownSignal;
  const auto [loaded, id] = reads.full_chunk_block_at(position);
  if (!loaded) return kUnknownSignal;
  const BlockState* state = reads.world.world->state(id);
  if (!state) return kUnknownSignal;
  const BlockTraits traits = reads.world.world->traits(id);
  if (traits.is(NamedBlock::TrappedChest)) {
    // The axis test is repeated here because this branch returns without reaching `block_signal`,
    // which would otherwise make it.
    if (!redstone_signal::unit_axis(d) || !trapped_chest_known(reads, *absolute) ||
        !collision::collision_shape(*state, traits))
      return kUnknownSignal;
    // An open chest gives level 1, and strong power only to the block below; a known closed one
    // gives a decided 0.
    const std::uint8_t level = reads.open_trapped_chests.contains(*absolute) ? 1 : 0;
    const IVec3 up{0, 1, 0};
    return BlockSignal{level, d == up ? level : std::uint8_t{0}, OptionalBool::False};
  }
  return redstone_signal::block_signal(*state, traits, d);
}

SignalReading signal_at(const SignalReads& reads, const IVec3& position, const IVec3& d) {
  if (!redstone_signal::unit_axis(d)) return {false, 0};
  const BlockSignal own = block_signal_at(reads, position, d);
  if (own.conductor == OptionalBool::None) return {false, 0};
  // A non-conductor passes nothing on and 15 cannot be exceeded, so neither case needs the
  // neighbours.
  if (own.conductor == OptionalBool::False || own.weak == kMaxSignal) return {true, own.weak};
  std::uint8_t level = own.weak;
  bool known = true;
  for (const IVec3& n : kSignalOrder) {
    const std::optional<IVec3> neighbour = deferred_updates::add(position, n);
    if (!neighbour) {
      known = false;
      continue;
    }
    // `n` serves twice: as the step to the neighbour and as the direction from receiver to
    // emitter.
    const BlockSignal signal = block_signal_at(reads, *neighbour, n);
    if (signal.conductor == OptionalBool::None) {
      known = false;
      continue;
    }
    // Only strong power passes through. A plain conductor under a sensor of power 6 reads 6 when
    // the other five neighbours give no strong power.
    level = std::max(level, signal.strong);
    // Nothing can raise the maximum, so the reading is known even if an earlier neighbour was
    // undecided.
    if (level >= kMaxSignal) return {true, kMaxSignal};
  }
  // When `known` is false, the level is just the strongest signal found among the decided blocks.
  return {known, level};
}

}  // namespace redstone_signal
}  // namespace loam
