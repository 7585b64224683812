/*
 * Holds the table of the four crops and decides what a random tick does to one. Seeds, block names
 * and states are translated through that table, whose row number doubles as the crop kind. A
 * growth roll checks the light and the age, then asks for the growth speed, which is built from
 * the nine soil blocks below and the eight neighbours, and turns it into odds for one draw.
 * Unreadable blocks or missing tags give an undecided result instead of a guess.
 */
#include "session/blocks/growth/crops.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "core/error.h"
#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/cascade.h"
#include "session/items/durability.h"
#include "world/block_traits.h"

namespace loam {
namespace {

struct CropRow {
  std::string_view block;
  std::uint8_t max_age;
  std::string_view seed;
};

// Rows are cast to and from CropKind by index, so their order must match the enum.
constexpr std::array<CropRow, 4> kCrops = {{
    {"voxelmoor:wheat", 7, "voxelmoor:wheat_seeds"},
    {"voxelmoor:carrots", 7, "voxelmoor:carrot"},
    {"voxelmoor:potatoes", 7, "voxelmoor:potato"},
    {"voxelmoor:beetroots", 3, "voxelmoor:beetroot_seeds"},
}};

// Level 9 is enough to grow, 8 is not.
constexpr std::uint8_t kLightThreshold = 9;

// Decimal digits with an optional leading "+", as u8; none for an empty, signless-empty or too large value.
std::optional<std::uint8_t> parse_u8(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value never exceeds 2559 and long input cannot overflow it.
    // Leading zeros pass: "007" gives 7.
    if (value > std::numeric_limits<std::uint8_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// 0 not soil, 1 dry soil, 2 moist farmland; none while undecided.
std::optional<FarmlandLevel> soil_cell(const BlockReads& reads, const BlockState& state, const BlockTraits& traits) {
  if (!reads.is_known_block(state.name)) return std::nullopt;
  // The tag is dereferenced without a check here; growth_speed makes sure it is present before
  // calling.
  if (!tag_holds(**reads.installed.crop_soil_tag, state.name)) return FarmlandLevel::None;
  if (traits.is(NamedBlock::Farmland)) {
    const std::optional<std::uint8_t> moisture = farmland_moisture(state, traits);
    if (!moisture) return std::nullopt;
    return *moisture > 0 ? FarmlandLevel::Moist : FarmlandLevel::Dry;
  }
  // A soil block that has a moisture property but is not farmland cannot be ranked, so it stays
  // undecided.
  if (state.properties.contains("moisture")) return std::nullopt;
  return FarmlandLevel::Dry;
}

}  // namespace

std::optional<CropKind> crop_of_seed(std::string_view id) {
  for (std::uint8_t k = 0; k < kCrops.size(); ++k) {
    if (kCrops[k].seed == id) return static_cast<CropKind>(k);
  }
  return std::nullopt;
}

// The mask keeps the index inside the four rows whatever value the kind holds.
std::string_view crop_block_name(CropKind kind) { return kCrops[std::to_underlying(kind) & 3].block; }
std::uint8_t crop_max_age_of(CropKind kind) { return kCrops[std::to_underlying(kind) & 3].max_age; }

std::optional<CropInfo> crop_kind_and_age(const BlockState& state) {
  std::optional<std::uint8_t> kind;
  for (std::uint8_t k = 0; k < kCrops.size(); ++k) {
    if (kCrops[k].block == state.name) kind = k;
  }
  if (!kind || state.properties.size() != 1) return std::nullopt;
  const auto age = state.properties.find("age");
  if (age == state.properties.end()) return std::nullopt;
  const std::optional<std::uint8_t> value = parse_u8(age->second);
  // The text is compared with the number written back, so "03" and "+3" are refused though both
  // parse to 3. The maximum depends on the crop: "7" is valid for wheat but not for beetroots.
  if (!value || *value > kCrops[*kind].max_age || std::to_string(*value) != age->second) return std::nullopt;
  return CropInfo{static_cast<CropKind>(*kind), *value};
}

std::optional<std::uint8_t> farmland_moisture(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(NamedBlock::Farmland) || state.properties.size() != 1) return std::nullopt;
  const auto moisture = state.properties.find("moisture");
  if (moisture == state.properties.end()) return std::nullopt;
  const std::optional<std::uint8_t> value = parse_u8(moisture->second);
  // Moisture runs from 0 to 7.
  if (!value || *value >= 8) return std::nullopt;
  return value;
}

namespace crop {

GrowthRoll growth_roll(CropKind kind, std::uint8_t age, bool light_known, std::uint8_t light_level,
                       const GrowthContext& context, Lcg48Random& random) {
  // Beetroots draw before the light is looked at, and one time in three they stop here unchanged.
  // Moving this draw would shift the random sequence for everything after it.
  if (kind == CropKind::Beetroots && random.next_int(3) == 0) return {true, age};
  if (!light_known) return {};
  // Too dark or fully grown is a decided answer without a further draw.
  if (light_level < kLightThreshold || age >= crop_max_age_of(kind)) return {true, age};
  const std::optional<float> speed = growth_speed(context.reads, context.position, context.name);
  if (!speed) return {};
  // A speed of 5 gives a bound of 5 and a draw from 0 to 5, so the crop grows one time in six.
  const std::int32_t bound = saturating_cast<std::int32_t>(25.0f / *speed);
  // The bound saturates for very small speeds, and adding 1 to the int32 maximum would overflow.
  if (bound > std::numeric_limits<std::int32_t>::max() - 1) fatal("positive bound");
  const std::int32_t m = random.next_int(bound + 1);
  // The age was below the maximum above, so adding 1 cannot pass it.
  return {true, static_cast<std::uint8_t>(m == 0 ? age + 1 : age)};
}

std::optional<float> growth_speed(const BlockReads& reads, const IVec3& relative, std::string_view crop_name) {
  const WorldTables& installed = reads.installed;
  if (!installed.crop_soil_tag || !installed.blockstate_asset_ids) return std::nullopt;
  std::array<FarmlandLevel, 9> cells{};
  for (std::int32_t dx = -1; dx <= 1; ++dx) {
    for (std::int32_t dz = -1; dz <= 1; ++dz) {
      const std::optional<IVec3> at = checked_add(relative, IVec3{dx, -1, dz});
      if (!at) return std::nullopt;
      const auto [loaded, id] = reads.full_chunk_block_at(*at);
      const BlockState* block = loaded ? reads.world.world->state(id) : nullptr;
      if (block == nullptr) return std::nullopt;
      const std::optional<FarmlandLevel> cell = soil_cell(reads, *block, reads.world.world->traits(id));
      if (!cell) return std::nullopt;
      // Cells are stored by dx, then dz: (-1, -1) goes to 0 and the block right under the crop to
      // 4.
      cells[static_cast<std::size_t>((dx + 1) * 3 + (dz + 1))] = *cell;
    }
  }
  // West, east, north, south, then the four diagonals.
  static constexpr std::array<std::array<std::int32_t, 2>, 8> kAround = {
      {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
  // same[i] belongs to kAround[i], and crop_growth_speed receives the flags in that order.
  std::array<bool, 8> same{};
  for (std::size_t i = 0; i < kAround.size(); ++i) {
    IVec3 at;
    if (__builtin_add_overflow(relative.x, kAround[i][0], &at.x) ||
        __builtin_add_overflow(relative.z, kAround[i][1], &at.z))
      return std::nullopt;
    at.y = relative.y;
    const std::optional<ReadBlock> block = read_full(reads, at);
    if (!block) return std::nullopt;
    // Only the name is compared, so a neighbour of the same crop counts at whatever age.
    same[i] = block->state->name == crop_name;
  }
  return crop_growth_speed(cells, same);
}

}  // namespace crop

}  // namespace loam
