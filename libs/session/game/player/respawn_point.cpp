/*
 * Decides where a dead player may return: at a saved bed or anchor, or else at the result of the
 * world spawn search. The availability update drives it, asking for a candidate that reads the
 * saved point's chunk, biome rules and border, then trying the cells around the block until one
 * accepts a standing player. An error and an empty result mean different things throughout: an
 * empty result starts the world spawn search, while an error leaves the respawn unavailable. The
 * last answer is kept with stamps of the world, border and sky, so it is worked out again when one
 * of them changes or the choice is marked stale.
 */
#include "session/game/player/respawn_point.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sine_table.h"
#include "gamedata/blocks/contact_damage.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/player/spawn_search.h"
#include "session/game/state/dimension_sky.h"
#include "session/game/state/tick_state.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The world spawn search's result while it is current; the search itself runs in the availability update.
Result<std::optional<IVec3>> resolve_world_spawn(const RespawnReads& respawn) {
  const SpawnSearchCache& cache = respawn.spawn_respawn.spawn_search_cache;
  const GameWorld& world = respawn.reads.world;
  // A finished search counts only while both epochs still match the world it looked at; any other
  // state gives an empty optional, which the caller treats as not found yet rather than as a
  // failure.
  if (cache.form != SpawnSearchCache::Form::Running || !cache.found_stamp || cache.revision != world.change_epoch ||
      cache.epoch != world.resident_change_epoch) {
    return std::optional<IVec3>{};
  }
  return cache.search.found;
}

// Widens the range of cells looked at and shrinks partial shapes in the overlap test, so rounding
// at a shared face does not read as a collision.
constexpr double kCellMargin = 1e-7;
// The float 1.8 widened to double; writing 1.8 here would move the top of the box by a few
// hundred-millionths.
constexpr double kStandingHeight = 1.7999999523162842;

using Found = std::optional<std::array<double, 3>>;

// The finite checks also reject NaN. Equal edges pass, so a border of zero width is valid here and
// fails later, when the player's box does not fit inside it.
bool ordered_and_finite(const BorderBounds& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_z) && std::isfinite(b.max_z) &&
         b.min_x <= b.max_x && b.min_z <= b.max_z;
}

bool is_full_cube(const ShapeBox& b) {
  return b.min_x == 0 && b.min_y == 0 && b.min_z == 0 && b.max_x == 1 && b.max_y == 1 && b.max_z == 1;
}

std::string cell_text(const IVec3& p) { return fmt::format("{}, {}, {}", p.x, p.y, p.z); }

// The pointer is not null on success, because respawn_block_state_at has already refused ids
// without a state; callers dereference it without a check.
SpawnResult<const BlockState*> state_at(const RespawnContext& c, const IVec3& p) {
  const BlockStateId id = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  return c.reads.world.world->state(id);
}

SpawnResult<BlockContact> block_class(const RespawnContext& c, const IVec3& p) {
  const BlockState* state = LOAM_TRY(state_at(c, p));
  return LOAM_SPAWN_TRY(contact_damage::classify_block(c.registry, state->name, state->properties));
}

// An absent shape is an error, while a present shape with no boxes is a normal answer meaning
// nothing to collide with. Callers rely on that difference to avoid placing a player in a block
// they know nothing about.
SpawnResult<const CollisionShape*> shape_at(const RespawnContext& c, const IVec3& p) {
  const BlockStateId id = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  const auto& shapes = c.reads.states.collision_shapes;
  if (id >= shapes.size() || !shapes[id])
    return spawn_fail(fmt::format("unsupported respawn collision shape at {}", cell_text(p)));
  return &*shapes[id];
}

// The three minimums come first, then the three maximums, so the collision test can pair index a
// with a + 3.
std::array<double, 6> standing_box(const std::array<double, 3>& feet) {
  return {feet[0] - kSpawnBoxHalfWidth, feet[1],
          feet[2] - kSpawnBoxHalfWidth, feet[0] + kSpawnBoxHalfWidth,
          feet[1] + kStandingHeight,    feet[2] + kSpawnBoxHalfWidth};
}

