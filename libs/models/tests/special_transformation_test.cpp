/*
 * Tests the transformation read from JSON and the way it is applied to points and normals. Parsing
 * fills in the identity for what is absent, refuses values that would make the mapping degenerate
 * and brings rotations to unit length. A point is scaled, then rotated, then moved; a normal is
 * divided by the scale and brought back to unit length.
 */
#include "models/special_transformation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

Result<SpecialTransformation> parse_text(const std::string& text) {
  const nlohmann::json value = nlohmann::json::parse(text);
  return special_transformation::parse(&value);
}

// An absolute tolerance for components of about unit size, used where a rotation or a square root
// rounds the result.
void special_transformation_expect_near(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6f);
  EXPECT_NEAR(actual.y, expected.y, 1e-6f);
  EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

TEST(SpecialTransformation, AbsentIsTheIdentity) {
  const auto identity = special_transformation::parse(nullptr);
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, SpecialTransformation{});
  EXPECT_EQ(identity->map_point({1, 2, 3}), (Vec3{1, 2, 3}));
  EXPECT_EQ(*parse_text("{}"), SpecialTransformation{});
}

TEST(SpecialTransformation, ReaderErrors) {
  // A scale of 1e-9 is refused like 0: the test is for nearly zero, because normals are divided by
  // the scale. 1e39 is refused because it does not fit a float.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"[]", "special transformation must be an object"},
      {R"({"scale":[1,0,1]})", "zero special scale"},
      {R"({"scale":[1,1e-9,1]})", "zero special scale"},
      {R"({"scale":[1,1]})", "invalid special transformation vector"},
      {R"({"scale":{"x":1}})", "invalid special transformation vector"},
      {R"({"translation":[0,"1",0]})", "invalid special transformation coordinate"},
      {R"({"translation":[0,1e39,0]})", "invalid special transformation coordinate"},
      {R"({"left_rotation":[0,0,0,0]})", "zero special rotation"},
      {R"({"left_rotation":[0,1,0]})", "invalid special rotation"},
      {R"({"right_rotation":[0,1,0,"w"]})", "invalid special rotation"},
      {R"({"right_rotation":[0,1e39,0,1]})", "invalid special rotation"},
      // The scale is checked before a broken translation is read.
      {R"({"scale":[0,1,1],"translation":[1]})", "zero special scale"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(parse_text(c.json)), c.error) << c.json;
}

TEST(SpecialTransformation, AcceptedValues) {
  const auto mirrored = parse_text(R"({"scale":[-1,1,1],"translation":[1,2,3],"left_rotation":[0,0,0,2]})");
  ASSERT_TRUE(mirrored) << mirrored.error().to_string();
  EXPECT_EQ(mirrored->scale, (Vec3{-1, 1, 1}));
  EXPECT_EQ(mirrored->translation, (Vec3{1, 2, 3}));
  // The rotation was given as (0, 0, 0, 2) and comes back divided by its length of 2.
  EXPECT_EQ(mirrored->left_rotation, (Quat{0, 0, 0, 1}));
  // Integers of either sign are numbers as well as floats are.
  EXPECT_TRUE(parse_text(R"({"translation":[18446744073709551615,-3,0.5]})"));
}

TEST(SpecialTransformation, MapsPointsAndNormals) {
  const float half = 0.70710677f;  // 90 degrees about y
  SpecialTransformation turned;
  turned.left_rotation = Quat{0, half, 0, half};
  turned.scale = {2, 1, 1};
  turned.translation = {0.5f, 0, 0};
  // Scaling gives (2, 0, 0), the quarter turn about y takes that to (0, 0, -2), and the
  // translation moves it to (0.5, 0, -2). Another order would give a different point.
  special_transformation_expect_near(turned.map_point({1, 0, 0}), {0.5f, 0, -2});

  SpecialTransformation flipped;
  flipped.scale = {1, -1, 1};
  EXPECT_EQ(flipped.map_normal({0, 1, 0}), (Vec3{0, -1, 0}));
  // Dividing by the scale stretches the normal; it comes back to unit length.
  SpecialTransformation squashed;
  squashed.scale = {0.5f, 1, 1};
  // Dividing by the scale gives (0.6 / 0.5, 0.8 / 1) = (1.2, 0.8), whose length is about 1.4422;
  // 1.2 and 0.8 over that are the expected values.
  special_transformation_expect_near(squashed.map_normal({0.6f, 0.8f, 0}), {0.83205026f, 0.5547002f, 0});
  // A vector without length comes back as zero, where a plain division would give NaN.
  EXPECT_EQ(special_transformation::normalize_or_zero({0, 0, 0}), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace loam
