#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/damage_types.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "gamedata/enchantments/enchantment_value.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

template <typename T>
using PerEnchantment = std::map<ResourceId, StoredComponent<T>>;

struct EnchantmentRegistry;

// Hashed views of the registry's ordered maps for the queries asked on every hurt, which would otherwise
// spend most of their time comparing id texts down the trees. It points into the maps it was built
// from: a copied registry starts without it (and answers through the maps alone), a moved one keeps it,
// since map nodes move with their map. Empty registries and registries put together by hand have none.
class EnchantmentIndex {
 public:
  struct Enchantment {
    const StoredComponent<EnchantmentDefinition>* definition = nullptr;
    // Bit k is set when the definition's slot groups cover the slot of code k; zero for a stored error.
    std::uint8_t slot_mask = 0;
    // Null when the component's map has no entry for the enchantment.
    const StoredComponent<std::vector<DamageProtectionEffect>>* damage_protection = nullptr;
    const StoredComponent<std::vector<DamageImmunityEffect>>* damage_immunity = nullptr;
  };

  EnchantmentIndex() = default;
  // Built once the registry is complete; it must not change afterwards.
  explicit EnchantmentIndex(const EnchantmentRegistry& registry);
  EnchantmentIndex(const EnchantmentIndex&) {}
  EnchantmentIndex& operator=(const EnchantmentIndex& other) {
    if (this != &other) *this = EnchantmentIndex();
    return *this;
  }
  EnchantmentIndex(EnchantmentIndex&&) = default;
  EnchantmentIndex& operator=(EnchantmentIndex&&) = default;
  ~EnchantmentIndex() = default;

  bool built() const { return built_; }
  // Null when the registry has no definition for the enchantment.
  const Enchantment* enchantment(const ResourceId& id) const {
    return enchantments_.find(Hash{}(id), [&](const void* key) { return *static_cast<const ResourceId*>(key) == id; });
  }
  // The entry of the tag a test names; null when the registry has no such damage type tag. The tests of
  // the registry's own protection and immunity predicates are found by address, without hashing texts.
  const StoredComponent<IdTextSet>* damage_type_tag(const DamagePredicate::TagTest& test) const {
    if (const auto* found = tag_tests_.find(address_hash(&test), [&](const void* key) { return key == &test; })) {
      return *found;
    }
    const auto found = damage_type_tags_.find(test.tag);
    return found == damage_type_tags_.end() ? nullptr : found->second;
  }

 private:
  // The first and last word of the path and the namespace's length mixed: ids are short and mostly share
  // their namespace, and a byte-wise hash costs more than the rest of the query. Collisions only cost a
  // comparison.
  struct Hash {
    static std::uint64_t words(std::string_view text) {
      std::uint64_t first = 0;
      std::uint64_t last = 0;
      if (text.size() >= 8) {
        std::memcpy(&first, text.data(), 8);
        std::memcpy(&last, text.data() + text.size() - 8, 8);
      } else {
        for (const char c : text) first = (first << 8) | static_cast<unsigned char>(c);
      }
      return first ^ std::rotl(last, 29) ^ (text.size() * 0x9e3779b97f4a7c15ULL);
    }
    std::size_t operator()(const ResourceId& id) const noexcept {
      std::uint64_t hash = (words(id.path) ^ (id.ns.size() << 56)) * 0xff51afd7ed558ccdULL;
      hash ^= hash >> 32;
      return static_cast<std::size_t>(hash * 0xc4ceb9fe1a85ec53ULL ^ (hash >> 29));
    }
  };

  // Open addressing over a power-of-two table with each key's hash beside it: a lookup touches one or two
  // slots, with no division and no node to chase. Keys are addresses of the registry's own ids and tests.
  template <typename Value>
  class FlatTable {
   public:
    void reserve(std::size_t count) {
      std::size_t size = 8;
      while (size < 2 * count) size *= 2;
      slots_.assign(size, Slot{});
    }
    // `key` is not yet in the table, which was reserved for every key it gets.
    Value& insert(std::uint64_t hash, const void* key) {
      for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].key != nullptr) continue;
        slots_[i].hash = hash;
        slots_[i].key = key;
        return slots_[i].value;
      }
    }
    template <typename Equal>
    const Value* find(std::uint64_t hash, const Equal& equal) const {
      if (slots_.empty()) return nullptr;
      for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (slot.key == nullptr) return nullptr;
        if (slot.hash == hash && equal(slot.key)) return &slot.value;
      }
    }

   private:
    struct Slot {
      std::uint64_t hash = 0;
      const void* key = nullptr;
      Value value{};
    };
    std::vector<Slot> slots_;
  };

  static std::uint64_t address_hash(const void* address) {
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(address) * 0x9e3779b97f4a7c15ULL;
    return hash ^ (hash >> 32);
  }
  void collect_tag_tests(const DamagePredicate& predicate, std::vector<const DamagePredicate::TagTest*>& into) const;

  bool built_ = false;
  FlatTable<Enchantment> enchantments_;
  std::unordered_map<ResourceId, const StoredComponent<IdTextSet>*, Hash> damage_type_tags_;
  FlatTable<const StoredComponent<IdTextSet>*> tag_tests_;
};

// The enchantments of one world, built while it is opened and then shared read-only
// (`Shared<EnchantmentRegistry>`) between the game state and the client.
struct EnchantmentRegistry {
  // Out of line: compiled once rather than in every file that holds one.
  EnchantmentRegistry();
  ~EnchantmentRegistry();
  EnchantmentRegistry(EnchantmentRegistry&&) noexcept;
  EnchantmentRegistry& operator=(EnchantmentRegistry&&) noexcept;
  EnchantmentRegistry(const EnchantmentRegistry&);
  EnchantmentRegistry& operator=(const EnchantmentRegistry&);

  PerEnchantment<EnchantmentDefinition> definitions;
  PerEnchantment<LocationEffects> location_effects;
  PerEnchantment<TickEffects> tick_effects;
  PerEnchantment<std::vector<DamageProtectionEffect>> damage_protection;
  PerEnchantment<std::vector<DamageImmunityEffect>> damage_immunity;
  // None when the enchantment has no repair_with_xp component, which differs from an empty one.
  PerEnchantment<std::optional<std::vector<ValueEffect>>> repair_with_xp;
  PerEnchantment<std::vector<ItemDamageEffect>> item_damage;
  PerEnchantment<std::vector<ItemDamageEffect>> block_experience;
  // Every item tag that item-damage and block-experience requirements name, with its items.
  StoredTagSets item_tags;
  std::set<ResourceId> damage_type_ids;
  std::map<ResourceId, StoredComponent<DamageTypeDefinition>> damage_types;
  // The damage type tags that damage predicates test, with their damage type id texts.
  StoredTagSets damage_type_tags;
  // The entity types of "voxelmoor:fall_damage_immune".
  StoredComponent<IdTextSet> fall_damage_immune;
  // Built last by `load_all`; the queries answer the same with or without it.
  EnchantmentIndex index;

  // Whether the id text names an enchantment of this world; a text that is no id is an error.
  Result<bool> find(std::string_view enchantment) const {
    return definitions.contains(LOAM_TRY(ResourceId::parse(enchantment)));
  }
};

namespace enchantment_json {

// Reads every enchantment, damage type and damage type tag of the world's data. Only the folder
// listings and the reads of enchantment documents fail the load; every other problem is kept, as
// text, in the component it concerns.
Result<EnchantmentRegistry> load_all(const GameResources& resources);

}  // namespace enchantment_json
}  // namespace loam
