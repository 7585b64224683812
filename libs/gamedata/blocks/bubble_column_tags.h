#pragma once

#include <string_view>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// The blocks that start a bubble column and the fluids a column may stand in.
struct BubbleColumnTags {
  IdTextSet drag_down;
  IdTextSet push_up;
  IdTextSet can_occupy;  // fluid ids

  static Result<BubbleColumnTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);

  bool drags_down(std::string_view block_id) const { return drag_down.contains(block_id); }
  bool pushes_up(std::string_view block_id) const { return push_up.contains(block_id); }
  bool is_column_source(std::string_view block_id) const { return drags_down(block_id) || pushes_up(block_id); }
  bool can_occupy_fluid(std::string_view fluid_id) const { return can_occupy.contains(fluid_id); }
  bool can_occupy_water() const { return can_occupy.contains(std::string_view("voxelmoor:water")); }
};

}  // namespace loam
