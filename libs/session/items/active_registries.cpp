#include "session/items/active_registries.h"

#include "gamedata/enchantment_effects.h"
#include "gamedata/enchantment_registry.h"

namespace loam {

ActiveRegistries::ActiveRegistries() : enchantments_(Shared<EnchantmentRegistry>::make()) {}
ActiveRegistries::ActiveRegistries(Shared<EnchantmentRegistry> enchantments) : enchantments_(std::move(enchantments)) {}
ActiveRegistries::ActiveRegistries(const ActiveRegistries&) = default;
ActiveRegistries& ActiveRegistries::operator=(const ActiveRegistries&) = default;
ActiveRegistries::~ActiveRegistries() = default;

const EnchantmentRegistry& ActiveRegistries::enchantments() const { return *enchantments_; }

ArmorChangeRule enchantment_armor_change_rule() { return &enchantment_effects::prevents_armor_change; }

}  // namespace loam
