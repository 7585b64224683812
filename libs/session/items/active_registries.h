#pragma once

#include "core/shared.h"

namespace loam {

struct EnchantmentRegistry;

// The game's active registries; the enchantment table is the only one the inventory reads. The
// registry is reached through this record so that item code need not see the enchantment document
// types (their equipment-slot enumeration shares a name with the item defaults').
struct ActiveRegistries {
  ActiveRegistries();
  explicit ActiveRegistries(Shared<EnchantmentRegistry> enchantments);
  ActiveRegistries(const ActiveRegistries&);
  ActiveRegistries& operator=(const ActiveRegistries&);
  ~ActiveRegistries();

  const EnchantmentRegistry& enchantments() const;

 private:
  Shared<EnchantmentRegistry> enchantments_;
};

}  // namespace loam
