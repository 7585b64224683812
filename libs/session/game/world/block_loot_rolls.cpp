/*
 * Rolls block loot, spawns the stacks, and breaks banners and chests from their first checks to
 * their drops. A roll works on a copy of a random state, writes the advanced copy into the game on
 * success and returns the earlier state, so restoring that state undoes the roll. The destroy
 * functions use this as a preflight: they roll, restore, plan and commit the block change, and a
 * player's break then rolls again for the real drops. Checks that can refuse the break come before
 * the commit; after it, a failed player roll costs only the drops and leaves a warning.
 */
#include "session/game/world/block_loot_rolls.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>

#include "core/checked_position.h"
#include "core/error.h"
#include "gamedata/loot/block_loot.h"
#include "resources/resource_id.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/records/block_loot.h"
#include "session/entities/block_loot_drops.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/world/block_change_cascade.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/component_patch.h"
#include "session/items/item_readers.h"
#include "world/collision.h"

namespace loam {
namespace {

// The namespace and path joined by a colon form the key for finding, drawing from and storing a
// sequence: ns "a" with path "b/c" gives "a:b/c". All three uses must share this form, or a roll
// would advance one entry and stage another.
std::string sequence_text(const ResourceId& id) { return id.ns + ":" + id.path; }

// Draws one roll from the world random or the table's named sequence. The advance is written into the
// game only when the roll succeeded; the state before it goes back as the staged state.
template <typename Roll>
Result<BlockLootRoll> roll_from_source(const BlockLootContext& loot, const std::optional<ResourceId>& sequence,
                                       Roll&& roll) {
  // A table that names no sequence draws from the world random, which other game rules draw from
  // as well.
  if (!sequence) {
    // The roll runs on a copy, so an error returned from it leaves the world random where it was.
    Lcg48Random copy = loot.world_random;
    RandomSourceOf<Lcg48Random> source(copy);
    std::vector<ItemStack> stacks = LOAM_TRY(roll(static_cast<RandomSource&>(source)));
    // Has to be read before the copy is written back; taken afterwards, it would stage the
    // advanced state and restoring it would undo nothing.
    const Lcg48Random before = loot.world_random;
    loot.world_random = copy;
    return BlockLootRoll{std::move(stacks), before};
  }
  // Two levels can be empty here, and both are tested before the pair inside is used: its first
  // part holds the sequences, its second is the number handed to `state_for`.
  auto& captured = loot.random_sequences;
  if (!captured || !*captured) return fail("world random sequences unavailable");
  RandomSequences& sequences = (*captured)->first;
  const std::string id = sequence_text(*sequence);
  // Taken before `store` replaces the entry, as this is what a restore puts back.
  SequenceChange before = LOAM_TRY(sequences.find(id));
  SequenceState state = LOAM_TRY(sequences.state_for(id, static_cast<std::int64_t>((*captured)->second)));
  RandomSourceOf<SequenceState> source(state);
  std::vector<ItemStack> stacks = LOAM_TRY(roll(static_cast<RandomSource&>(source)));
  // Reached only when the roll succeeded. If storing fails, the caller gets the error and no
  // stacks, so loot is not handed out without its advance.
  LOAM_TRY(sequences.store(id, state));
  return BlockLootRoll{std::move(stacks), std::move(before)};
}

// Returns a copy of the selected main slot, or nothing when the slot number is outside the main
// inventory. Because it is a copy, wear applied to the inventory later does not change the tool a
// final roll sees.
std::optional<ItemStack> selected_stack(const PlayerInventory& inventory) {
  if (inventory.selected_slot >= kMainSlots) return std::nullopt;
  return inventory.main[inventory.selected_slot];
}

// The rolls after the block is gone meet a random state that wear, cascade drops and scattered
// contents have moved since the preflight: a failure there drops nothing and is reported.
std::optional<BlockLootRoll> final_roll_or_warning(GameMessages& messages, Result<BlockLootRoll> roll,
                                                   std::string_view name) {
  if (roll) return std::move(*roll);
  messages.warnings.push_back(fmt::format("block loot for {}: {}", name, roll.error().to_string()));
  return std::nullopt;
}

}  // namespace

// The tool, the tables, the state and the table's sequence are all resolved before a random state
// is touched, so a failure in one of them costs no draw.
Result<BlockLootRoll> roll_block_loot(const BlockLootContext& loot, BlockStateId state,
                                      const std::optional<ItemStack>& tool, bool player) {
  const ToolContext context = LOAM_TRY(loam::items::tool_context(tool ? &*tool : nullptr));
  if (!loot.installed.block_loot_tables) return fail("block loot table unavailable");
  const Shared<BlockLootTables> tables = *loot.installed.block_loot_tables;
  const BlockState* s = loot.world.world->state(state);
  if (s == nullptr) return fail("block state is not in the registry");
  // The state is copied out, and the roll below uses this copy instead of the pointer into the
  // registry.
  const BlockState block = *s;
  const std::optional<ResourceId> sequence = LOAM_TRY(block_loot::random_sequence_of(*tables, block.name));
  return roll_from_source(loot, sequence, [&](RandomSource& random) -> Result<std::vector<ItemStack>> {
    // A player's roll must first pass a test of the table's entries against the tool. The test
    // comes before the first draw, and its error passes through `roll_from_source`, which then
    // stores no advance.
    if (player) {
      const ResourceId id = LOAM_TRY(ResourceId::parse(block.name));
      if (!block_loot::test_entries_without_components(*tables, id, context))
        return fail("unsupported player block loot");
    }
    const std::vector<LootDrop> drops =
        LOAM_TRY(block_loot::roll_drops(*tables, block.name, block.properties, context, player, &random));
    return block_loot::drops_to_stacks(drops);
  });
}

// Turns each rolled drop and its component compound into a stack. One drop that cannot become a
// stack fails the whole roll, so a caller never gets part of the loot.
Result<std::vector<ItemStack>> roll_block_loot_with_tool(const LoadedWorld& world, std::string_view block_name,
                                                         BlockStateId state, const std::optional<ItemStack>& tool,
                                                         bool player, const NbtTag& components,
                                                         const BlockLootTables& tables, RandomSource& random) {
  std::optional<LootBlockState> origin;
  // An id the world does not know leaves `origin` empty and the roll goes on, whereas
  // `roll_block_loot` fails for such an id.
  if (const BlockState* s = world.state(state)) origin = LootBlockState{s->name, s->properties};
  const RolledBlockLoot rolled = LOAM_TRY(items::roll_block_loot_with_tool(block_name, origin, tool ? &*tool : nullptr,
                                                                           player, components, &tables, random));
  std::vector<ItemStack> stacks;
  // `drops` and `compounds` run in parallel: the compound at index i belongs to the drop at index
  // i, so a skipped drop must not shift the index.
  for (std::size_t i = 0; i < rolled.drops.size(); ++i) {
    const LootDrop& drop = rolled.drops[i];
    // A zero count is a valid result that yields nothing; it is skipped before the item check so
    // that it cannot fail the roll.
    if (drop.count == 0) continue;
    const std::string id = drop.item.to_string();
    const PatchCheck check = item_prototype(id, rolled.compounds[i]);
    // The count is unsigned and is compared before the cast to a signed 32-bit number. A count of
    // 3,000,000,000 exceeds 2,147,483,647, so no stack is made and the roll fails below.
    std::optional<ItemStack> stack =
        check.accepted && drop.count <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
            ? ItemStack::make(id, static_cast<std::int32_t>(drop.count), check.max_stack_size, rolled.compounds[i])
            : std::nullopt;
    if (!stack) return fail("unsupported block loot item");
    stacks.push_back(std::move(*stack));
  }
  return stacks;
}

// Splits the stacks into drops and compounds for the item code. The two lists grow together, so
// equal indexes keep meaning the same stack.
void drop_block_loot(const BlockLootContext& loot, const IVec3& position, std::optional<IVec3> face,
                     std::vector<ItemStack> stacks) {
  std::vector<LootDrop> drops;
  std::vector<NbtTag> compounds;
  bool block_entity_data = false;
  for (ItemStack& stack : stacks) {
    Result<ResourceId> id = ResourceId::parse(stack.id);
    // Stacks with an unreadable id or no items are passed over without a report. The count test
    // also guards the unsigned cast below, where -1 would become 4,294,967,295.
    if (!id || stack.count <= 0) continue;
    LootDrop drop;
    drop.item = std::move(*id);
    drop.count = static_cast<std::uint32_t>(stack.count);
    drops.push_back(std::move(drop));
    // Has to be looked at before the components are moved into `compounds`. A single stack with a
    // non-empty compound is enough for the whole list to be handed over.
    const NbtCompound* compound = stack.components.compound();
    block_entity_data = block_entity_data || (compound && !compound->entries.empty());
    compounds.push_back(std::move(stack.components));
  }
  // Only the paths that keep block-entity data hand over compounds; the others take the item
  // defaults' maximum.
  items::drop_block_loot(loot.items, position, face ? std::optional(DropFace{*face}) : std::nullopt, drops,
                         block_entity_data ? &compounds : nullptr, loot.block_drops, loot.world_random);
}

void drop_block_loot_for_change(const BlockLootContext& loot, const IVec3& position, std::string_view block_name) {
  items::drop_block_loot_for_change(loot.items, position, block_name, loot.block_drops,
                                    installed_loot_tables(loot.installed));
}

// Rolls with the block entity's components applied. The table's sequence is found first, so a
// failure there leaves the random states alone.
Result<BlockLootRoll> roll_block_entity_loot(const BlockLootContext& loot, std::string_view block_name,
                                             BlockStateId state, const std::optional<ItemStack>& tool, bool player,
                                             const NbtTag& components) {
  if (!loot.installed.block_loot_tables) return fail("block loot table unavailable");
  const Shared<BlockLootTables> tables = *loot.installed.block_loot_tables;
  const std::string name(block_name);
  const std::optional<ResourceId> sequence = LOAM_TRY(block_loot::random_sequence_of(*tables, name));
  return roll_from_source(loot, sequence, [&](RandomSource& random) {
    // An installed roll replaces only the drawing of the stacks. It still runs inside
    // `roll_from_source`, so its advance is stored and staged like that of the built-in roll.
    if (loot.rolls.block_entity)
      return loot.rolls.block_entity(*loot.world.world, name, state, tool, player, components, *tables, random);
    return roll_block_loot_with_tool(*loot.world.world, name, state, tool, player, components, *tables, random);
  });
}

// Undoes one roll by putting back the state it staged. The earlier state is written back whole, so
// draws made from the same source since that roll are forgotten too; restore before anything else
// draws.
void restore_staged_random(SetupState& setup, GameRandoms& randoms, StagedRandom staged) {
  if (Lcg48Random* before = std::get_if<Lcg48Random>(&staged)) {
    randoms.world_random = *before;
    return;
  }
  auto& captured = setup.random_sequences;
  // A staged sequence change comes from a roll that found the sequences captured, so their absence
  // here means the state is broken and the game stops.
  if (!captured || !*captured) fatal("staged random sequence has a source");
  (*captured)->first.apply_entry(std::get<SequenceChange>(std::move(staged)));
}

// Breaks a banner for a player or for the world. Until the commit, each failed check returns and
// leaves the banner standing.
void destroy_banner(const BlockDestroyRecords& r, const IVec3& relative, BlockStateId id, bool by_player) {
  const std::optional<IVec3> at = r.access.writes.reads().absolute_position(relative);
  const BlockState* s = r.access.writes.world.world->state(id);
  if (!at || s == nullptr || !collision::banner_props(*s, r.access.writes.world.world->traits(id))) return;
  const IVec3 p = *at;
  // Copied because the name is needed for the final roll, after the commit and the world's own
  // changes.
  const std::string name = s->name;
  const ChunkPos chunk = chunk_of(p);
  const BlockEntityData* current = r.access.writes.world.world->chunk_block_entities(chunk);
  if (current == nullptr) return;

  // Three results are told apart: an error refuses the break, an empty value is a banner without a
  // block entity, and a value is the entity as it is now.
  Result<std::optional<NbtTag>> e1 = banner_block_entity_at(*current, chunk.x, chunk.z, p);
  if (!e1) return;
  // The chunk's data without this banner is built now, so that a failure to remove the entity
  // stops the break before the block has changed.
  std::optional<BlockEntityData> new_record;
  if (*e1) {
    auto removed = remove_banner_block_entity(*current, chunk.x, chunk.z, p);
    if (!removed) return;
    new_record = std::move(removed->first);
  }
  // A banner that is not listed as placed must agree with the world's own record for the chunk:
  // both lack an entity, or both hold equal ones. Otherwise the break is refused.
  const bool placed = r.access.writes.changes.placed_banner_entities.contains(p);
  if (!placed) {
    const auto saved = r.access.writes.world.world->block_entities.find(chunk);
    if (saved == r.access.writes.world.world->block_entities.end()) return;
    const Result<std::optional<NbtTag>> e0 = banner_block_entity_at(saved->second, chunk.x, chunk.z, p);
    // Once both are known to be present or both absent, testing `e0` alone is enough to
    // dereference both on the next line.
    if (!e0 || e0->has_value() != e1->has_value()) return;
    if (*e0 && !block_entity_equal(**e0, **e1)) return;
  }

  const bool creative = r.harm.player.game_mode == GameMode::Creative;
  std::optional<ItemStack> held;
  std::optional<ToolEvaluation> evaluation;
  if (by_player) {
    held = selected_stack(*r.harm.inventory);
    evaluation = block_breaking::evaluate_held_tool(r.access.writes.installed, name, held,
                                                    BlockMiningClass{kBannerMiningClass, 0, 0});
  }
  // A break by the world always rolls loot and a creative player's never does. Another player
  // needs a tool evaluation to break the banner at all, and one that is correct for drops to get
  // loot: with `correct_for_drops` false the banner breaks and drops nothing.
  bool loot = true;
  if (by_player) {
    if (!creative && !evaluation) return;
    loot = !creative && evaluation && evaluation->correct_for_drops;
  }

  NbtTag components;
  std::optional<BlockLootRoll> final_roll;
  if (loot) {
    Result<NbtTag> k = banner_loot_components(*e1 ? &**e1 : nullptr);
    if (!k || !items::check_block_loot(name, *k, installed_loot_tables(r.access.writes.installed))) return;
    components = std::move(*k);
    // The preflight shows that the loot can be rolled while refusing is still possible. Its
    // advance is taken back at once, so the check leaves no trace in the random state.
    Result<BlockLootRoll> preflight = roll_block_entity_loot(r.loot, name, id, held, by_player, components);
    if (!preflight) return;
    restore_staged_random(r.setup, r.harm.randoms, std::move(preflight->staged));
    if (!by_player) {
      // Nothing has moved the random state since the preflight: the same roll must succeed.
      Result<BlockLootRoll> roll = roll_block_entity_loot(r.loot, name, id, std::nullopt, false, components);
      if (!roll) fatal("preflighted banner loot remains evaluable");
      final_roll = std::move(*roll);
    }
  }

  BlockChange plan = pipeline::plan(r.plan, relative, r.access.writes.blocks.air, true, true);
  // An empty plan means no change to commit. A world break has already advanced the random state
  // for its final roll, so that is undone; a player's preflight was restored earlier.
  if (plan.empty()) {
    if (final_roll) restore_staged_random(r.setup, r.harm.randoms, std::move(final_roll->staged));
    return;
  }
  // Emitted while the banner still stands, since the commit that replaces it with air comes next.
  if (by_player) game_events::emit_player_block_event(r.access.events, "voxelmoor:block_destroy", relative);
  pipeline::commit(r.access.writes, relative, r.access.writes.blocks.air, true, std::move(plan));

  // Only a banner that was not placed needs its removal recorded. One that was placed and then
  // broken just leaves the placed set. The entity is moved out here, so `e1` must not be read
  // further down.
  if (!placed && *e1) r.access.writes.changes.removed_banner_entities[p] = std::move(**e1);
  r.access.writes.changes.placed_banner_entities.erase(p);
  if (new_record) r.access.writes.world.world.make_mut().block_entity_overrides[chunk] = std::move(*new_record);

  if (by_player) {
    // A creative player may have no evaluation, which counts as no wear.
    const std::uint32_t wear = evaluation ? evaluation->damage_per_block : 0;
    if (!creative && wear != 0)
      block_breaking::wear_item_in_slot(r.harm, ItemSlotKind::Main, r.harm.inventory->selected_slot, wear);
    // Rolls with `held`, copied before the wear, so the tool's state at the moment of the break
    // decides the loot.
    if (loot)
      final_roll = final_roll_or_warning(r.harm.messages,
                                         roll_block_entity_loot(r.loot, name, id, held, true, components), name);
  }
  if (final_roll) drop_block_loot(r.loot, p, std::nullopt, std::move(final_roll->stacks));
}

// Breaks a chest for the player. The contents scatter whatever the game mode or tool; only the
// chest's own loot depends on them.
void destroy_chest(const BlockDestroyRecords& r, const IVec3& relative, BlockStateId id) {
  const std::optional<IVec3> at = r.access.writes.reads().absolute_position(relative);
  const BlockState* s = r.access.writes.world.world->state(id);
  if (!at || s == nullptr) return;
  const IVec3 p = *at;
  const BlockState state = *s;

  // A container still attached to this chest holds the player's edits: write them back first, so
  // the record is never removed under it and the chest breaks with what the player left in it.
  if (r.access.inventory->container && (r.access.inventory->container->position == p ||
                                        r.access.inventory->container->second_position == std::optional(p)))
    chest_access::close_chest(r.access);

  Result<std::optional<SavedChest>> loaded =
      chest_access::load_chest_record(r.access.writes.reads(), r.access.chests, p, false);
  // Without a readable record the chest stays, because its contents could not be scattered.
  if (!loaded || !*loaded) return;
  SavedChest record = std::move(**loaded);

  // A chest whose type is missing or anything but "single" is treated as half of a pair, and the
  // break is refused unless its partner is found and matches.
  const auto type = state.properties.find("type");
  std::optional<std::pair<IVec3, BlockStateId>> partner;
  if (type == state.properties.end() || type->second != "single") {
    const std::optional<IVec3> offset = collision::chest_props(state, r.access.writes.world.world->traits(id));
    if (!offset) return;
    const std::optional<IVec3> partner_relative = checked_add(relative, *offset);
    const std::optional<IVec3> partner_world = checked_add(p, *offset);
    if (!partner_relative || !partner_world) return;
    const auto [loaded_partner, partner_id] = r.access.writes.reads().full_chunk_block_at(*partner_relative);
    const BlockState* other = r.access.writes.world.world->state(partner_id);
    if (!loaded_partner || other == nullptr || other->name != state.name) return;
    const auto facing = state.properties.find("facing");
    const auto other_facing = other->properties.find("facing");
    // Both halves must have a facing or both lack one. This has to come first, as the next line
    // reads the partner's facing once this chest has one.
    if ((facing == state.properties.end()) != (other_facing == other->properties.end())) return;
    if (facing != state.properties.end() && facing->second != other_facing->second) return;
    const std::optional<IVec3> back = collision::chest_props(*other, r.access.writes.world.world->traits(partner_id));
    // The partner must point back at this chest: an offset of (1, 0, 0) here needs (-1, 0, 0)
    // there.
    if (!back || *back != IVec3{-offset->x, -offset->y, -offset->z}) return;
    // The state the partner will take once it stands alone. It is prepared here but set only after
    // this chest is gone.
    BlockState single = *other;
    single.properties["type"] = "single";
    partner.emplace(*partner_relative, intern_block_state(r.tables, std::move(single)));
  }

  const bool creative = r.harm.player.game_mode == GameMode::Creative;
  const std::optional<ItemStack> held = selected_stack(*r.harm.inventory);
  const std::optional<ToolEvaluation> evaluation = block_breaking::evaluate_held_tool(
      r.access.writes.installed, state.name, held, BlockMiningClass{kChestMiningClass, 0, 0});
  if (!creative && !evaluation) return;
  // The dereference relies on the line above, which returns when a player outside creative has no
  // evaluation.
  const bool loot = !creative && evaluation->correct_for_drops;
  NbtTag components;
  if (loot) {
    Result<NbtTag> k = saved_chest::read_component_patch(record);
    if (!k || !items::check_block_loot(state.name, *k, installed_loot_tables(r.access.writes.installed))) return;
    components = std::move(*k);
    Result<BlockLootRoll> preflight = roll_block_entity_loot(r.loot, state.name, id, held, true, components);
    if (!preflight) return;
    restore_staged_random(r.setup, r.harm.randoms, std::move(preflight->staged));
  }

  // A waterlogged chest leaves water at level 0 behind, others leave air.
  const auto waterlogged = state.properties.find("waterlogged");
  const BlockStateId replacement = waterlogged != state.properties.end() && waterlogged->second == "true"
                                       ? intern_block_state(r.tables, BlockState{"voxelmoor:water", {{"level", "0"}}})
                                       : r.access.writes.blocks.air;
  // Planned without updates, because the change is queued by hand below, after the contents have
  // been scattered.
  BlockChange plan = pipeline::plan(r.plan, relative, replacement, false, false);
  if (plan.empty()) return;
  game_events::emit_player_block_event(r.access.events, "voxelmoor:block_destroy", relative);
  pipeline::commit(r.access.writes, relative, replacement, false, std::move(plan));
  items::scatter_container_contents(r.loot.items, p, record.items, r.harm.randoms.world_random);
  // Queues the old and new states and then runs the consequences. These and the scattering may
  // move the world random, which is why the final roll can differ from the preflight.
  r.access.writes.changes.pending_block_changes.push_back(PendingBlockChange{relative, id, replacement});
  r.access.writes.hooks.drain_block_changes();
  if (partner) pipeline::set_with_updates(r.access.writes, partner->first, partner->second);

  // Tests `placed` before the erase on the next line; in the other order a chest that had been
  // placed would also be marked as a destroyed saved one.
  if (!r.access.chests.placed.contains(p)) r.access.chests.destroyed_saved.insert(p);
  r.access.chests.placed.erase(p);
  r.access.chests.records.erase(p);
  const ChunkPos chunk = chunk_of(p);
  // The chunk stays marked as changed while another changed chest is left in it, so this chest's
  // record has to be erased first.
  if (!chunk_has_changed_chest(r.access.chests.records, chunk.x, chunk.z)) r.access.chests.changed_chunks.erase(chunk);

  const std::uint32_t wear = evaluation ? evaluation->damage_per_block : 0;
  if (!creative && wear != 0)
    block_breaking::wear_item_in_slot(r.harm, ItemSlotKind::Main, r.harm.inventory->selected_slot, wear);
  if (!loot) return;
  std::optional<BlockLootRoll> roll = final_roll_or_warning(
      r.harm.messages, roll_block_entity_loot(r.loot, state.name, id, held, true, components), state.name);
  if (roll) drop_block_loot(r.loot, p, std::nullopt, std::move(roll->stacks));
}

// An installed block roll gets the whole context and returns a finished `BlockLootRoll`, so
// storing the advance and staging the earlier state are its own task.
Result<BlockLootRoll> roll_broken_block_loot(const BlockLootContext& loot, BlockStateId state,
                                             const std::optional<ItemStack>& tool, bool player) {
  if (loot.rolls.block) return loot.rolls.block(loot, state, tool, player);
  return roll_block_loot(loot, state, tool, player);
}

}  // namespace loam
