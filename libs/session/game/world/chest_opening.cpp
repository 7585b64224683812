/*
 * Opens and closes single and double chests for the player, keeping the session's chest records,
 * the open container and the world's reactions in step. Opening loads the used half and its
 * partner, checks locks, generates pending loot and builds the screen on copies, then commits them
 * and plays the sound, event and trapped-chest updates. Closing takes the container out of the
 * inventory, runs the same effects and writes the slots back to the records that opening stored. A
 * chest's contents come from the session record once there is one, otherwise from the chunk's
 * saved block entities.
 */
#include "session/game/world/chest_opening.h"

#include <array>
#include <set>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/records/block_loot.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/opened_chest_loot.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

using chest_access::chest_block_at;
using chest_access::chest_centre;

// A missing key gives nullopt, which differs from every real value, so comparisons with a fixed
// text treat it as a mismatch. The result is a view and must not outlive the state.
std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

// Copies the items, because the chest itself still goes into the records after the screen has been
// filled.
std::array<std::optional<ItemStack>, kChestSlots> screen_slots(const SavedChest& chest) {
  std::array<std::optional<ItemStack>, kChestSlots> slots;
  for (std::size_t i = 0; i < kChestSlots; ++i) slots[i] = chest.items[i];
  return slots;
}

// The partner half of a "left" or "right" chest: it must mirror the used half exactly, or the chest
// does not open at all rather than opening as a single one.
std::optional<std::pair<IVec3, SavedChest>> find_partner(const LoadedGame& game, const IVec3& at,
                                                         const BlockState& used, const BlockTraits& used_traits,
                                                         std::string_view type) {
  // The offset leads from the used half to the other one. With the used half at (10, 64, 5) and
  // offset (1, 0, 0), the partner is sought at (11, 64, 5).
  const std::optional<IVec3> offset = collision::chest_props(used, used_traits);
  if (!offset) return std::nullopt;
  const std::optional<IVec3> partner = checked_add(at, *offset);
  const std::optional<IVec3> relative = partner ? BlockReads(game).relative_position(*partner) : std::nullopt;
  // The other half must be free to open too, so an obstruction over either one keeps the whole
  // double chest shut.
  if (!relative || !chest_access::chest_can_open(BlockReads(game), *relative)) return std::nullopt;
  const auto [loaded, state, traits] = chest_block_at(BlockReads(game), *partner);
  if (!loaded || state == nullptr || state->name != used.name) return std::nullopt;
  if (property(*state, "facing") != property(used, "facing")) return std::nullopt;
  if (property(*state, "type") != std::optional<std::string_view>(type == "left" ? "right" : "left")) {
    return std::nullopt;
  }
  // The partner has to point back at the used half: for offset (1, 0, 0) its own must be (-1, 0,
  // 0). Otherwise it belongs to some other pairing.
  const std::optional<IVec3> back = collision::chest_props(*state, traits);
  if (!back || *back != IVec3{-offset->x, -offset->y, -offset->z}) return std::nullopt;
  // Pending loot is accepted here because open_chest generates it for both halves before anything
  // is shown.
  Result<std::optional<SavedChest>> record =
      chest_access::load_chest_record(BlockReads(game), game.chests, *partner, true);
  if (!record || !*record) return std::nullopt;
  return std::pair{*partner, std::move(**record)};
}

}  // namespace

