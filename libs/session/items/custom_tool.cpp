/*
 * Reads and writes structured item component values held as NBT, and decodes the tool component
 * from the same building blocks. The readers are strict: an unknown key, a repeated key or a value
 * of the wrong kind makes the whole value unreadable, and they return none instead of a partial
 * result. Ids pass through one parser that tries a stack buffer before converting to UTF-8. The
 * tool decoder checks the key set first, then fetches entries by name, so its lookups cannot meet
 * duplicates.
 */
#include "session/items/custom_tool.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

#include "core/saturating.h"
#include "persistence/nbt_numbers.h"

namespace loam::custom_tool {

namespace {

constexpr std::size_t kPositionAxes = 3;
// check_known_keys tracks the names it has seen in one bit each.
constexpr std::size_t kMaxKnownKeys = 32;

// Accepts a byte, int or long array, or a list whose elements may be of different number types, as
// long as there are exactly three values.
std::optional<IVec3> read_position(const NbtTag& value) {
  std::array<std::int32_t, kPositionAxes> xyz{};
  std::size_t n = 0;
  // Values past the third are counted but not stored, so an overlong array stays within bounds and
  // is refused by the count check afterwards.
  const auto take = [&](std::int32_t v) {
    if (n < kPositionAxes) xyz[n] = v;
    ++n;
  };
  if (const auto* bytes = value.get_if<NbtByteArray>()) {
    for (std::int8_t b : *bytes) take(b);
  } else if (const auto* ints = value.get_if<NbtIntArray>()) {
    for (std::int32_t i : *ints) take(i);
  } else if (const auto* longs = value.get_if<NbtLongArray>()) {
    // Keeps the low 32 bits without saturating: 4294967297 becomes 1 and 4294967295 becomes -1.
    for (std::int64_t l : *longs) take(static_cast<std::int32_t>(static_cast<std::uint32_t>(l)));
  } else if (const auto* list = value.list()) {
    for (const NbtTag& e : list->elements) {
      const auto v = component_number_i32(e);
      if (!v) return std::nullopt;
      take(*v);
    }
  } else {
    return std::nullopt;
  }
  if (n != kPositionAxes) return std::nullopt;
  return IVec3{xyz[0], xyz[1], xyz[2]};
}

}  // namespace

// Both entries are required, in either order. A filled optional doubles as the mark that its key
// was seen, so a repeated key falls through to the refusing branch.
std::optional<GlobalPos> read_global_pos(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return std::nullopt;
  std::optional<ResourceId> dimension;
  std::optional<IVec3> pos;
  for (const NbtEntry& entry : compound->entries) {
    if (tarn::eq_str(entry.name, "dimension") && !dimension) {
      const auto* text = entry.value.string();
      if (!text) return std::nullopt;
      dimension = parse_resource_id(*text);
      if (!dimension) return std::nullopt;
    } else if (tarn::eq_str(entry.name, "pos") && !pos) {
      pos = read_position(entry.value);
      if (!pos) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!dimension || !pos) return std::nullopt;
  return GlobalPos{std::move(*dimension), *pos};
}

// The position is written as an int array, one of the forms the reader takes.
NbtTag write_global_pos(const GlobalPos& pos) {
  NbtCompound out;
  out.entries.push_back({tarn::from_str("dimension"), NbtTag(tarn::from_str(pos.dimension.to_string()))});
  out.entries.push_back({tarn::from_str("pos"), NbtTag(NbtIntArray{pos.pos.x, pos.pos.y, pos.pos.z})});
  return out;
}

// The returned view points into the caller's buffer, so it is valid only while that buffer lives
// and is not reused. Empty input gives an empty view, not none.
std::optional<std::string_view> short_ascii_text(std::u16string_view units, ShortIdBuffer& buffer) {
  if (units.size() > buffer.size()) return std::nullopt;
  // One pass that copies and tests together; the copy of text that is not ASCII is not used.
  char16_t any = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    any |= units[i];
    buffer[i] = static_cast<char>(units[i]);
  }
  // Units below 0x80 use only the low seven bits, so the combined value reaches 0x80 exactly when
  // at least one unit does.
  if (any >= 0x80) return std::nullopt;
  return std::string_view(buffer.data(), units.size());
}

// Text of more than 64 units, or with a unit outside ASCII, takes the slower conversion. The route
// affects only the cost, since both end in the same parse.
std::optional<ResourceId> parse_resource_id(std::u16string_view units) {
  ShortIdBuffer buffer;
  Result<ResourceId> id = [&] {
    if (const auto text = short_ascii_text(units, buffer)) return ResourceId::parse(*text);
    const auto text = tarn::to_utf8(units);
    return text ? ResourceId::parse(*text) : fail("string holds an unpaired UTF-16 surrogate");
  }();
  if (!id) return std::nullopt;
  return std::move(*id);
}

// The short route gives the same answer as parsing only while ResourceId::is_valid and
// ResourceId::parse accept the same text.
bool resource_id_units_valid(std::u16string_view units) {
  ShortIdBuffer buffer;
  if (const auto text = short_ascii_text(units, buffer)) return ResourceId::is_valid(*text);
  return parse_resource_id(units).has_value();
}

// Neither entry is required: an empty compound is a valid tracker with no target that counts as
// tracked.
std::optional<LodestoneTracker> read_lodestone_tracker(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return std::nullopt;
  LodestoneTracker out;
  bool seen_target = false;
  // Needs its own flag, because the field's default of true cannot show whether the entry was
  // read.
  bool seen_tracked = false;
  for (const NbtEntry& entry : compound->entries) {
    if (tarn::eq_str(entry.name, "target") && !seen_target) {
      seen_target = true;
      out.target = read_global_pos(entry.value);
      if (!out.target) return std::nullopt;
    } else if (tarn::eq_str(entry.name, "tracked") && !seen_tracked) {
      seen_tracked = true;
      const auto* flag = entry.value.get_if<std::int8_t>();
      if (!flag || (*flag != 0 && *flag != 1)) return std::nullopt;
      out.tracked = *flag == 1;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Defaults are left out, so a tracked tracker without a target becomes an empty compound, which
// reads back as the same value.
NbtTag write_lodestone_tracker(const LodestoneTracker& tracker) {
  NbtCompound out;
  if (tracker.target) out.entries.push_back({tarn::from_str("target"), write_global_pos(*tracker.target)});
  if (!tracker.tracked) out.entries.push_back({tarn::from_str("tracked"), NbtTag(std::int8_t{0})});
  return out;
}

// The tracked flag stays set after the target is dropped, so a repeated call finds no target and
// reports no change.
bool clear_lost_target(LodestoneTracker& tracker, const ResourceId& dimension, bool in_world, bool lodestone_present) {
  if (!tracker.target || !tracker.tracked || tracker.target->dimension != dimension) return false;
  if (in_world && lodestone_present) return false;
  tracker.target.reset();
  return true;
}

// Does not ask for any key to be present, so an empty compound passes and callers must test for
// the entries they need.
bool check_known_keys(const NbtTag& value, std::span<const std::string_view> allowed) {
  const auto* compound = value.compound();
  // A longer allowed list would index past the bit set, so it is refused outright.
  if (!compound || allowed.size() > kMaxKnownKeys) return false;
  std::bitset<kMaxKnownKeys> seen;
  for (const NbtEntry& entry : compound->entries) {
    std::size_t i = 0;
    while (i < allowed.size() && !tarn::eq_str(entry.name, allowed[i])) ++i;
    // For a rule with two "speed" entries, the first sets bit 1 and the second finds it set, which
    // refuses the value.
    if (i == allowed.size() || seen.test(i)) return false;
    seen.set(i);
  }
  return true;
}

// Only the leading "#" marks a tag; it is stripped before parsing, so the stored id never carries
// it.
std::optional<BlockReference> read_block_reference(const NbtTag& value) {
  const auto* units = value.string();
  if (!units) return std::nullopt;
  std::u16string_view rest = *units;
  const bool is_tag = rest.starts_with(u'#');
  if (is_tag) rest.remove_prefix(1);
  const auto id = parse_resource_id(rest);
  if (!id) return std::nullopt;
  return BlockReference{is_tag, id->to_string()};
}

std::optional<std::int32_t> component_number_i32(const NbtTag& value) { return value.as_i32(); }

std::optional<std::int64_t> component_number_i64(const NbtTag& value) { return nbt_numbers::as_i64(value); }

std::optional<std::int32_t> nbt_number_as_i32(const NbtTag& value) {
  // Only the lowest byte counts: -1 gives 255, while 256 gives 0 and so reads as an unset flag.
  if (const auto integer = nbt_numbers::as_integer(value)) return static_cast<std::int32_t>(*integer & 0xFF);
  if (const auto* f = value.get_if<float>()) return saturating_floor<std::int32_t>(*f);
  if (const auto* d = value.get_if<double>()) return saturating_floor<std::int32_t>(*d);
  return std::nullopt;
}

std::optional<float> component_f32(const NbtTag& value) {
  const auto wide = nbt_numbers::as_f64(value);
  if (!wide) return std::nullopt;
  const auto narrow = static_cast<float>(*wide);
  // Tested after narrowing, because a finite double such as 1e300 becomes infinite as a float.
  if (!std::isfinite(narrow)) return std::nullopt;
  return narrow;
}

}  // namespace loam::custom_tool

namespace loam::tools {

namespace {

// These lists must stay within the 32 keys that check_known_keys can track, or every component
// would be refused.
constexpr std::array<std::string_view, 4> kComponentKeys = {"rules", "default_mining_speed", "damage_per_block",
                                                            "can_destroy_blocks_in_creative"};
constexpr std::array<std::string_view, 3> kRuleKeys = {"blocks", "speed", "correct_for_drops"};

std::optional<bool> read_flag_byte(const NbtTag& value) {
  const auto* b = value.get_if<std::int8_t>();
  if (!b || (*b != 0 && *b != 1)) return std::nullopt;
  return *b == 1;
}

// Fills either the tag or the block list, never both. A lone string may name a tag or a block, but
// list elements must be blocks. An empty list is accepted and gives a rule that names no block.
std::optional<ToolRule> read_rule(const NbtTag& value) {
  if (!custom_tool::check_known_keys(value, kRuleKeys)) return std::nullopt;
  ToolRule rule;
  const NbtTag* blocks = value.compound_get("blocks");
  if (!blocks) return std::nullopt;
  if (blocks->string()) {
    auto reference = custom_tool::read_block_reference(*blocks);
    if (!reference) return std::nullopt;
    if (reference->is_tag) {
      rule.tag = std::move(reference->id);
    } else {
      rule.blocks.push_back(std::move(reference->id));
    }
  } else if (const auto* list = blocks->list()) {
    for (const NbtTag& element : list->elements) {
      auto reference = custom_tool::read_block_reference(element);
      if (!reference || reference->is_tag) return std::nullopt;
      rule.blocks.push_back(std::move(reference->id));
    }
  } else {
    return std::nullopt;
  }
  if (const NbtTag* speed = value.compound_get("speed")) {
    rule.speed = custom_tool::component_f32(*speed);
    if (!rule.speed || !(*rule.speed > 0.0f)) return std::nullopt;
  }
  if (const NbtTag* correct = value.compound_get("correct_for_drops")) {
    rule.correct_for_drops = read_flag_byte(*correct);
    // Tests whether a flag was read, not its value: a byte of 0 is stored as false and passes.
    if (!rule.correct_for_drops) return std::nullopt;
  }
  return rule;
}

}  // namespace

// Only "rules" is required, and it may be an empty list. Absent entries keep the defaults of
// ToolComponent, and one bad rule rejects the whole component.
std::optional<ToolComponent> decode_tool_component(const NbtTag& value) {
  if (!custom_tool::check_known_keys(value, kComponentKeys)) return std::nullopt;
  ToolComponent out;
  const NbtTag* rules = value.compound_get("rules");
  const NbtList* list = rules ? rules->list() : nullptr;
  if (!list) return std::nullopt;
  for (const NbtTag& element : list->elements) {
    if (!element.compound()) return std::nullopt;
    auto rule = read_rule(element);
    if (!rule) return std::nullopt;
    out.rules.push_back(std::move(*rule));
  }
  if (const NbtTag* speed = value.compound_get("default_mining_speed")) {
    const auto v = custom_tool::component_f32(*speed);
    if (!v) return std::nullopt;
    out.default_mining_speed = *v;
  }
  if (const NbtTag* damage = value.compound_get("damage_per_block")) {
    const auto v = custom_tool::component_number_i32(*damage);
    // Checked before the unsigned cast, which would turn -1 into 4294967295.
    if (!v || *v < 0) return std::nullopt;
    out.damage_per_block = static_cast<std::uint32_t>(*v);
  }
  if (const NbtTag* creative = value.compound_get("can_destroy_blocks_in_creative")) {
    const auto v = read_flag_byte(*creative);
    if (!v) return std::nullopt;
    out.can_destroy_blocks_in_creative = *v;
  }
  return out;
}

}  // namespace loam::tools
