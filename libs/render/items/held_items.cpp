/*
 * Selects the model an item stack is drawn with and computes the angle of compass needles. A stack
 * is condensed into a hashable key, and a walk through the model's JSON tree uses that key to pick
 * a branch at each node until it reaches a leaf. Checks that do not depend on the key can be
 * stored in tables and reused by later walks. The needle functions return fractions of a turn,
 * some through a damped state that moves at most once per tick.
 */
#include "render/items/held_items.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "core/counter_seed.h"
#include "render/items/banner_item.h"
#include "resources/resource_id.h"
#include "session/items/consumables.h"

namespace loam {
namespace {

// The result depends on the order of calls, so the same value in two different fields leads to
// different seeds.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2); }

void mix_color(std::size_t& seed, const std::optional<std::uint32_t>& color) {
  // Mixing the presence flag first keeps an absent colour apart from a present black, whose value
  // is 0.
  mix(seed, color.has_value() ? 1u : 0u);
  if (color) mix(seed, *color);
}

}  // namespace

bool operator==(const ItemModelKey& a, const ItemModelKey& b) {
  // Each field compared here also enters the hash below, and a new field belongs in both. A key
  // whose property is NaN equals nothing, not even itself.
  return a.glint == b.glint && a.lodestone == b.lodestone && a.property == b.property && a.item == b.item &&
         a.trim_material == b.trim_material && a.dyed == b.dyed && a.potion == b.potion &&
         a.banner_patterns == b.banner_patterns;
}

std::size_t ItemModelKeyHash::operator()(const ItemModelKey& key) const {
  std::size_t seed = std::hash<std::string>{}(key.item);
  mix(seed, key.trim_material ? std::hash<std::string>{}(*key.trim_material) : 0x51u);
  mix_color(seed, key.dyed);
  mix_color(seed, key.potion);
  // Equal floats hash alike: both zeros are one value.
  mix(seed, key.property == 0.0f ? 0u : std::bit_cast<std::uint32_t>(key.property));
  mix(seed, (key.glint ? 1u : 0u) | (key.lodestone ? 2u : 0u));
  // A malformed pattern component (none) and a banner without layers (an empty list) are different
  // keys, so they take separate paths here.
  if (!key.banner_patterns) {
    mix(seed, 0xBADu);
  } else {
    mix(seed, key.banner_patterns->size());
    for (const auto& layer : *key.banner_patterns) {
      mix(seed, std::hash<std::string>{}(layer.text));
      // The inline flag sits in bit 32, above the colour, so that neither can disturb the other.
      mix(seed, layer.color | (layer.is_inline ? 1ull << 32 : 0));
    }
  }
  return seed;
}

namespace held_items {
namespace {

// The order is tied to the switch in read_node, which works on the index of the match.
constexpr std::array<std::string_view, 5> kNodeTypes = {"model", "special", "condition", "select", "range_dispatch"};

// Returns a pointer into the document, or null when the node is not an object, so lookups need no
// type check first. The document must outlive the pointer.
const nlohmann::json* member(const nlohmann::json& node, std::string_view name) {
  if (!node.is_object()) return nullptr;
  const auto it = node.find(name);
  return it == node.end() ? nullptr : &*it;
}

std::optional<std::string_view> string_member(const nlohmann::json& node, std::string_view name) {
  const auto* value = member(node, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

bool spelled(const std::optional<std::string_view>& text, std::string_view name) {
  return text.has_value() && is_spelling(*text, name);
}

// A JSON number as a finite 32-bit float, through a 64-bit float.
std::optional<float> finite_float(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double wide = value.get<double>();
  // The largest double that still rounds to a finite float.
  constexpr double kLimit = 3.4028235677973366e38;
  if (!std::isfinite(wide) || std::fabs(wide) >= kLimit) return std::nullopt;
  const float narrow = static_cast<float>(wide);
  if (!std::isfinite(narrow)) return std::nullopt;
  return narrow;
}

// Orders floats by their total order: a negative zero before a positive zero.
bool total_less(float a, float b) {
  if (a < b) return true;
  if (a > b) return false;
  return std::signbit(a) && !std::signbit(b);
}

// The first case that matches decides. If that case has no model, the search stops and the
// fallback is used; later cases are not tried. A key without a trim material goes straight to the
// fallback.
Result<const nlohmann::json*> select_next(const nlohmann::json& node, const ItemModelKey& key) {
  if (!spelled(string_member(node, "property"), "trim_material")) {
    return std::unexpected(Error::msg("unsupported item select property"));
  }
  const auto* cases = member(node, "cases");
  if (key.trim_material && cases != nullptr && cases->is_array() && !cases->empty()) {
    for (const auto& item_case : *cases) {
      const auto* when = member(item_case, "when");
      if (when == nullptr) continue;
      bool matches = false;
      // A case may list several values, and one match among them is enough.
      if (when->is_array()) {
        matches = std::ranges::any_of(*when, [&](const auto& w) { return select_case_matches(*key.trim_material, w); });
      } else {
        matches = select_case_matches(*key.trim_material, *when);
      }
      if (!matches) continue;
      if (const auto* model = member(item_case, "model")) return model;
      break;
    }
  }
  if (const auto* fallback = member(node, "fallback")) return fallback;
  return std::unexpected(Error::msg("item select has no matching model"));
}

// A condition's key-independent checks; the branch is picked by `condition_next`.
Result<void> read_condition(const nlohmann::json& node, WalkNode& read) {
  if (!spelled(string_member(node, "property"), "has_component")) {
    return std::unexpected(Error::msg("unsupported item condition"));
  }
  if (!spelled(string_member(node, "component"), "lodestone_tracker")) {
    return std::unexpected(Error::msg("unsupported item condition component"));
  }
  if (const auto* ignore = member(node, "ignore_default")) {
    if (!ignore->is_boolean()) return std::unexpected(Error::msg("invalid ignore_default"));
    read.ignore_default = ignore->get<bool>();
  }
  // Either branch may be missing here. That becomes an error in condition_next when the key
  // selects the missing one, so a node with one branch still serves the other keys.
  read.on_true = member(node, "on_true");
  read.on_false = member(node, "on_false");
  return {};
}

Result<const nlohmann::json*> condition_next(const WalkNode& read, const ItemModelKey& key) {
  // Ignoring defaults would require knowing the item's default components; the compass is the one
  // item accepted here, and others fail.
  if (read.ignore_default && key.item != "voxelmoor:compass") {
    return std::unexpected(Error::msg("unknown component prototype"));
  }
  if (const auto* next = key.lodestone ? read.on_true : read.on_false) return next;
  return std::unexpected(Error::msg("item condition has no selected model"));
}

// Everything of a range node that does not depend on the key: checked and sorted once.
Result<RangeTable> read_range(const nlohmann::json& node) {
  if (!spelled(string_member(node, "property"), "compass")) {
    return std::unexpected(Error::msg("unsupported numeric item property"));
  }
  const auto target = string_member(node, "target");
  if (!target || (*target != "spawn" && *target != "lodestone" && *target != "recovery")) {
    return std::unexpected(Error::msg("unsupported compass target"));
  }
  RangeTable table;
  if (const auto* scale_value = member(node, "scale")) {
    const auto parsed = finite_float(*scale_value);
    if (!parsed) return std::unexpected(Error::msg("invalid item range scale"));
    table.scale = *parsed;
  }
  const auto* entries = member(node, "entries");
  if (entries == nullptr || !entries->is_array()) return std::unexpected(Error::msg("missing item range entries"));
  // The count is checked before space is reserved, so an oversized list fails without the
  // allocation.
  if (entries->size() > kMaxRangeEntries) return std::unexpected(Error::msg("too many item range entries"));
  table.pairs.reserve(entries->size());
  for (const auto& entry : *entries) {
    const auto* threshold = member(entry, "threshold");
    const auto parsed = threshold == nullptr ? std::nullopt : finite_float(*threshold);
    if (!parsed) return std::unexpected(Error::msg("invalid item range threshold"));
    const auto* model = member(entry, "model");
    if (model == nullptr) return std::unexpected(Error::msg("missing item range model"));
    table.pairs.emplace_back(*parsed, model);
  }
  // The sort lets pick_range stop early or bisect. Being stable, it keeps entries with equal
  // thresholds in document order.
  std::ranges::stable_sort(table.pairs, total_less, &RangeTable::Pair::first);
  table.fallback = member(node, "fallback");
  return table;
}

// Picks the entry with the greatest threshold not above scale * property. With scale 32 and
// property 0.26 the value is 8.32, so of the thresholds 7.5 and 8.5 the first wins. A NaN value,
// or one below the first threshold, takes the fallback.
Result<const nlohmann::json*> pick_range(const RangeTable& table, const ItemModelKey& key) {
  const auto& pairs = table.pairs;
  const float value = table.scale * key.property;
  const nlohmann::json* chosen = nullptr;
  if (!std::isnan(value)) {
    if (pairs.size() < kBinarySearchEntries) {
      for (const auto& [threshold, model] : pairs) {
        if (threshold > value) break;
        chosen = model;
      }
    } else {
      std::size_t lo = 0;
      std::size_t hi = pairs.size();
      while (lo < hi) {
        // Takes the lower middle of the half-open range: 0 to 4 gives 1. As lo < hi holds here,
        // the unsigned subtraction cannot wrap.
        const std::size_t mid = lo + (hi - lo - 1) / 2;
        const float threshold = pairs[mid].first;
        if (total_less(value, threshold)) {
          hi = mid;
        } else if (total_less(threshold, value)) {
          lo = mid + 1;
        } else {
          chosen = pairs[mid].second;
          break;
        }
      }
      // Without an exact hit, lo is the number of thresholds below the value, so the entry just
      // before it is the greatest one below.
      if (chosen == nullptr && lo > 0) chosen = pairs[lo - 1].second;
    }
  }
  if (chosen != nullptr) return chosen;
  if (table.fallback != nullptr) return table.fallback;
  return std::unexpected(Error::msg("item range has no matching model"));
}

// Everything of a node that does not depend on the key.
Result<WalkNode> read_node(const nlohmann::json& node) {
  const auto type = string_member(node, "type");
  const auto kind =
      type ? std::ranges::find_if(kNodeTypes, [&](auto name) { return is_spelling(*type, name); }) : kNodeTypes.end();
  if (kind == kNodeTypes.end()) return std::unexpected(Error::msg("unsupported item model type"));
  WalkNode read;
  switch (kind - kNodeTypes.begin()) {
    case 0:
    case 1: read.kind = WalkNode::Kind::Leaf; break;
    case 2:
      read.kind = WalkNode::Kind::Condition;
      LOAM_TRY(read_condition(node, read));
      break;
    // Nothing is read ahead for a select node; select_next goes through its JSON on each walk.
    case 3: read.kind = WalkNode::Kind::Select; break;
    default:
      read.kind = WalkNode::Kind::Range;
      read.range = LOAM_TRY(read_range(node));
      break;
  }
  return read;
}

}  // namespace

// Reads everything that affects the model choice from the stack, except the property, which keeps
// its default here. A component that does not parse leaves its field unset instead of failing.
ItemModelKey stack_model_key(const ItemStack& stack) {
  const NbtTag& components = stack.components;
  ItemModelKey key;
  key.item = stack.id;
  if (const NbtTag* trim = components.compound_get("voxelmoor:trim"); trim != nullptr && trim->compound()) {
    if (const NbtTag* material = trim->compound_get("material")) {
      if (const auto text = nbt_string_tag_to_string(*material)) {
        // Stored in the full "namespace:path" form, because select_case_matches compares against
        // that spelling.
        if (const auto id = ResourceId::parse(*text)) key.trim_material = id->to_string();
      }
    }
  }
  if (const NbtTag* dyed = components.compound_get("voxelmoor:dyed_color")) {
    // The mask drops the top byte, so a stored -1 becomes 0xFFFFFF.
    if (const auto value = dyed->as_i32()) key.dyed = static_cast<std::uint32_t>(*value) & 0xFFFFFF;
  }
  key.potion = items::potion_tint_color(components);
  key.banner_patterns = banner_item::banner_patterns_of_components(components);
  key.glint = stack.shows_enchantment_glint();
  // A removal marker cancels the component even when both are present.
  key.lodestone = components.compound_get("voxelmoor:lodestone_tracker") != nullptr &&
                  components.compound_get("!voxelmoor:lodestone_tracker") == nullptr;
  return key;
}

bool is_compass_property(std::string_view text) { return text == "compass" || text == "voxelmoor:compass"; }

// Finds the range node that a needle angle would drive, or null when the model has another shape;
// it reports no error. The root here is the object that holds "model", whereas eval_conditions
// starts at a node itself. For the compass the lookup passes through the lodestone condition
// first, while the recovery compass has its range node directly under "model".
const nlohmann::json* eval_property(const nlohmann::json& root, const ItemModelKey& key) {
  const nlohmann::json* node = nullptr;
  if (key.item == "voxelmoor:compass") {
    const auto model = member(root, "model");
    if (model == nullptr || !spelled(string_member(*model, "property"), "has_component")) return nullptr;
    node = member(*model, key.lodestone ? "on_true" : "on_false");
  } else if (key.item == "voxelmoor:recovery_compass") {
    node = member(root, "model");
  }
  if (node == nullptr) return nullptr;
  const auto type = string_member(*node, "type");
  if (!type || (*type != "range_dispatch" && *type != "voxelmoor:range_dispatch")) return nullptr;
  const auto property = string_member(*node, "property");
  if (!property || !is_compass_property(*property)) return nullptr;
  if (const auto* wobble = member(*node, "wobble"); wobble != nullptr && !wobble->is_boolean()) return nullptr;
  return node;
}

SpinState new_spin_state() { return SpinState{Lcg48Random(counter_seed()), NeedleState{}}; }

// Wraps into 0 up to but not including 1, for negative input too: -0.25 becomes 0.75. The outer
// fmod is needed because the sum can reach 1 or more, as 0.5 + 1 does.
float frac(float x) { return std::fmod(std::fmod(x, 1.0f) + 1.0f, 1.0f); }

bool is_spelling(std::string_view type, std::string_view name) {
  constexpr std::string_view kPrefix = "voxelmoor:";
  // The prefix is optional, so "model" and "voxelmoor:model" both match, while another namespace
  // stays in the text and does not.
  if (type.starts_with(kPrefix)) type.remove_prefix(kPrefix.size());
  return type == name;
}

Result<const nlohmann::json*> eval_conditions(const nlohmann::json& root, const ItemModelKey& key) {
  return eval_conditions(root, key, nullptr);
}

Result<const nlohmann::json*> eval_conditions(const nlohmann::json& root, const ItemModelKey& key, WalkTables* tables) {
  const nlohmann::json* node = &root;
  for (std::uint32_t count = 0;; ++count) {
    // Bounds the number of nodes visited, so a deeply nested document ends in an error.
    if (count >= kMaxNestedNodes) return std::unexpected(Error::msg("item model nesting is too deep"));
    // Declared outside the branch because read may point at it for the rest of this pass. The next
    // node points into the JSON, so it survives when this value is replaced.
    Result<WalkNode> fresh = WalkNode{};
    const Result<WalkNode>* read = tables != nullptr ? tables->find(*node) : nullptr;
    if (read == nullptr) {
      fresh = read_node(*node);
      read = tables != nullptr ? &tables->keep(*node, std::move(fresh)) : &fresh;
    }
    // Failed reads are kept in the tables as well, so a bad node reports the same error again
    // without a second check.
    if (!*read) return std::unexpected((*read).error());
    Result<const nlohmann::json*> next = nullptr;
    switch ((*read)->kind) {
      case WalkNode::Kind::Leaf: return node;
      case WalkNode::Kind::Condition: next = condition_next(**read, key); break;
      case WalkNode::Kind::Select: next = select_next(*node, key); break;
      case WalkNode::Kind::Range: next = pick_range((*read)->range, key); break;
    }
    if (!next) return std::unexpected(std::move(next.error()));
    node = *next;
  }
}

const Result<WalkNode>* WalkTables::find(const nlohmann::json& node) const {
  // Nodes are recognised by address, not content. The tables therefore hold good just as long as
  // the document stays in place unchanged; another document at the same address would get stale
  // entries.
  const auto found = tables_.find(&node);
  return found == tables_.end() ? nullptr : &found->second;
}

const Result<WalkNode>& WalkTables::keep(const nlohmann::json& node, Result<WalkNode> read) {
  return tables_.insert_or_assign(&node, std::move(read)).first->second;
}

bool select_case_matches(std::string_view trim_material, const nlohmann::json& when) {
  if (!when.is_string()) return false;
  const auto id = ResourceId::view(when.get_ref<const std::string&>());
  if (!id) return false;
  // Compares piece by piece without building a string. The size test comes first and guarantees
  // that the index of the colon is in range: "voxelmoor:iron" is 9 + 1 + 4 = 14 characters.
  return trim_material.size() == id->ns.size() + 1 + id->path.size() && trim_material.starts_with(id->ns) &&
         trim_material[id->ns.size()] == ':' && trim_material.ends_with(id->path);
}

}  // namespace held_items

namespace {

constexpr double kTurn = 6.2831854820251465;
constexpr double kMinSquaredDistance = 9.999999747378752e-6;

// Moves the needle a damped step towards `aim`, once per tick.
float wobble_towards(NeedleState& needle, std::uint64_t tick, float aim) {
  // Further calls within the tick return the stored angle, so drawing several times per tick does
  // not speed up the needle.
  if (needle.last_tick == tick) return needle.angle;
  needle.last_tick = tick;
  // The signed shortest way round, from -0.5 to 0.5. A needle at 0.9 with its aim at 0.1 gets 0.2,
  // forward through zero. From rest the speed becomes 0.2 * 0.1 * 0.8 = 0.016 and the angle 0.916.
  const float d = held_items::frac(aim - needle.angle + 0.5f) - 0.5f;
  needle.speed = (d * 0.1f + needle.speed) * 0.8f;
  needle.angle = held_items::frac(needle.speed + needle.angle);
  return needle.angle;
}

std::optional<float> aim_at(const std::array<double, 3>& p, const std::array<std::int32_t, 3>& t) {
  // Measures from the position to the centre of the block. Height counts towards the distance but
  // not the direction, which is 0 along +x and 0.25 along +z. Almost on the spot there is no
  // usable direction, so none is returned.
  const double dx = t[0] + 0.5 - p[0];
  const double dy = t[1] + 0.5 - p[1];
  const double dz = t[2] + 0.5 - p[2];
  if (dx * dx + dy * dy + dz * dz < kMinSquaredDistance) return std::nullopt;
  return static_cast<float>(std::atan2(dz, dx) / kTurn);
}

bool all_finite(const std::array<double, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

float needle_angle_with_wobble(SpinState& spin, std::uint64_t tick, std::int32_t holder, bool wobble) {
  float a = 0.0f;
  // Tested before drawing, so repeated calls in one tick leave the random sequence alone. Without
  // wobble a new number is drawn on each call.
  if (wobble && spin.needle.last_tick == tick) {
    a = spin.needle.angle;
  } else {
    const float r = spin.random.next_float();
    a = wobble ? wobble_towards(spin.needle, tick, r) : r;
  }
  // Multiplying as unsigned lets the product wrap, where a signed overflow would be undefined.
  // Scaled by 2 to the power -31, it gives each holder a fixed offset between -1 and 1, so needles
  // sharing one spin state can differ; holder 0 gets none.
  const auto k = static_cast<std::int32_t>(static_cast<std::uint32_t>(holder) * 1327217883u);
  return held_items::frac(a + static_cast<float>(k) * 0x1.0p-31f);
}

std::optional<float> needle_angle_to_block_with_wobble(NeedleState& needle, std::uint64_t tick, float yaw,
                                                       const std::array<double, 3>& position,
                                                       const std::array<std::int32_t, 3>& target, bool wobble) {
  // Both refusals come before the damping step, so a rejected call leaves the needle's state
  // untouched.
  if (!std::isfinite(yaw) || !all_finite(position)) return std::nullopt;
  const auto aim = aim_at(position, target);
  if (!aim) return std::nullopt;
  // Yaw 0 gives 0.75, and a target towards +z adds an aim of 0.25, which wraps to 0: the target is
  // straight ahead. Damping acts on the yaw part alone, so a change in the target's direction
  // shows at once.
  float f = 0.5f - (held_items::frac(yaw / 360.0f) - 0.25f);
  if (wobble) f = wobble_towards(needle, tick, f);
  return held_items::frac(f + *aim);
}

std::optional<float> needle_angle_to_block_timed(const std::array<double, 3>& position,
                                                 const std::array<std::int32_t, 3>& target, std::int32_t age,
                                                 float spin_offset) {
  if (!std::isfinite(spin_offset) || !all_finite(position)) return std::nullopt;
  const auto aim = aim_at(position, target);
  if (!aim) return std::nullopt;
  // The sum in the inner brackets is an angle in radians that grows by 1 every 20 ticks of age;
  // the rest turns it into a fraction of a turn running the other way. No state is involved, so
  // equal arguments give equal angles. An angle of zero would make g 0.5 and the result the aim
  // plus 0.25.
  const float g = held_items::frac(
      ((spin_offset + (static_cast<float>(age) + 0.5f) / 20.0f) / -6.2831855f * 360.0f + 180.0f) / 360.0f);
  return held_items::frac(*aim - (g - 0.25f) + 0.5f);
}

}  // namespace loam
