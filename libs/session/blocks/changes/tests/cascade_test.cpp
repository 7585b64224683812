/*
 * Checks covers_soil with a table over the soil kind, the block above and whether the farmland tag
 * is installed. The same tag and known block ids serve the whole table, and a last call covers a
 * block that could not be read. Expected values are three-way, so a case can demand None where the
 * function must not decide.
 */
#include "session/blocks/changes/cascade.h"

#include <gtest/gtest.h>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

TEST(CoversSoil, Table) {
  const std::optional<Shared<IdTextSet>> known =
      Shared<IdTextSet>::make(IdTextSet{"voxelmoor:oak_slab", "voxelmoor:poppy", "voxelmoor:stone"});
  BlockTagSet tag_set;
  // The poppy is the only tagged block: with the tag installed it leaves farmland uncovered, while
  // stone covers it.
  tag_set.tags.emplace(ResourceId{"voxelmoor", "maintains_farmland"}, IdTextSet{"voxelmoor:poppy"});
  const std::optional<Shared<BlockTagSet>> tag = Shared<BlockTagSet>::make(tag_set);
  const BlockState slab = block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});
  struct Case {
    SoilKind kind;
    BlockState state;
    bool with_tag;
    OptionalBool expected;
  };
  // Without the tag, stone and the slab are undecided over farmland but air is still False; over a
  // dirt path the slab is True without any tag.
  const Case cases[] = {
      {SoilKind::Farmland, block("voxelmoor:poppy"), true, OptionalBool::False},
      {SoilKind::Farmland, block("voxelmoor:stone"), true, OptionalBool::True},
      {SoilKind::Farmland, block("voxelmoor:stone"), false, OptionalBool::None},
      {SoilKind::Farmland, slab, false, OptionalBool::None},
      {SoilKind::Farmland, slab, true, OptionalBool::True},
      {SoilKind::Farmland, block("voxelmoor:air"), false, OptionalBool::False},
      {SoilKind::DirtPath, block("voxelmoor:oak_fence_gate"), false, OptionalBool::False},
      {SoilKind::DirtPath, slab, false, OptionalBool::True},
      {SoilKind::DirtPath, block("voxelmoor:poppy"), false, OptionalBool::None},
      {SoilKind::DirtPath, block("voxelmoor:cave_air"), false, OptionalBool::False},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(covers_soil(c.with_tag ? tag : std::nullopt, known, c.kind, &c.state, block_traits::classify(c.state)),
              c.expected)
        << int(c.kind) << " " << c.state.name << " tag " << c.with_tag;
  }
  // A null state stays undecided even with the tag and the known ids present.
  EXPECT_EQ(covers_soil(tag, known, SoilKind::Farmland, nullptr, BlockTraits{}), OptionalBool::None);
}

}  // namespace
}  // namespace loam
