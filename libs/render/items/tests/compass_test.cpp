/*
 * Tests how a compass needle gets its angle and how that angle reaches the item model request. The
 * first tests call the angle functions directly with their own spin and needle state; the next
 * checks which model node supplies the settings. The last ones run the whole path through a
 * harness that stands in for the loader: set the compass context, deliver a definition, ask for a
 * model, then read the property from the request queue. State is kept per tick, so repeated calls
 * in one tick are part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/items/held_items.h"
#include "render/items/item_models.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using nlohmann::json;

// A null wobble leaves the key out altogether, so tests can tell an absent setting from false and
// from a value of the wrong type.
json compass_range(std::string_view target, json wobble = nullptr) {
  json node = {{"type", "range_dispatch"},
               {"property", "compass"},
               {"target", target},
               {"entries", {{{"threshold", 0.0}, {"model", {{"type", "model"}, {"model", "m"}}}}}},
               {"fallback", {{"type", "model"}, {"model", "m"}}}};
  if (!wobble.is_null()) node["wobble"] = wobble;
  return node;
}

// The lodestone branch is fixed and the caller supplies the other one, so the key's lodestone flag
// decides which range node is found.
json compass_definition(json on_false) {
  return {{"model",
           {{"type", "condition"},
            {"property", "has_component"},
            {"component", "lodestone_tracker"},
            {"on_true", compass_range("lodestone")},
            {"on_false", std::move(on_false)}}}};
}

// With wobble the angle is held for the tick, and without it each call draws a new one. The
// unwobbled calls in between do not disturb the held value, since h1 is still derived from a.
TEST(CompassNeedle, SpinHoldsWithinATickOnlyWithWobble) {
  SpinState spin = held_items::new_spin_state();
  const float a = needle_angle_with_wobble(spin, 5, 0, true);
  EXPECT_EQ(needle_angle_with_wobble(spin, 5, 0, true), a);
  const float b = needle_angle_with_wobble(spin, 5, 0, false);
  const float c = needle_angle_with_wobble(spin, 5, 0, false);
  EXPECT_NE(b, c);
  // Holder numbers set needles apart by a fixed fraction of a turn.
  const float h1 = needle_angle_with_wobble(spin, 5, 1, true);
  // The offset is about 0.618 of a turn, and frac wraps the sum: a held angle of 0.5 would become
  // 1.118 and then 0.118.
  const float expected = held_items::frac(a + 1327217883.0f * 0x1.0p-31f);
  EXPECT_FLOAT_EQ(h1, expected);
  for (float angle : {a, b, c, h1}) {
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 1.0f);
  }
}

TEST(CompassNeedle, AimAtBlock) {
  // Each call gets a fresh needle, so a and b cannot differ through earlier movement. Yaw 450 is
  // 90 plus a full turn and must aim the same way.
  NeedleState n1;
  NeedleState n2;
  const std::array<double, 3> at{0.5, 64.0, 0.5};
  const std::array<std::int32_t, 3> target{10, 64, 0};
  const auto a = needle_angle_to_block_with_wobble(n1, 1, 90.0f, at, target, false);
  const auto b = needle_angle_to_block_with_wobble(n2, 1, 450.0f, at, target, false);
  ASSERT_TRUE(a && b);
  EXPECT_FLOAT_EQ(*a, *b);
  // Standing at the centre of the target block gives no aim.
  EXPECT_FALSE(needle_angle_to_block_with_wobble(n1, 1, 0.0f, {10.5, 64.5, 0.5}, target, false));
  // A yaw that is not a number gives no angle, so it cannot reach the model key.
  EXPECT_FALSE(needle_angle_to_block_with_wobble(n1, 1, NAN, at, target, false));
  EXPECT_FALSE(needle_angle_to_block_timed({10.5, 64.5, 0.5}, target, 3, 0.0f));
  EXPECT_TRUE(needle_angle_to_block_timed(at, target, 3, 0.0f));
}

TEST(EvalProperty, FindsTheRangeNode) {
  ItemModelKey compass;
  compass.item = "voxelmoor:compass";
  EXPECT_NE(held_items::eval_property(compass_definition(compass_range("spawn")), compass), nullptr);
  // A wobble that is not a boolean makes the node unusable, although the rest of it is well
  // formed.
  EXPECT_EQ(held_items::eval_property(compass_definition(compass_range("spawn", "no")), compass), nullptr);
  compass.lodestone = true;
  EXPECT_NE(held_items::eval_property(compass_definition(compass_range("spawn")), compass), nullptr);
  ItemModelKey stick;
  stick.item = "voxelmoor:stick";
  // The definition is the same as before, so it is the item id that rules the stick out.
  EXPECT_EQ(held_items::eval_property(compass_definition(compass_range("spawn")), stick), nullptr);
  ItemModelKey recovery;
  recovery.item = "voxelmoor:recovery_compass";
  EXPECT_NE(held_items::eval_property({{"model", compass_range("recovery")}}, recovery), nullptr);
}

// The models member refers into made, so made must be declared first, and a copied harness would
// still point at the original's models.
struct CompassHarness {
  std::pair<ItemModels, ItemModelLoaderEnds> made = ItemModels::create();
  ItemModels& models = made.first;

  float requested_property() {
    auto key = made.second.requests.try_recv();
    EXPECT_TRUE(key);
    // The fallback -1 lies outside the range of angles, 0 up to 1. The check above it is
    // EXPECT_TRUE because fatal assertions need a function that returns void.
    return key ? key->property : -1.0f;
  }
  void deliver(std::string item, json definition) {
    // Sending only queues the definition; polling afterwards makes the models take it in before
    // the next request.
    ASSERT_TRUE(made.second.definitions.send({std::move(item), Shared<json>::make(std::move(definition))}));
    models.poll_loaded();
  }
};

ItemStack compass_stack_of(std::string id, NbtTag components = testing::Compound{}) {
  return *ItemStack::new_unresolved(std::move(id), 1, std::move(components));
}

TEST(CompassModel, PropertyFromTheContext) {
  CompassHarness h;
  h.models.compass.dimension = "voxelmoor:overworld";
  h.models.compass.tick = 7;
  // Before the definition arrives the property is 0.
  h.models.compass.spawn = Shared<BlockTarget>::make(BlockTarget{"voxelmoor:overworld", {100, 64, 0}});
  held_items::compass_model_for_stack(h.models, compass_stack_of("voxelmoor:compass"), 0);
  // Reading the property also takes the request off the queue, so the next read sees the request
  // made after the definition arrived.
  EXPECT_EQ(h.requested_property(), 0.0f);

  h.deliver("voxelmoor:compass", compass_definition(compass_range("spawn")));
  h.models.compass.yaw = 33.0f;
  held_items::compass_model_for_stack(h.models, compass_stack_of("voxelmoor:compass"), 0);
  // The needle already moved in this tick, so asking again reads the same facing.
  const auto expected =
      needle_angle_to_block_with_wobble(h.models.compass.spawn_needle, 7, 33.0f, {0, 0, 0}, {100, 64, 0}, true);
  EXPECT_EQ(h.requested_property(), *expected);
}

TEST(CompassModel, RecoveryTargets) {
  // Each case in a cache of its own: keys reaching one leaf would share the first request.
  auto property_for = [](RecoveryLocation recovery, bool on_ground) {
    CompassHarness h;
    h.models.compass.dimension = "voxelmoor:overworld";
    h.models.compass.recovery = std::move(recovery);
    // Wobble is switched off here, so the aimed angle can be compared with a direct call on a
    // fresh needle.
    h.deliver("voxelmoor:recovery_compass", {{"model", compass_range("recovery", false)}});
    if (on_ground) {
      held_items::compass_model_for_item_entity(
          h.models, CompassItemEntity{compass_stack_of("voxelmoor:recovery_compass"), {0, 0, 0}, 3, 10, 0.0f});
    } else {
      held_items::compass_model_for_stack(h.models, compass_stack_of("voxelmoor:recovery_compass"), 0);
    }
    return h.requested_property();
  };
  // An empty recovery location gives exactly 0. With the flag set but no target, the needle still
  // gets an angle other than 0.
  EXPECT_EQ(property_for(RecoveryLocation{}, false), 0.0f);
  EXPECT_NE(property_for(RecoveryLocation{true, std::nullopt}, false), 0.0f);
  const RecoveryLocation here{true, BlockTarget{"voxelmoor:overworld", {5, 5, 5}}};
  NeedleState needle;
  EXPECT_EQ(property_for(here, false),
            *needle_angle_to_block_with_wobble(needle, 0, 0.0f, {0, 0, 0}, {5, 5, 5}, false));
  // On the ground it spins, and the spin is random rather than the aim.
  EXPECT_NE(property_for(here, true), *needle_angle_to_block_timed({0, 0, 0}, {5, 5, 5}, 10, 0.0f));
}

}  // namespace
}  // namespace loam