namespace chest_access {
namespace {

// The sound of a chest's lid at its centre (the middle of both halves for a double chest): one per
// double chest, from its right half; nothing for a spectator.
void play_chest_sound(const ChestAccessRecords& access, const IVec3& position, const std::optional<IVec3>& partner,
                      bool open) {
  if (access.events.player.game_mode == GameMode::Spectator) return;
  const ChestBlock block = chest_block_at(access.writes.reads(), position);
  if (!block.loaded || !block.is_chest()) return;
  const BlockState* state = block.state;
  // Callers pass the first half, which for a double chest is the right one. A chest whose type no
  // longer fits the pairing stays silent.
  if (property(*state, "type") != std::optional<std::string_view>(partner ? "right" : "single")) return;
  const DVec3 centre = chest_centre(position, partner);
  Lcg48Random& random = access.writes.world_random;
  // Advances the world's random by one step, and only once a sound is certain, so skipped sounds
  // leave its sequence alone. The bits above the lowest 24 become a fraction: a shifted value of
  // 8388608 gives 0.5 and so a pitch of 0.95.
  const std::uint64_t next = (random.state() * Lcg48Random::kMultiplier + Lcg48Random::kAddend) & Lcg48Random::kMask;
  random = Lcg48Random::from_state(next);
  const float pitch = static_cast<float>(next >> 24) * 0x1p-24f * 0.1f + 0.9f;
  const std::uint64_t sequence = access.queues.next_serial();
  access.queues.chest_sounds.push(ChestSound{centre[0], centre[1], centre[2], access.events.driver.ticks_completed,
                                             sequence, pitch, open ? std::uint8_t{1} : std::uint8_t{0}});
}

// "voxelmoor:container_open" or "voxelmoor:container_close" at the chest, when a sensor could hear it.
void emit_container_event(const ChestAccessRecords& access, const IVec3& position, bool open) {
  if (access.events.player.game_mode == GameMode::Spectator || access.events.residency.sculk.sensors.empty()) return;
  const ChestBlock block = chest_block_at(access.writes.reads(), position);
  if (!block.loaded || !block.is_chest()) return;
  // Containers hold absolute positions while the event takes one relative to the origin.
  const std::optional<IVec3> relative = access.writes.reads().relative_position(position);
  if (!relative) return;
  game_events::emit_player_block_event(access.events, open ? "voxelmoor:container_open" : "voxelmoor:container_close",
                                       *relative);
}

// Powers or unpowers a trapped chest, updating the lamps round it and round the block below.
void update_trapped_chest(const ChestAccessRecords& access, const IVec3& position, bool open) {
  // The set of open trapped chests changes before the lamps are updated, and only a real change of
  // the set leads to updates, so opening an open chest or closing a closed one does nothing.
  const ChestBlock block = chest_block_at(access.writes.reads(), position);
  const bool trapped = block.loaded && block.state != nullptr && block.traits.is(NamedBlock::TrappedChest);
  if (open) {
    if (!trapped || !access.chests.open_trapped.insert(position).second) return;
  } else {
    // The erase comes first so that the entry goes even when the block has since been unloaded or
    // replaced; only the lamp updates are skipped then.
    if (access.chests.open_trapped.erase(position) == 0 || !trapped) return;
  }
  const std::optional<IVec3> p = access.writes.reads().relative_position(position);
  if (!p) fatal("open chest lies within the world's range");
  static constexpr std::array<IVec3, 6> kAround{IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                                IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};
  // For a chest at y 64 the first round covers its six neighbours. The second, centred on y 63,
  // covers the neighbours of the block below, including the chest's own position. A neighbour
  // whose coordinates would overflow is passed over.
  const auto update_round = [&](const IVec3& centre) {
    for (const IVec3& d : kAround) {
      const std::optional<IVec3> n = checked_add(centre, d);
      if (!n) continue;
      redstone_lamp::update(access.writes, access.events.signals, *n);
    }
  };
  update_round(*p);
  IVec3 below = *p;
  // At the lowest representable y there is no block below, so the second round is left out.
  if (__builtin_sub_overflow(p->y, 1, &below.y)) return;
  update_round(below);
}

}  // namespace
}  // namespace chest_access

