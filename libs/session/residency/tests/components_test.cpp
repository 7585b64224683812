/*
 * Checks the in-place removal of component entries from a compound by comparing the key names left
 * behind. Keys come in plain, namespaced and "!"-prefixed spellings, and the entry values play no
 * part.
 */
#include "session/residency/components.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace loam {
namespace {

// Builds entries straight into the vector, so keys are taken as given, even malformed ones.
NbtCompound entries_of(std::initializer_list<std::string_view> names) {
  NbtCompound c;
  for (std::string_view n : names) c.entries.push_back({tarn::from_str(n), NbtTag{std::int8_t{1}}});
  return c;
}

std::vector<std::string> names_of(const NbtCompound& c) {
  std::vector<std::string> out;
  for (const NbtEntry& e : c.entries) out.push_back(tarn::to_string_lossy(e.name));
  return out;
}

TEST(ComponentEntryRemovals, KeepTheOrderOfWhatStays) {
  NbtCompound c = entries_of({"voxelmoor:dyed_color", "voxelmoor:lodestone_tracker", "voxelmoor:banner_patterns",
                              "!voxelmoor:lodestone_tracker", "voxelmoor:damage"});
  // Drops both the plain key and its "!" form, so five entries become three in their old order.
  component_entries::remove_lodestone_tracker(c);
  EXPECT_EQ(names_of(c),
            (std::vector<std::string>{"voxelmoor:dyed_color", "voxelmoor:banner_patterns", "voxelmoor:damage"}));
  component_entries::remove_dyed_color(c);
  component_entries::remove_banner_patterns(c);
  EXPECT_EQ(names_of(c), std::vector<std::string>{"voxelmoor:damage"});

  NbtCompound ids = entries_of({"damage", "voxelmoor:repair_cost", "voxelmoor:damage"});
  // A key without a namespace matches too: "damage" and "voxelmoor:damage" both go.
  component_entries::remove_id(ids, ResourceId{"voxelmoor", "damage"});
  EXPECT_EQ(names_of(ids), std::vector<std::string>{"voxelmoor:repair_cost"});
}

TEST(InPlaceRemovalsDeathTest, AComponentKeyThatIsNoIdentifierStops) {
  NbtCompound ids = entries_of({"!voxelmoor:damage"});
  // The leading "!" cannot be parsed as an identifier, and remove_id ends the process instead of
  // skipping such a key.
  EXPECT_DEATH(component_entries::remove_id(ids, ResourceId{"voxelmoor", "damage"}), "identifier");
}

}  // namespace
}  // namespace loam
