#include "session/residency/chunk_intake.h"

#include <gtest/gtest.h>

#include <optional>

#include "session/residency/residency.h"

namespace loam {
namespace {

TEST(ChunkIntake, AcceptanceByTheResidentAndRespawnWindows) {
  struct Case {
    std::optional<ChunkWindow> resident;
    std::optional<ChunkWindow> respawn;
    ChunkPos chunk;
    chunk_intake::Acceptance expected;
  };
  using enum chunk_intake::Acceptance;
  const ChunkWindow near_origin{{0, 0}, 2};
  const ChunkWindow far_away{{40, -40}, 1};
  const Case cases[] = {
      {std::nullopt, std::nullopt, {900, -900}, Resident},  // no resident window yet: every chunk
      {near_origin, std::nullopt, {2, -2}, Resident},       // the window's corner
      {near_origin, std::nullopt, {3, 0}, Refused},         // one past the edge
      {near_origin, far_away, {41, -39}, RespawnOnly},      // only the respawn window
      {near_origin, far_away, {1, 1}, Resident},            // the resident window wins where both hold it
      {near_origin, far_away, {42, -40}, Refused},          // past both
  };
  for (const Case& c : cases) {
    ResidencyState residency;
    residency.resident_window = c.resident;
    residency.respawn_window = c.respawn;
    EXPECT_EQ(chunk_intake::accept(residency, c.chunk), c.expected) << c.chunk.x << ", " << c.chunk.z;
  }
}

TEST(ChunkIntake, ReturningChunkUnparksBothOrderingsAndDropsOneThatCannotFollow) {
  const ChunkPos chunk{3, -7};
  ScheduledTicks scheduled;
  scheduled.fluid_ordering.emplace();
  scheduled.fluid_ordering->parked.emplace(chunk, *ChunkTicks::load(chunk.x, chunk.z, {}));
  scheduled.block_ordering.emplace();  // never parked the chunk

  residency::unpark_orderings(scheduled, chunk);

  ASSERT_TRUE(scheduled.fluid_ordering);
  EXPECT_TRUE(scheduled.fluid_ordering->store.containers.contains(chunk));
  EXPECT_FALSE(scheduled.fluid_ordering->parked.contains(chunk));
  EXPECT_FALSE(scheduled.block_ordering);

  // An absent ordering stays absent; one that holds the chunk already cannot take it again.
  residency::unpark_orderings(scheduled, chunk);
  EXPECT_FALSE(scheduled.block_ordering);
  EXPECT_FALSE(scheduled.fluid_ordering);
}

}  // namespace
}  // namespace loam
