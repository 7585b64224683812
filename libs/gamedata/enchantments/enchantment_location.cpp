/*
 * Parses the effects under an enchantment's "location_changed" component and later turns them into
 * actions. Loading runs from parse_location_effects through parse_entry to
 * location_effects::parse, which calls itself for nested effects and so yields a tree, with the
 * requirements kept beside each top-level effect. evaluate then walks such a tree and appends
 * actions to the caller's vector without applying them. It does not test the requirements; the
 * caller passes their outcome in as `was` and `now`. region_at works out the area of a disk action
 * around a position.
 */
#include "gamedata/enchantments/enchantment_location.h"

#include <fmt/format.h>

#include <cmath>

#include "core/saturating.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/effect_tags.h"

namespace loam {

namespace {

using data_document::member;
using location_predicate::check_fields;
using location_predicate::expect_object;
using location_predicate::read_id;
using Kind = LocationEffect::Kind;

// The offset is optional, but if present it needs exactly three integers. as_i64 reads each as 64
// bits and narrow then reports one that does not fit in 32, so a huge coordinate is an error
// rather than a wrapped value.
Result<IVec3> parse_disk_offset(const nlohmann::json* offset) {
  if (offset == nullptr) return IVec3{};
  if (!offset->is_array()) return fail("disk offset is not an array");
  if (offset->size() != 3) return fail("disk offset must have three coordinates");
  std::array<std::int32_t, 3> xyz{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::int64_t> number = data_document::as_i64((*offset)[i]);
    if (!number) return fail("invalid disk offset");
    xyz[i] = LOAM_TRY(data_document::narrow<std::int32_t>(*number));
  }
  return IVec3{xyz[0], xyz[1], xyz[2]};
}

// All four members are required. No list of supported attributes applies here, unlike in
// parse_definition, so an attribute the definition would skip is kept.
Result<LocationEffect> parse_attribute(const nlohmann::json& value) {
  LocationEffect effect;
  effect.kind = Kind::Attribute;
  const nlohmann::json* attribute = member(value, "attribute");
  if (attribute == nullptr) return fail("attribute is missing");
  effect.attribute = LOAM_TRY(read_id(*attribute, "attribute"));
  const nlohmann::json* id = member(value, "id");
  if (id == nullptr) return fail("modifier id is missing");
  effect.id = LOAM_TRY(read_id(*id, "modifier id"));
  const nlohmann::json* operation = member(value, "operation");
  if (operation == nullptr || !operation->is_string()) return fail("operation is missing");
  effect.operation = LOAM_TRY(attribute_ops::parse(operation->get_ref<const std::string&>()));
  const nlohmann::json* amount = member(value, "amount");
  if (amount == nullptr) return fail("amount is missing");
  effect.amount = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
  return effect;
}

Result<LocationEffect> parse_replace_disk(const GameResources& resources, const nlohmann::json& value) {
  LocationEffect effect;
  effect.kind = Kind::ReplaceDisk;
  effect.offset = LOAM_TRY(parse_disk_offset(member(value, "offset")));
  // The JSON is kept beside the parsed predicate because operator== compares it, and evaluate
  // hands both on in the action. Code that sets one has to set the other.
  if (const nlohmann::json* predicate = member(value, "predicate")) {
    LOAM_TRY(expect_object(*predicate, "disk predicate"));
    effect.predicate = LOAM_TRY(disk_predicate::parse(resources, *predicate, 0));
    effect.predicate_json = *predicate;
  }
  const nlohmann::json* block_state = member(value, "block_state");
  if (block_state == nullptr) return fail("disk block state is missing");
  // A provider may be an id or an object. Only this outer shape is checked: the parsed id is
  // dropped and the raw JSON is stored, so faults deeper in an object are not noticed here.
  if (block_state->is_string()) {
    LOAM_TRY(read_id(*block_state, "disk block state provider"));
  } else {
    LOAM_TRY(expect_object(*block_state, "disk block state provider"));
  }
  effect.block_state = *block_state;
  const nlohmann::json* radius = member(value, "radius");
  if (radius == nullptr) return fail("disk radius is missing");
  effect.radius = LOAM_TRY(LevelBasedValue::parse(*radius, 0));
  const nlohmann::json* height = member(value, "height");
  if (height == nullptr) return fail("disk height is missing");
  effect.height = LOAM_TRY(LevelBasedValue::parse(*height, 0));
  if (const nlohmann::json* event = member(value, "trigger_game_event")) {
    effect.game_event = LOAM_TRY(read_id(*event, "disk game event"));
  }
  return effect;
}

// The effect starts at depth 0, so each top-level entry has the full nesting allowance. Without
// "requirements" the entry keeps the default value of that field.
Result<ConditionalLocationEffect> parse_entry(const GameResources& resources, const nlohmann::json& value) {
  const auto* members = LOAM_TRY(expect_object(value, "conditional location effect"));
  LOAM_TRY(check_fields(*members, {"effect", "requirements"}));
  const nlohmann::json* effect = member(value, "effect");
  if (effect == nullptr) return fail("location effect is missing");
  ConditionalLocationEffect entry;
  entry.effect = LOAM_TRY(location_effects::parse(resources, *effect, 0));
  if (const nlohmann::json* requirements = member(value, "requirements")) {
    entry.requirements = LOAM_TRY(location_predicate::parse(*requirements, 0));
  }
  return entry;
}

}  // namespace

// Compares nested effects too, so two all_of trees are equal only if their children are equal and
// in the same order. parse_location_effects finds duplicates with this operator; a new field left
// out of it would make differing effects count as the same.
bool operator==(const LocationEffect& a, const LocationEffect& b) {
  // The parsed predicate follows from its JSON, so only the JSON is compared.
  return a.kind == b.kind && a.effects == b.effects && a.attribute == b.attribute && a.id == b.id &&
         a.operation == b.operation && a.amount == b.amount && a.radius == b.radius && a.height == b.height &&
         a.offset == b.offset && a.predicate_json == b.predicate_json && a.block_state == b.block_state &&
         a.game_event == b.game_event;
}

namespace enchantment_json {

Result<BlockTagMap> expand_requirement_tags(const GameResources& resources, const std::set<ResourceId>& tags) {
  return effect_tags::expand_block_tags(resources, tags);
}

Result<LocationEffects> parse_location_effects(const GameResources& resources, const nlohmann::json& document) {
  LocationEffects result;
  // Read first, and its errors fail the whole call: an enchantment with a bad slot list gets no
  // location effects, however good their own list is.
  result.definition = LOAM_TRY(parse_definition(document));
  const nlohmann::json* list =
      LOAM_TRY(find_component(document, "location_changed", "duplicate location effect component"));
  // Without the component the result is still a success, holding the definition and an empty
  // effect list.
  if (list == nullptr) return result;
  if (!list->is_array()) return fail("location effects are not a list");
  // Counts top-level entries only, not the effects nested in them. It also bounds the pairwise
  // comparison below, which takes n(n-1)/2 steps: 6 for four effects.
  if (list->size() > LocationEffects::kMaxEffects) return fail("too many location effects");
  result.effects.reserve(list->size());
  for (const nlohmann::json& element : *list) result.effects.push_back(LOAM_TRY(parse_entry(resources, element)));
  for (std::size_t later = 1; later < result.effects.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      // Only the effects are compared, not the requirements, so the same effect listed twice under
      // different requirements is refused as well.
      if (result.effects[later].effect == result.effects[earlier].effect) {
        return fail("duplicate location effect identity is unsupported");
      }
    }
  }
  result.block_tags = LOAM_TRY(requirement_block_tags(resources, result.effects));
  return result;
}

}  // namespace enchantment_json

