/*
 * Throws items out of an inventory, empties it on death and tracks item entities by chunk. The
 * throw functions draw from the store's shared random source and hand position and motion to
 * items::append_thrown_item. drain_for_death works on a copy and puts it in place at the end, so
 * an error leaves the inventory untouched. The collecting helpers return list indices, which hold
 * only until the list is reordered or shortened.
 */
#include "session/entities/item_drops.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/sine_table.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "resources/resource_id.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr std::int32_t kMinEnchantmentLevel = 1;
constexpr std::int32_t kMaxEnchantmentLevel = 255;

DVec3 start_position(const IVec3& origin, const DVec3& relative, Pose pose) {
  const auto index = static_cast<std::size_t>(pose);
  // A pose beyond the table uses the first height.
  const double height = kThrowHeights[index < kThrowHeights.size() ? index : 0];
  return {static_cast<double>(origin.x) + relative[0], static_cast<double>(origin.y) + relative[1] + height,
          static_cast<double>(origin.z) + relative[2]};
}

// Enchantment entries are read strictly here: a drain that guessed at a broken entry could destroy or
// duplicate what the player owned, so every doubt fails the whole drain instead.
Result<bool> vanishes_at_death(const ItemStack& stack, const std::optional<Shared<ActiveRegistries>>& registries) {
  const NbtTag* entry = stack.components.compound_get("voxelmoor:enchantments");
  if (!entry) return false;
  const NbtCompound* map = entry->compound();
  if (!map) return std::unexpected(Error::msg("item enchantments are not a compound"));
  // The loop does not stop at the first vanishing enchantment, so a broken entry after it still
  // fails the drain.
  bool vanishes = false;
  for (const NbtEntry& enchantment : map->entries) {
    const std::optional<std::string> name = tarn::to_utf8(enchantment.name);
    if (!name) return std::unexpected(Error::msg("invalid enchantment id"));
    const ResourceId id = LOAM_TRY(ResourceId::parse(*name));
    const std::optional<std::int32_t> level = enchantment.value.as_i32();
    if (!level || *level < kMinEnchantmentLevel || *level > kMaxEnchantmentLevel)
      return std::unexpected(Error::msg("invalid enchantment level"));
    // Asked per entry, so a stack with an empty enchantment map needs no registry.
    if (!registries) return std::unexpected(Error::msg("active enchantment registry is unavailable"));
    if (LOAM_TRY(enchantment_effects::prevents_equipment_drop((*registries)->enchantments(), id))) vanishes = true;
  }
  return vanishes;
}

// The slots a death drains, in their order: main, offhand, armour from feet (index 3) to head.
std::vector<std::optional<ItemStack>*> death_order(PlayerInventory& inv) {
  // The pointers lead into inv, so it must be neither moved nor resized while they are in use.
  std::vector<std::optional<ItemStack>*> cells;
  for (auto& cell : inv.main) cells.push_back(&cell);
  cells.push_back(&inv.offhand);
  for (std::size_t i = kArmorSlots; i-- > 0;) cells.push_back(&inv.armor[i]);
  return cells;
}

}  // namespace