// Works on copies until the chest is sure to open: up to the commit of the world random, each
// false return leaves the inventory, the chest records and the randoms as they were. A locked
// chest also returns false, but gives the player feedback first.
bool chest_access::open_chest(LoadedGame& game, const IVec3& position) {
  const std::optional<IVec3> at = BlockReads(game).absolute_position(position);
  if (!at || !chest_access::chest_can_open(BlockReads(game), position)) return false;
  const auto [loaded, state, traits] = chest_block_at(BlockReads(game), *at);
  if (!loaded || state == nullptr) return false;
  // A copy: the lamp updates of a trapped chest may change the world's registry later on.
  const BlockState used = *state;
  // An error and an empty result are both refusals here; pending loot is allowed because it is
  // generated further down.
  Result<std::optional<SavedChest>> loaded_record =
      chest_access::load_chest_record(BlockReads(game), game.chests, *at, true);
  if (!loaded_record || !*loaded_record) return false;
  SavedChest record = std::move(**loaded_record);

  const std::optional<std::string_view> type = property(used, "type");
  std::optional<std::pair<IVec3, SavedChest>> partner;
  if (type == "left" || type == "right") {
    partner = find_partner(game, *at, used, traits, *type);
    if (!partner) return false;
  } else if (type != "single") {
    return false;
  }

  // The right half comes first in the screen, in the loot order and in the title.
  const bool used_is_left = type == "left";
  // These refer to the local records, not to copies, so loot generated through them lands in what
  // is stored later. If the left half at A is used and the right is at B, the first is B's record
  // and the second is A's. A single chest is its own first half, with no second.
  SavedChest& first = used_is_left ? partner->second : record;
  SavedChest* second = partner ? (used_is_left ? &record : &partner->second) : nullptr;
  const IVec3 first_at = used_is_left ? partner->first : *at;
  std::optional<IVec3> second_at;
  if (partner) second_at = used_is_left ? *at : partner->first;

  const bool spectator = game.player.game_mode == GameMode::Spectator;
  const PlayerInventory& current = *game.inventory;
  // Null when the selected slot lies outside the hotbar or is empty, so the lock check is then
  // made with no item.
  const ItemStack* held = current.selected_slot < kHotbarSlots && current.main[current.selected_slot]
                              ? &*current.main[current.selected_slot]
                              : nullptr;
  std::optional<ItemTags> tags;
  if (game.installed.recipes) tags = ItemTags::of(**game.installed.recipes);
  const ItemRegistry* registry = game.installed.item_registry ? game.installed.item_registry->get() : nullptr;
  // Points into the local optional above, which must stay alive until both locks have been read.
  const ItemTags* active_tags = tags ? &*tags : nullptr;
  // A lock that cannot be read refuses silently, unlike one that is read and found shut, which
  // leads to the feedback below.
  const Result<bool> used_opens = saved_chest::read_lock(record, held, spectator, active_tags, registry);
  if (!used_opens) return false;
  bool partner_opens = true;
  if (partner) {
    const Result<bool> opens = saved_chest::read_lock(partner->second, held, spectator, active_tags, registry);
    if (!opens) return false;
    partner_opens = *opens;
  }
  if (!*used_opens || !partner_opens) {
    chest_access::chest_locked_feedback(game.driver.ticks_completed, game.queues, game.chests, *at,
                                        partner ? std::optional<IVec3>(partner->first) : std::nullopt,
                                        chest_access::chest_title(*first.block_entity, second));
    return false;
  }

  // Loot draws from a copy of the world random and collects its sequence states aside, so a
  // failure in the second half also discards the draws of the first.
  StagedSequences staged;
  Lcg48Random working = game.randoms.world_random;
  // Goes in screen order rather than starting from the used half, because both halves draw from
  // the same working random and the order decides their results.
  for (SavedChest* half : {&first, second}) {
    if (half == nullptr) continue;
    // Identity with the used record selects the generator, since the used half may be either first
    // or second.
    if (half == &record ? !generate_chest_loot(ChestLootReads(game), *half, staged, working)
                        : !generate_partner_loot(ChestLootReads(game), *half, staged, working))
      return false;
  }

  // The screen opens on a clone, so a refusal leaves the player's inventory untouched.
  PlayerInventory opened = current.clone();
  const bool accepted =
      second ? opened.open_container_with_items(first_at, *second_at, screen_slots(first), screen_slots(*second))
             : opened.open_chest(first_at, screen_slots(first));
  if (!accepted) return false;
  // The commit starts here; no step after it returns false.
  game.randoms.world_random = working;
  opened.set_container_name(chest_access::chest_title(*first.block_entity, second));
  PlayerInventory::make_mut(game.inventory) = std::move(opened);

  // For a single chest the second position is only a filler: its record pointer is null and both
  // loops skip it.
  const std::array<std::pair<IVec3, SavedChest*>, 2> halves{std::pair{first_at, &first},
                                                            std::pair{second_at.value_or(first_at), second}};
  // Must run before the next loop, which moves the records away.
  for (const auto& [half_at, half] : halves) {
    if (half != nullptr && saved_chest::is_changed(*half)) game.chests.changed_chunks.insert(chunk_of(half_at));
  }
  // Stored even when nothing changed, because close_chest treats an open container without a
  // record as fatal.
  for (const auto& [half_at, half] : halves) {
    if (half != nullptr) game.chests.records.insert_or_assign(half_at, std::move(*half));
  }

  BlockChangeContext change(game);
  const ChestAccessRecords access(change.writes(), game);
  chest_access::play_chest_sound(access, first_at, second_at, true);
  // A spectator neither triggers sensors nor powers a trapped chest; the sound makes the same
  // check itself.
  if (!spectator) {
    chest_access::emit_container_event(access, first_at, true);
    chest_access::update_trapped_chest(access, first_at, true);
    if (second_at) {
      chest_access::emit_container_event(access, *second_at, true);
      chest_access::update_trapped_chest(access, *second_at, true);
    }
  }

  if (!staged.empty()) {
    auto& captured = game.setup.random_sequences;
    // The chest is already open by now, so a missing source or a rejected identifier can no longer
    // be a refusal and is fatal instead.
    if (!captured || !*captured) fatal("a staged sequence has a source");
    RandomSequences& sequences = (*captured)->first;
    for (const auto& [id, state_after] : staged) {
      if (!sequences.store(id.to_string(), state_after)) fatal("validated random sequence identifier");
    }
  }
  return true;
}

