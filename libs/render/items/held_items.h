#pragma once

// The visual identity of an item stack and the walk of an item model definition from its root to
// the leaf that one identity selects. Definitions stay JSON values: a walk reads only the nodes on
// its own path, so a broken branch does not spoil the stacks that take the others.

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/client/banners.h"
#include "session/items/item_stack.h"

namespace loam {

struct ItemModelKey {
  std::string item;
  std::optional<std::string> trim_material;
  // Empty when the stack has no layers; absent only when its pattern component cannot be decoded.
  std::optional<std::vector<BannerPatternLayer>> banner_patterns = std::vector<BannerPatternLayer>{};
  std::optional<std::uint32_t> dyed;    // 0xRRGGBB
  std::optional<std::uint32_t> potion;  // 0xRRGGBB
  // The numeric item property (the compass needle in turns). Compared as a float, so a NaN key
  // equals no key, not even itself.
  float property = 0.0f;
  bool glint = false;
  bool lodestone = false;

  friend bool operator==(const ItemModelKey& a, const ItemModelKey& b);
};

// The needle of one compass path: last update tick, angle in turns, speed in turns per tick.
struct NeedleState {
  std::uint64_t last_tick = 0;
  float angle = 0.0f;
  float speed = 0.0f;
};

struct SpinState {
  Lcg48Random random{0};
  NeedleState needle;
};

struct ItemModelKeyHash {
  std::size_t operator()(const ItemModelKey& key) const;
};

namespace held_items {

// A path holds at most this many nodes, its leaf included.
inline constexpr std::uint32_t kMaxNestedNodes = 32;
inline constexpr std::size_t kMaxRangeEntries = 4096;
// From this many range entries on, the entry is found by binary search.
inline constexpr std::size_t kBinarySearchEntries = 16;

// What a range node says apart from the key: its scale, its entries sorted by threshold and its fallback.
struct RangeTable {
  using Pair = std::pair<float, const nlohmann::json*>;
  float scale = 1.0f;
  std::vector<Pair> pairs;  // stable in document order among equal thresholds
  const nlohmann::json* fallback = nullptr;
};

// What one node of a definition says apart from the key: its kind, a condition's checked branches (either
// may be absent), a range's table.
struct WalkNode {
  enum class Kind : std::uint8_t { Leaf, Condition, Select, Range };
  Kind kind = Kind::Leaf;
  bool ignore_default = false;
  const nlohmann::json* on_true = nullptr;
  const nlohmann::json* on_false = nullptr;
  RangeTable range;
};

// The nodes read so far (or their errors) by node, for walks repeated over the same documents: the
// compass keys are walked on every frame, and reading the range entries is most of a walk. Valid while
// the documents the nodes belong to live unchanged; the owner clears it when one is replaced.
class WalkTables {
 public:
  const Result<WalkNode>* find(const nlohmann::json& node) const;
  const Result<WalkNode>& keep(const nlohmann::json& node, Result<WalkNode> read);
  void clear() { tables_.clear(); }

 private:
  std::unordered_map<const nlohmann::json*, Result<WalkNode>> tables_;
};

// The leaf node (`model` or `special`) that `key` reaches from `root`, a value inside the same
// document; an error message when the path is broken.
Result<const nlohmann::json*> eval_conditions(const nlohmann::json& root, const ItemModelKey& key);
// The same walk, reading nodes through `tables` (null reads them afresh).
Result<const nlohmann::json*> eval_conditions(const nlohmann::json& root, const ItemModelKey& key, WalkTables* tables);

bool select_case_matches(std::string_view trim_material, const nlohmann::json& when);

// The key of a stack from its own component patch (not the item's defaults); `property` is 0.
ItemModelKey stack_model_key(const ItemStack& stack);

// True when `type` is `name` or "voxelmoor:" followed by `name`.
bool is_spelling(std::string_view type, std::string_view name);

// Whether the text is "compass" or "voxelmoor:compass".
bool is_compass_property(std::string_view text);

// The compass `range_dispatch` node of a compass or recovery compass definition for the key.
const nlohmann::json* eval_property(const nlohmann::json& root, const ItemModelKey& key);

// A spin state seeded from `counter_seed`.
SpinState new_spin_state();

// fract of a float, in [0, 1).
float frac(float x);

}  // namespace held_items

// A random needle angle in turns; with `wobble` it moves towards a new aim once per tick, without
// it it jumps at every call. Holders are set apart by the golden-ratio turn of their number.
float needle_angle_with_wobble(SpinState& spin, std::uint64_t tick, std::int32_t holder, bool wobble);
// None when the inputs are not finite or the holder stands at the target block's centre.
std::optional<float> needle_angle_to_block_with_wobble(NeedleState& needle, std::uint64_t tick, float yaw,
                                                       const std::array<double, 3>& position,
                                                       const std::array<std::int32_t, 3>& target, bool wobble);
std::optional<float> needle_angle_to_block_timed(const std::array<double, 3>& position,
                                                 const std::array<std::int32_t, 3>& target, std::int32_t age,
                                                 float spin_offset);
}  // namespace loam
