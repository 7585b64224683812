/*
 * Checks how contacts with bubble columns are worked out, from reading one state's drag, through
 * judging whether a column ends under the block above it, to the full contact list for a moving
 * box. The full query first looks for columns or unreadable blocks in reach and only then asks the
 * walk, which is scripted here so that the touched blocks are fixed. An empty list means no
 * contact, while an empty optional means that no answer could be given.
 */
#include "world/fluid_bubble.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "testing/fluid_grid.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::FluidViewFixture;
using testing::WorldFixture;
using Kind = FluidState::Fluid;

constexpr FluidState kWaterSource{Kind::Water, true, false, 8};

// A walk that answers what the test scripts and counts its calls.
class ScriptedWalk : public BlockContactWalk {
 public:
  // Stays without a value until a test sets it, so a walk that was not scripted reports failure,
  // not an empty list.
  std::optional<std::vector<BlockContact>> contacts;
  // Matched by position alone; the boxes and the contact's other fields play no part.
  std::set<IVec3> not_touching;
  // Counts collect only, since that call shows whether the query went past its early exit.
  int calls = 0;

  std::optional<std::vector<BlockContact>> collect(const Aabb&, const DVec3&, const DVec3&) override {
    ++calls;
    return contacts;
  }
  bool still_touching(const Aabb&, const DVec3&, const DVec3&, const BlockContact& contact) override {
    return !not_touching.contains(contact.position);
  }
};

// Drag is read only from a namespaced bubble column whose sole property is drag with the value
// "true" or "false". An extra property, another value or a missing one gives None, never a
// default.
TEST(FluidBubble, DragOfBubbleColumnStates) {
  struct Case {
    BlockState state;
    OptionalBool drag;
  };
  for (const Case& c : std::vector<Case>{
           {block("voxelmoor:bubble_column", {{"drag", "true"}}), OptionalBool::True},
           {block("voxelmoor:bubble_column", {{"drag", "false"}}), OptionalBool::False},
           {block("voxelmoor:bubble_column", {{"drag", "true"}, {"waterlogged", "true"}}), OptionalBool::None},
           {block("voxelmoor:bubble_column", {{"drag", "yes"}}), OptionalBool::None},
           {block("voxelmoor:bubble_column"), OptionalBool::None},
           {block("bubble_column", {{"drag", "true"}}), OptionalBool::None},
       }) {
    EXPECT_EQ(fluid::bubble_column_drag(c.state), c.drag) << c.state.name << " " << c.state.properties.size();
  }
}

TEST(FluidBubble, WhatStandsAboveAColumn) {
  struct Case {
    BlockState state;
    std::size_t boxes;
    // The fluid recorded for the block above, which has to agree with its state or the result is
    // None.
    std::optional<FluidState> cached;
    OptionalBool top;
  };
  // Matches level "5" below, since 8 - 5 = 3; level "0" pairs with the source and its 8.
  const FluidState flowing3{Kind::Water, false, false, 3};
  for (const Case& c : std::vector<Case>{
           {block("voxelmoor:air"), 0, std::nullopt, OptionalBool::True},
           {block("voxelmoor:stone"), 1, std::nullopt, OptionalBool::False},
           {block("voxelmoor:water", {{"level", "0"}}), 0, kWaterSource, OptionalBool::False},
           {block("voxelmoor:water", {{"level", "5"}}), 0, flowing3, OptionalBool::False},
           {block("voxelmoor:water"), 0, kWaterSource, OptionalBool::None},  // no "level"
           {block("voxelmoor:water", {{"level", "0"}}), 0, std::nullopt, OptionalBool::None},
           {block("voxelmoor:water", {{"level", "0"}}), 0, flowing3, OptionalBool::None},
           {block("voxelmoor:water", {{"level", "99"}}), 0, kWaterSource, OptionalBool::None},
           {block("voxelmoor:bubble_column", {{"drag", "false"}}), 0, kWaterSource, OptionalBool::False},
           {block("voxelmoor:bubble_column", {{"drag", "maybe"}}), 0, kWaterSource, OptionalBool::None},
           {block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}), 1, std::nullopt,
            OptionalBool::False},
           {block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "wet"}}), 1, std::nullopt,
            OptionalBool::None},
           {block("voxelmoor:air"), 0, kWaterSource, OptionalBool::None},  // the cache disagrees
       }) {
    EXPECT_EQ(fluid::bubble_column_top_state(c.state, block_traits::classify(c.state), c.boxes, c.cached), c.top)
        << c.state.name;
  }
}

