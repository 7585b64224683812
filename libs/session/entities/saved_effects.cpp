/*
 * Reads a saved player's status effects and luck attribute from its NBT. The two effect readers
 * share one walk over the saved list and split the known effects by slot number, so an effect
 * lands in one result or the other. They pass over entries they do not know. The luck reader is
 * strict instead: it first checks the effects and the luck attribute entry by entry, and reads the
 * attribute only when both checks pass. A failure at any depth ends the read and goes back to the
 * caller in place of a partial result.
 */
#include "session/entities/saved_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "resources/resource_id.h"
#include "session/residency/attributes.h"
#include "session/residency/nbt_read.h"
#include "session/residency/player_data.h"

namespace loam::player_data {
namespace {

// The tag type counts as well as the value: an int holding 1 fails just as a byte holding 2 does.
bool is_byte_flag(const NbtTag& tag) {
  const auto* b = tag.get_if<std::int8_t>();
  return b && (*b == 0 || *b == 1);
}

// Checks one luck effect and, by recursion, the effects hidden beneath it. Depth 0 is the list
// element itself, and the limit on depth bounds the recursion on deeply nested data. Fields may be
// absent, but those present must have the expected type.
Result<void> check_luck_effect(const NbtTag& tag, std::uint32_t depth) {
  if (depth > kMaxEffectNesting) return fail("luck effect nesting too deep");
  const NbtCompound* compound = tag.compound();
  if (!compound) return fail("invalid luck effect");
  for (const NbtEntry& entry : compound->entries) {
    const auto is = [&](std::string_view key) { return tarn::eq_str(entry.name, key); };
    if (is("ambient") || is("show_particles") || is("show_icon")) {
      if (!is_byte_flag(entry.value)) return fail("invalid luck effect flag");
    } else if (is("amplifier")) {
      if (!entry.value.get_if<std::int8_t>()) return fail("invalid luck effect amplifier");
    } else if (is("duration")) {
      const auto* duration = entry.value.get_if<std::int32_t>();
      // -1 is the one negative duration let through; -2 fails.
      if (!duration || *duration < -1) return fail("invalid luck effect duration");
    } else if (is("hidden_effect")) {
      LOAM_TRY(check_luck_effect(entry.value, depth + 1));
    } else if (!(is("id") && depth == 0)) {
      // An id is accepted at depth 0 only, so a hidden effect that carries its own id ends here,
      // like any unknown key.
      return fail("unknown luck effect data");
    }
  }
  return {};
}

// A list whose elements are compounds, or an empty list of any element type.
Result<const NbtList*> compound_list(const NbtTag& tag, std::string_view not_list, std::string_view not_compounds) {
  const NbtList* list = tag.list();
  if (!list) return fail(std::string(not_list));
  if (!list->elements.empty() && list->element_type != TagId::Compound) return fail(std::string(not_compounds));
  return list;
}

// Requires a known, unrepeated id of every saved effect, though it looks into the contents of luck
// and unluck alone. A player without the effects list passes.
Result<void> check_saved_luck_effects(const NbtTag& player) {
  const NbtTag* effects = LOAM_TRY(nbt_read::unique_child(player, "active_effects"));
  if (!effects) return {};
  const NbtList* list =
      LOAM_TRY(compound_list(*effects, "active effects are not a list", "active effects are not compounds"));
  std::set<ResourceId> seen;
  for (const NbtTag& element : list->elements) {
    const auto text = nbt_read::string_text(LOAM_TRY(nbt_read::unique_child(element, "id")));
    if (!text) return fail("effect id missing");
    ResourceId id = LOAM_TRY(ResourceId::parse(*text));
    // An unknown effect fails the check rather than being skipped, since nothing here could tell
    // whether it changes luck.
    if (id.ns != kDefaultNamespace || std::ranges::find(kKnownEffectNames, id.path) == kKnownEffectNames.end()) {
      return fail("unknown status effect may affect luck");
    }
    // Worked out before the insert, which moves the id away and leaves its path unusable.
    const bool luck = id.path == "luck" || id.path == "unluck";
    if (!seen.insert(std::move(id)).second) return fail("duplicate status effect");
    if (luck) LOAM_TRY(check_luck_effect(element, 0));
  }
  return {};
}

// Tells whether the compound holds no key outside the list. It does not ask that the listed keys
// be present, so an empty compound passes and callers test for required keys themselves.
bool only_keys(const NbtCompound& compound, std::initializer_list<std::string_view> keys) {
  return std::ranges::all_of(compound.entries, [&](const NbtEntry& entry) {
    return std::ranges::any_of(keys, [&](std::string_view key) { return tarn::eq_str(entry.name, key); });
  });
}

// Infinity and NaN are refused along with tags that do not convert to a number.
bool finite_number(const NbtTag* tag) {
  const auto value = player_data::to_f64(tag);
  return value && std::isfinite(*value);
}

// Unlike the luck attribute's base, all three fields of a modifier are required here, and two
// modifiers may not share an id.
Result<void> check_luck_modifiers(const NbtTag& modifiers) {
  const NbtList* list = modifiers.list();
  if (!list || (!list->elements.empty() && list->element_type != TagId::Compound)) {
    return fail("invalid luck modifiers");
  }
  std::set<ResourceId> seen;
  for (const NbtTag& modifier : list->elements) {
    const NbtCompound* compound = modifier.compound();
    if (!compound) return fail("invalid luck modifier");
    if (!only_keys(*compound, {"id", "amount", "operation"})) return fail("unknown luck modifier data");
    const auto text = nbt_read::string_text(modifier.compound_get("id"));
    if (!text) return fail("luck modifier id missing");
    if (!seen.insert(LOAM_TRY(ResourceId::parse(*text))).second) return fail("duplicate luck modifier");
    if (!finite_number(modifier.compound_get("amount"))) return fail("invalid luck modifier amount");
    const auto operation = nbt_read::string_text(modifier.compound_get("operation"));
    if (!operation) return fail("luck modifier operation missing");
    // The parsed operation is dropped; the call is here only so that an unknown name fails the
    // check.
    LOAM_TRY(attribute_ops::parse(*operation));
  }
  return {};
}

Result<void> check_saved_luck_attribute(const NbtTag& player) {
  const NbtTag* attributes = LOAM_TRY(nbt_read::unique_child(player, "attributes"));
  if (!attributes) return {};
  const NbtList* list =
      LOAM_TRY(compound_list(*attributes, "attributes are not a list", "attributes are not compounds"));
  bool found = false;
  for (const NbtTag& element : list->elements) {
    const auto text = nbt_read::string_text(element.compound_get("id"));
    // Attributes other than luck are skipped, as are those without a readable id. An id that is
    // present but does not parse still fails the whole check.
    if (!text) continue;
    const ResourceId id = LOAM_TRY(ResourceId::parse(*text));
    if (id.ns != kDefaultNamespace || id.path != "luck") continue;
    const NbtCompound* compound = element.compound();
    if (!compound) return fail("invalid luck attribute");
    if (!only_keys(*compound, {"id", "base", "modifiers"})) return fail("unknown luck attribute data");
    // A second luck entry fails even when it equals the first, so the later read never has to
    // choose between them.
    if (found) return fail("duplicate luck attribute");
    found = true;
    // The base may be missing, but one that is present must be a finite number.
    if (const NbtTag* base = element.compound_get("base"); base && !finite_number(base)) {
      return fail("invalid luck base");
    }
    if (const NbtTag* modifiers = element.compound_get("modifiers")) LOAM_TRY(check_luck_modifiers(*modifiers));
  }
  return {};
}

// The effect an id names, when it is one of the game's.
std::optional<EffectSlotId> effect_of(const ResourceId& id) {
  if (id.ns != kDefaultNamespace) return std::nullopt;
  // The loop index is the slot number itself, so the effect found can be compared directly with
  // the slot limit in the readers below.
  for (std::size_t i = 0; i < kEffectCount; ++i) {
    const auto effect = static_cast<EffectSlotId>(i);
    if (effect_name(effect) == id.path) return effect;
  }
  return std::nullopt;
}

// Calls `store` with each saved effect the game knows, in list order.
template <typename Store>
Result<void> for_each_saved_effect(const NbtTag& player, Store store) {
  const NbtTag* effects = player.compound_get("active_effects");
  if (!effects) return {};
  const NbtList* list = effects->list();
  // No check for duplicates is made in this walk: an effect saved twice reaches the callback
  // twice, and in both readers the later entry replaces the earlier one.
  if (!list) return fail("active effects are not a list");
  if (!list->elements.empty() && list->element_type != TagId::Compound) {
    return fail("active effects are not a compound list");
  }
  for (const NbtTag& element : list->elements) {
    const auto text = nbt_read::string_text(element.compound_get("id"));
    // Entries with no text id or with an unknown effect are passed over, whereas a malformed id or
    // a failing callback stops the walk.
    if (!text) continue;
    const auto effect = effect_of(LOAM_TRY(ResourceId::parse(*text)));
    if (!effect) continue;
    LOAM_TRY(store(*effect, element));
  }
  return {};
}

}  // namespace

StatusEffect to_status_effect(const SavedEffectInstance& saved) {
  StatusEffect out;
  out.duration = saved.duration;
  out.amplifier = saved.amplifier;
  // The flags are stored by position, so this order has to match what readers of the first and
  // third flag expect.
  out.flags = {saved.ambient, saved.show_particles, saved.show_icon};
  // Converts the hidden effect by the same function, so a chain of hidden effects keeps its order
  // from the outermost inwards.
  if (saved.hidden) out.hidden = HiddenEffect(to_status_effect(*saved.hidden));
  return out;
}

Result<ActiveEffects> read_active_effects(const NbtTag& player) {
  ActiveEffects out;
  LOAM_TRY(for_each_saved_effect(player, [&](EffectSlotId effect, const NbtTag& element) -> Result<void> {
    // Returning success here skips the effect without ending the walk. The breathing reader uses
    // the exact opposite test, and the two must change together or an effect would be lost or read
    // twice.
    if (static_cast<std::size_t>(effect) >= kActiveEffectSlots) return {};
    out.slot(effect).effect = to_status_effect(LOAM_TRY(nbt_read::effect_instance(element, 0)));
    return {};
  }));
  return out;
}

Result<BreathingEffects> read_breathing_effects(const NbtTag& player) {
  BreathingEffects out;
  LOAM_TRY(for_each_saved_effect(player, [&](EffectSlotId effect, const NbtTag& element) -> Result<void> {
    if (static_cast<std::size_t>(effect) < kActiveEffectSlots) return {};
    // A failure inside the callback leaves the callback first and is then passed on by the walk,
    // so the slots already filled are discarded.
    out.slot(effect).effect = to_status_effect(LOAM_TRY(nbt_read::effect_instance(element, 0)));
    return {};
  }));
  return out;
}

Result<AttributeInstance> read_luck(const NbtTag& player) {
  // Both checks come before the read, so the attribute is built only from data already found to be
  // well formed.
  LOAM_TRY(check_saved_luck_effects(player));
  LOAM_TRY(check_saved_luck_attribute(player));
  AttributeInstance luck = LOAM_TRY(attributes::read_saved(player, "luck", 0.0));
  // These ids belong to the modifiers of the luck and unluck effects. One found among the saved
  // modifiers makes the read fail, as it could not be matched up with the effects themselves.
  for (const std::string_view path : {"effect.luck", "effect.unluck"}) {
    if (luck.modifiers.contains(ResourceId{std::string(kDefaultNamespace), std::string(path)})) {
      return fail("persistent luck effect modifier cannot be reconciled");
    }
  }
  return luck;
}

}  // namespace loam::player_data