namespace location_effects {

// `depth` is the number of all_of effects around this one, and kMaxDepth itself is still allowed.
// If the limit were 2, an effect inside two nested all_of would pass and one inside three would
// fail. The limit also bounds the recursion of evaluate and operator==, which descend the same
// tree.
Result<LocationEffect> parse(const GameResources& resources, const nlohmann::json& value, std::uint32_t depth) {
  if (depth > LocationEffect::kMaxDepth) return fail("location effect nesting is too deep");
  const auto* members = LOAM_TRY(expect_object(value, "location effect"));
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("location effect type is missing");
  const ResourceId type = LOAM_TRY(read_id(*type_value, "effect type"));
  if (type.ns != kDefaultNamespace) return fail("unsupported location effect namespace");
  const std::string& path = type.path;
  if (path == "all_of") {
    LOAM_TRY(check_fields(*members, {"type", "effects"}));
    const nlohmann::json* effects = member(value, "effects");
    // An empty list is accepted and makes an effect that yields no actions.
    if (effects == nullptr || !effects->is_array()) return fail("location effects are missing");
    LocationEffect result;
    result.kind = Kind::AllOf;
    result.effects.reserve(effects->size());
    for (const nlohmann::json& element : *effects)
      result.effects.push_back(LOAM_TRY(parse(resources, element, depth + 1)));
    return result;
  }
  if (path == "attribute") {
    LOAM_TRY(check_fields(*members, {"type", "id", "attribute", "operation", "amount"}));
    return parse_attribute(value);
  }
  if (path == "change_item_damage") {
    LOAM_TRY(check_fields(*members, {"type", "amount"}));
    const nlohmann::json* amount = member(value, "amount");
    if (amount == nullptr) return fail("amount is missing");
    LocationEffect result;
    result.kind = Kind::ChangeItemDamage;
    result.amount = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
    return result;
  }
  if (path == "replace_disk") {
    LOAM_TRY(check_fields(*members,
                          {"type", "radius", "height", "offset", "predicate", "block_state", "trigger_game_event"}));
    return parse_replace_disk(resources, value);
  }
  return fail(fmt::format("unsupported location effect {}", path));
}

// `was` and `now` are the effect's previous and current state. An attribute acts on a change
// between them, whereas item damage and disks act on each call with `now` true, whatever `was` is.
// Nested effects run in list order and the first failure stops the walk. Actions appended before
// it stay in the vector, so a caller that gets an error has to deal with a partial list.
Result<void> evaluate(const LocationEffect& effect, std::uint32_t level, EquipmentSlot slot, bool was, bool now,
                      std::vector<LocationEffectAction>& actions) {
  switch (effect.kind) {
    case Kind::AllOf:
      for (const LocationEffect& nested : effect.effects) LOAM_TRY(evaluate(nested, level, slot, was, now, actions));
      return {};
    case Kind::Attribute: {
      // Checked before the change test, so a bad amount is reported on every evaluation.
      const float amount = effect.amount.evaluate(level);
      if (!std::isfinite(amount)) return fail("non-finite location attribute");
      if (was == now) return {};
      // Going from false to true adds the modifier, and from true to false removes it. The slot is
      // part of the modifier's id, so path "boost" in the head slot becomes "boost/head" and the
      // same effect in two slots makes two modifiers. A removal must therefore be evaluated with
      // the slot used for the addition.
      actions.emplace_back(AttributeModifierAction{
          .add = now,
          .attribute = effect.attribute,
          .modifier_id = ResourceId{effect.id.ns, fmt::format("{}/{}", effect.id.path, slot_name(slot))},
          .amount = amount,
          .operation = effect.operation,
      });
      return {};
    }
    case Kind::ChangeItemDamage: {
      const float amount = effect.amount.evaluate(level);
      // Tested before `now`, so a bad amount is reported even when no action would follow.
      if (!std::isfinite(amount)) return fail("non-finite location item damage");
      if (now) actions.emplace_back(ItemDamageAction{amount});
      return {};
    }
    case Kind::ReplaceDisk:
      // Leaves before the radius and height are evaluated, so they are computed only when a disk
      // is due. They go through saturating_cast because plainly converting a float outside the
      // range of int32 is undefined.
      if (!now) return {};
      actions.emplace_back(ReplaceDiskAction{
          .radius = saturating_cast<std::int32_t>(effect.radius.evaluate(level)),
          .height = saturating_cast<std::int32_t>(effect.height.evaluate(level)),
          .offset = effect.offset,
          .block_state = effect.block_state,
          .predicate = effect.predicate,
          .predicate_json = effect.predicate_json,
          .game_event = effect.game_event,
      });
      return {};
  }
  // The four cases above all return, so this is reached only if `kind` holds some other value,
  // which then yields no action and no error.
  return {};
}

}  // namespace location_effects

namespace replace_disk {

// Turns the area's `valid` flag into an empty optional, so callers test the result itself and need
// not remember the flag. The radius and height in the action are already whole numbers, converted
// by evaluate.
std::optional<DiskArea> region_at(const ReplaceDiskAction& action, const std::array<double, 3>& position) {
  DiskArea area = block_pos_offset_within(position, action.offset, action.radius, action.height);
  if (!area.valid) return std::nullopt;
  return area;
}

}  // namespace replace_disk
}  // namespace loam
