/*
 * Checks how an attribute's value follows from its base and modifiers, and how movement speed is
 * built on that. Tables of cases cover the arithmetic, and separate tests cover non-finite
 * results, bad bounds, and replacing or removing modifiers. Expected numbers are compared exactly,
 * without a tolerance, so the grouping of the floating-point steps matters.
 */
#include "session/residency/attribute_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace loam {
namespace {

ResourceId attribute_instance_rid(std::string ns, std::string path) { return ResourceId{std::move(ns), std::move(path)}; }

AttributeModifier modifier(std::string path, double amount, std::uint8_t operation) {
  // The byte is cast as it stands, so a case can pass an operation such as 3 or 255 that has no
  // rule.
  return AttributeModifier{attribute_instance_rid("voxelmoor", std::move(path)), amount, static_cast<AttributeOperation>(operation)};
}

AttributeInstance instance(double base, std::vector<AttributeModifier> modifiers = {}) {
  AttributeInstance out{base, {}};
  // Modifiers go in one by one in the order given, which lets a case set insertion order against
  // map order.
  for (auto& m : modifiers) out.insert_modifier(std::move(m));
  return out;
}

constexpr double kAttributeInstanceInf = std::numeric_limits<double>::infinity();

TEST(AttributeInstance, ValueRule) {
  struct Case {
    const char* name;
    AttributeInstance attribute;
    double expected;
  };
  // Operation 0 amounts are added to the base, each operation 1 amount then adds its share of that
  // sum, and each operation 2 amount multiplies the result. So 0.1 with 0.05 added and a 0.5 share
  // is 0.15 + 0.075 = 0.225. Two shares of 0.5 on 1 give 1 + 0.5 + 0.5 = 2, while two multipliers
  // give 1.5 * 1.5 = 2.25.
  const std::vector<Case> cases = {
      {"base alone", instance(0.1), 0.1},
      {"clamped above", instance(2000), 1024},
      {"clamped below", instance(-1), 0},
      {"add then multiply base", instance(0.1, {modifier("a", 0.05, 0), modifier("b", 0.5, 1)}),
       (0.1 + 0.05) + 0.5 * (0.1 + 0.05)},
      {"multiply base uses the sum", instance(1, {modifier("a", 0.5, 1), modifier("b", 0.5, 1)}), 2.0},
      {"multiply total compounds", instance(1, {modifier("a", 0.5, 2), modifier("b", 0.5, 2)}), 2.25},
      {"unknown operation ignored", instance(1, {modifier("a", 5, 3), modifier("b", 5, 255)}), 1.0},
      // 1e16 + 1 rounds back to 1e16, so only the map order a, b, c gives 0; insertion order is c, b, a.
      {"map order, not insertion order",
       instance(0, {modifier("c", -1e16, 0), modifier("b", 1.0, 0), modifier("a", 1e16, 0)}), 0.0},
  };
  for (const Case& c : cases) {
    const Result<double> value = c.attribute.value(0, 1024);
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(*value, c.expected) << c.name;
  }
}

TEST(AttributeInstance, MapOrdersNamespaceBeforePath) {
  AttributeInstance a = instance(0);
  a.insert_modifier({attribute_instance_rid("b", "a"), 1, AttributeOperation::AddValue});
  // Path "z" comes after the "a" of the entry above, yet this one must sort first, because the
  // namespaces are compared before the paths.
  a.insert_modifier({attribute_instance_rid("a", "z"), 2, AttributeOperation::AddValue});
  a.insert_modifier({attribute_instance_rid("a", "b"), 3, AttributeOperation::AddValue});
  std::vector<ResourceId> order;
  for (const auto& [id, m] : a.modifiers) order.push_back(id);
  EXPECT_EQ(order, (std::vector<ResourceId>{attribute_instance_rid("a", "b"), attribute_instance_rid("a", "z"), attribute_instance_rid("b", "a")}));
}

TEST(AttributeInstance, NonFiniteFailsInsteadOfClamping) {
  // An infinite sum would clamp to 1024 if the bounds were applied first. The last case adds plus
  // and minus infinity, which gives NaN.
  for (const AttributeInstance& a : {instance(0.1, {modifier("a", kAttributeInstanceInf, 0)}), instance(std::nan("")),
                                     instance(1, {modifier("a", kAttributeInstanceInf, 0), modifier("b", -kAttributeInstanceInf, 0)})}) {
    const Result<double> value = a.value(0, 1024);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().to_string(), "saved attribute is not finite");
  }
}