std::int32_t saturate(double v) {
  // The negated comparison also catches NaN, which would fail both ordinary range tests and reach
  // a cast that is undefined for it.
  if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// "+3", "4": an optional plus sign and decimal digits, 0 to 4.
std::optional<std::uint8_t> parse_charges(const std::string* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  // Leading zeros are dropped but the last digit is kept: "003" becomes "3", and "000" finds no
  // other digit, so the index is capped at 2 and leaves "0". Anything still longer than one digit,
  // such as "12", is refused on the next line.
  const std::string_view trimmed = digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (trimmed.size() != 1 || trimmed[0] > '4') return std::nullopt;
  return static_cast<std::uint8_t>(trimmed[0] - '0');
}

// A horizontal offset in blocks; height is added separately when candidates are built.
struct Step {
  std::int32_t x = 0, z = 0;
  Step operator+(Step o) const { return {x + o.x, z + o.z}; }
  Step operator-(Step o) const { return {x - o.x, z - o.z}; }
  Step operator-() const { return {-x, -z}; }
  Step twice() const { return {2 * x, 2 * z}; }
};

// Gives the facing and the direction a quarter turn clockwise from it seen from above, so north
// pairs with east. An unknown or empty name gives nothing, which the bed search reports as an
// error.
std::optional<std::pair<Step, Step>> facing_and_clockwise(std::string_view facing) {
  if (facing == "north") return std::pair{Step{0, -1}, Step{1, 0}};
  if (facing == "east") return std::pair{Step{1, 0}, Step{0, 1}};
  if (facing == "south") return std::pair{Step{0, 1}, Step{-1, 0}};
  if (facing == "west") return std::pair{Step{-1, 0}, Step{0, -1}};
  return std::nullopt;
}

// The first candidate a dismount accepts, first only safe positions, then any.
SpawnResult<Found> first_dismount(const RespawnContext& c, const std::vector<IVec3>& candidates) {
  // The whole list is tried for safe cells before any cell is tried without that demand, so a safe
  // cell at the end wins over a damaging one at the front. An error from one cell ends the search
  // at once instead of moving on to the next.
  for (const bool safe : {true, false}) {
    for (const IVec3& cell : candidates) {
      const Found found = LOAM_TRY(dismount_position(c, cell, safe));
      if (found) return found;
    }
  }
  return Found{};
}

std::uint64_t border_stamp(const DriverState& driver, const SetupState& setup, const SpawnRespawnState& spawn_respawn) {
  // Without a saved respawn the border does not affect the answer, so a constant stamp keeps a
  // moving border from making the stored decision stale.
  if (!setup.saved_respawn) return 0;
  return border_time_stamp(spawn_respawn.respawn_border, spawn_game_time(driver));
}

}  // namespace

// The common gate for block reads near a respawn point: on success the state exists and its name
// is in the registry, which the lookups and classification after it depend on.
SpawnResult<BlockStateId> respawn_block_state_at(const BlockReads& reads, const ResidencyState& residency,
                                                 const RespawnBlockTags& registry, const IVec3& p) {
  const BlockStateId id = LOAM_TRY(spawn_block_state_at(reads, residency, p));
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return spawn_fail("unknown respawn block state");
  if (!registry.block_ids.contains(state->name))
    return spawn_fail(fmt::format("block {} is absent from the respawn registry", state->name));
  return id;
}

// A block that is neither bed nor anchor is a successful default result, not an error; an anchor
// whose charges are missing or outside 0 to 4 is an error.
SpawnResult<RespawnBlockKind> respawn_block_kind(const RespawnContext& c, const IVec3& p) {
  const BlockStateId id = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  const BlockState* state = c.reads.world.world->state(id);
  if (is_respawn_bed(c.reads.world.world->traits(id)))
    return RespawnBlockKind{RespawnBlockKind::Kind::Bed, c.reads.world.world->traits(id).is(NamedBlock::StrawBed), 0};
  if (c.reads.world.world->traits(id).is(NamedBlock::RespawnAnchor)) {
    const std::optional<std::uint8_t> charges = parse_charges(find_property(state->properties, "charges"));
    if (!charges) return spawn_fail("respawn anchor charge is missing or invalid");
    return RespawnBlockKind{RespawnBlockKind::Kind::Anchor, false, *charges};
  }
  return RespawnBlockKind{};
}

