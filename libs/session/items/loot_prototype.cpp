/*
 * Turns an item request into a checked prototype and the durability and stack facts the generator
 * needs. resolve is the entry point: it builds the prototype, validates it, classifies its
 * durability with max_damage_of and records it in the caller's cache. The recording comes last, so
 * a failed request leaves the cache as it was.
 */
#include "session/items/loot_prototype.h"

#include "resources/item_registry.h"
#include "session/items/component_patch.h"
#include "session/items/item_defaults.h"

namespace loam {
namespace {

NbtTag entry_compound(std::string_view name, NbtTag value) {
  NbtCompound compound;
  compound.entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
  return NbtTag(std::move(compound));
}

}  // namespace

// A linear search on both item and potion, where a request without a potion matches only an entry
// without one. The pointer refers into the vector, so adding an entry can invalidate it.
const LootItemPrototype* LootPrototypeCache::find(const ResourceId& item,
                                                  const std::optional<ResourceId>& potion) const {
  for (const LootPrototypeEntry& entry : entries) {
    if (entry.item == item && entry.potion == potion) return &entry.prototype;
  }
  return nullptr;
}

Result<LootItemPrototype> potion_loot_prototype(const LootPrototypeRequest& request, const ItemRegistry& registry) {
  std::string id = request.item.to_string();
  if (id == "voxelmoor:air" || !registry.id_of(id)) return fail("unknown loot item");
  NbtTag components{NbtCompound{}};
  if (request.potion) {
    if ((id != "voxelmoor:potion" && id != "voxelmoor:tipped_arrow") || request.potion->ns != "voxelmoor") {
      return fail("unsupported potion loot prototype");
    }
    // For a potion named voxelmoor:x this builds {voxelmoor:potion_contents: {potion:
    // "voxelmoor:x"}}.
    components = entry_compound("voxelmoor:potion_contents",
                                entry_compound("potion", NbtTag(tarn::from_str(request.potion->to_string()))));
  }
  const PatchCheck check = ComponentPatch::validate(id, components);
  if (!check.accepted) return fail("loot item prototype is unsupported");
  if (check.max_stack_size < 1 || check.max_stack_size > 99) return fail("invalid loot item prototype");
  return LootItemPrototype{std::move(id), std::move(components), check.max_stack_size, 1};
}

namespace loot_prototype {

// The first source that applies decides: the patch, then the default durability, then the
// equippable's durability, then the stack size. The count is passed through unchanged.
Result<DamageProfile> max_damage_of(std::string_view id, const NbtTag& components, bool resolved, std::int32_t count) {
  if (!resolved) return fail("unresolved loot item prototype");
  // The presence of one of these keys is enough, whatever its value. An item with a default
  // durability of 250 whose patch holds voxelmoor:damage is therefore ByPatch with value 0, not
  // DefaultDurability with 250.
  for (const std::string_view key :
       {"voxelmoor:max_damage", "!voxelmoor:max_damage", "voxelmoor:unbreakable", "voxelmoor:damage"}) {
    if (components.compound_get(key)) return DamageProfile{DamageProfile::Kind::ByPatch, 0, count};
  }
  const auto equippable = item_defaults::special_equippable(id);
  auto durability = item_defaults::default_max_damage(id);
  if (!durability && equippable) durability = equippable->max_damage;
  if (durability) return DamageProfile{DamageProfile::Kind::DefaultDurability, *durability, count};
  if (const auto stack = item_defaults::default_max_stack_size(id))
    return DamageProfile{DamageProfile::Kind::Stacks, *stack, count};
  if (equippable) return DamageProfile{DamageProfile::Kind::Stacks, 0, count};
  return DamageProfile{DamageProfile::Kind::ByPatch, 0, count};
}

Result<LootItemInfo> resolve(LootPrototypeContext& context, const LootPrototypeRequest& request) {
  LootItemPrototype prototype = LOAM_TRY(potion_loot_prototype(request, context.registry));
  if (prototype.item_id != request.item.to_string() || prototype.count != 1) {
    return fail("invalid loot item prototype");
  }
  if (!prototype.max_stack_size) return fail("unresolved loot item prototype");
  // The stack limit must come out the same from a fresh validation, because the stacks built later
  // are held to it.
  const PatchCheck check = ComponentPatch::validate(prototype.item_id, prototype.components);
  if (!check.accepted || check.max_stack_size != *prototype.max_stack_size) {
    return fail("loot item prototype cannot be safely saved");
  }
  const DamageProfile profile = LOAM_TRY(max_damage_of(prototype.item_id, prototype.components, true, prototype.count));
  LootItemInfo info;
  info.stack_limit = *prototype.max_stack_size;
  // ByPatch matches neither test, so such an item keeps the durability "unknown".
  if (profile.kind == DamageProfile::Kind::Stacks) info.durability = LootDurability::none;
  if (profile.kind == DamageProfile::Kind::DefaultDurability) {
    info.durability = LootDurability::damageable;
    info.max_damage = profile.value;
  }
  // An equal entry is left alone, so repeated requests add no duplicates. The prototype is moved
  // away in the other branch, so everything read from it has to be read above.
  if (const LootItemPrototype* cached = context.cache.find(request.item, request.potion)) {
    if (*cached != prototype) return fail("inconsistent loot item prototype");
  } else {
    context.cache.entries.push_back(LootPrototypeEntry{request.item, request.potion, std::move(prototype)});
  }
  return info;
}

}  // namespace loot_prototype
}  // namespace loam