TEST(AttributeInstance, InsertReplacesAndRemoveOfAbsentIsNothing) {
  AttributeInstance a = instance(1, {modifier("a", 0.5, 0)});
  // Same id, other amount and operation: the whole modifier is replaced and no second entry
  // appears.
  a.insert_modifier(modifier("a", 0.25, 2));
  ASSERT_EQ(a.modifiers.size(), 1u);
  EXPECT_EQ(a.modifiers.at(attribute_instance_rid("voxelmoor", "a")), modifier("a", 0.25, 2));
  const AttributeInstance before = a;
  a.remove_modifier(attribute_instance_rid("voxelmoor", "absent"));
  EXPECT_EQ(a, before);
  a.remove_modifier(attribute_instance_rid("voxelmoor", "a"));
  EXPECT_TRUE(a.modifiers.empty());
}

TEST(AttributeInstanceDeathTest, BoundsOutOfOrderOrNaNAreFatal) {
  EXPECT_DEATH((void)instance(1).value(2, 1), "attribute bounds");
  // Comparisons with NaN are false, so a check that only asked whether the lower bound is greater
  // would let this one pass.
  EXPECT_DEATH((void)instance(1).value(std::nan(""), 1), "attribute bounds");
}

TEST(MovementSpeed, EffectsAndSprinting) {
  // Widened from float on purpose of the comparison: `0.2f` as a double differs from the literal
  // 0.2 in its later digits.
  const double speed = static_cast<double>(0.2f);
  const double slowness = static_cast<double>(-0.15f);
  const double sprint = static_cast<double>(0.3f);
  struct Case {
    const char* name;
    std::optional<std::uint8_t> speed_effect, slowness_effect;
    bool sprinting;
    float expected;
  };
  // Effect levels count from zero, so 1 means level II and doubles the 0.2 to give 0.1 * 1.4 =
  // 0.14. Slowness 6 means seven times -0.15, or -1.05; the factor falls below zero and the speed
  // stops at 0.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, false, static_cast<float>(0.1)},
      {"speed II", 1, {}, false, static_cast<float>(0.1 * (1 + speed * 2))},
      {"sprinting", {}, {}, true, static_cast<float>(0.1 * (1 + sprint))},
      {"slowness VII stops", {}, 6, false, 0.0f},
      // The inserted ids sort effect.slowness, effect.speed, sprinting.
      {"all three", 0, 0, true, static_cast<float>(0.1 * (1 + slowness) * (1 + speed) * (1 + sprint))},
  };
  for (const Case& c : cases) {
    const Result<float> value =
        attribute_instance::movement_speed_with_effects(instance(0.1), c.speed_effect, c.slowness_effect, c.sprinting);
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(*value, c.expected) << c.name;
  }
}

TEST(MovementSpeed, ReplacesHeldEffectModifiersOnACopy) {
  const AttributeInstance held = instance(0.1, {modifier("sprinting", 5, 2), modifier("effect.speed", 5, 2)});
  const Result<float> value = attribute_instance::movement_speed_with_effects(held, 0, {}, true);
  ASSERT_TRUE(value);
  // Both held amounts of 5 must be replaced: kept, they would give 0.1 * 6 * 6 = 3.6 instead of
  // about 0.156.
  EXPECT_EQ(*value, static_cast<float>(0.1 * (1 + static_cast<double>(0.2f)) * (1 + static_cast<double>(0.3f))));
  EXPECT_EQ(held.modifiers.at(attribute_instance_rid("voxelmoor", "sprinting")).amount, 5);
}

TEST(MovementSpeed, PassesTheNonFiniteErrorOn) {
  // No effect and no sprinting, so the infinite base alone causes the error.
  const Result<float> value = attribute_instance::movement_speed_with_effects(instance(kAttributeInstanceInf), {}, {}, false);
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().to_string(), "saved attribute is not finite");
}

}  // namespace
}  // namespace loam
