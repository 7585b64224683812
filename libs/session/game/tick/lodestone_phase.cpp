/*
 * Scans the player's slots for compasses that track a lodestone in the current dimension and
 * clears the target when the lodestone is gone or the position lies outside the world. run asks
 * lodestone_at about each distinct position, which tries staged changes, point-of-interest
 * sections and blocks in turn and stops at the first answer. Undetermined is an answer too, and it
 * leaves the compass as it is. Rewritten stacks are gathered during the scan and stored only after
 * it.
 */
#include "session/game/tick/lodestone_phase.h"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/items/custom_tool.h"
#include "world/block_traits.h"
#include "world/poi.h"

namespace loam::lodestone_phase {
namespace {

constexpr std::string_view kCompass = "voxelmoor:compass";
constexpr std::string_view kTrackerKey = "voxelmoor:lodestone_tracker";
constexpr std::string_view kLodestonePoi = "voxelmoor:lodestone";  // the point-of-interest type

// A lodestone name with properties is undetermined: no lodestone has any.
LodestoneAnswer lodestone_kind(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(NamedBlock::Lodestone)) return LodestoneAnswer::NoLodestone;
  return state.properties.empty() ? LodestoneAnswer::Lodestone : LodestoneAnswer::Undetermined;
}

std::optional<LodestoneAnswer> from_staged_changes(const BlockReads& reads, const BlockChangeState& changes,
                                                   const IVec3& at) {
  const auto& staged = changes.poi_changes;
  // The shift rounds down for negative coordinates too: x -1 lies in chunk -1, where a division by
  // 16 would give 0.
  const auto chunk = staged.find(ChunkPos{at.x >> 4, at.z >> 4});
  if (chunk == staged.end()) return std::nullopt;
  const LoadedWorld& world = *reads.world.world;
  // Walks from the last staged change back, so the latest one that says something about this cell
  // decides.
  for (auto it = chunk->second.rbegin(); it != chunk->second.rend(); ++it) {
    if (it->x != at.x || it->y != at.y || it->z != at.z) continue;
    if (it->had_section == 0) return LodestoneAnswer::Undetermined;
    const BlockState* before = world.state(it->old_raw_id);
    const BlockState* after = world.state(it->new_id);
    if (before == nullptr || after == nullptr) return LodestoneAnswer::Undetermined;
    const LodestoneAnswer was = lodestone_kind(*before, world.traits(it->old_raw_id));
    const LodestoneAnswer is = lodestone_kind(*after, world.traits(it->new_id));
    if (was == LodestoneAnswer::Undetermined || is == LodestoneAnswer::Undetermined)
      return LodestoneAnswer::Undetermined;
    // A change to or from a lodestone settles it: dirt to lodestone answers Lodestone, lodestone
    // to air NoLodestone. Past this line both sides agree; a change of point-of-interest kind is
    // then left undetermined, and otherwise an older change is tried.
    if (was != is) return is;
    if (poi::kind_change(*before, world.traits(it->old_raw_id), *after, world.traits(it->new_id)))
      return LodestoneAnswer::Undetermined;
  }
  return std::nullopt;
}

// The answer of the loaded sections, or none to go on to the blocks; `found` keeps the type of a
// record found in a section that is not valid.
std::optional<LodestoneAnswer> from_poi_sections(const ResidencyState& residency, const IVec3& at,
                                                 std::optional<std::string>& found) {
  const auto entry = residency.poi_slots.find(ChunkPos{at.x >> 4, at.z >> 4});
  // A slot that is unknown or still wanted ends the whole lookup as Undetermined. A slot that is
  // known but holds no document returns none instead, which sends the lookup on to the blocks.
  if (entry == residency.poi_slots.end() || entry->second.is_wanted()) return LodestoneAnswer::Undetermined;
  if (!entry->second.is_present()) return std::nullopt;
  const PoiChunk& chunk = **entry->second.document;
  const auto section = chunk.sections.find(at.y >> 4);
  if (section == chunk.sections.end()) return std::nullopt;
  for (const PoiRecord& record : section->second.records) {
    if (record.x != at.x || record.y != at.y || record.z != at.z) continue;
    std::string type = tarn::to_string_lossy(record.type);
    // Only a valid section's record is final. From one that is not valid, the type is handed on in
    // `found` for from_blocks to weigh against the actual block.
    if (section->second.valid) return poi_type_for_block(type);
    found = std::move(type);
    break;
  }
  // A valid section with no record at the cell proves that there is no lodestone; one that is not
  // valid proves nothing.
  if (section->second.valid) return LodestoneAnswer::NoLodestone;
  return std::nullopt;
}

// The last source, so it must give an answer. Anything not fully loaded is Undetermined, which
// keeps the compass's target.
LodestoneAnswer from_blocks(const BlockReads& reads, const IVec3& at, const std::optional<std::string>& found) {
  const LoadedWorld& world = *reads.world.world;
  if (!reads.chunk_full_at(at.x, at.z)) return LodestoneAnswer::Undetermined;
  const Section* section = world.section_at(at.x, at.y, at.z);
  if (section == nullptr || !section->states) return LodestoneAnswer::Undetermined;
  const std::optional<BlockStateId> id = world.block_state_at(at.x, at.y, at.z);
  const BlockState* state = id ? world.state(*id) : nullptr;
  if (state == nullptr || !state->properties.empty()) return LodestoneAnswer::Undetermined;
  const BlockTraits traits = world.traits(*id);
  // Only air, dirt and stone without properties are settled as no lodestone; other blocks fall
  // through to Undetermined.
  if (traits.has(BlockFlag::Air) || traits.is(NamedBlock::Dirt) || traits.is(NamedBlock::Stone))
    return LodestoneAnswer::NoLodestone;
  // With a lodestone block in place, a record found earlier still decides: a type of
  // "voxelmoor:home" answers NoLodestone, an unknown type Undetermined. Without a record the block
  // itself is enough.
  if (traits.is(NamedBlock::Lodestone)) return found ? poi_type_for_block(*found) : LodestoneAnswer::Lodestone;
  return LodestoneAnswer::Undetermined;
}

// Owns its rewritten stack, because the scan holds pointers into the inventory and must not change
// it while reading.
struct PendingUpdate {
  ItemSlotKind kind;
  std::uint8_t index;
  ItemStack stack;
};

}  // namespace

