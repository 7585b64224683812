/*
 * Stores an attribute's modifiers by id and folds them into one number. The movement speed helper
 * adds temporary effect modifiers to a copy and evaluates that, so the caller's attribute never
 * changes.
 */
#include "session/residency/attribute_instance.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace loam {

void AttributeInstance::insert_modifier(AttributeModifier modifier) {
  // The id is copied first because the modifier that owns it is moved into the map.
  ResourceId key = modifier.id;
  modifiers.insert_or_assign(std::move(key), std::move(modifier));
}

void AttributeInstance::remove_modifier(const ResourceId& id) { modifiers.erase(id); }

Result<double> AttributeInstance::value(double minimum, double maximum) const {
  if (std::isnan(minimum) || std::isnan(maximum) || minimum > maximum) fatal("attribute bounds in order");
  // Three passes keep the operations apart. Base 10 with +2, a multiplied base of 0.5 and a
  // multiplied total of 0.1 gives 12, then 18, then 19.8.
  double summed = base;
  for (const auto& [id, modifier] : modifiers) {
    if (modifier.operation == AttributeOperation::AddValue) summed += modifier.amount;
  }
  double result = summed;
  for (const auto& [id, modifier] : modifiers) {
    if (modifier.operation == AttributeOperation::AddMultipliedBase) result += modifier.amount * summed;
  }
  for (const auto& [id, modifier] : modifiers) {
    if (modifier.operation == AttributeOperation::AddMultipliedTotal) result *= 1.0 + modifier.amount;
  }
  // This must come before the clamp, which would turn an infinity or NaN into an ordinary bound.
  if (!std::isfinite(result)) return std::unexpected(Error::msg("saved attribute is not finite"));
  return std::min(maximum, std::max(minimum, result));
}

namespace attribute_instance {
namespace {

// The effect constants are 32-bit floats widened, not the decimal values.
constexpr double kSpeedPerLevel = static_cast<double>(0.2f);
constexpr double kSlownessPerLevel = static_cast<double>(-0.15f);
constexpr double kSprinting = static_cast<double>(0.3f);

void insert_total(AttributeInstance& instance, std::string path, double amount) {
  ResourceId id{std::string(kDefaultNamespace), std::move(path)};
  instance.insert_modifier(AttributeModifier{std::move(id), amount, AttributeOperation::AddMultipliedTotal});
}

}  // namespace

Result<float> movement_speed_with_effects(const AttributeInstance& speed, std::optional<std::uint8_t> speed_effect,
                                          std::optional<std::uint8_t> slowness_effect, bool sprinting) {
  AttributeInstance copy = speed;
  // Amplifier 0 is the first level, hence the added 1. The fixed id replaces a modifier already
  // saved under it, so the effect is not counted twice.
  if (speed_effect) insert_total(copy, "effect.speed", kSpeedPerLevel * (static_cast<double>(*speed_effect) + 1.0));
  if (slowness_effect) {
    insert_total(copy, "effect.slowness", kSlownessPerLevel * (static_cast<double>(*slowness_effect) + 1.0));
  }
  if (sprinting) insert_total(copy, "sprinting", kSprinting);
  const double value = LOAM_TRY(copy.value(kMovementSpeedMin, kMovementSpeedMax));
  return static_cast<float>(value);
}

}  // namespace attribute_instance
}  // namespace loam