// Picks the rule for the block's kind and then looks for a place to stand beside it. A default
// result means the block offers no respawn, and the world spawn search takes over. A rule that
// does not allow the block falls out of the branches to the forced check at the end.
SpawnResult<RespawnPosition> respawn_at_block(const RespawnContext& c, const IVec3& p, float yaw, float pitch,
                                              bool forced, bool consume_charge) {
  (void)pitch;
  const RespawnBlockKind kind = LOAM_TRY(respawn_block_kind(c, p));
  // The yaw is worked out from the chosen position and the block, and the pitch is level; the
  // saved yaw only influences which side of a bed is tried first.
  const auto found_at = [&](const std::array<double, 3>& q, RespawnPosition::Status status, std::uint8_t charges) {
    return RespawnPosition{status, q, respawn_facing(q, p), 0.0f, charges};
  };
  if (kind.kind == RespawnBlockKind::Kind::Bed) {
    const BedRuleCondition rule = kind.straw_bed ? c.rules.straw_bed : c.rules.bed;
    // An unknown sky compares unequal to true and so counts as not dark here;
    // respawn_block_position refuses that case beforehand for beds that depend on darkness.
    if (rule == BedRuleCondition::Always || (rule == BedRuleCondition::WhenDark && c.sky_dark == true)) {
      const Found q = LOAM_TRY(bed_stand_up_position(c, p, yaw));
      if (!q) return RespawnPosition{};
      return found_at(*q, RespawnPosition::Status::Found, 0);
    }
  } else if (kind.kind == RespawnBlockKind::Kind::Anchor) {
    if (kind.charges == 0 && !forced) return RespawnPosition{};
    if (c.rules.anchor_works) {
      const Found q = LOAM_TRY(anchor_stand_up_position(c, p));
      if (!q) return RespawnPosition{};
      // The subtraction cannot wrap below zero: an empty anchor that is not forced has already
      // returned, and a forced one does not enter this branch. An anchor with 3 charges reports 2
      // left.
      if (consume_charge && !forced)
        return found_at(*q, RespawnPosition::Status::FoundConsumeCharge, static_cast<std::uint8_t>(kind.charges - 1));
      return found_at(*q, RespawnPosition::Status::Found, 0);
    }
  }
  if (!forced) return RespawnPosition{};
  LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  return spawn_fail("forced respawn block rules are not yet supported");
}

// Builds the ordered list of cells around the bed and lets first_dismount choose. The order
// matters, since the first accepted cell is where the player stands.
SpawnResult<Found> bed_stand_up_position(const RespawnContext& c, const IVec3& p, float yaw) {
  if (!ordered_and_finite(c.bounds)) return spawn_fail("world border is invalid");
  const BlockStateId bed_id = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  const BlockState* bed = c.reads.world.world->state(bed_id);
  if (!is_respawn_bed(c.reads.world.world->traits(bed_id))) return Found{};
  const std::string* facing_text = find_property(bed->properties, "facing");
  const auto steps = facing_and_clockwise(facing_text ? std::string_view(*facing_text) : std::string_view{});
  if (!steps) return spawn_fail("bed facing is missing or invalid");
  const BlockStateId below =
      LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, IVec3{p.x, p.y - 1, p.z}));
  // A second bed directly underneath adds the cells around the lower one to the search.
  const bool bunk = is_respawn_bed(c.reads.world.world->traits(below));

  const auto [f, clockwise] = *steps;
  // The yaw goes from degrees to radians and then to an index into a table of 65536 sines; the
  // cosine is read a quarter turn further on, at 0x4000, with the mask wrapping past the end.
  const std::uint32_t index = sine_table::index_of_f64(static_cast<double>(yaw * 0.017453292f));
  const float sin = sine_table::table()[index & 0xFFFF];
  const float cos = sine_table::table()[(index + 0x4000) & 0xFFFF];
  // Chooses the side to try first from the yaw. For a bed facing north, clockwise is east (1, 0),
  // so the test is 0 > sin: a yaw of -90 gives sin -1 and picks west, a yaw of 90 gives sin 1 and
  // keeps east.
  const Step s = static_cast<float>(clockwise.z) * cos > static_cast<float>(clockwise.x) * sin ? -clockwise : clockwise;
  // The ring of ten cells around the two bed cells p and p - f, starting at the chosen side,
  // passing behind the p - f end and coming back along the other side to the front.
  const std::array<Step, 10> surround{s, s - f, s - f.twice(), -f.twice(), -s - f.twice(), -s - f, -s, f - s, f, s + f};
  // The two bed cells themselves, tried last, so the player is put on top of the bed when nothing
  // around it will do.
  const std::array<Step, 2> above{Step{0, 0}, -f};

  std::vector<IVec3> candidates;
  for (const Step d : surround) candidates.push_back(IVec3{p.x + d.x, p.y, p.z + d.z});
  if (bunk) {
    for (const Step d : surround) candidates.push_back(IVec3{p.x + d.x, p.y - 1, p.z + d.z});
  }
  for (const Step d : above) candidates.push_back(IVec3{p.x + d.x, p.y, p.z + d.z});
  return first_dismount(c, candidates);
}