namespace inventory {

void throw_item_from_player(ItemStore& store, ItemStack stack, const IVec3& origin, const DVec3& relative,
                            const ThrowLook& look, bool no_owner) {
  Lcg48Random& random = store.drop_random;
  // The four draws are, in order, the direction of the scatter, its size, and two whose difference
  // shifts the rise up or down.
  const float f1 = random.next_float() * kFullTurn;
  const float f2 = random.next_float();
  const float f3 = random.next_float();
  const float f4 = random.next_float();
  // The look is in radians; the detour through degrees runs in float, and dropping it could change
  // the last bits of the motion. A positive pitch throws upwards: before the random part the rise
  // is 0.1 for a level look and 0.4 straight up.
  const float a = look.pitch * -kDegreesPerRadian * kRadiansPerDegree;
  const float b = (look.yaw * kDegreesPerRadian - 180.0f) * kRadiansPerDegree;
  const float sp = sine_table::sin_f64(a);
  const float cp = sine_table::cos_f64(a);
  const float sy = sine_table::sin_f64(b);
  const float cy = sine_table::cos_f64(b);
  const float hx = sy * cp * 0.3f;
  const float hz = cy * cp * 0.3f;
  const float spread = f2 * 0.02f;
  const float vy = 0.1f - sp * 0.3f + (f3 - f4) * 0.1f;
  const double angle = f1;
  // With yaw 0 and a level look, sy is near 0 and cy near -1, so the item leaves at about 0.3
  // towards negative z, plus the small scatter.
  const DVec3 motion{std::cos(angle) * spread - hx, static_cast<double>(vy), std::sin(angle) * spread + hz};
  items::append_thrown_item(store, start_position(origin, relative, look.pose), motion, std::move(stack), !no_owner);
}

void drop_item_scattered(ItemStore& store, ItemStack stack, const IVec3& origin, const DVec3& relative,
                         const ThrowLook& look) {
  Lcg48Random& random = store.drop_random;
  const float r = random.next_float();
  const float angle = random.next_float() * kFullTurn;
  const float s = sine_table::sin_f64(angle);
  const float c = sine_table::cos_f64(angle);
  const float f = r * 0.5f;
  // The direction is random and owes nothing to the look, of which just the pose is used. The
  // sideways speed is half of the first draw and the rise a fixed 0.2.
  const DVec3 motion{static_cast<double>(-s * f), static_cast<double>(0.2f), static_cast<double>(c * f)};
  items::append_thrown_item(store, start_position(origin, relative, look.pose), motion, std::move(stack), false);
}

std::vector<ItemStack> emptied_armor_slots(const PlayerInventory& current, const PlayerInventory& reference,
                                           std::size_t first, std::size_t last) {
  std::vector<ItemStack> out;
  last = std::min(last, kArmorSlots);
  // Counts down from last - 1 to first; an empty or reversed range gives no stacks. A slot whose
  // stack was replaced by another is not reported.
  for (std::size_t i = last; i-- > first;) {
    if (!current.armor[i] && reference.armor[i]) out.push_back(*reference.armor[i]);
  }
  return out;
}

}  // namespace inventory

Result<DeathDrainResult> PlayerInventory::drain_for_death(bool keep) {
  PlayerInventory copy = clone();
  DeathDrainResult result;
  if (!keep) {
    const std::vector<std::optional<ItemStack>*> cells = death_order(copy);
    std::vector<bool> vanishes(cells.size(), false);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (*cells[i]) vanishes[i] = LOAM_TRY(vanishes_at_death(**cells[i], copy.registries));
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::optional<ItemStack> taken = std::exchange(*cells[i], std::nullopt);
      // A vanishing stack has already been taken out of its cell, so leaving it off the list
      // destroys it.
      if (taken && !vanishes[i]) result.drained.push_back(std::move(*taken));
    }
  }
  // This runs for a kept inventory too: its open screen is closed and the returned stacks go out
  // in the result.
  if (has_screen(copy.screen)) {
    std::optional<std::vector<ItemStack>> closed = copy.toggle_screen();
    if (!closed) {
      return std::unexpected(Error::msg("a carried or crafting stack is not a checked stack")
                                 .context("cannot safely return the open container's items"));
    }
    result.closed = std::move(*closed);
  } else if (copy.carried || std::ranges::any_of(copy.crafting_grid, [](const auto& c) { return c.has_value(); })) {
    // Stacks found here with no screen open fail the drain, so they are not lost unnoticed.
    return std::unexpected(Error::msg("closed container has unhandled items"));
  }
  const auto held = [](const std::optional<ItemStack>& cell) { return cell.has_value(); };
  // The drain above emptied these slots, so a stack found now was put there by closing the screen.
  result.remains = !keep && (std::ranges::any_of(copy.main, held) || std::ranges::any_of(copy.armor, held) ||
                             copy.offhand.has_value());
  // Counted from the original's revision, so the step is exactly one even if closing the screen
  // changed the copy's.
  copy.revision = revision + 1;
  *this = std::move(copy);
  return result;
}