// Has three outcomes: an error for a block or record that cannot be used, an empty optional when
// the block is no chest or has no saved entity, and otherwise a copy of the record. Changes to
// that copy count only once the caller stores it.
Result<std::optional<SavedChest>> chest_access::load_chest_record(const BlockReads& reads, const ChestState& chests,
                                                                  const IVec3& position, bool allow_pending_loot) {
  const auto [loaded, state, traits] = chest_block_at(reads, position);
  if (!loaded || state == nullptr) return fail("chest block is not loaded");
  if (!traits.has(BlockFlag::Chest)) return std::optional<SavedChest>{};
  const std::optional<std::string_view> facing = property(*state, "facing");
  const std::optional<std::string_view> waterlogged = property(*state, "waterlogged");
  if (!facing || (*facing != "north" && *facing != "south" && *facing != "west" && *facing != "east") || !waterlogged ||
      (*waterlogged != "true" && *waterlogged != "false"))
    return fail("unsupported chest block state");
  const std::optional<std::string_view> type = property(*state, "type");
  if (!type || (*type != "single" && *type != "left" && *type != "right")) return fail("unsupported chest type");

  const auto held = chests.records.find(position);
  // For a chest marked as placed the session record is the only source, so the chunk's saved
  // entities are not consulted and a missing record is an error.
  if (chests.placed.contains(position)) {
    if (held == chests.records.end()) return fail("placed chest data is unavailable");
    const NbtTag* id = held->second.block_entity->compound_get("id");
    if (id == nullptr || id->string() == nullptr || !tarn::eq_str(*id->string(), state->name))
      return fail("placed chest block entity does not match its block");
    return std::optional<SavedChest>(held->second);
  }

  const ChunkPos chunk = chunk_of(position);
  const BlockEntityData* entities = reads.world.world->chunk_block_entities(chunk);
  if (entities == nullptr) return fail("block entity chunk is unavailable");
  std::optional<SavedChest> saved = LOAM_TRY(read_chest_block_entities(*entities, chunk.x, chunk.z, position, true));
  if (saved) {
    const NbtTag* id = saved->block_entity->compound_get("id");
    // A saved id may be written with or without the namespace: for a block named
    // "voxelmoor:chest", both that and "chest" match. The cut relies on the block name starting
    // with that prefix.
    const std::string_view bare = std::string_view(state->name).substr(std::string_view("voxelmoor:").size());
    if (id == nullptr || id->string() == nullptr ||
        (!tarn::eq_str(*id->string(), state->name) && !tarn::eq_str(*id->string(), bare)))
      return fail("chest block entity does not match its block type");
  }
  // The chunk's entity must still equal the one the record was made from. Closing a chest replaces
  // only the record's items, so its stored entity stays usable for this comparison, and the record
  // with the newer items is returned.
  if (held != chests.records.end()) {
    // Bitwise: a saved value holding a NaN still equals itself, so the chest opens again.
    if (!saved || !block_entity_equal(*saved->block_entity, *held->second.block_entity))
      return fail("saved chest source changed while the session was active");
    return std::optional<SavedChest>(held->second);
  }
  if (!saved) return std::optional<SavedChest>{};
  // Reached only without a session record, so a record already held is returned whatever this flag
  // says.
  if (saved->pending_loot && !allow_pending_loot) return fail("chest loot table must be generated first");
  return saved;
}