SpawnResult<Found> anchor_stand_up_position(const RespawnContext& c, const IVec3& p) {
  if (!ordered_and_finite(c.bounds)) return spawn_fail("world border is invalid");
  const BlockStateId anchor = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, p));
  if (!c.reads.world.world->traits(anchor).is(NamedBlock::RespawnAnchor)) return Found{};
  // The four sides come before the four corners, so a diagonal cell is used only when no side at
  // that height is accepted in the same pass.
  static constexpr std::array<Step, 8> kOffsets{Step{0, -1},  Step{-1, 0}, Step{0, 1},  Step{1, 0},
                                                Step{-1, -1}, Step{1, -1}, Step{-1, 1}, Step{1, 1}};
  std::vector<IVec3> candidates;
  // The anchor's own level is tried first, then one below, then one above; the cell on top of the
  // anchor follows as the twenty-fifth and last candidate.
  for (const std::int32_t dy : {0, -1, 1}) {
    for (const Step d : kOffsets) candidates.push_back(IVec3{p.x + d.x, p.y + dy, p.z + d.z});
  }
  candidates.push_back(IVec3{p.x, p.y + 1, p.z});
  return first_dismount(c, candidates);
}

// Tests one cell and returns the feet position at its centre, or nothing when the cell is
// unsuitable. With safe_only set, damaging blocks at the feet or underfoot also refuse it; the
// collision, spawn-inside and border checks apply in both passes.
SpawnResult<Found> dismount_position(const RespawnContext& c, const IVec3& cell, bool safe_only) {
  if (safe_only && LOAM_TRY(block_class(c, cell)).damaging) return Found{};
  const IVec3 below{cell.x, cell.y - 1, cell.z};
  std::optional<double> h = LOAM_TRY(respawn_floor_height(c, cell));
  if (!h) {
    // With no floor in the cell itself, the block below must reach at least its own top. A full
    // cube has height 1 and gives h = 0; a shape 1.5 high gives h = 0.5; a half slab at 0.5 is
    // refused because the player would stand in the lower cell.
    const std::optional<double> under = LOAM_TRY(respawn_floor_height(c, below));
    if (!under || *under < 1) return Found{};
    h = *under - 1;
  }
  // A floor at 1 or more belongs to the cell above, so a cell filled by a full cube is refused
  // here.
  if (!std::isfinite(*h) || *h >= 1) return Found{};
  // The block below matters only when the feet are at the cell's bottom; a floor raised inside the
  // cell keeps the player off it.
  if (safe_only && *h <= 0 && LOAM_TRY(block_class(c, below)).damaging) return Found{};
  const std::array<double, 3> feet{cell.x + 0.5, cell.y + *h, cell.z + 0.5};
  const std::array<double, 6> box = standing_box(feet);
  if (LOAM_TRY(respawn_box_collides(c, box))) return Found{};
  // The feet cell and the one above are checked apart from collision, since a block can have no
  // collision boxes and still be unfit to appear in.
  if (LOAM_TRY(block_class(c, cell)).invalid_spawn_inside) return Found{};
  if (LOAM_TRY(block_class(c, IVec3{cell.x, cell.y + 1, cell.z})).invalid_spawn_inside) return Found{};
  if (!box_within_border(c.bounds, Aabb{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}})) return Found{};
  return Found{feet};
}

