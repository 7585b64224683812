#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/items/item_ids.h"

// Structured component values that several callers read: positions in a dimension, the compass's
// lodestone tracker, block references of tool rules, and the numeric readings of component values.
namespace loam {

struct GlobalPos {
  ResourceId dimension;
  IVec3 pos;

  friend bool operator==(const GlobalPos&, const GlobalPos&) = default;
};

struct LodestoneTracker {
  std::optional<GlobalPos> target;
  bool tracked = true;

  friend bool operator==(const LodestoneTracker&, const LodestoneTracker&) = default;
};

// A block reference of a tool rule: a block tag ("#" in the text) or a block id, in full form.
struct BlockReference {
  bool is_tag = false;
  std::string id;

  friend bool operator==(const BlockReference&, const BlockReference&) = default;
};

// One rule of a tool component: a tag or a list of block ids, with what it sets when it matches.
struct ToolRule {
  std::optional<std::string> tag;
  std::vector<std::string> blocks;
  std::optional<float> speed;
  std::optional<bool> correct_for_drops;

  friend bool operator==(const ToolRule&, const ToolRule&) = default;
};

struct ToolComponent {
  std::vector<ToolRule> rules;
  float default_mining_speed = 1.0f;
  std::uint32_t damage_per_block = 1;
  bool can_destroy_blocks_in_creative = true;

  friend bool operator==(const ToolComponent&, const ToolComponent&) = default;
};

namespace custom_tool {

std::optional<GlobalPos> read_global_pos(const NbtTag& value);
NbtTag write_global_pos(const GlobalPos& pos);
// None for an invalid tracker.
std::optional<LodestoneTracker> read_lodestone_tracker(const NbtTag& value);
NbtTag write_lodestone_tracker(const LodestoneTracker& tracker);
// Forgets a tracked target in `dimension` unless both `in_world` and `lodestone_present` hold; true
// when the tracker changed.
bool clear_lost_target(LodestoneTracker& tracker, const ResourceId& dimension, bool in_world, bool lodestone_present);

// Ids inside component values are short ASCII; those are read from a copy on the stack.
inline constexpr std::size_t kShortIdUnits = 64;
using ShortIdBuffer = std::array<char, kShortIdUnits>;
// The units as text in `buffer` when they are ASCII and fit; none otherwise.
std::optional<std::string_view> short_ascii_text(std::u16string_view units, ShortIdBuffer& buffer);

// UTF-16 text parsed as a `ResourceId`; none when it holds an unpaired surrogate or does not parse.
std::optional<ResourceId> parse_resource_id(std::u16string_view units);
// Whether `parse_resource_id` accepts the units; builds no id for short ASCII text.
bool resource_id_units_valid(std::u16string_view units);

// `value.compound_get(key)` for an ASCII key, compared in place and inline: the stack checks look up
// several names in every patch they read.
inline const NbtTag* find_component(const NbtTag& value, std::string_view key) {
  const auto* compound = value.compound();
  if (!compound) return nullptr;
  for (auto it = compound->entries.rbegin(); it != compound->entries.rend(); ++it) {
    if (item_ids::units_eq(it->name, key)) return &it->value;
  }
  return nullptr;
}

// A compound whose every entry name is one of `allowed`, none of them twice.
bool check_known_keys(const NbtTag& value, std::span<const std::string_view> allowed);
std::optional<BlockReference> read_block_reference(const NbtTag& value);

// Byte to Int as they are, Long by its low 32 bits, Float and Double truncated and saturated, NaN 0.
std::optional<std::int32_t> component_number_i32(const NbtTag& value);
// Integers sign-extended, Float and Double truncated and saturated to 64 bits, NaN 0.
std::optional<std::int64_t> component_number_i64(const NbtTag& value);
// A flag reading: integers give their lowest byte, unsigned; Float and Double are floored and saturated.
std::optional<std::int32_t> nbt_number_as_i32(const NbtTag& value);
// Any number taken as a 64-bit float (integers by value, Float widened), then rounded to the nearest
// 32-bit float; none when the result is not finite.
std::optional<float> component_f32(const NbtTag& value);

}  // namespace custom_tool

namespace tools {

// None when the component or any of its rules is unreadable.
std::optional<ToolComponent> decode_tool_component(const NbtTag& value);

}  // namespace tools

}  // namespace loam
