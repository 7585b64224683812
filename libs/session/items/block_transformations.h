#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/blocks/block_transformer.h"
#include "resources/resource_id.h"
#include "session/items/raycast.h"
#include "world/block_state.h"
#include "world/block_world.h"

// Which of a tool's loaded transformers applies to a clicked block, and what the block becomes.
namespace loam {

// Where a transformation's loot drops: from the block's middle or at the clicked face.
enum class DropStrategy : std::uint8_t { FromMiddle = 0, AtClickedFace = 1 };

struct TransformationResult {
  BlockState state;
  std::optional<ResourceId> loot;
  DropStrategy drop_strategy = DropStrategy::FromMiddle;
  std::uint32_t item_damage_per_use = 0;
  bool update_from_neighbors = true;

  friend bool operator==(const TransformationResult&, const TransformationResult&) = default;
};

using BlockTagTable = std::map<ResourceId, IdTextSet>;

namespace block_transformers {

// The saved world: cells outside fully generated chunks or the build height have no block.
struct SavedWorldContext {
  SavedBlockView view;
  IVec3 clicked;  // in the view's frame
};

// The demo world has a block everywhere.
struct DemoWorldContext {
  const BlockWorld* world = nullptr;
  IVec3 clicked;
};

std::optional<BlockState> block_at_offset(const SavedWorldContext& context, const std::array<std::int32_t, 3>& offset);
std::optional<BlockState> block_at_offset(const DemoWorldContext& context, const std::array<std::int32_t, 3>& offset);

Result<bool> predicate_matches(const BlockPredicate& predicate, const BlockState& clicked, const BlockTagTable* tags,
                               const SavedWorldContext& context);
Result<bool> predicate_matches(const BlockPredicate& predicate, const BlockState& clicked, const BlockTagTable* tags,
                               const DemoWorldContext& context);

// None when no transformer applies; an error leaves the block as it is.
Result<std::optional<TransformationResult>> find_transformation(const BlockTransformer& transformer,
                                                                const BlockState& clicked, std::string_view face,
                                                                const SavedWorldContext& context);
Result<std::optional<TransformationResult>> find_transformation(const BlockTransformer& transformer,
                                                                const BlockState& clicked, std::string_view face,
                                                                const DemoWorldContext& context);

}  // namespace block_transformers
}  // namespace loam