// Height of the highest collision box, measured from the bottom of the cell; it can exceed 1.
// Climbable blocks, open trapdoors and empty shapes give no floor, which sends dismount_position
// to the cell below.
SpawnResult<std::optional<double>> respawn_floor_height(const RespawnContext& c, const IVec3& cell) {
  const BlockStateId id = LOAM_TRY(respawn_block_state_at(c.reads, c.residency, c.registry, cell));
  const BlockState* state = c.reads.world.world->state(id);
  const BlockContact contact =
      LOAM_SPAWN_TRY(contact_damage::classify_block(c.registry, state->name, state->properties));
  if (contact.climbable) return std::optional<double>{};
  if (c.reads.world.world->traits(id).has(BlockFlag::Trapdoor)) {
    const std::string* open = find_property(state->properties, "open");
    if (open == nullptr || (*open != "true" && *open != "false"))
      return spawn_fail("trapdoor open state is missing or invalid");
    if (*open == "true") return std::optional<double>{};
  }
  const CollisionShape* shape = LOAM_TRY(shape_at(c, cell));
  if (shape->empty()) return std::optional<double>{};
  double top = -std::numeric_limits<double>::infinity();
  for (const ShapeBox& b : *shape) top = std::max(top, static_cast<double>(b.max_y));
  return std::optional{top};
}

