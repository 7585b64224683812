/*
 * Loads the record behind a chest block and carries out what opening and closing a chest does to
 * the world: sound, container events and the lamps round a trapped chest. chest_block_at is the
 * shared way to the block, and gives no state unless its chunk is loaded. load_chest_record
 * reconciles the block, the chunk's saved block entities and the session's chest_records.
 * close_chest takes the container out of the inventory, triggers the effects for one or both
 * halves, then writes the slots back into chest_records and updates changed_chest_chunks.
 */
#include "session/blocks/chest_access.h"

#include <array>
#include <string>
#include <utility>

#include "core/error.h"
#include "session/blocks/block_entities.h"
#include "session/blocks/block_loot.h"
#include "session/game/loaded_game.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::uint8_t kSpectatorMode = 3;

bool is_chest_name_of(const BlockState* state) {
  return state != nullptr && (state->name == "voxelmoor:chest" || state->name == "voxelmoor:trapped_chest");
}

std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

// Moves the block's middle half the distance to the partner: x = 10 with a partner at 11 gives
// 10.5 + 0.5 = 11.0. The partner is widened to double before subtracting, so the difference cannot
// overflow an integer.
DVec3 chest_centre(const IVec3& position, const std::optional<IVec3>& partner) {
  DVec3 centre{position.x + 0.5, position.y + 0.5, position.z + 0.5};
  if (partner) {
    centre[0] += (static_cast<double>(partner->x) - position.x) * 0.5;
    centre[1] += (static_cast<double>(partner->y) - position.y) * 0.5;
    centre[2] += (static_cast<double>(partner->z) - position.z) * 0.5;
  }
  return centre;
}

// (loaded, state) at a world position under the full-chunk rule.
std::pair<bool, const BlockState*> chest_block_at(const LoadedGame& game, const IVec3& position) {
  const std::optional<IVec3> relative = game.relative_position(position);
  if (!relative) return {false, nullptr};
  const auto [loaded, id] = game.full_chunk_block_at(*relative);
  return {loaded, loaded ? game.world.world->state(id) : nullptr};
}

}  // namespace

namespace chest_access {

// For a double chest, position must be the half whose type is "right" and partner the other one;
// the opposite order is silent, so a pair sounds once.
void play_chest_sound(LoadedGame& game, const IVec3& position, const std::optional<IVec3>& partner, bool open) {
  if (game.player.game_mode == kSpectatorMode) return;
  const auto [loaded, state] = chest_block_at(game, position);
  if (!loaded || !is_chest_name_of(state)) return;
  if (property(*state, "type") != std::optional<std::string_view>(partner ? "right" : "single")) return;
  const DVec3 centre = chest_centre(position, partner);
  Lcg48Random& random = game.randoms.world_random;
  const std::uint64_t next = (random.state() * Lcg48Random::kMultiplier + Lcg48Random::kAddend) & Lcg48Random::kMask;
  // Reached only after the early returns, so a call that makes no sound leaves the world's random
  // state as it was.
  random = Lcg48Random::from_state(next);
  // The upper bits of the new state become a fraction below 1, which is scaled to a pitch from 0.9
  // to about 1.0: a fraction of 0.5 gives 0.95.
  const float pitch = static_cast<float>(next >> 24) * 0x1p-24f * 0.1f + 0.9f;
  const std::uint64_t sequence = game.queues.next_serial();
  game.queues.chest_sounds.push(ChestSound{centre[0], centre[1], centre[2], game.driver.ticks_completed, sequence,
                                           pitch, open ? std::uint8_t{1} : std::uint8_t{0}});
}

void emit_container_event(LoadedGame& game, const IVec3& position, bool open) {
  // With no sensors present the event is skipped before any block is read.
  if (game.player.game_mode == kSpectatorMode || game.residency.sculk.sensors.empty()) return;
  const auto [loaded, state] = chest_block_at(game, position);
  if (!loaded || !is_chest_name_of(state)) return;
  const std::optional<IVec3> relative = game.relative_position(position);
  if (!relative) return;
  game.services.blocks->emit_player_block_event(game, open ? "voxelmoor:container_open" : "voxelmoor:container_close",
                                                *relative);
}

// open_trapped_chests remembers which chests are open, so the neighbours are updated only when
// that changes: opening the same position twice updates them once.
void update_trapped_chest(LoadedGame& game, const IVec3& position, bool open) {
  const auto [loaded, state] = chest_block_at(game, position);
  const bool trapped = loaded && state != nullptr && state->name == "voxelmoor:trapped_chest";
  if (open) {
    if (!trapped || !game.open_trapped_chests.insert(position).second) return;
  } else {
    // The erase must stay on the left of the test: it then runs even when the block is no longer a
    // trapped chest, and no stale entry blocks a later opening.
    if (game.open_trapped_chests.erase(position) == 0 || !trapped) return;
  }
  const std::optional<IVec3> p = game.relative_position(position);
  if (!p) fatal("open chest lies within the world's range");
  static constexpr std::array<IVec3, 6> kAround{IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                                IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};
  const auto update_round = [&](const IVec3& centre) {
    for (const IVec3& d : kAround) {
      IVec3 n;
      // A neighbour outside the integer range is left out, and the remaining directions are still
      // visited.
      if (__builtin_add_overflow(centre.x, d.x, &n.x) || __builtin_add_overflow(centre.y, d.y, &n.y) ||
          __builtin_add_overflow(centre.z, d.z, &n.z))
        continue;
      game.services.blocks->update_redstone_lamp(game, n);
    }
  };
  // Two rounds are needed, one about the chest and one about the block below it, so lamps that
  // touch only the lower block are updated as well.
  update_round(*p);
  IVec3 below = *p;
  if (__builtin_sub_overflow(p->y, 1, &below.y)) return;
  update_round(below);
}

}  // namespace chest_access