void chest_access::close_chest(const ChestAccessRecords& access) {
  const PlayerInventory& current = *access.inventory;
  // Checked through the const reference, so the inventory is not made mutable when there is no
  // container to close.
  if (has_screen(current.screen) || !current.container) return;
  PlayerInventory& inv = PlayerInventory::make_mut(access.inventory);
  OpenContainer container = std::move(*inv.container);
  // Moving from the optional leaves it engaged, so it has to be reset for the container to count
  // as closed.
  inv.container.reset();
  ++inv.revision;

  const IVec3 first = container.position;
  const std::optional<IVec3> second = container.second_position;
  chest_access::play_chest_sound(access, first, second, false);
  chest_access::emit_container_event(access, first, false);
  // Needs no spectator check: a chest opened by a spectator was never entered in the open set, so
  // nothing is erased and no lamp is updated. A player who became a spectator meanwhile still has
  // the entry cleared.
  chest_access::update_trapped_chest(access, first, false);
  if (second) {
    chest_access::emit_container_event(access, *second, false);
    chest_access::update_trapped_chest(access, *second, false);
  }

  std::set<ChunkPos> touched;
  // The container holds the halves one after the other, so slot i of the second half is container
  // slot kSavedChestSlots + i. Slots past the container's end are written back empty.
  const auto write_back = [&](const IVec3& position, std::size_t offset) {
    const auto record = access.chests.records.find(position);
    if (record == access.chests.records.end()) fatal("opened chest has an owner");
    ChestSlots slots;
    for (std::size_t i = 0; i < kSavedChestSlots; ++i) {
      if (offset + i < container.slots.size()) slots[i] = container.slots[offset + i];
    }
    // With equal items the chunk is not touched, and its changed mark stays as it was.
    if (slots == record->second.items) return;
    record->second.items = std::move(slots);
    touched.insert(chunk_of(position));
  };
  write_back(first, 0);
  if (second) write_back(*second, kSavedChestSlots);
  // Runs after both write-backs and looks at the whole chunk, since another chest there may still
  // differ from its saved state. If the player put everything back and no other chest has changed,
  // the mark is removed. Halves in one chunk are handled once, halves across a border separately.
  for (const ChunkPos& chunk : touched) {
    if (chunk_has_changed_chest(access.chests.records, chunk.x, chunk.z)) {
      access.chests.changed_chunks.insert(chunk);
    } else {
      access.chests.changed_chunks.erase(chunk);
    }
  }
}

}  // namespace loam