// A stone floor up to y = 0 over x and z from 0 to 15, with one dragging column at y = 1 to 3. The
// view is built from world, so world must be declared first.
struct ColumnWorld {
  WorldFixture world;
  FluidViewFixture view{world};
  ColumnWorld() {
    world.fill({0, -64, 0}, {15, 0, 15}, "voxelmoor:stone");
    world.fill({5, 1, 5}, {5, 3, 5}, block("voxelmoor:bubble_column", {{"drag", "true"}}));
  }
};

// The third field marks the contact as a column; the stone contact in the last test carries 0
// there and is dropped.
BlockContact column_at(IVec3 p, std::uint8_t step = 0) { return {p, step, kBubbleColumnContact, 1}; }

TEST(FluidBubble, FarFromColumnsTheAnswerIsEmptyWithoutTheWalk) {
  ColumnWorld w;
  ScriptedWalk walk;
  const Aabb box{{9.2, 1, 9.2}, {9.8, 2, 9.8}};
  // The box stays over three blocks from the column at x = 5 to 6. The walk has no contacts set,
  // so asking it would give no value instead of the empty list.
  EXPECT_EQ(fluid::bubble_column_contacts(w.view.context(), box, {0, -0.5, 0}, {0, 0, 0}, walk),
            std::vector<BubbleContact>{});
  EXPECT_EQ(walk.calls, 0);

  // Near a column, or with an unreadable block in reach, the walk decides.
  walk.contacts = std::vector<BlockContact>{};
  const Aabb near{{5.9, 1, 5.2}, {6.5, 2, 5.8}};
  EXPECT_EQ(fluid::bubble_column_contacts(w.view.context(), near, {-0.2, 0, 0}, {0, 0, 0}, walk),
            std::vector<BubbleContact>{});
  EXPECT_EQ(walk.calls, 1);
  // The move takes the box's far side to x = 15.8 + 0.5 = 16.3, past the filled area that ends
  // with block 15. Only the call count matters here.
  const Aabb edge{{15.2, 1, 5.2}, {15.8, 2, 5.8}};
  fluid::bubble_column_contacts(w.view.context(), edge, {0.5, 0, 0}, {0, 0, 0}, walk);
  EXPECT_EQ(walk.calls, 2);
  walk.contacts = std::nullopt;
  // A failed walk is passed on as no answer and must not turn into an empty list.
  EXPECT_FALSE(fluid::bubble_column_contacts(w.view.context(), near, {-0.2, 0, 0}, {0, 0, 0}, walk));
}

TEST(FluidBubble, ContactsCarryDragAndWhetherTheColumnEndsAbove) {
  ColumnWorld w;
  ScriptedWalk walk;
  walk.contacts =
      std::vector<BlockContact>{column_at({5, 3, 5}), {{5, 0, 5}, 0, 0, 1}, column_at({5, 2, 5}), column_at({5, 1, 5})};
  // The lowest column block is collected but no longer touched, so it has to be missing from the
  // result.
  walk.not_touching = {{5, 1, 5}};
  const Aabb box{{5.2, 2.5, 5.2}, {5.8, 3.5, 5.8}};
  // Kept contacts stay in the walk's order. Both have drag 1; the block at y = 3 has air above and
  // ends the column, while the one at y = 2 has more column above it.
  EXPECT_EQ(fluid::bubble_column_contacts(w.view.context(), box, {0, -0.2, 0}, {0, 0, 0}, walk),
            (std::vector<BubbleContact>{{{5, 3, 5}, 1, 1}, {{5, 2, 5}, 1, 0}}));

  // A water block without "level" above a touched column makes the whole answer none.
  w.world.set({5, 4, 5}, block("voxelmoor:water"));
  EXPECT_FALSE(fluid::bubble_column_contacts(w.view.context(), box, {0, -0.2, 0}, {0, 0, 0}, walk));
  // So does a block above without a known shape.
  w.world.set({5, 4, 5}, block("voxelmoor:mystery_block", {{"odd", "1"}}));
  EXPECT_FALSE(fluid::bubble_column_contacts(w.view.context(), box, {0, -0.2, 0}, {0, 0, 0}, walk));
  // Water above: inside the column, not at its top.
  w.world.set({5, 4, 5}, block("voxelmoor:water", {{"level", "0"}}));
  EXPECT_EQ(fluid::bubble_column_contacts(w.view.context(), box, {0, -0.2, 0}, {0, 0, 0}, walk),
            (std::vector<BubbleContact>{{{5, 3, 5}, 1, 0}, {{5, 2, 5}, 1, 0}}));
}

}  // namespace
}  // namespace loam
