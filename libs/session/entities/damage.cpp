/*
 * Turns a raw damage amount into lost absorption and health. `hurt` first drops hits that do not
 * count, then works out the cooldown's share, wears the armour and passes the rest to
 * `apply_damage_reductions`. It works on copies of the vitals, cooldown, inventory and random
 * state and assigns them only once every step that can fail has succeeded. Tag and definition
 * lookups use the world's registry when there is one and the built-in tables when the pointer is
 * null. Immunity and protection share one walk over the equipment's enchantments.
 */
#include "session/entities/damage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/saturating.h"
#include "gamedata/documents/equipment_slot.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "session/items/durability.h"
#include "session/items/equipment_attributes.h"

namespace loam::damage {
namespace {

// `types` does not own its elements: their array lives as long as the table row it initialises, so
// a row copied out of a temporary would dangle.
struct BuiltInTag {
  std::string_view tag;
  std::initializer_list<std::string_view> types;
};

// The tags and definitions a world without damage data is played with.
const std::array<BuiltInTag, 5> kBuiltInTags = {{
    {"voxelmoor:is_fall", {"voxelmoor:fall", "voxelmoor:stalagmite"}},
    {"voxelmoor:is_fire",
     {"voxelmoor:lava", "voxelmoor:in_fire", "voxelmoor:on_fire", "voxelmoor:campfire", "voxelmoor:fireball",
      "voxelmoor:hot_floor", "voxelmoor:sulfur_cube_hot", "voxelmoor:unattributed_fireball"}},
    {"voxelmoor:no_knockback",
     {"voxelmoor:lava", "voxelmoor:fall", "voxelmoor:drown", "voxelmoor:magic", "voxelmoor:starve", "voxelmoor:in_fire",
      "voxelmoor:on_fire", "voxelmoor:campfire", "voxelmoor:hot_floor", "voxelmoor:stalagmite"}},
    {"voxelmoor:bypasses_armor",
     {"voxelmoor:fall", "voxelmoor:drown", "voxelmoor:magic", "voxelmoor:starve", "voxelmoor:stalagmite"}},
    {"voxelmoor:bypasses_effects", {"voxelmoor:starve"}},
}};

struct BuiltInDefinition {
  std::string_view type;
  DamageTypeDefinition definition;
};

const std::array<BuiltInDefinition, 10> kBuiltInDefinitions = {{
    {"voxelmoor:lava", {0.1f, DamageEffects::Burning}},
    {"voxelmoor:in_fire", {0.1f, DamageEffects::Burning}},
    {"voxelmoor:campfire", {0.1f, DamageEffects::Burning}},
    {"voxelmoor:hot_floor", {0.1f, DamageEffects::Burning}},
    {"voxelmoor:on_fire", {0.0f, DamageEffects::Burning}},
    {"voxelmoor:drown", {0.0f, DamageEffects::Drowning}},
    {"voxelmoor:fall", {0.0f, DamageEffects::Hurt}},
    {"voxelmoor:magic", {0.0f, DamageEffects::Hurt}},
    {"voxelmoor:starve", {0.0f, DamageEffects::Hurt}},
    {"voxelmoor:stalagmite", {0.0f, DamageEffects::Hurt}},
}};

// The equipment in the order every enchantment scan visits it, with the slot the queries are asked for.
std::array<std::pair<const std::optional<ItemStack>*, EquipmentSlot>, 6> equipment_order(
    const PlayerInventory& inventory) {
  // Static, because the returned array holds pointers; the others point into `inventory` and are
  // valid only while it lives and is not replaced.
  static const std::optional<ItemStack> kEmpty;
  // A selected slot at or past `kHotbarSlots` counts as an empty hand instead of indexing outside
  // the hotbar.
  const std::optional<ItemStack>* main =
      inventory.selected_slot < kHotbarSlots ? &inventory.main[inventory.selected_slot] : &kEmpty;
  // `armor` is stored head first, so the indices run backwards here. The order matters to callers:
  // the protection total is threaded through the entries in turn, and the first error or stop ends
  // the scan.
  return {{{main, EquipmentSlot::Mainhand},
           {&inventory.offhand, EquipmentSlot::Offhand},
           {&inventory.armor[3], EquipmentSlot::Feet},
           {&inventory.armor[2], EquipmentSlot::Legs},
           {&inventory.armor[1], EquipmentSlot::Chest},
           {&inventory.armor[0], EquipmentSlot::Head}}};
}

// The level of one enchantment entry: whole numbers as stored (a long by its low 32 bits), floats
// saturated with NaN as 0; a negative level does not fit the unsigned level.
Result<std::uint32_t> entry_level(const NbtTag& tag) {
  if (!tag.is_numeric()) return fail("invalid enchantment level");
  const std::optional<std::int32_t> level = tag.as_i32();
  if (!level) return fail("invalid enchantment level");
  if (*level < 0) return fail("number too small to fit in target type");
  return static_cast<std::uint32_t>(*level);
}

// Calls `visit(enchantment, level, slot)` for every enchantment entry of the equipment, in scan order;
// `visit` answers true to stop.
template <typename Visit>
Result<bool> scan_enchantments(const PlayerInventory& inventory, Visit&& visit) {
  for (const auto& [cell, slot] : equipment_order(inventory)) {
    // Empty cells and items without the component are skipped, but a component of the wrong shape
    // is an error and fails the whole hit.
    if (!cell->has_value()) continue;
    const NbtTag* component = (*cell)->components.compound_get("voxelmoor:enchantments");
    if (component == nullptr) continue;
    const NbtCompound* entries = component->compound();
    if (entries == nullptr) return fail("item enchantments are not a compound");
    for (const NbtEntry& entry : entries->entries) {
      const std::optional<std::string> text = tarn::to_utf8(entry.name);
      if (!text) return fail("invalid enchantment id");
      const ResourceId id = LOAM_TRY(ResourceId::parse(*text));
      const std::uint32_t level = LOAM_TRY(entry_level(entry.value));
      // Stopping here leaves later entries unread, so a malformed entry behind the one that
      // stopped the scan is not reported.
      if (LOAM_TRY(visit(id, level, slot))) return true;
    }
  }
  return false;
}

Result<bool> immune_by_enchantment(const EnchantmentRegistry& data, const PlayerInventory& inventory,
                                   std::string_view damage_type) {
  return scan_enchantments(inventory, [&](const ResourceId& id, std::uint32_t level, EquipmentSlot slot) {
    return enchantment_effects::immunity(data, id, level, slot, damage_type);
  });
}

// Single-precision clamp that never asserts on its bounds.
float clamp_f32(float value, float low, float high) { return std::min(std::max(value, low), high); }

// "voxelmoor:lava" gives "lava"; a type from another namespace keeps its prefix. The result is a
// view into the argument.
std::string_view without_default_namespace(std::string_view damage_type) {
  constexpr std::string_view kPrefix = "voxelmoor:";
  return damage_type.starts_with(kPrefix) ? damage_type.substr(kPrefix.size()) : damage_type;
}

}  // namespace

Result<bool> damage_type_has_tag(const EnchantmentRegistry* world_damage_data, std::string_view tag,
                                 std::string_view damage_type) {
  // World data replaces the built-in table completely; a tag the world lacks is not looked up
  // below.
  if (world_damage_data != nullptr) return damage_types::has_tag(*world_damage_data, tag, damage_type);
  for (const BuiltInTag& entry : kBuiltInTags) {
    if (entry.tag == tag) return std::ranges::find(entry.types, damage_type) != entry.types.end();
  }
  return false;
}

Result<DamageTypeDefinition> damage_type_lookup(const PlayerDamageContext& context, std::string_view damage_type) {
  if (context.world_damage_data != nullptr) return damage_types::definition(*context.world_damage_data, damage_type);
  for (const BuiltInDefinition& entry : kBuiltInDefinitions) {
    if (entry.type == damage_type) return entry.definition;
  }
  return fail("damage type definition is unavailable");
}

// Effects without a sound of their own leave the switch and share the generic one at the end.
std::string_view hurt_sound(DamageEffects effects) {
  switch (effects) {
    case DamageEffects::Drowning: return "entity.player.hurt_drown";
    case DamageEffects::Burning: return "entity.player.hurt_on_fire";
    case DamageEffects::Poking: return "entity.player.hurt_sweet_berry_bush";
    case DamageEffects::Freezing: return "entity.player.hurt_freeze";
    case DamageEffects::Hurt:
    case DamageEffects::Thorns: break;
  }
  return "entity.player.hurt";
}

Result<float> enchantment_protection_total(const EnchantmentRegistry* world_damage_data,
                                           const PlayerInventory& inventory, std::string_view damage_type) {
  if (world_damage_data == nullptr) return 0.0f;
  float total = 0.0f;
  LOAM_TRY(
      scan_enchantments(inventory, [&](const ResourceId& id, std::uint32_t level, EquipmentSlot slot) -> Result<bool> {
        // Each entry receives the total so far and returns the new one, so the result replaces
        // `total` and is not added to it. Answering false keeps the scan going to the last entry.
        total = LOAM_TRY(enchantment_effects::protection(*world_damage_data, id, level, slot, damage_type, total));
        return false;
      }));
  return total;
}

Result<HurtResult> apply_damage_reductions(const PlayerDamageContext& context, float damage,
                                           std::string_view damage_type, const PlayerInventory& inventory,
                                           const ArmorValues& armor, PlayerVitals& vitals, bool new_hit) {
  const EnchantmentRegistry* data = context.world_damage_data;
  float x = damage;
  if (!LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_armor", damage_type))) {
    // Missing armour values matter only to types that armour reduces; a bypassing type never gets
    // here.
    if (!armor) return fail("armor attributes are unavailable");
    const float points = static_cast<float>(saturating_floor<std::int32_t>(armor->first));
    const float toughness = static_cast<float>(armor->second);
    // Stronger hits cut through more armour, down to a fifth of the points. With 20 points,
    // toughness 8 and a hit of 10, the divisor is 4, the effective armour 20 - 2.5 = 17.5, the
    // factor 0.3 and the remaining damage 3.
    const float effective = clamp_f32(points - x / (toughness * 0.25f + 2.0f), points * 0.2f, 20.0f);
    x = x * (effective / -25.0f + 1.0f);
  }

  const bool bypasses_effects = data != nullptr
                                    ? LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_effects", damage_type))
                                    : damage_type == "voxelmoor:starve";
  if (!bypasses_effects) {
    const EffectSlot& resistance = context.effects.slot(EffectSlotId::Resistance);
    if (resistance.effect &&
        !(data != nullptr && LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_resistance", damage_type)))) {
      // Amplifier 0 leaves 20/25 of the damage and amplifier 4 leaves none; above that the factor
      // is negative, and the clamp to 0 keeps the hit from healing.
      const std::int32_t factor = 20 - 5 * static_cast<std::int32_t>(resistance.effect->amplifier);
      x = std::max(x * static_cast<float>(factor) / 25.0f, 0.0f);
    }
    // Once nothing is left the enchantments are not scanned, so a malformed one cannot fail the
    // hit at this step.
    if (x > 0.0f &&
        !(data != nullptr && LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_enchantments", damage_type)))) {
      const float protection = LOAM_TRY(enchantment_protection_total(data, inventory, damage_type));
      // Protection counts up to 20, which leaves a fifth of the damage; 10 leaves 0.6 of it.
      if (protection > 0.0f) x = x * (std::min(20.0f, protection) / -25.0f + 1.0f);
    }
  }

  // Checked before `vitals` is touched, so a failure leaves both absorption and health as they
  // were.
  if (!std::isfinite(x)) return fail("player damage is not finite");
  // With absorption 4 and damage 6, absorption takes 4 and health loses 2. The reported amount is
  // that 2, even when less health was left.
  const float absorbed = clamp_f32(vitals.absorption, 0.0f, x);
  vitals.absorption -= absorbed;
  vitals.health = std::max(0.0f, vitals.health - (x - absorbed));
  return HurtResult(HurtHit{x - absorbed, new_hit});
}

Result<HurtResult> hurt(const PlayerDamageContext& context, float amount, std::string_view damage_type,
                        PlayerInventory& inventory, ArmorCache& armor, PlayerVitals& vitals, GameMode game_mode,
                        HurtCooldown& cooldown, Lcg48Random& equipment_random, const ItemDamageRules* rules) {
  // Written as a negation so that NaN health is turned away too.
  if (!(vitals.health > 0.0f)) return HurtResult{};
  if (game_mode::is_creative_or_spectator(game_mode)) return HurtResult{};
  const EnchantmentRegistry* data = context.world_damage_data;
  if (data != nullptr && LOAM_TRY(immune_by_enchantment(*data, inventory, damage_type))) return HurtResult{};
  if (context.effects.slot(EffectSlotId::FireResistance).effect &&
      LOAM_TRY(damage_type_has_tag(data, "voxelmoor:is_fire", damage_type))) {
    return HurtResult{};
  }
  const bool bypass_cooldown =
      data != nullptr && LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_cooldown", damage_type));

  // A zero amount leaves before the cooldown is considered, so it neither starts nor updates one.
  if (amount == 0.0f) return HurtResult{};
  // The largest finite value stands in, which keeps the cooldown subtraction below finite.
  if (std::isnan(amount) || amount == std::numeric_limits<float>::infinity())
    amount = std::numeric_limits<float>::max();
  if (amount < 0.0f) amount = 0.0f;

  HurtCooldown next = cooldown;
  // A hit sets the timer to 20, so while it reads 20 down to 11 another hit counts only by its
  // excess; from 10 on, a hit is new again.
  const bool new_hit = cooldown.timer < 11 || bypass_cooldown;
  float damage = amount;
  if (new_hit) {
    next.timer = 20;
  } else {
    // After a hit of 5, a hit of 8 deals 3 and one of 5 or less is dropped. The timer is not
    // restarted by the stronger hit.
    if (cooldown.last_amount >= amount) return HurtResult{};
    damage = amount - cooldown.last_amount;
  }
  // Holds the full amount, not the excess, so the next hit in the same cooldown is measured
  // against the strongest one so far.
  next.last_amount = amount;

  PlayerVitals hurt_vitals = vitals;
  // Types that bypass armour do not wear it either: the inventory and the random state stay
  // untouched, and the cached values are passed on without being read.
  if (LOAM_TRY(damage_type_has_tag(data, "voxelmoor:bypasses_armor", damage_type))) {
    const HurtResult result = LOAM_TRY(
        apply_damage_reductions(context, damage, damage_type, inventory, armor.cached_values, hurt_vitals, new_hit));
    vitals = hurt_vitals;
    cooldown = next;
    return result;
  }

  // The armour is worn on a copy, so that a piece the hit breaks no longer protects against it and
  // an error leaves the inventory as it was.
  PlayerInventory worn = inventory.clone();
  // Drawn from a copy, so a failed hit does not advance the caller's random sequence.
  Lcg48Random draws = equipment_random;
  // Without rules this binds to a temporary with three null parts, which the reference keeps alive
  // to the end of the function.
  const ItemDamageRules& wear = rules != nullptr ? *rules : ItemDamageRules{};
  LOAM_TRY(inventory::damage_equipment_on_hurt(worn, damage, damage_type, draws, wear.enchantments, wear.items,
                                               wear.damage_types));
  // The revision tells whether wear altered anything; if not, the cached armour values still hold
  // and are reused.
  const bool changed = worn.revision != inventory.revision;
  ArmorValues values = armor.cached_values;
  if (changed) {
    const ActiveRegistries registries = armor.registries ? *armor.registries : ActiveRegistries();
    values = LOAM_TRY(inventory::armor_and_toughness(armor.armor, armor.armor_toughness, worn, registries));
  }
  // Takes `worn`, not `inventory`, so enchantments too are read from the equipment as the hit left
  // it.
  const HurtResult result =
      LOAM_TRY(apply_damage_reductions(context, damage, damage_type, worn, values, hurt_vitals, new_hit));

  // Nothing from here on can return an error, so the four records change together.
  inventory = std::move(worn);
  equipment_random = draws;
  vitals = hurt_vitals;
  cooldown = next;
  // The hit itself stands: a failed refresh leaves the cache without values until the inventory changes.
  if (changed) (void)armor.refresh(inventory);
  return result;
}

std::array<double, 3> knockback_vector(const std::array<double, 3>& velocity, bool on_ground,
                                       double knockback_resistance, Lcg48Random& effect_random) {
  const double strength = (1.0 - knockback_resistance) * static_cast<double>(0.4f);
  // Full resistance, or a NaN one, returns early without drawing from `effect_random`.
  if (!(strength > 0.0)) return velocity;
  double dx = 0.0, dz = 0.0;
  // Very short directions are redrawn, since the division by `length` needs one clearly above
  // zero. Each round takes four draws, so the number consumed varies.
  do {
    const double d1 = effect_random.next_double();
    const double d2 = effect_random.next_double();
    const double d3 = effect_random.next_double();
    const double d4 = effect_random.next_double();
    dx = (d1 - d2) * 0.01;
    dz = (d3 - d4) * 0.01;
  } while (dx * dx + dz * dz < static_cast<double>(1e-5f));
  const double length = std::sqrt(dx * dx + dz * dz);
  // Half the horizontal speed is kept and the push goes against (dx, dz). Standing still on the
  // ground with no resistance gives an upward speed of 0.4, the cap; in the air the vertical speed
  // is unchanged.
  return {velocity[0] * 0.5 - strength * dx / length,
          on_ground ? std::min(0.4, velocity[1] * 0.5 + strength) : velocity[1],
          velocity[2] * 0.5 - strength * dz / length};
}

std::string damage_failure_message(std::string_view damage_type, const Error& error) {
  return "player " + std::string(without_default_namespace(damage_type)) + " damage: " + error.to_string();
}

}  // namespace loam::damage