// Tests the standing box against the block shapes near it and stops at the first overlap. A cell
// whose shape cannot be read makes the test fail, unless an earlier cell already collided.
SpawnResult<bool> respawn_box_collides(const RespawnContext& c, const std::array<double, 6>& box) {
  std::array<std::int64_t, 3> low{}, high{};
  for (int a = 0; a < 3; ++a) {
    // One extra cell on each side catches shapes that reach out of their own cell, such as one 1.5
    // high standing below the feet. A box from 0.2 to 0.8 on an axis looks at cells -1 to 1. The
    // sums are 64-bit so that stepping past a saturated 32-bit limit cannot overflow.
    low[a] = std::max<std::int64_t>(std::int64_t{saturate(std::floor(box[a] - kCellMargin))} - 1,
                                    std::numeric_limits<std::int32_t>::min());
    high[a] = std::min<std::int64_t>(std::int64_t{saturate(std::floor(box[a + 3] + kCellMargin))} + 1,
                                     std::numeric_limits<std::int32_t>::max());
  }
  for (std::int64_t i = low[0]; i <= high[0]; ++i) {
    for (std::int64_t j = low[1]; j <= high[1]; ++j) {
      for (std::int64_t k = low[2]; k <= high[2]; ++k) {
        const IVec3 cell{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), static_cast<std::int32_t>(k)};
        const CollisionShape& shape = *LOAM_TRY(shape_at(c, cell));
        // Full cubes need no margin: the comparisons are strict, so a face that only touches the
        // box does not count. Other shapes are shrunk by the margin on each side.
        const double m = shape.size() == 1 && is_full_cube(shape[0]) ? 0.0 : kCellMargin;
        for (const ShapeBox& b : shape) {
          if (box[3] > b.min_x + i + m && box[4] > b.min_y + j + m && box[5] > b.min_z + k + m &&
              box[0] < b.max_x + i - m && box[1] < b.max_y + j - m && box[2] < b.max_z + k - m) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// Gathers what the block rules need, in order: the point, its chunk, the biome's rules, the block,
// the sky and the border. A missing piece is an error, so that data still loading is not mistaken
// for a saved point that no longer works.
SpawnResult<RespawnPosition> respawn_block_position(const RespawnReads& respawn) {
  // Without respawn data the world spawn is used, also when the data could not be read: an error here
  // would keep the player dead for the whole session.
  const SetupState& setup = respawn.setup;
  const LoadedWorld& world = *respawn.reads.world.world;
  if (!setup.saved_respawn) return RespawnPosition{};
  const SavedRespawn& support = *setup.saved_respawn;
  const RespawnPoint& point = support.point;
  // A point saved in another dimension can never be read here: the world spawn is used instead.
  if (point.dimension.to_string() != world.dimension) return RespawnPosition{};
  const SpawnRespawnState& st = respawn.spawn_respawn;
  if (!st.respawn_registry) return spawn_fail("saved respawn data is unavailable");
  const IVec3 p{point.x, point.y, point.z};

  const Chunk* chunk = LOAM_TRY(respawn_chunk_ready(respawn.reads.world, respawn.residency, p.x, p.z));
  // Keeps the section number within the signed byte used as the key: -2048 >> 4 is -128 and 2047
  // >> 4 is 127. A height beyond that would wrap to a different section.
  if (p.y < -2048 || p.y > 2047) return spawn_fail("saved respawn position is out of range");
  const auto section = chunk->sections.find(static_cast<std::int8_t>(p.y >> 4));
  if (section == chunk->sections.end() || !section->second->biomes)
    return spawn_fail("saved respawn biome is not loaded");
  const std::string* biome = world.name((*section->second->biomes)[Section::biome_index(p.x, p.y, p.z)]);
  if (biome == nullptr) return spawn_fail("unknown saved respawn biome");
  const RespawnRuleValues rules = LOAM_SPAWN_TRY(dimension_sky::respawn_rules_at(setup, respawn.restores, *biome));

  const BlockStateId id = LOAM_TRY(spawn_block_state_at(respawn.reads, respawn.residency, p));
  const BlockState* block = world.state(id);
  if (block == nullptr) return spawn_fail("saved respawn block is not loaded");
  const std::optional<bool> sky_dark = dimension_sky::respawn_sky_dark(setup, respawn.restores);
  if (is_respawn_bed(world.traits(id))) {
    const BedRuleCondition rule = world.traits(id).is(NamedBlock::StrawBed) ? rules.straw_bed : rules.bed;
    // Stops here while the darkness is unknown; otherwise the bed would be judged as if the sky
    // were light and the saved point given up.
    if (rule == BedRuleCondition::WhenDark && !sky_dark) return spawn_fail("dimension sky darkness is unavailable");
  }
  // The border can move, so its bounds are taken at the current game time and stay fixed for the
  // whole search through the context.
  const BorderBounds bounds = LOAM_SPAWN_TRY(world_border_bounds(st.respawn_border, spawn_game_time(respawn.driver)));
  if (!ordered_and_finite(bounds)) return spawn_fail("world border is invalid");
  const RespawnContext context{respawn.reads, respawn.residency, **st.respawn_registry, bounds, rules, sky_dark};
  return respawn_at_block(context, p, point.yaw, point.pitch, support.forced, true);
}

// Brings the respawn choice up to date and mirrors it into the death record. It resets while no
// respawn can be offered, reuses the stored decision while its stamps hold, and otherwise asks for
// the saved point, turning to the world spawn search when there is none.
void update_respawn_availability(const RespawnRecords& respawn) {
  SurvivalState& survival = respawn.survival;
  SetupState& setup = respawn.setup;
  const GameWorld& world = respawn.search.reads.world;
  RespawnState& r = survival.respawn;
  DeathRecord& death = survival.death;
  SpawnRespawnState& st = respawn.spawn_respawn;
  const bool dead = death.state != DeathState::Alive;
  const bool blocked = death.drops_failed != 0 || survival.health_and_food.hardcore != 0;
  if (!dead || blocked || r.death_drops_done == 0) {
    st.world_spawn_search_active = false;
    st.spawn_search_cache = SpawnSearchCache{};
    st.death_time.reset();
    // Cleared only once the player is alive, so being blocked or waiting for the death drops does
    // not make the same death take a second time.
    if (!dead) st.death_time_taken = false;
    r.saved_unusable = 0;
    r.world_spawn_choice = WorldSpawnChoice{};
    r.pending = 0;
    r.available = 0;
  } else {
    const std::uint64_t now = spawn_game_time(respawn.driver);
    if (!st.death_time_taken) {
      st.death_time = now;
      st.death_time_taken = true;
      // A search kept from before the death was made for an earlier border; if the border stamp
      // differs at the time of death, its result is dropped and the search begins anew.
      if (st.spawn_search_cache.form != SpawnSearchCache::Form::Empty &&
          st.spawn_search_cache.search.border_time != border_time_stamp(st.world_border, now)) {
        st.spawn_search_cache = SpawnSearchCache{};
      }
    }
    // The values the saved-point answer depends on, gathered before the search so that they can be
    // stored beside it.
    RespawnDecision stamps{RespawnDecision::Kind::None, world.change_epoch, world.resident_change_epoch,
                           border_stamp(respawn.driver, setup, st),
                           dimension_sky::respawn_sky_dark(setup, respawn.restores)};
    const RespawnDecision& d = st.respawn_decision;
    const bool current = d.kind != RespawnDecision::Kind::None && d.revision == stamps.revision &&
                         d.epoch == stamps.epoch && d.border_stamp == stamps.border_stamp &&
                         d.sky_dark == stamps.sky_dark;
    // An active world spawn search skips the stored decision, so each update comes back here to
    // advance it.
    if (!st.world_spawn_search_active && !setup.respawn_choice_stale && current) {
      r.available = d.kind == RespawnDecision::Kind::Available ? 1 : 0;
    } else {
      setup.respawn_choice_stale = false;
      // Through the entity rules, so that the respawn step reads the same answers.
      const Result<RespawnCandidate> block = respawn_candidate(respawn.reads());
      if (block && block->kind == RespawnCandidate::Kind::None) {
        st.world_spawn_search_active = true;
        // The stored decision is emptied because it describes a saved point; with no kind it
        // cannot count as current later.
        st.respawn_decision = RespawnDecision{};
        r.saved_unusable = 1;
        if (!setup.world_respawn) {
          st.death_time.reset();
          r.pending = 0;
        }
        // Errors only mean "not yet": the search keeps its state and the player waits.
        (void)world_spawn_position(respawn);
        const Result<std::optional<IVec3>> found = resolve_world_spawn(respawn.reads());
        // Both layers must hold: the outer one says the lookup worked, the inner one that the
        // search has found a position. Until then the player stays unavailable and the next update
        // tries again.
        if (found && *found) {
          r.world_spawn_choice = WorldSpawnChoice{1, true, **found};
        } else {
          r.world_spawn_choice = WorldSpawnChoice{0, false, {}};
        }
        r.available = r.world_spawn_choice.found ? 1 : 0;
      } else {
        st.world_spawn_search_active = false;
        st.spawn_search_cache = SpawnSearchCache{};
        // An error is stored as a decision too, so a saved point that cannot be read is not worked
        // out again on each update but only after a stamp changes or the choice is marked stale.
        stamps.kind = block ? RespawnDecision::Kind::Available : RespawnDecision::Kind::NotAvailable;
        st.respawn_decision = stamps;
        r.world_spawn_choice = WorldSpawnChoice{};
        r.available = block ? 1 : 0;
      }
    }
  }
  if (dead) {
    // An offered respawn can be withdrawn: when a later update finds it unavailable, the state
    // goes back from RespawnAvailable to Dead.
    death.state = r.available != 0 ? DeathState::RespawnAvailable : DeathState::Dead;
    death.pending = r.pending;
  }
}

// Turns the block search into the three answers the update tells apart: an error, an empty
// candidate that leads to the world spawn, or a position. The Anchor kind marks a respawn that
// uses up a charge, and its charges are the number left afterwards.
Result<RespawnCandidate> respawn_candidate(const RespawnReads& respawn) {
  SpawnResult<RespawnPosition> found = respawn_block_position(respawn);
  if (!found) return std::unexpected(std::move(found).error().error);
  if (!found->found()) return RespawnCandidate{};
  const bool charge = found->status == RespawnPosition::Status::FoundConsumeCharge;
  return RespawnCandidate{charge ? RespawnCandidate::Kind::Anchor : RespawnCandidate::Kind::SavedPoint, found->position,
                          found->yaw, found->pitch, found->charges};
}

}  // namespace loam
