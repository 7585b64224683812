/*
 * Runs covers_soil through a table of block states and expects one of three answers: true, false
 * or none. The cases share one set of known block ids and one tag set, which a case can leave out
 * to show what the answer is without it.
 */
#include "session/blocks/cascade.h"

#include <gtest/gtest.h>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

TEST(CoversSoil, Table) {
  const std::optional<Shared<IdTextSet>> known =
      Shared<IdTextSet>::make(IdTextSet{"voxelmoor:oak_slab", "voxelmoor:poppy", "voxelmoor:stone"});
  BlockTagSet tag_set;
  tag_set.tags.emplace(ResourceId{"voxelmoor", "maintains_farmland"}, IdTextSet{"voxelmoor:poppy"});
  const std::optional<Shared<BlockTagSet>> tag = Shared<BlockTagSet>::make(tag_set);
  const BlockState slab = block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});
  struct Case {
    std::uint8_t kind;
    BlockState state;
    bool with_tag;
    OptionalBool expected;
  };
  // For kind 1 the tag decides: stone is True with it and None without it, while air is False even
  // without it. Kind 0 is asked without the tag, and there the top slab is True and the poppy
  // None.
  const Case cases[] = {
      {1, block("voxelmoor:poppy"), true, OptionalBool::False},
      {1, block("voxelmoor:stone"), true, OptionalBool::True},
      {1, block("voxelmoor:stone"), false, OptionalBool::None},
      {1, slab, false, OptionalBool::None},
      {1, slab, true, OptionalBool::True},
      {1, block("voxelmoor:air"), false, OptionalBool::False},
      {0, block("voxelmoor:oak_fence_gate"), false, OptionalBool::False},
      {0, slab, false, OptionalBool::True},
      {0, block("voxelmoor:poppy"), false, OptionalBool::None},
      {0, block("voxelmoor:cave_air"), false, OptionalBool::False},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(covers_soil(c.with_tag ? tag : std::nullopt, known, c.kind, &c.state), c.expected)
        << int(c.kind) << " " << c.state.name << " tag " << c.with_tag;
  }
  EXPECT_EQ(covers_soil(tag, known, 1, nullptr), OptionalBool::None);
}

}  // namespace
}  // namespace loam
