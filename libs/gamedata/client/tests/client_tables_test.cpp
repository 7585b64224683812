/*
 * Tests three small client tables: snapshot palettes read from registries, the search for a
 * compass among the player's slots, and the language section of a pack. The compass test uses
 * Inventory, which serves slots from a map and counts reads, so that a cached answer can be told
 * from a fresh walk. The palette and language tests expect one bad entry to fail the whole result.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include "gamedata/client/compass_models.h"
#include "gamedata/client/pack_languages.h"
#include "gamedata/client/snapshot_palette.h"
#include "gamedata/documents/data_document.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

TEST(SnapshotPaletteTest, IdsInOrderAndBounds) {
  BlockStateRegistry states;
  states.intern({"voxelmoor:stone", {}});
  states.intern({"voxelmoor:lamp", {{"lit", "true"}}});
  // The states were interned as ids 0 and 1, and the palette follows that order although the
  // request lists 1 first.
  const auto palette = snapshot_palette::block_states(states, {1, 0});
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->size(), 2u);
  EXPECT_EQ((*palette)[0].first, 0u);
  EXPECT_EQ((*palette)[1].second, (BlockState{"voxelmoor:lamp", {{"lit", "true"}}}));
  EXPECT_TRUE(snapshot_palette::block_states(states, {})->empty());
  // With two states held, id 2 is the first past the end.
  EXPECT_EQ(error_of(snapshot_palette::block_states(states, {0, 2})), "invalid block state ID");

  NameRegistry biomes;
  biomes.intern("voxelmoor:plains");
  EXPECT_EQ(snapshot_palette::biomes(biomes, {0}), (BiomePalette{{0, "voxelmoor:plains"}}));
  EXPECT_EQ(error_of(snapshot_palette::biomes(biomes, {1})), "invalid biome ID");
}

// An inventory of (kind, index) → item, with the container open or closed.
struct Inventory {
  std::map<std::pair<ItemSlotKind, std::uint32_t>, std::string> slots;
  bool container_open = true;
  int reads = 0;

  // The callback captures this and returns views into the stored strings, so the Inventory must
  // outlive both the callback and what it returns.
  SlotItem reader() {
    return [this](ItemSlotKind kind, std::uint32_t index) -> std::optional<std::string_view> {
      // Counted before the lookup, so closed and empty slots count too; the cache checks need an
      // empty inventory to raise it.
      ++reads;
      if (kind == ItemSlotKind::Container && !container_open) return std::nullopt;
      const auto found = slots.find({kind, index});
      if (found == slots.end()) return std::nullopt;
      return found->second;
    };
  }
};

TEST(CompassModelsTest, WalkCursorAndCache) {
  const auto holds = [](Inventory inventory) {
    return compass_models::holds_compass(compass_models::slot_walk(), inventory.reader());
  };
  EXPECT_FALSE(holds({}));
  EXPECT_TRUE(holds({{{{ItemSlotKind::Offhand, 0}, "voxelmoor:recovery_compass"}}}));
  EXPECT_TRUE(holds({{{{ItemSlotKind::Container, 20}, "voxelmoor:compass"}}}));
  // The trailing false closes the container, so the same compass at index 20 is no longer seen.
  EXPECT_FALSE(holds({{{{ItemSlotKind::Container, 20}, "voxelmoor:compass"}}, false}));
  EXPECT_FALSE(holds({{{{ItemSlotKind::Main, 3}, "voxelmoor:compass_extra"}}}));
  // Index 54 lies outside the container slots that the walk visits.
  EXPECT_FALSE(holds({{{{ItemSlotKind::Container, 54}, "voxelmoor:compass"}}}));
  EXPECT_TRUE(holds({{{{ItemSlotKind::Crafting, 8}, "voxelmoor:compass"}}}));

  Inventory empty;
  CompassCache cache;
  // The slots are all empty, so the compass on the cursor alone makes this true.
  EXPECT_TRUE(compass_models::holds_compass_cached(cache, 1, empty.reader(), "voxelmoor:compass"));
  const int reads = empty.reads;
  EXPECT_GT(reads, 0);
  // The same revision answers from the cache, whatever is on the cursor now.
  EXPECT_TRUE(compass_models::holds_compass_cached(cache, 1, empty.reader(), std::nullopt));
  EXPECT_EQ(empty.reads, reads);
  // A new revision walks the slots again and takes the present cursor into account, so the earlier
  // true does not linger.
  EXPECT_FALSE(compass_models::holds_compass_cached(cache, 2, empty.reader(), std::nullopt));
  EXPECT_GT(empty.reads, reads);
}

TEST(PackLanguagesTest, ReadSection) {
  const auto read = [](std::string_view text) { return pack_languages::read_section(*data_document::parse(text)); };
  const auto languages =
      read(R"({"zz_b":{"name":"B","region":"R","bidirectional":true},"aa":{"name":"A","region":"Q"}})");
  ASSERT_TRUE(languages);
  // Entries come back sorted by code, not in document order, and a missing bidirectional reads as
  // false.
  EXPECT_EQ(*languages, (std::vector<PackLanguage>{{"aa", "A", "Q", false}, {"zz_b", "B", "R", true}}));
  const std::string astral = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  std::string eight, nine;
  for (int i = 0; i < 8; ++i) eight += astral;
  nine = eight + astral;
  const auto entry = [](std::string_view code) { return fmt::format(R"({{"{}":{{"name":"N","region":"R"}}}})", code); };
  // The limit on a code is 16 UTF-16 units. Sixteen letters pass and seventeen fail; eight astral
  // characters are 16 units and pass despite their 32 bytes, while nine are 18 units and fail.
  EXPECT_TRUE(read(entry("abcdefghijklmnop")));
  EXPECT_FALSE(read(entry("abcdefghijklmnopq")));
  EXPECT_TRUE(read(entry(eight)));
  EXPECT_FALSE(read(entry(nine)));
  EXPECT_FALSE(read(entry("")));
  // The valid aa entry does not save the section from the empty region in bb.
  EXPECT_FALSE(read(R"({"aa":{"name":"A","region":"Q"},"bb":{"name":"B","region":""}})"));
  EXPECT_FALSE(read(R"({"aa":{"name":"A","region":"Q","bidirectional":"yes"}})"));
  EXPECT_FALSE(read(R"({"aa":{"region":"Q"}})"));
  EXPECT_FALSE(read(R"({"aa":5})"));
  EXPECT_TRUE(read("{}")->empty());
}

}  // namespace
}  // namespace loam
