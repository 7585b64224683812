#pragma once

#include <cstdint>

#include "resources/resource_id.h"

namespace loam {

enum class AttributeOperation : std::uint8_t { AddValue = 0, AddMultipliedBase = 1, AddMultipliedTotal = 2 };

// One modifier of an attribute, stored under its id; an operation byte outside the three named takes
// part in no step of an attribute's value. Kept apart from the enchantment documents so that the
// game's attribute records need none of their headers.
struct AttributeModifier {
  ResourceId id;  // for an enchantment: the effect's id with "/" and the slot's name after its path
  double amount = 0;
  AttributeOperation operation = AttributeOperation::AddValue;

  friend bool operator==(const AttributeModifier&, const AttributeModifier&) = default;
};

}  // namespace loam