LodestoneAnswer poi_type_for_block(std::string_view type) {
  // Holds only types that are not a lodestone. A name added here turns its answer from
  // Undetermined into NoLodestone, which lets a compass lose its target.
  static constexpr std::array<std::string_view, 20> kKnown = {
      "voxelmoor:home",          "voxelmoor:armorer",       "voxelmoor:butcher",       "voxelmoor:cartographer",
      "voxelmoor:cleric",        "voxelmoor:farmer",        "voxelmoor:fisherman",     "voxelmoor:fletcher",
      "voxelmoor:leatherworker", "voxelmoor:librarian",     "voxelmoor:mason",         "voxelmoor:shepherd",
      "voxelmoor:toolsmith",     "voxelmoor:weaponsmith",   "voxelmoor:meeting",       "voxelmoor:bee_nest",
      "voxelmoor:beehive",       "voxelmoor:nether_portal", "voxelmoor:lightning_rod", "voxelmoor:test_instance"};
  if (type == kLodestonePoi) return LodestoneAnswer::Lodestone;
  for (std::string_view known : kKnown) {
    if (type == known) return LodestoneAnswer::NoLodestone;
  }
  return LodestoneAnswer::Undetermined;
}

LodestoneAnswer lodestone_at(const BlockReads& reads, const BlockChangeState& changes, const ResidencyState& residency,
                             const IVec3& position) {
  // The staged changes must come first, since they can contradict what the sections recorded
  // before them.
  if (const std::optional<LodestoneAnswer> staged = from_staged_changes(reads, changes, position)) return *staged;
  std::optional<std::string> found;
  if (const std::optional<LodestoneAnswer> sections = from_poi_sections(residency, position, found)) return *sections;
  return from_blocks(reads, position, found);
}

