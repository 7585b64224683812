/*
 * Checks the loaders that gather the pieces of an opening: what they print on standard error, what
 * they return for absent input and where they stop. The tests that read printed lines capture
 * standard error around the calls. The respawn test writes a level into a temporary folder and
 * opens it through WorldHandle, while the others pass values or a fake loader directly.
 */
#include "app/saved_world/session_loaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

namespace sl = session_loaders;

// Dereferences the parse result unchecked, so the text has to be a valid id.
ResourceId id(std::string_view text) { return *ResourceId::parse(text); }

TEST(SessionLoaders, IssueListsStopAtTwentyLines) {
  std::vector<std::string> issues;
  // Five more than the limit: 0 to 19 are printed, and the rest are dropped without a closing line
  // that counts them.
  for (int i = 0; i < 25; ++i) issues.push_back("broken " + std::to_string(i));
  ::testing::internal::CaptureStderr();
  sl::print_issue_lines("recipe issue: ", issues);
  const std::vector<std::string> lines = testing::lines_of(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "recipe issue: broken 0");
  EXPECT_EQ(lines.back(), "recipe issue: broken 19");
}

TEST(SessionLoaders, OptionalPiecesWarnWithTheWholeChainOrPassTheValue) {
  ::testing::internal::CaptureStderr();
  // The context added last is printed first, which gives "cannot read: no file" below.
  std::optional<int> lava =
      sl::optional_fast_lava_environment(Result<int>(std::unexpected(Error::msg("no file").context("cannot read"))));
  // An empty timeline counts as none but, unlike an error, prints nothing: the two lines expected
  // below come from the lava and the broken clock.
  std::optional<std::vector<int>> empty = sl::optional_sky_light_timeline(Result<std::vector<int>>(std::vector<int>{}));
  std::optional<std::vector<int>> timeline = sl::optional_sky_light_timeline(Result<std::vector<int>>(std::vector{1}));
  std::optional<sl::DimensionClock> broken =
      sl::optional_dimension_clock("voxelmoor:overworld", std::unexpected(Error::msg("bad clock")));
  // For the unregistered dimension an absent clock is a valid answer: the result has a name, no
  // default clock and no warning.
  std::optional<sl::DimensionClock> clock = sl::optional_dimension_clock(sl::kUnregisteredDimension, std::nullopt);
  const std::vector<std::string> lines = testing::lines_of(::testing::internal::GetCapturedStderr());
  EXPECT_FALSE(lava);
  EXPECT_FALSE(empty);
  ASSERT_TRUE(timeline);
  EXPECT_FALSE(broken);
  ASSERT_TRUE(clock);
  EXPECT_EQ(*clock->name, "[unregistered]");
  EXPECT_FALSE(clock->default_clock);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Fast lava environment is unavailable; using dimension fallback: cannot read: no file",
                       "Dimension clock is unavailable: bad clock"}));
}

TEST(SessionLoaders, EveryRegisteredClockGetsAStateAndUnregisteredSavedOnesStay) {
  const std::set<ResourceId> registered{id("voxelmoor:overworld"), id("voxelmoor:moon")};
  Result<sl::WorldClocksSet> fresh = sl::world_clocks_from(std::nullopt, registered);
  ASSERT_TRUE(fresh) << fresh.error().to_string();
  EXPECT_FALSE(fresh->document);
  EXPECT_EQ(fresh->registered, registered);
  ASSERT_EQ(fresh->states.size(), 2u);
  for (const auto& [clock, state] : fresh->states) {
    EXPECT_EQ(state, (ClockState{0, 0.0f, 1.0f, false})) << clock.to_string();
  }

  ClockStates saved;
  saved[*DimensionId::parse("voxelmoor:moon")] = ClockState{500, 0.25f, 2.0f, true};
  saved[*DimensionId::parse("mod:retired")] = ClockState{9, 0.0f, 1.0f, false};
  // Turns the states into the saved document form, so the restore is tested without NBT built by
  // hand.
  Result<NbtRoot> document = world_clocks::document_from_states(saved);
  ASSERT_TRUE(document) << document.error().to_string();
  Result<sl::WorldClocksSet> restored = sl::world_clocks_from(*document, registered);
  ASSERT_TRUE(restored) << restored.error().to_string();
  EXPECT_TRUE(restored->document);
  // Two registered clocks and the saved mod:retired make three. The moon keeps its saved state,
  // and the overworld, which the document lacks, gets the default one.
  ASSERT_EQ(restored->states.size(), 3u);
  EXPECT_EQ(restored->states.at(*DimensionId::parse("voxelmoor:moon")), (ClockState{500, 0.25f, 2.0f, true}));
  EXPECT_EQ(restored->states.at(*DimensionId::parse("mod:retired")).total_ticks, 9);
  EXPECT_EQ(restored->states.at(*DimensionId::parse("voxelmoor:overworld")), ClockState{});
}

