/*
 * Covers small helpers over the player's state: the sprint window, the chunk a player stands in
 * and the effect journal. The journal is opened on first use and filled with copies, so later
 * changes to the player must not reach it.
 */
#include "session/entities/player_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace loam {
namespace {

// The window is kept at its maximum of 10 ticks, but the answer is the asked length.
TEST(SprintWindow, KeptAtItsMaximum) {
  PlayerState player;
  EXPECT_EQ(set_sprint_window(player, 200), 200);
  EXPECT_EQ(player.sprint_window, 10);
  EXPECT_EQ(set_sprint_window(player, 4), 4);
  EXPECT_EQ(player.sprint_window, 4);
}

TEST(PlayerChunk, FloorsAndRefusesOverflow) {
  GameWorld world;
  PlayerState player;
  player.position = {-0.5, 64.0, 17.0};
  // -0.5 floors to block -1 and so to chunk -1, where truncation would give chunk 0; 17 lies in
  // chunk 1.
  EXPECT_EQ(player_chunk(world, player), (ChunkPos{-1, 1}));
  world.origin = {std::numeric_limits<std::int32_t>::max() - 15, 0, 0};
  player.position = {16.0, 64.0, 0.0};
  // The origin plus 16 is one more than a 32-bit block coordinate can hold, so there is no chunk
  // to name.
  EXPECT_EQ(player_chunk(world, player), std::nullopt);
  player.position = {std::numeric_limits<double>::quiet_NaN(), 64.0, 0.0};
  // NaN counts as offset 0, which leaves the chunk of the origin itself.
  EXPECT_EQ(player_chunk(world, player), (ChunkPos{(std::numeric_limits<std::int32_t>::max() - 15) >> 4, 0}));
}

TEST(EffectJournal, OpenedOnceWithCopiesOfThatMoment) {
  PlayerState player;
  SurvivalState survival;
  PlayerPhaseState phases;
  StatusEffect hidden{40, 0, {}, {}};
  StatusEffect poison{100, 1, {}, HiddenEffect(hidden)};
  player.effects.slot(EffectSlotId::Poison).effect = poison;
  EffectJournal& journal = bubble_push::journal(player, survival, phases);
  EXPECT_EQ(journal.counter, 0u);
  // The journal must own the nested hidden effect too; if it shared it, its 40 ticks would turn
  // into 1 here.
  player.effects.slot(EffectSlotId::Poison).effect->hidden->duration = 1;
  player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{5, 0, {}, {}};
  player.attributes.max_health.base = 40.0;
  EffectJournal& again = bubble_push::journal(player, survival, phases);
  EXPECT_EQ(&again, &journal);
  EXPECT_EQ(again.effects.slot(EffectSlotId::Poison).effect->hidden->duration, 40);
  EXPECT_FALSE(again.effects.slot(EffectSlotId::Speed).occupied());
  EXPECT_EQ(again.attributes[0].base, 20.0);
}

}  // namespace
}  // namespace loam
