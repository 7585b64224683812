#include "session/blocks/records/pose.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

// The heights the box, eye and orb rules were written against, to the last bit: the 32-bit values
// widened, the decimal doubles, and the halved eye. A byte past the four poses measures as a low pose.
TEST(Pose, HeightsOfEveryPoseToTheBit) {
  struct Case {
    Pose pose;
    double box;
    double box_decimal;
    float eye;
    double half_eye;
  };
  const Case low{Pose::Crawling, 0.6000000238418579, 0.6, 0.4f, 0.20000000298023224};
  for (const Case& c : {Case{Pose::Standing, 1.7999999523162842, 1.8, 1.62f, 0.8100000023841858},
                        Case{Pose::Crouching, 1.5, 1.5, 1.27f, 0.6349999904632568}, low,
                        Case{Pose::Swimming, low.box, low.box_decimal, low.eye, low.half_eye},
                        Case{static_cast<Pose>(7), low.box, low.box_decimal, low.eye, low.half_eye}}) {
    const int code = static_cast<int>(c.pose);
    EXPECT_EQ(pose_box_height(c.pose), c.box) << code;
    EXPECT_EQ(pose_box_height_decimal(c.pose), c.box_decimal) << code;
    EXPECT_EQ(pose_eye_height(c.pose), c.eye) << code;
    EXPECT_EQ(pose_half_eye_height(c.pose), c.half_eye) << code;
  }
  // The float boxes narrow the widened heights back without a change.
  EXPECT_EQ(static_cast<float>(pose_box_height(Pose::Standing)), 1.8f);
  EXPECT_EQ(static_cast<float>(pose_box_height(Pose::Crawling)), 0.6f);
}

}  // namespace
}  // namespace loam
