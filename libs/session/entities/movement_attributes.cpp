/*
 * Works out how the blocks around a player change its movement: the bounce after a collision, the
 * speed factor of the surface, and whether a block is air or climbable. landing_bounce and
 * surface_effects read the same LandingValues and share its support slot: the bounce stores the
 * supporting block it finds, and a landing in surface_effects then reuses it. Where a block or tag
 * cannot be read, the block adds no bounce, its traits fall back to air, or it gets no class at
 * all.
 */
#include "session/entities/movement_attributes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/saturating.h"
#include "gamedata/tags/block_tags.h"
#include "world/block_traits.h"
#include "world/loaded.h"

namespace loam {
namespace {

constexpr double kPlayerHalfWidth = static_cast<double>(movement::kPlayerHalfWidth);
// The drag 0.98f applied for a fraction of the tick: 1 - 0.98f, rounded as the game does.
constexpr double kFractionalDrag = 0.019999980926513672;

const ResourceId& suppress_bounce_tag_id() {
  static const ResourceId id{"voxelmoor", "suppresses_bounce"};
  return id;
}
const ResourceId& climbable_tag_id() {
  static const ResourceId id{"voxelmoor", "climbable"};
  return id;
}

SupportingBlock search_support(const DVec3& position, const DVec3& made, const LandingValues& values) {
  return movement::find_support_after_move(position, kPlayerHalfWidth, made, values.no_support,
                                           movement::saved_shape_source(values.context));
}

bool slows(const BlockTraits& traits) { return traits.is(NamedBlock::SoulSand) || traits.is(NamedBlock::HoneyBlock); }

// A cell without a readable state moves as air does.
BlockTraits traits_or_air(const MovementQueryContext& context, const std::optional<BlockTraits>& traits) {
  return traits ? *traits : context.world->traits(context.air);
}

IVec3 floored(const DVec3& p) {
  return IVec3{saturating_floor<std::int32_t>(p[0]), saturating_floor<std::int32_t>(p[1]),
               saturating_floor<std::int32_t>(p[2])};
}

}  // namespace

float block_bounce_factor(const BlockTraits& traits) {
  if (traits.is(NamedBlock::SlimeBlock)) return 1.0f;
  return traits.is(NamedBlock::ShelfMushroom) || traits.is(DyedFamily::Bed) ? 0.75f : 0.0f;
}

float block_speed_factor(const BlockTraits& at, const BlockTraits& below, double efficiency) {
  float x = 1.0f;
  // Tested before the slow blocks, so soul sand under a water cell does not slow: the factor stays
  // 1.
  if (at.is(NamedBlock::Water) || at.is(NamedBlock::BubbleColumn)) {
    x = 1.0f;
  } else if (slows(at) || slows(below)) {
    x = 0.4f;
  }
  const float e = static_cast<float>(efficiency);
  // Efficiency closes the gap to 1: a factor of 0.4 with efficiency 0.5 gives 0.4 + 0.6 * 0.5 =
  // 0.7, and a factor of 1 is left as it is.
  return x + (1.0f - x) * e;
}

std::optional<MovementBlockClass> movement_block_class(const MovementQueryContext& context, const IVec3& position,
                                                       const IdTextSet* known, const BlockTagSet* climbable_tag) {
  const auto [loaded, id] =
      FullChunkReader(*context.world, context.base, context.min_y, context.max_y, context.air).block_at(position);
  if (!loaded) return std::nullopt;
  const BlockState* state = context.world->state(id);
  if (state == nullptr || known == nullptr || !known->contains(state->name) || climbable_tag == nullptr) {
    return std::nullopt;
  }
  const std::string_view name = state->name;
  const BlockTraits traits = context.world->traits(id);
  const bool air = traits.has(BlockFlag::Air);
  // Powder snow is climbable without asking the tag, though a null tag has already ended the call
  // above.
  bool climbable = traits.is(NamedBlock::PowderSnow);
  if (!climbable) {
    const Result<bool> tagged = block_tags::contains(*climbable_tag, climbable_tag_id(), name);
    // A failed lookup is not the same as being outside the tag, so no class is returned rather
    // than a block that cannot be climbed.
    if (!tagged) return std::nullopt;
    climbable = *tagged;
  }
  return MovementBlockClass{air, climbable, id};
}

namespace travel {

std::pair<double, double> landing_bounce(const DVec3& position, const DVec3& w, const DVec3& r,
                                         const LandingValues& values) {
  const double g = values.slow_falling && w[1] <= 0.0 ? std::min(values.gravity, 0.01) : values.gravity;
  const double b = values.bounciness;
  // The vertical move was not cut short, so there is nothing to bounce off and the result is a
  // vertical velocity of 0.
  if (r[1] == w[1]) return {b, 0.0};
  const double t = r[1] / w[1];
  // The velocity is reversed after gravity and drag for the share t of the tick that was
  // travelled. Wanting -0.5 and making -0.2 gives t = 0.4; with gravity 0.08, v is (0.032 + 0.5) *
  // (1 - 0.008), about 0.528.
  const double v = (t * g - w[1]) * (1.0 - kFractionalDrag * t);
  if (w[1] >= 0.0) return {b, b > 0.0 ? v * b : 0.0};
  // Leaves before the search, so the shared slot stays unfilled and surface_effects has to search
  // for itself.
  if (values.sneak) return {0.0, 0.0};
  const SupportingBlock support = search_support(position, r, values);
  if (values.support != nullptr) *values.support = support;
  const IVec3 below_at = movement::supporting_block_pos(values.context, position, support);
  const BlockState* below = movement_state_at(values.context, below_at);
  if (below == nullptr || values.suppress_bounce_tag == nullptr) return {b, 0.0};
  const Result<bool> suppressed =
      block_tags::contains(*values.suppress_bounce_tag, suppress_bounce_tag_id(), below->name);
  if (!suppressed || *suppressed) return {b, 0.0};
  // A fall no faster than one tick of gravity gets no upward velocity: with 0.08, -0.08 stops and
  // -0.5 goes on.
  if (w[1] >= -g) return {b, 0.0};
  const float factor = block_bounce_factor(*movement_traits_at(values.context, below_at));
  // The stronger of the player's own bounciness and the block's counts, and only vertically: a bed
  // under a player with bounciness 0 turns 0.528 into about 0.396, while the horizontal factor
  // stays 0.
  const double e = std::isnan(factor) ? b : std::max(b, static_cast<double>(factor));
  return {b, e > 0.0 ? v * e : 0.0};
}

float surface_effects(const DVec3& position, const DVec3& made, bool landed, const LandingValues& values) {
  SupportingBlock support;
  if (landed) {
    if (values.support != nullptr) {
      if (!values.support->has_value()) *values.support = search_support(position, made, values);
      support = **values.support;
    } else {
      support = search_support(position, made, values);
    }
  }
  const IVec3 below = movement::supporting_block_pos(values.context, position, support);
  double efficiency = values.movement_efficiency;
  if (landed && values.landing_effects) {
    // Runs before the factor is computed, so an effect started by this landing already counts for
    // this move.
    if (const std::optional<double> changed = values.landing_effects(below)) efficiency = *changed;
  }
  return block_speed_factor(traits_or_air(values.context, movement_traits_at(values.context, floored(position))),
                            traits_or_air(values.context, movement_traits_at(values.context, below)), efficiency);
}

}  // namespace travel
}  // namespace loam