ScanReport run(LoadedGame& game) {
  ScanReport report;
  // The dimension is parsed at the first compass that tracks a lodestone: nearly every tick has none,
  // and the parse allocates. A dimension that does not parse ends the scan there, before any lookup,
  // as it did when it was parsed first.
  std::optional<Result<ResourceId>> parsed;

  // Built at compile time in scan order: main slots, armour, then the offhand in the last place,
  // which is the extra 1 in the size.
  static constexpr auto kSlots = [] {
    std::array<std::pair<ItemSlotKind, std::uint8_t>, kMainSlots + kArmorSlots + 1> slots{};
    std::size_t at = 0;
    for (std::uint8_t i = 0; i < kMainSlots; ++i) slots[at++] = {ItemSlotKind::Main, i};
    for (std::uint8_t i = 0; i < kArmorSlots; ++i) slots[at++] = {ItemSlotKind::Armor, i};
    slots[at] = {ItemSlotKind::Offhand, 0};
    return slots;
  }();

  // Several compasses bound to one lodestone cost one lookup.
  std::map<IVec3, LodestoneAnswer> memo;
  std::vector<PendingUpdate> pending;
  for (const auto& [kind, index] : kSlots) {
    const ItemStack* stack = game.inventory->slot(kind, index);
    if (stack == nullptr || stack->id != kCompass) continue;
    const NbtTag* value = stack->components.compound_get(kTrackerKey);
    if (value == nullptr) continue;
    if (!parsed) parsed = ResourceId::parse(game.world.world->dimension);
    // The outer optional says whether parsing was tried, the inner result whether it worked.
    // Nothing is pending at this return, as no compass gets past a failed parse.
    if (!*parsed) return report;
    const ResourceId& dimension = **parsed;
    std::optional<LodestoneTracker> tracker = custom_tool::read_lodestone_tracker(*value);
    if (!tracker || !tracker->target || !tracker->tracked || tracker->target->dimension != dimension) continue;
    const IVec3 at = tracker->target->pos;
    // Lower bounds are inclusive and upper ones exclusive: x -30,000,000 is inside, x 30,000,000
    // is outside, and so is y equal to top.
    const bool in_bounds = at.x >= -kHorizontalBound && at.x < kHorizontalBound && at.z >= -kHorizontalBound &&
                           at.z < kHorizontalBound && at.y >= game.world.min_y && at.y < game.world.top;
    LodestoneAnswer answer = LodestoneAnswer::Undetermined;
    if (in_bounds) {
      // The placeholder is inserted once per position and filled in at once; later compasses with
      // the same target find it and add nothing to lookups.
      const auto [cached, fresh] = memo.try_emplace(at, LodestoneAnswer::Undetermined);
      if (fresh) {
        cached->second = lodestone_at(BlockReads(game), game.changes, game.residency, at);
        ++report.lookups;
      }
      answer = cached->second;
    }
    // Undetermined is passed on as still present, so a target is never dropped merely because its
    // chunk is not loaded.
    if (!custom_tool::clear_lost_target(*tracker, dimension, in_bounds, answer != LodestoneAnswer::NoLodestone))
      continue;
    if (std::optional<ItemStack> rewritten = stack->with_lodestone_tracker(*tracker)) {
      pending.push_back(PendingUpdate{kind, index, std::move(*rewritten)});
    }
  }
  // Leaves before asking for a writable inventory, so a tick without rewritten compasses does not
  // touch it.
  if (pending.empty()) return report;
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  for (PendingUpdate& update : pending) {
    (void)inventory.set_slot(update.kind, update.index, std::move(update.stack));
    ++report.updates;
  }
  return report;
}

}  // namespace loam::lodestone_phase