namespace items {

// Updates the item's trace and leaves item.position alone. Once trace_intact is lost, nothing here
// sets it back to true.
void move_item_entity(ItemEntity& item, const DVec3& new_position, const DVec3& old_position, bool plain) {
  // The settled flag says the whole path since creation is in the chunk set, so it survives only a move
  // that starts where the last recorded one ended.
  item.trace_intact = item.trace_intact && plain && old_position == item.trace_position;
  const std::optional<ChunkPos> to = items::chunk_of_position(new_position);
  const std::optional<ChunkPos> from = items::chunk_of_position(old_position);
  if (!to || !from) {
    item.trace_intact = false;
    return;
  }
  // The whole rectangle of chunks between the two ends is recorded, since the straight path lies
  // inside it: from chunk (0, 0) to (2, 1) that is 3 * 2 = 6 chunks.
  const std::int64_t x0 = std::min(from->x, to->x), x1 = std::max(from->x, to->x);
  const std::int64_t z0 = std::min(from->z, to->z), z1 = std::max(from->z, to->z);
  // A move over too many chunks gives up the flag instead of flooding the set; trace_position
  // stays at the last recorded end.
  if ((x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<std::int64_t>(kMaxChunksPerMove)) {
    item.trace_intact = false;
    return;
  }
  for (std::int64_t x = x0; x <= x1; ++x) {
    for (std::int64_t z = z0; z <= z1; ++z)
      item.trace_chunks.insert(ChunkPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
  }
  item.trace_position = new_position;
}

bool is_merge_candidate(const ItemStore& store, const std::vector<bool>& removed, std::size_t index,
                        std::size_t merging) {
  if (index >= store.items.size() || index >= removed.size() || merging >= store.items.size())
    fatal("merge candidate index within the item list");
  if (index == merging || removed[index]) return false;
  const DVec3& a = store.items[merging].position;
  const DVec3& b = store.items[index].position;
  if (!is_resident(store.resident_chunks, b)) return false;
  // The limits are strict and compare positions, not boxes: items exactly 0.75 apart in x stay
  // separate. Residency is asked of the candidate, not of the merging item.
  return std::abs(a[0] - b[0]) < 0.75 && std::abs(a[1] - b[1]) < 0.25 && std::abs(a[2] - b[2]) < 0.75;
}

// The range excludes last, which may not exceed the list's size, or is_merge_candidate ends in a
// fatal error.
std::vector<std::size_t> collect_merge_candidates(const ItemStore& store, const std::vector<bool>& removed,
                                                  std::size_t merging, std::size_t first, std::size_t last) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i < last; ++i) {
    if (is_merge_candidate(store, removed, i, merging)) out.push_back(i);
  }
  return out;
}

namespace {

bool outside_filter_in(const std::optional<std::set<ChunkPos>>& filter, const DVec3& p,
                       const std::set<ChunkPos>& chunks) {
  // Without a filter no chunk lies outside it, so nothing matches. Otherwise a match needs a chunk
  // that the filter lacks and the given set holds.
  if (!filter) return false;
  const std::optional<ChunkPos> chunk = resident_chunk_of(p);
  return chunk && !filter->contains(*chunk) && chunks.contains(*chunk);
}

}  // namespace

// An index past the end is simply false here, whereas is_merge_candidate treats it as fatal.
bool in_given_chunks(const ItemStore& store, std::size_t index, const std::set<ChunkPos>& chunks) {
  return index < store.items.size() && outside_filter_in(store.resident_chunks, store.items[index].position, chunks);
}

std::vector<std::pair<std::size_t, std::uint64_t>> collect_in_given_chunks(const ItemStore& store,
                                                                           const std::set<ChunkPos>& chunks) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  for (std::size_t i = 0; i < store.items.size(); ++i) {
    if (in_given_chunks(store, i, chunks)) out.emplace_back(i, store.items[i].section_stamp);
  }
  return out;
}

float block_slipperiness(const BlockTraits& traits) {
  if (traits.is(BlockGroup::SlipperyIce)) return 0.98f;
  if (traits.is(NamedBlock::BlueIce)) return 0.989f;
  if (traits.is(NamedBlock::SlimeBlock)) return 0.8f;
  return 0.6f;
}

}  // namespace items

namespace orbs {

// The same test as for items, with each orb's section stamp copied beside its index as it stood
// when collected.
std::vector<std::pair<std::size_t, std::uint64_t>> collect_in_given_chunks(const OrbStore& store,
                                                                           const std::set<ChunkPos>& chunks) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  for (std::size_t i = 0; i < store.orbs.size(); ++i) {
    if (items::outside_filter_in(store.resident_chunks, store.orbs[i].position, chunks))
      out.emplace_back(i, store.orbs[i].section_stamp);
  }
  return out;
}

}  // namespace orbs
}  // namespace loam
