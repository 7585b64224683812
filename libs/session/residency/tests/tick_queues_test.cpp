/*
 * Checks which parts of a due tick decide whether two payloads of the same kind count as the same
 * tick.
 */
#include "session/residency/tick_queues.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace loam {
namespace {

TEST(TickPayloadMatches, ComparesWhatEachKindCarries) {
  const IVec3 p{1, 2, 3};
  struct Case {
    DueTickPayload a, b;
    bool match;
  };
  // Kind and position must agree throughout. Beyond that, buttons ignore the number but leaves
  // compare the name, farmland compares the number, and lamps and frosted ice ignore it, so ages 2
  // and 3 match. The falling block and air pair shows that equal contents do not make up for a
  // different kind.
  const std::vector<Case> cases = {
      {{BlockTickKind::Button, p, 0, "voxelmoor:oak_button"},
       {BlockTickKind::Button, p, 1, "voxelmoor:oak_button"},
       true},
      {{BlockTickKind::Leaves, p, 0, "voxelmoor:oak_leaves"},
       {BlockTickKind::Leaves, p, 0, "voxelmoor:birch_leaves"},
       false},
      {{BlockTickKind::FarmlandOrPath, p, 0, {}}, {BlockTickKind::FarmlandOrPath, p, 1, {}}, false},
      {{BlockTickKind::RedstoneLamp, p, 0, {}}, {BlockTickKind::RedstoneLamp, p, 1, "x"}, true},
      {{BlockTickKind::FrostedIce, p, 2, {}}, {BlockTickKind::FrostedIce, p, 3, {}}, true},
      {{BlockTickKind::FallingBlock, p, 1, {}}, {BlockTickKind::FallingBlock, p, 1, {}}, true},
      {{BlockTickKind::FallingBlock, p, 1, {}}, {BlockTickKind::Air, p, 1, {}}, false},
      {{BlockTickKind::SculkSensor, p, 1, {}}, {BlockTickKind::SculkSensor, {1, 2, 4}, 1, {}}, false},
  };
  // The index is printed on failure, as the cases carry no names.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(tick_payload_matches(cases[i].a, cases[i].b), cases[i].match) << i;
}

}  // namespace
}  // namespace loam
