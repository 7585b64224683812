/*
 * Works out one due tick of frosted ice as an ordered list of staged changes and writes nothing to
 * the world itself. The tick decides from a random draw, the count of ice neighbours and the block
 * light whether the ice ages, melts or only gets a new tick; a melt can then spread to
 * neighbouring ice. Each step goes through IceStaging, whose overlay and melted_water let later
 * reads see what earlier steps did, so a staged melt or age must be recorded there too. The order
 * of the entries and of the random draws is part of the result. An error leaves earlier entries in
 * the list, which is complete only on success.
 */
#include "session/blocks/growth/frosted_ice.h"

#include <array>
#include <limits>

#include "core/checked_position.h"
#include "gamedata/environment/environment.h"
#include "session/residency/neighbour_ticks.h"
#include "session/residency/probe_records.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using Type = FrostedIceEntry::Type;
using Staged = IceStaging::Staged;

constexpr std::string_view kFrostedIce = "voxelmoor:frosted_ice";
constexpr std::string_view kWater = "voxelmoor:water";
constexpr std::string_view kAir = "voxelmoor:air";
constexpr std::int32_t kWaterColumnDelay = 20;

// The tick's own order, and the order of the melting walk and of the neighbour check.
constexpr std::array<IVec3, 6> kTickOrder = {{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};
// This order decides which neighbour melts first, and with it the order of the staged entries.
constexpr std::array<IVec3, 6> kWalkOrder = {{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

IceChange change(Type type, const IVec3& position, std::uint8_t value = 0, std::int32_t delay = 0) {
  return IceChange{static_cast<std::uint8_t>(type), value, position, delay};
}

Result<IVec3> neighbour_of(const IVec3& position, const IVec3& step) {
  const std::optional<IVec3> n = checked_add(position, step);
  if (!n) return fail("ice neighbor overflow");
  return *n;
}

// The world's block at a local position, never the overlay's.
// A block of the running world with the traits its id keeps.
struct WorldBlock {
  // Borrowed from the world and never null once world_block has succeeded.
  const BlockState* state = nullptr;
  BlockTraits traits;
};

// Skips the overlay, so callers that must see this tick's own changes look there first. A position
// outside a fully loaded chunk is an error, not air, since guessing could melt ice wrongly at a
// chunk border.
Result<WorldBlock> world_block(const BlockReads& reads, const IVec3& position) {
  if (!world_from_local(reads.world, position)) return fail("ice neighbor is unavailable");
  const auto [loaded, id] = reads.full_chunk_block_at(position);
  if (!loaded) return fail("ice neighbor is unavailable");
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return fail("ice neighbor state is unavailable");
  return WorldBlock{state, reads.world.world->traits(id)};
}

Result<const BlockState*> world_state(const BlockReads& reads, const IVec3& position) {
  return LOAM_TRY(world_block(reads, position)).state;
}

// Accepts exactly one property, "age", with a single digit from 0 to 3, so "3" gives 3 while "4",
// "03" or an additional property fails.
Result<std::uint8_t> frosted_ice_age(const BlockState& state) {
  if (state.properties.size() != 1) return fail("unsupported frosted ice state");
  const auto age = state.properties.find("age");
  if (age == state.properties.end() || age->second.size() != 1 || age->second[0] < '0' || age->second[0] > '3')
    return fail("invalid frosted ice age");
  return static_cast<std::uint8_t>(age->second[0] - '0');
}

Result<const BubbleColumnTags*> column_tags(const BlockReads& reads) {
  if (!reads.installed.bubble_column_tags) return fail("bubble-column tags are unavailable");
  return &**reads.installed.bubble_column_tags;
}

// Spends exactly one draw. The bound of next_int is exclusive, so 60 and 61 give 60 to 120, and 20
// and 21 give 20 to 40.
std::int32_t draw_delay(Lcg48Random& random, std::int32_t base, std::int32_t spread) {
  return base + random.next_int(spread);
}

// Frosted ice among the neighbours of `position`, in the tick's order, stopping once `enough` are found.
Result<int> count_frosted_neighbours(const IceStaging& staging, const IVec3& position, int enough) {
  int count = 0;
  for (const IVec3& step : kTickOrder) {
    const IVec3 n = LOAM_TRY(neighbour_of(position, step));
    // The count rises only for ice, and the walk ends at `enough`, so the neighbours after that
    // are not read and cannot fail the tick.
    if (LOAM_TRY(staging.frosted_ice_at(n)).frosted_ice && ++count >= enough) break;
  }
  return count;
}

}  // namespace

Result<void> IceStaging::push(IceChange next) {
  // Checked before the append, so the list never grows past the limit, however far a melt spreads.
  if (changes.size() >= kIceStagingLimit) return fail("ice cascade exceeds staging limit");
  changes.push_back(next);
  return {};
}

Result<Staged> IceStaging::frosted_ice_at(const IVec3& position) const {
  // A melted position has an entry that says "no ice", which has to win over the world, where the
  // old ice still stands.
  if (const auto it = overlay.find(position); it != overlay.end()) return it->second;
  const WorldBlock block = LOAM_TRY(world_block(game, position));
  if (!block.traits.is(NamedBlock::FrostedIce)) return Staged{};
  return Staged{true, LOAM_TRY(frosted_ice_age(*block.state))};
}

Result<std::string> IceStaging::block_name_at(const IVec3& position) const {
  if (const auto it = overlay.find(position); it != overlay.end()) {
    if (it->second.frosted_ice) return std::string(kFrostedIce);
    // An overlay entry that is not ice has melted: it is water if listed in melted_water,
    // otherwise it evaporated to air.
    return std::string(melted_water.contains(position) ? kWater : kAir);
  }
  const BlockState* state = LOAM_TRY(world_state(game, position));
  return state->name;
}

Result<bool> IceStaging::is_water_source_at(const IVec3& position) const {
  // Ice that was only given a new age is in the overlay but not in melted_water, so it answers
  // false.
  if (overlay.contains(position)) return melted_water.contains(position);
  const auto [state, traits] = LOAM_TRY(world_block(game, position));
  if (!traits.is(NamedBlock::Water)) return false;
  const Result<FluidState> fluid = state->fluid_state();
  if (!fluid || fluid->fluid == FluidState::Fluid::None) return fail("water state is unavailable");
  return fluid->source;
}

Result<bool> IceStaging::support_is_column_source(const IVec3& position) const {
  const BubbleColumnTags* tags = LOAM_TRY(column_tags(game));
  if (!tags->can_occupy_water()) return false;
  // Guards the subtraction below, which would overflow at the lowest y.
  if (position.y == std::numeric_limits<std::int32_t>::min()) return fail("water support position overflow");
  const std::string below = LOAM_TRY(block_name_at(IVec3{position.x, position.y - 1, position.z}));
  return tags->is_column_source(below);
}

// The name is passed in because set_frosted_ice_age asks before it has staged its block. The tags
// are needed only once a water source is found above.
Result<bool> IceStaging::water_above_needs_column_tick(const IVec3& position, std::string_view block_name) const {
  if (position.y == std::numeric_limits<std::int32_t>::max()) return fail("water position overflow");
  if (!LOAM_TRY(is_water_source_at(IVec3{position.x, position.y + 1, position.z}))) return false;
  const BubbleColumnTags* tags = LOAM_TRY(column_tags(game));
  return tags->can_occupy_water() && tags->is_column_source(block_name);
}

// Runs before anything is staged for `position`, so an unsupported neighbour stops that change
// before its first entry. Ice and water neighbours are parsed here as well, which brings a
// malformed state to light early.
Result<void> IceStaging::check_neighbours(const IVec3& position) const {
  for (const IVec3& step : kWalkOrder) {
    const IVec3 n = LOAM_TRY(neighbour_of(position, step));
    // Positions this tick has already staged hold ice, water or air of its own making and need no
    // check.
    if (overlay.contains(n)) continue;
    const auto [state, traits] = LOAM_TRY(world_block(game, n));
    if (frosted_ice::is_inert_block(*state, traits)) continue;
    if (traits.is(NamedBlock::FrostedIce)) {
      LOAM_TRY(frosted_ice_age(*state));
      continue;
    }
    if (traits.is(NamedBlock::Water)) {
      const Result<FluidState> fluid = state->fluid_state();
      if (state->properties.size() != 1 || !fluid || fluid->fluid == FluidState::Fluid::None)
        return fail("unsupported water state beside ice");
      continue;
    }
    return fail("unsupported ice neighbor notification");
  }
  return {};
}

Result<void> IceStaging::melt_at(const IVec3& position, bool evaporates) {
  LOAM_TRY(check_neighbours(position));
  // Evaporated ice leaves no water behind, so neither the tags nor the block below are read.
  const bool column = evaporates ? false : LOAM_TRY(support_is_column_source(position));
  LOAM_TRY(push(change(Type::Melt, position, evaporates ? 1 : 0)));
  if (column) LOAM_TRY(push(change(Type::WaterColumnTick, position, 0, kWaterColumnDelay)));
  // From here on the position reads as not ice, which keeps the walk from melting it twice;
  // melted_water then tells water from air.
  overlay.insert_or_assign(position, Staged{});
  if (!evaporates) melted_water.insert(position);
  return {};
}

// Stages the age, a tick in 60 to 120, the neighbour reaction and, below a water source, a column
// tick for that water, in this order. The caller keeps `age` at 3 or less.
Result<void> IceStaging::set_frosted_ice_age(const IVec3& position, std::uint8_t age, Lcg48Random& random) {
  LOAM_TRY(check_neighbours(position));
  const bool column = LOAM_TRY(water_above_needs_column_tick(position, kFrostedIce));
  LOAM_TRY(push(change(Type::SetAge, position, age)));
  overlay.insert_or_assign(position, Staged{true, age});
  LOAM_TRY(push(change(Type::FrostedIceTick, position, 0, draw_delay(random, 60, 61))));
  LOAM_TRY(push(change(Type::NeighbourReaction, position, 0)));
  if (column)
    LOAM_TRY(push(change(Type::WaterColumnTick, IVec3{position.x, position.y + 1, position.z}, 0, kWaterColumnDelay)));
  return {};
}

namespace frosted_ice {

// The trait alone is not enough: a block with any property is not inert here.
bool is_inert_block(const BlockState& state, const BlockTraits& traits) {
  return state.properties.empty() && traits.inert;
}

Result<std::uint8_t> ice_light_check(const IceStaging& staging, const IVec3& position) {
  const IceReads& game = staging.game;
  if (!game.changes.pending_block_light.empty() || game.changes.sky_light_pending())
    return fail("ice lighting updates are incomplete");
  const std::optional<IVec3> at = world_from_local(game.world, position);
  if (!at) return fail("ice light position overflow");
  const LoadedWorld& world = *game.world.world;
  const std::optional<std::uint8_t> block = world.light_at(at->x, at->y, at->z, 0);
  if (!block) return fail("ice block light is unavailable");
  // The highest light that does not melt the ice, one below the tick's threshold of 11 - age, so
  // ticked_age has to equal the age given to frosted_ice_tick. At age 3 it is 7: block light 8 is
  // returned at once and melts the ice, block light 5 with skylight 7 returns 5 and does not, and
  // block light 5 with skylight 8 fails.
  const int most = 10 - static_cast<int>(staging.ticked_age);
  const bool no_sky = game.sky_light_configured && !game.has_skylight;
  if (world.dimension == kEndDimension || no_sky || *block > most) return *block;
  const std::optional<std::uint8_t> sky = world.light_at(at->x, at->y, at->z, 1);
  if (!sky) return fail("ice skylight is unavailable");
  // Above that the sky's brightness, and so the time of day and the weather, would decide.
  if (*sky > most) return fail("ice brightness depends on time and weather");
  return *block;
}

Result<void> melt_ice_or_evaporate(IceStaging& staging, const IVec3& position) {
  const IceReads& game = staging.game;
  std::optional<bool> evaporation;
  // A missing clock record is evaluated as empty clocks; an attribute that then yields no value
  // ends in the error below.
  if (game.water_evaporation)
    evaporation = environment::bool_attribute_at(**game.water_evaporation, game.world_clocks.value_or(ClockStates{}));
  if (!evaporation) return fail("water evaporation or its clock is unavailable");
  const bool evaporates = *evaporation;

  // The first block melts however many ice neighbours it has; only the blocks reached from it are
  // tested for support.
  LOAM_TRY(staging.melt_at(position, evaporates));
  const std::string_view melted = evaporates ? kAir : kWater;

  // Depth first with a stack of its own, so a wide frozen field melts without deep calls; a melted
  // block's neighbour reaction is staged after those of the blocks melted from it.
  std::vector<std::pair<IVec3, std::size_t>> stack{{position, 0}};
  while (!stack.empty()) {
    const IVec3 at = stack.back().first;
    const std::size_t next = stack.back().second;
    // All six directions are done, so the block leaves the stack and its reaction is staged. In a
    // row A, B, C melted from A, the melts are staged as A, B, C and the reactions as C, B, A.
    if (next == kWalkOrder.size()) {
      stack.pop_back();
      const bool column = LOAM_TRY(staging.water_above_needs_column_tick(at, melted));
      LOAM_TRY(staging.push(change(Type::NeighbourReaction, at, evaporates ? 0 : 1)));
      if (column)
        LOAM_TRY(staging.push(change(Type::WaterColumnTick, IVec3{at.x, at.y + 1, at.z}, 0, kWaterColumnDelay)));
      continue;
    }
    const IVec3 n = LOAM_TRY(neighbour_of(at, kWalkOrder[next]));
    // Advanced before a neighbour is pushed, because after that back() is the neighbour's entry.
    ++stack.back().second;
    if (LOAM_TRY(staging.frosted_ice_at(n)).frosted_ice) {
      // `at` already reads as melted and is not counted. In a row A, B, C melted from A, B sees
      // only C and melts, then C sees none and melts; ice with two other ice neighbours stays.
      if (LOAM_TRY(count_frosted_neighbours(staging, n, 2)) < 2) {
        LOAM_TRY(staging.melt_at(n, evaporates));
        stack.emplace_back(n, 0);
      }
    } else if (block_traits::is_named(LOAM_TRY(staging.block_name_at(n)), NamedBlock::Water)) {
      const bool column =
          LOAM_TRY(staging.is_water_source_at(n)) ? LOAM_TRY(staging.support_is_column_source(n)) : false;
      // Flowing water gets this tick too, and so does water melted earlier in the walk; only a
      // source can also get a column tick.
      LOAM_TRY(staging.push(change(Type::WaterTick, n)));
      if (column) LOAM_TRY(staging.push(change(Type::WaterColumnTick, n, 0, kWaterColumnDelay)));
    }
  }
  return {};
}

Result<void> frosted_ice_tick(IceStaging& staging, const IVec3& position, std::uint8_t age, Lcg48Random& random) {
  if (age > 3) return fail("invalid frosted ice age");
  // Drawn before anything else on every tick. A draw of 0 skips the neighbour count, so even
  // crowded ice can then age.
  const bool count_neighbours = random.next_int(3) != 0;
  const bool crowded = count_neighbours && LOAM_TRY(count_frosted_neighbours(staging, position, 4)) >= 4;
  if (!crowded) {
    const std::uint8_t light = LOAM_TRY(ice_light_check(staging, position));
    // Age 0 needs light 11, age 3 only 8.
    if (light >= 11 - age) {
      if (age == 3) {
        LOAM_TRY(melt_ice_or_evaporate(staging, position));
        for (const IVec3& step : kTickOrder) {
          const IVec3 n = LOAM_TRY(neighbour_of(position, step));
          // Read through the staging, so neighbours the melt above already took are passed over.
          const Staged ice = LOAM_TRY(staging.frosted_ice_at(n));
          if (!ice.frosted_ice) continue;
          if (ice.age > 3) return fail("invalid frosted ice age");
          if (ice.age == 3) {
            LOAM_TRY(melt_ice_or_evaporate(staging, n));
          } else {
            LOAM_TRY(staging.set_frosted_ice_age(n, static_cast<std::uint8_t>(ice.age + 1), random));
            LOAM_TRY(staging.push(change(Type::FrostedIceTick, n, 0, draw_delay(random, 20, 21))));
          }
        }
        // The ticked block is gone, so it gets no further tick.
        return {};
      }
      LOAM_TRY(staging.set_frosted_ice_age(position, static_cast<std::uint8_t>(age + 1), random));
    }
  }
  // Reached by ice that was crowded, too dark or just aged; in the last case this tick follows the
  // one set_frosted_ice_age staged.
  return staging.push(change(Type::FrostedIceTick, position, 0, draw_delay(random, 20, 21)));
}

}  // namespace frosted_ice
}  // namespace loam