// Three outcomes: an error when the chest cannot be read or its data disagree, an empty optional
// when there is no chest block or no record for it, and otherwise the record.
Result<std::optional<SavedChest>> LoadedGame::load_chest_record(const IVec3& position, bool allow_pending_loot) const {
  const auto [loaded, state] = chest_block_at(*this, position);
  if (!loaded || state == nullptr) return fail("chest block is not loaded");
  if (!is_chest_name_of(state)) return std::optional<SavedChest>{};
  const std::optional<std::string_view> facing = property(*state, "facing");
  const std::optional<std::string_view> waterlogged = property(*state, "waterlogged");
  if (!facing || (*facing != "north" && *facing != "south" && *facing != "west" && *facing != "east") || !waterlogged ||
      (*waterlogged != "true" && *waterlogged != "false"))
    return fail("unsupported chest block state");
  const std::optional<std::string_view> type = property(*state, "type");
  if (!type || (*type != "single" && *type != "left" && *type != "right")) return fail("unsupported chest type");

  const auto held = chest_records.find(position);
  // A chest placed in this session lives only in chest_records, so the chunk's saved block
  // entities are not consulted. Its id must equal the block's full name.
  if (placed_chests.contains(position)) {
    if (held == chest_records.end()) return fail("placed chest data is unavailable");
    const NbtTag* id = held->second.block_entity->compound_get("id");
    if (id == nullptr || id->string() == nullptr || !tarn::eq_str(*id->string(), state->name))
      return fail("placed chest block entity does not match its block");
    return std::optional<SavedChest>(held->second);
  }

  const ChunkPos chunk = chunk_of(position);
  const BlockEntityData* entities = world.world->chunk_block_entities(chunk);
  if (entities == nullptr) return fail("block entity chunk is unavailable");
  std::optional<SavedChest> saved = LOAM_TRY(read_chest_block_entities(*entities, chunk.x, chunk.z, position, true));
  if (saved) {
    const NbtTag* id = saved->block_entity->compound_get("id");
    // Saved data may name the chest with or without the namespace: both "voxelmoor:chest" and
    // "chest" match. Cutting off the prefix is valid because is_chest_name_of accepted the name
    // above.
    const std::string_view bare = std::string_view(state->name).substr(std::string_view("voxelmoor:").size());
    if (id == nullptr || id->string() == nullptr ||
        (!tarn::eq_str(*id->string(), state->name) && !tarn::eq_str(*id->string(), bare)))
      return fail("chest block entity does not match its block type");
  }
  if (held != chest_records.end()) {
    // Bitwise: a saved value holding a NaN still equals itself, so the chest opens again.
    if (!saved || !block_entity_equal(*saved->block_entity, *held->second.block_entity))
      return fail("saved chest source changed while the session was active");
    // The session's record wins over the saved one because it carries item changes made since
    // loading; the comparison above only confirms that its source is still the same.
    return std::optional<SavedChest>(held->second);
  }
  if (!saved) return std::optional<SavedChest>{};
  // Applies only to a chest the session holds no record for yet; the caller opts in when it will
  // generate the loot itself.
  if (saved->pending_loot && !allow_pending_loot) return fail("chest loot table must be generated first");
  return saved;
}

void LoadedGame::close_chest() {
  const PlayerInventory& current = *inventory;
  if (has_screen(current.screen) || !current.container) return;
  PlayerInventory& inv = PlayerInventory::make_mut(inventory);
  // The container leaves the inventory before the effects below run, so they already see the chest
  // as closed.
  OpenContainer container = std::move(*inv.container);
  inv.container.reset();
  ++inv.revision;

  const IVec3 first = container.position;
  const std::optional<IVec3> second = container.second_position;
  chest_access::play_chest_sound(*this, first, second, false);
  chest_access::emit_container_event(*this, first, false);
  chest_access::update_trapped_chest(*this, first, false);
  if (second) {
    chest_access::emit_container_event(*this, *second, false);
    chest_access::update_trapped_chest(*this, *second, false);
  }

  std::set<ChunkPos> touched;
  // The container lists the first chest's slots and then the second's, so offset selects the half.
  // Slots beyond the container's end are written as empty.
  const auto write_back = [&](const IVec3& position, std::size_t offset) {
    const auto record = chest_records.find(position);
    if (record == chest_records.end()) fatal("opened chest has an owner");
    ChestSlots slots;
    for (std::size_t i = 0; i < kSavedChestSlots; ++i) {
      if (offset + i < container.slots.size()) slots[i] = container.slots[offset + i];
    }
    // An untouched chest is not counted as changed, so merely looking into it does not mark its
    // chunk.
    if (slots == record->second.items) return;
    record->second.items = std::move(slots);
    touched.insert(chunk_of(position));
  };
  write_back(first, 0);
  if (second) write_back(*second, kSavedChestSlots);
  // Runs after both halves are written, since they may share a chunk. A chunk is also unmarked
  // here when its chests no longer differ, as when moved items have been put back.
  for (const ChunkPos& chunk : touched) {
    if (chunk_has_changed_chest(chest_records, chunk.x, chunk.z)) {
      changed_chest_chunks.insert(chunk);
    } else {
      changed_chest_chunks.erase(chunk);
    }
  }
}

}  // namespace loam
