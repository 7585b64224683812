/*
 * Decides which parts of a blockstate definition apply to a block's properties, and reads the
 * weighted model variants they name. Variant keys and multipart conditions share the "|" matching
 * of accepts, but differ on an unknown property: a key just fails to match, while a condition
 * reports an error. Parsed variants are grouped, and BlockstateModels flattens the weights of all
 * groups into one array of running sums. position_seed supplies a repeatable number for a block
 * position.
 */
#include "models/blockstates.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "models/geometry.h"
#include "resources/json_record.h"

namespace loam {

namespace {

// True when `value` is one of the "|"-separated alternatives in `accepted`.
bool accepts(std::string_view accepted, std::string_view value) {
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = accepted.find('|', start);
    // For "north|south" and the value "south", the first pass compares "north" and moves start to
    // 6, and the second finds no further bar and compares the rest. Comparing whole pieces keeps
    // "north" from accepting "nor".
    if (accepted.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start) == value) {
      return true;
    }
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

// Calls `visit` with each ","-separated piece of `key`; stops early when `visit` returns false.
template <typename Visit>
void for_each_piece(std::string_view key, Visit&& visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = key.find(',', start);
    const std::string_view piece =
        key.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // A key with a trailing comma still yields an empty last piece, which lets matches reject it.
    if (!visit(piece) || comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

Result<bool> condition_holds_at(const nlohmann::json& condition, const StateProperties& properties, std::size_t depth) {
  if (!condition.is_object()) return fail("multipart condition must be an object");
  // Bounds the recursion, so deeply nested input ends in an error and not in stack exhaustion.
  if (depth > kMaxConditionNesting) {
    return fail(fmt::format("multipart condition is nested deeper than {} levels", kMaxConditionNesting));
  }
  // The keys of one object are joined by "and", so an empty object holds. The first key that fails
  // ends the check, and the keys after it are not examined.
  for (const auto& [key, value] : condition.items()) {
    if (key == "OR" || key == "AND") {
      if (!value.is_array()) return fail("multipart logical condition must be an array");
      if (value.empty()) return fail("multipart logical condition cannot be empty");
      // Every entry is evaluated, so a broken entry is reported whichever entries hold.
      bool any_true = false;
      bool all_true = true;
      for (const nlohmann::json& entry : value) {
        const bool holds = LOAM_TRY(condition_holds_at(entry, properties, depth + 1));
        any_true = any_true || holds;
        all_true = all_true && holds;
      }
      if (key == "OR" ? !any_true : !all_true) return false;
      continue;
    }
    if (!value.is_string()) return fail("multipart property condition must be a string");
    const auto property = properties.find(key);
    if (property == properties.end()) return fail(fmt::format("unresolved block-state property {}", key));
    if (!accepts(value.get_ref<const std::string&>(), property->second)) return false;
  }
  return true;
}

Result<std::uint16_t> read_model_rotation(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::uint16_t{0};
  const auto degrees = json_record::json_as_u64(*found);
  if (!degrees) return fail("model rotation must be a nonnegative integer");
  // The bound comes before the cast to 32 bits, which would otherwise turn 4294967296 into 0 and
  // accept it as no turn.
  if (*degrees > std::numeric_limits<std::uint16_t>::max() ||
      !geometry::is_right_angle(static_cast<std::uint32_t>(*degrees))) {
    return fail("model rotation must be 0, 90, 180 or 270");
  }
  return static_cast<std::uint16_t>(*degrees);
}

}  // namespace

Result<bool> BlockstateVariantKey::matches(std::string_view key, const StateProperties& properties) {
  if (key.empty()) return true;
  bool well_formed = true;
  // A separate pass over the syntax comes first, because the matching pass stops at the first
  // mismatch. With facing set to south, "facing=north,half" is therefore reported as invalid and
  // not taken for a plain mismatch. It also guarantees the second pass an "=" in each piece.
  for_each_piece(key, [&](std::string_view piece) {
    const std::size_t equals = piece.find('=');
    well_formed = equals != std::string_view::npos && equals != 0 && equals + 1 != piece.size();
    return well_formed;
  });
  if (!well_formed) return fail(fmt::format("invalid blockstate variant {}", key));
  bool all_match = true;
  for_each_piece(key, [&](std::string_view piece) {
    const std::size_t equals = piece.find('=');
    const auto property = properties.find(std::string(piece.substr(0, equals)));
    all_match = property != properties.end() && accepts(piece.substr(equals + 1), property->second);
    return all_match;
  });
  return all_match;
}

Result<bool> Multipart::condition_holds(const nlohmann::json& condition, const StateProperties& properties) {
  return condition_holds_at(condition, properties, 0);
}

Result<BlockstateVariant> BlockstateVariant::parse(const nlohmann::json& value) {
  if (!value.is_object()) return fail("blockstate model must be an object");
  BlockstateVariant variant;
  const auto model = value.find("model");
  if (model == value.end() || !model->is_string()) return fail("blockstate model is missing model identifier");
  variant.model = LOAM_TRY(ResourceId::parse(model->get_ref<const std::string&>()));
  if (const auto uvlock = value.find("uvlock"); uvlock != value.end()) {
    if (!uvlock->is_boolean()) return fail("uvlock must be a boolean");
    variant.uvlock = uvlock->get<bool>();
  }
  if (const auto weight = value.find("weight"); weight != value.end()) {
    const auto number = json_record::json_as_u64(*weight);
    if (!number) return fail("model weight must be a positive integer");
    // The upper limit matters later: weights are cast to signed 32-bit, where anything larger
    // would turn negative.
    if (*number == 0 || *number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("model weight must be a positive 32-bit integer");
    }
    variant.weight = static_cast<std::uint32_t>(*number);
  }
  variant.x = LOAM_TRY(read_model_rotation(value, "x"));
  variant.y = LOAM_TRY(read_model_rotation(value, "y"));
  return variant;
}

Result<std::vector<BlockstateVariant>> BlockstateEntry::parse_models(const nlohmann::json& entry) {
  std::vector<BlockstateVariant> variants;
  if (entry.is_object()) {
    variants.push_back(LOAM_TRY(BlockstateVariant::parse(entry)));
    return variants;
  }
  if (!entry.is_array() || entry.empty()) return fail("blockstate model must be an object or nonempty array");
  variants.reserve(entry.size());
  for (const nlohmann::json& element : entry) variants.push_back(LOAM_TRY(BlockstateVariant::parse(element)));
  return variants;
}

// Lays the groups out one after another in prefixes_, with one GroupDraw per group in the same
// order. Weights 1, 2, 1 are stored as 1, 3, 4 and a filler, with 4 lanes and a total of 4. The
// loop must read groups_, since the parameter has already been moved from.
BlockstateModels::BlockstateModels(std::vector<std::vector<BlockstateVariant>> groups, bool multipart)
    : groups_(std::move(groups)), multipart_(multipart) {
  draws_.reserve(groups_.size());
  for (const std::vector<BlockstateVariant>& group : groups_) {
    GroupDraw draw;
    draw.first = static_cast<std::uint32_t>(prefixes_.size());
    draw.size = static_cast<std::uint32_t>(group.size());
    // Small groups are padded to 4 or 8 entries and larger ones keep their size. A group of one
    // gets no lanes, so the resize below removes the sum just pushed for it.
    draw.lanes = draw.size <= 1 ? 0 : draw.size <= 4 ? 4 : draw.size <= 8 ? 8 : draw.size;
    std::int64_t total = 0;
    bool out_of_range = group.empty();
    for (const BlockstateVariant& variant : group) {
      const auto weight = static_cast<std::int32_t>(variant.weight);
      out_of_range |= weight <= 0;
      total += weight;
      prefixes_.push_back(static_cast<std::int32_t>(total));
    }
    // Sums past the group's end are the largest value, above any draw.
    prefixes_.resize(draw.first + draw.lanes, std::numeric_limits<std::int32_t>::max());
    // The sum is kept in 64 bits so that overflow can be seen here. For an empty group, a weight
    // that is not positive or a sum that is too large, draw.total keeps its default.
    if (!out_of_range && total <= std::numeric_limits<std::int32_t>::max())
      draw.total = static_cast<std::int32_t>(total);
    draws_.push_back(draw);
  }
}

bool BlockstateModels::single_choices() const {
  // Also true when there are no groups at all.
  return std::all_of(draws_.begin(), draws_.end(), [](const GroupDraw& draw) { return draw.size == 1 && draw.total > 0; });
}

namespace blockstates {

// Goes through the group again to name the first fault in order. Call it only for a group known to
// be unusable: one with good weights would run through the loop and be reported as empty.
Error weight_fault(const std::vector<BlockstateVariant>& group) {
  std::int32_t total = 0;
  for (const BlockstateVariant& variant : group) {
    const auto weight = static_cast<std::int32_t>(variant.weight);
    if (weight < 0) return Error::msg("model weight exceeds 32-bit range");
    if (weight == 0) return Error::msg("model weight must be positive");
    if (__builtin_add_overflow(total, weight, &total)) return Error::msg("total model weight exceeds 32-bit range");
  }
  return Error::msg("weighted model group is empty");
}

Error no_selection() { return Error::msg("weighted model group has no selection"); }

std::int64_t position_seed(std::int32_t x, std::int32_t y, std::int32_t z) {
  // The x product must wrap at 32 bits, and the result is then sign-extended, so widening x
  // earlier would change the seeds. Unsigned arithmetic makes the wrapping well defined. For (0,
  // 1, 0), a and l are 1, mixed is 42317872, and the shift by 16 gives 645.
  const auto a = static_cast<std::int32_t>((static_cast<std::uint32_t>(x) * 3129871u) ^ static_cast<std::uint32_t>(y));
  const std::uint64_t l = static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) ^
                          (static_cast<std::uint64_t>(static_cast<std::int64_t>(z)) * 116129781u);
  const std::uint64_t mixed = l * l * 42317861u + l * 11u;
  return static_cast<std::int64_t>(mixed) >> 16;
}

}  // namespace blockstates
}  // namespace loam
