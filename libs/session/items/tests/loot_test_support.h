/*
 * Supplies the building blocks for loot tests, composed from the inside out: providers go into
 * modifiers, modifiers onto entries, entries into a pool and the pool into a table. Builders set
 * only what their kind needs and leave other fields at their defaults. Registry and option sets
 * draw on one item list, so they agree on which items exist.
 */
#pragma once

// Hand-built loot tables, item registries and a scripted generator for the chest loot tests.

#include <fmt/format.h>

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "gamedata/enchantments/enchantment_options.h"
#include "gamedata/loot/chest_loot.h"
#include "resources/item_registry.h"

namespace loam::loot_test {

// Callers pass a bare path; an id from another namespace has to be built by hand.
inline ResourceId id(std::string_view path) { return ResourceId{"voxelmoor", std::string(path)}; }

// Air is registered too, so a test that sees it refused knows the cause is not a missing entry.
inline const std::vector<std::string_view> kItems = {"air",    "stick", "shears", "book",         "enchanted_book",
                                                     "potion", "apple", "bread",  "tipped_arrow", "diamond"};

inline ItemRegistry registry() {
  ItemRegistry items;
  std::int32_t next = 0;
  for (const std::string_view name : kItems) (void)ItemRegistry::insert_id(items, next, name, false, kRarityCommon);
  return items;
}

inline Shared<ItemIdSet> item_ids() {
  ItemIdSet ids;
  for (const std::string_view name : kItems) ids.insert(id(name));
  return Shared<ItemIdSet>::make(std::move(ids));
}

// Candidates in order, each (path, maximum level, supported item paths).
struct Option {
  std::string_view path;
  std::uint8_t max_level;
  std::vector<std::string> supported;
};
inline Shared<EnchantmentOptions> options(std::initializer_list<Option> list, bool only_compatible = false) {
  EnchantmentOptions set;
  for (const Option& option : list) {
    IdTextSet supported;
    // Supported items are stored as full text ids, so the prefix is added here and callers give
    // plain paths.
    for (const std::string& item : option.supported) supported.insert("voxelmoor:" + item);
    set.options.push_back(EnchantmentOption{id(option.path), std::move(supported), option.max_level});
  }
  set.only_compatible = only_compatible;
  set.item_ids = item_ids();
  return Shared<EnchantmentOptions>::make(std::move(set));
}

// Both bounds carry the value, so a constant looks like a range of width zero.
inline IntProvider constant(std::int32_t v) { return IntProvider{IntProvider::Kind::constant, v, v}; }
inline IntProvider uniform(std::int32_t lo, std::int32_t hi) { return IntProvider{IntProvider::Kind::uniform, lo, hi}; }
inline LootFloatProvider fconstant(float v) {
  LootFloatProvider p;
  p.value = v;
  return p;
}
// The bounds are providers themselves, held by unique pointers, which makes this type and
// everything containing it move-only.
inline LootFloatProvider funiform(float lo, float hi) {
  LootFloatProvider p;
  p.kind = LootFloatProvider::Kind::uniform;
  p.min = std::make_unique<LootFloatProvider>(fconstant(lo));
  p.max = std::make_unique<LootFloatProvider>(fconstant(hi));
  return p;
}

inline ChestLootModifier set_count(IntProvider count) {
  ChestLootModifier m;
  m.kind = ChestLootModifier::Kind::set_count;
  m.count = count;
  return m;
}
inline ChestLootModifier set_potion(std::string_view potion) {
  ChestLootModifier m;
  m.kind = ChestLootModifier::Kind::set_potion;
  m.id = id(potion);
  return m;
}
inline ChestLootModifier set_damage(LootFloatProvider damage, bool add = false) {
  ChestLootModifier m;
  m.kind = ChestLootModifier::Kind::set_damage;
  m.damage = std::move(damage);
  m.add = add;
  return m;
}
inline ChestLootModifier enchant(Shared<EnchantmentOptions> set) {
  ChestLootModifier m;
  m.kind = ChestLootModifier::Kind::enchant_randomly;
  m.enchantment_options = std::move(set);
  return m;
}

inline ChestLootEntry item(std::string_view path, std::int32_t weight = 1, std::int32_t quality = 0) {
  ChestLootEntry e;
  e.name = id(path);
  e.weight = weight;
  e.quality = quality;
  return e;
}
// Takes and returns the entry by value so calls can be nested. The innermost modifier comes first
// in the list: shears wrapped in damage and then enchant hold damage before enchant.
inline ChestLootEntry with(ChestLootEntry e, ChestLootModifier m) {
  e.modifiers.push_back(std::move(m));
  return e;
}

// Entries are taken one by one: an initializer list would copy them, and they hold move-only providers.
template <typename... Entries>
ChestLootPool pool(IntProvider rolls, Entries... entries) {
  ChestLootPool p;
  // The fold below appends the entries from left to right, so their order in the pool follows the
  // arguments.
  p.rolls = rolls;
  (p.entries.push_back(std::move(entries)), ...);
  return p;
}

inline ChestLootTable table_of(ChestLootPool p) {
  ChestLootTable t;
  t.pools.push_back(std::move(p));
  return t;
}

// Serves scripted integers (0 once the script runs out or for a value outside the bound), floats
// and booleans, and records every primitive it serves in the shared log.
struct ScriptedGenerator {
  // The log is borrowed, not owned. It must not be null and must outlive the generator, since each
  // draw writes to it.
  explicit ScriptedGenerator(std::vector<std::string>* shared_log) : log(shared_log) {}

  std::vector<std::string>* log = nullptr;
  std::deque<std::int32_t> integers;
  std::deque<float> floats;
  // Counts only draws that were answered; a refused bound is logged but not counted.
  std::uint64_t served = 0;
  bool reject = false;        // every bound refused
  bool out_of_range = false;  // every integer one past the bound

  float next_float() {
    ++served;
    log->push_back("float");
    if (floats.empty()) return 0.5f;
    const float f = floats.front();
    floats.pop_front();
    return f;
  }
  std::optional<std::int32_t> next_bounded(std::int32_t bound) {
    // Logged before the bound is judged, so refused requests appear in the log as well.
    log->push_back(fmt::format("bounded {}", bound));
    if (bound <= 0 || reject) return std::nullopt;
    ++served;
    // Valid results end at bound minus one, so this is the first illegal value. The script is not
    // consumed in this mode.
    if (out_of_range) return bound;
    std::int32_t v = 0;
    if (!integers.empty()) {
      v = integers.front();
      integers.pop_front();
    }
    // An oversized value is used up all the same: with a bound of 4, a scripted 9 is removed and 0
    // is returned.
    return v < bound ? v : 0;
  }
  bool next_boolean() {
    ++served;
    log->push_back("boolean");
    return false;
  }
};

}  // namespace loam::loot_test
