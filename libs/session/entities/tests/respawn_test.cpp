#include "session/entities/respawn.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "testing/world_fixture.h"
#include "world/block_state.h"

namespace loam {
namespace {

using testing::block;

TEST(RespawnFacing, FacesTheBlockCentreInQuarterTurns) {
  const IVec3 p{4, 10, -2};
  const std::pair<std::array<double, 3>, float> cases[] = {
      {{p.x - 0.5, 10, p.z + 0.5}, -90.0f},   // block to the +x side
      {{p.x + 1.5, 10, p.z + 0.5}, 90.0f},    // to the -x side
      {{p.x + 0.5, 10, p.z - 0.5}, 0.0f},     // to the +z side
      {{p.x + 0.5, 10, p.z + 1.5}, -180.0f},  // to the -z side, wrapped
      {{p.x + 0.5, 10, p.z + 0.5}, -90.0f},   // on the centre: no direction
  };
  // The table's degree factor is the 32-bit one, so quarter turns come out a few millionths off.
  for (const auto& [q, yaw] : cases) EXPECT_NEAR(respawn_facing(q, p), yaw, 1e-4) << q[0] << " " << q[2];
  for (const auto& [y, x] : {std::pair{0.3, 0.9}, std::pair{-0.8, 0.1}, std::pair{0.5, -0.5}, std::pair{-1e-3, -2.0}})
    EXPECT_NEAR(table_atan2(y, x), std::atan2(y, x), 1e-5) << y << " " << x;
  EXPECT_TRUE(std::isnan(table_atan2(std::nan(""), 1)));
}

// A state's traits name a respawn bed exactly where its name does: only "voxelmoor:" beds count.
TEST(RespawnBedTraits, AnswerAsTheNameDoes) {
  const std::pair<std::string_view, bool> cases[] = {
      {"voxelmoor:red_bed", true},  {"voxelmoor:straw_bed", true},      {"mod:red_bed", false},
      {"voxelmoor:bedrock", false}, {"voxelmoor:red_bed_frame", false},
  };
  BlockStateRegistry registry;
  for (const auto& [name, expected] : cases) {
    const BlockStateId id = registry.intern(block(name));
    EXPECT_EQ(is_respawn_bed(registry.traits(id)), expected) << name;
    EXPECT_EQ(is_respawn_bed(block_traits::classify(name)), expected) << name;
  }
}

}  // namespace
}  // namespace loam
