/*
 * Finds what a clicked block turns into by walking a transformer's definitions in order and taking
 * the first that yields a state provider. A definition holds either a provider or a list of rules,
 * whose predicates test the clicked block or one at an offset from it. The search is written once
 * as templates; the two `block_at_offset` overloads supply the blocks of the saved and the demo
 * world, and the public functions only choose the context. Errors end the search and are passed up
 * instead of counting as no match.
 */
#include "session/items/block_transformations.h"

#include <algorithm>
#include <variant>

#include "core/checked_position.h"
#include "world/block_kind_states.h"

namespace loam::block_transformers {
namespace {

// A sum that `checked_add` rejects comes back as none, and `block_at_offset` then reports no block
// there.
std::optional<IVec3> offset_position(const IVec3& clicked, const std::array<std::int32_t, 3>& offset) {
  return checked_add(clicked, IVec3{offset[0], offset[1], offset[2]});
}

// The block a predicate tests: the clicked one itself at a zero offset.
template <typename Context>
Result<BlockState> tested_block(const BlockPredicate& predicate, const BlockState& clicked, const Context& context) {
  if (predicate.offset == std::array<std::int32_t, 3>{}) return clicked;
  std::optional<BlockState> found = block_at_offset(context, predicate.offset);
  // A missing block is an error and not a plain mismatch; otherwise a Not predicate would turn it
  // into a match.
  if (!found) return fail("block predicate position is unavailable");
  return std::move(*found);
}

// Calls itself for nested predicates and stops at the first one that decides the result, so an
// error in a later one goes unseen. An empty AllOf matches and an empty AnyOf does not.
template <typename Context>
Result<bool> matches(const BlockPredicate& predicate, const BlockState& clicked, const BlockTagTable* tags,
                     const Context& context) {
  switch (predicate.kind) {
    case BlockPredicate::Kind::MatchingBlocks: {
      const BlockState block = LOAM_TRY(tested_block(predicate, clicked, context));
      return std::ranges::find(predicate.blocks, block.name) != predicate.blocks.end();
    }
    case BlockPredicate::Kind::MatchingBlockTag: {
      // With no table the iterator is only a placeholder; the test of `tags` comes first on the
      // next line, so it is never compared. An unknown tag fails before the block is looked up.
      const auto set = tags ? tags->find(predicate.tag) : BlockTagTable::const_iterator{};
      if (!tags || set == tags->end()) return fail("unresolved block predicate tag");
      const BlockState block = LOAM_TRY(tested_block(predicate, clicked, context));
      return set->second.contains(block.name);
    }
    case BlockPredicate::Kind::AllOf:
      for (const BlockPredicate& inner : predicate.predicates) {
        if (!LOAM_TRY(matches(inner, clicked, tags, context))) return false;
      }
      return true;
    case BlockPredicate::Kind::AnyOf:
      for (const BlockPredicate& inner : predicate.predicates) {
        if (LOAM_TRY(matches(inner, clicked, tags, context))) return true;
      }
      return false;
    case BlockPredicate::Kind::Not: {
      // Only the first inner predicate is negated, so `front()` needs this check.
      if (predicate.predicates.empty()) return fail("unsupported block transformation predicate");
      return !LOAM_TRY(matches(predicate.predicates.front(), clicked, tags, context));
    }
    case BlockPredicate::Kind::Unsupported: break;
  }
  return fail("unsupported block transformation predicate");
}

// CopyProperties takes over only properties that the new state already has. If the clicked block
// has axis=x and lit=true and the new state has axis=y alone, the result has axis=x and no lit.
Result<BlockState> apply_provider(const StateProvider& provider, const BlockState& clicked) {
  switch (provider.kind) {
    case StateProvider::Kind::Simple: return provider.state;
    case StateProvider::Kind::CopyProperties: {
      BlockState state = provider.state;
      for (const auto& [name, value] : clicked.properties) {
        if (const auto it = state.properties.find(name); it != state.properties.end()) it->second = value;
      }
      return state;
    }
    case StateProvider::Kind::Unsupported: break;
  }
  return fail("unsupported block state provider");
}

template <typename Context>
Result<std::optional<TransformationResult>> find(const BlockTransformer& transformer, const BlockState& clicked,
                                                 std::string_view face, const Context& context) {
  for (const TransformEntry& entry : transformer.definitions) {
    // A definition that forbids the clicked face is passed over before its rules are tested, so
    // their errors cannot fail the use.
    if (std::ranges::find(entry.disallowed_faces, face) != entry.disallowed_faces.end()) continue;
    // Stays null when the definition holds rules; a matching rule or the fallback then fills it
    // in.
    const StateProvider* provider = std::get_if<StateProvider>(&entry.provider);
    if (const RuleBasedProvider* rules = std::get_if<RuleBasedProvider>(&entry.provider)) {
      for (const TransformRule& rule : rules->rules) {
        if (LOAM_TRY(matches(rule.if_true, clicked, &transformer.block_tags, context))) {
          provider = &rule.then;
          break;
        }
      }
      // The fallback serves only when no rule matched; without one, the search goes on to the next
      // definition.
      if (!provider && rules->fallback) provider = &*rules->fallback;
    }
    if (!provider) continue;
    // Only the chosen transformer's side effects matter; one passed over never fails the use.
    if (entry.unsupported_side_effect) return fail("unsupported block transformation side effect");
    BlockState state = LOAM_TRY(apply_provider(*provider, clicked));
    // Parsing and printing the name puts it in the form `ResourceId` writes, and a name that does
    // not parse fails the use.
    state.name = LOAM_TRY(ResourceId::parse(state.name)).to_string();
    return TransformationResult{std::move(state), entry.loot,
                                entry.drop_at_clicked_face ? DropStrategy::AtClickedFace : DropStrategy::FromMiddle,
                                entry.item_damage_per_use, entry.update_from_neighbors};
  }
  return std::optional<TransformationResult>{};
}

}  // namespace

// None has three causes here: the offset position cannot be formed, the view gives no block at it,
// or the world knows no state for the block's id.
std::optional<BlockState> block_at_offset(const SavedWorldContext& context, const std::array<std::int32_t, 3>& offset) {
  const std::optional<IVec3> at = offset_position(context.clicked, offset);
  if (!at) return std::nullopt;
  const std::optional<BlockStateId> id = context.view.full_chunk_block_at(*at);
  if (!id) return std::nullopt;
  const BlockState* state = context.view.world->state(*id);
  if (!state) return std::nullopt;
  return *state;
}

// This world stores block kinds, so the kind is turned into a full state for the predicates to
// compare by name.
std::optional<BlockState> block_at_offset(const DemoWorldContext& context, const std::array<std::int32_t, 3>& offset) {
  const std::optional<IVec3> at = offset_position(context.clicked, offset);
  if (!at || !context.world) return std::nullopt;
  return block_state_of_kind(context.world->block_at(*at));
}

Result<bool> predicate_matches(const BlockPredicate& predicate, const BlockState& clicked, const BlockTagTable* tags,
                               const SavedWorldContext& context) {
  return matches(predicate, clicked, tags, context);
}
Result<bool> predicate_matches(const BlockPredicate& predicate, const BlockState& clicked, const BlockTagTable* tags,
                               const DemoWorldContext& context) {
  return matches(predicate, clicked, tags, context);
}

Result<std::optional<TransformationResult>> find_transformation(const BlockTransformer& transformer,
                                                                const BlockState& clicked, std::string_view face,
                                                                const SavedWorldContext& context) {
  return find(transformer, clicked, face, context);
}
Result<std::optional<TransformationResult>> find_transformation(const BlockTransformer& transformer,
                                                                const BlockState& clicked, std::string_view face,
                                                                const DemoWorldContext& context) {
  return find(transformer, clicked, face, context);
}

}  // namespace loam::block_transformers