TEST(SessionLoaders, ToolTransformationsLoadInOrderAndStopAtTheFirstFailure) {
  // Both lambdas reach this list by reference, so it records the order of the calls and has to be
  // cleared between the two runs.
  std::vector<BlockTransformerKind> asked;
  auto loader = [&](bool shovel_fails) {
    return [&asked, shovel_fails](BlockTransformerKind kind) -> Result<BlockTransformer> {
      asked.push_back(kind);
      if (shovel_fails && kind == BlockTransformerKind::Shovel) return fail("no shovel transformer");
      BlockTransformer transformer;
      // The size marks the kind: slot i is expected to hold i + 1 definitions, so a transformer
      // stored in the wrong slot would show.
      transformer.definitions.resize(static_cast<std::size_t>(kind) + 1);
      return transformer;
    };
  };
  Result<sl::ToolTransformations> all = sl::load_tool_transformations(loader(false));
  ASSERT_TRUE(all);
  EXPECT_EQ(asked, (std::vector{BlockTransformerKind::Axe, BlockTransformerKind::Shovel, BlockTransformerKind::Hoe}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*all)[i]->definitions.size(), i + 1);

  asked.clear();
  Result<sl::ToolTransformations> missing = sl::load_tool_transformations(loader(true));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "no shovel transformer");
  // The hoe is missing here because the shovel's failure ended the loading.
  EXPECT_EQ(asked, (std::vector{BlockTransformerKind::Axe, BlockTransformerKind::Shovel}));
}

TEST(SessionLoaders, WorldRespawnNeedsTheOpenedDimensionAndAKnownOpenSkyUnlessAdventure) {
  using testing::Compound;
  struct Case {
    const char* name;
    const char* spawn_dimension;
    std::int32_t game_type;
    // Three states: nullopt means the dimension type does not say, and for survival that gives no
    // record, just as a known ceiling is no open sky.
    std::optional<bool> has_ceiling;
    bool present;
  };
  const std::vector<Case> cases = {
      {"open sky survival", "voxelmoor:overworld", 0, false, true},
      {"ceiling not stated", "voxelmoor:overworld", 0, std::nullopt, false},
      {"ceiling survival", "voxelmoor:overworld", 1, true, false},
      {"ceiling adventure", "voxelmoor:overworld", 2, true, true},
      {"another dimension", "voxelmoor:the_nether", 2, false, false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::WorldBuilder world(dir.path());
    world.level(testing::WorldBuilder::level_data()
                    .put("spawn", Compound{{"dimension", testing::str(c.spawn_dimension)},
                                           {"pos", NbtTag(NbtIntArray{8, 70, -24})},
                                           {"yaw", NbtTag(90.0f)},
                                           {"pitch", NbtTag(0.0f)}}
                                      .build())
                    .build());
    // The overworld is opened in each case, so a spawn saved in the_nether gives no record even in
    // adventure.
    Result<WorldHandle> handle = WorldHandle::open(dir.path(), DimensionId{"voxelmoor", "overworld"}, false);
    ASSERT_TRUE(handle) << handle.error().to_string();
    GameRules rules;
    rules.respawn_radius = 4;
    Result<std::optional<sl::WorldRespawnRecord>> respawn =
        sl::load_world_respawn(*handle, game_mode::from_saved(c.game_type), c.has_ceiling, nullptr, rules);
    // Absence is no error: the Result then holds an empty optional, so success is checked first
    // and presence second.
    ASSERT_TRUE(respawn) << c.name << ": " << respawn.error().to_string();
    ASSERT_EQ(respawn->has_value(), c.present) << c.name;
    if (!c.present) continue;
    const sl::WorldRespawnRecord& record = **respawn;
    EXPECT_EQ(record.spawn.x, 8) << c.name;
    EXPECT_EQ(record.spawn.z, -24) << c.name;
    EXPECT_EQ(record.radius, 4) << c.name;
    EXPECT_EQ(record.max_health, 20.0f) << c.name;
    // Of the two cases with a record, survival gives false and adventure true.
    EXPECT_EQ(record.exact_spawn, c.game_type == 2) << c.name;
    EXPECT_EQ(record.border, WorldBorder{}) << c.name;
  }
}

}  // namespace
}  // namespace loam
