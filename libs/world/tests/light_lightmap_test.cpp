/*
 * Tests the light map, a 16 by 16 table of colours indexed by block and sky level. Many cases
 * start from block_only, change a few parameters and check single cells worked out by hand; others
 * build the whole table and check what must hold in all its cells. The table and cell_colour must
 * agree exactly, because the tests use either one.
 */
#include "world/light_lightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

// White block light at full strength; the remaining parameters keep their defaults.
LightmapParams block_only() {
  LightmapParams p;
  p.block_factor = 1;
  p.block_light_tint = {1, 1, 1};
  return p;
}

TEST(Lightmap, AmbientFloorAtLevelZero) {
  LightmapParams p;
  p.ambient_light_color = {10.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f};
  for (float channel : lightmap::cell_colour(0, 0, p)) EXPECT_EQ(channel, 10.0f / 255.0f);
  // Night vision raises the floor to its scaled colour when that is higher.
  p.night_vision = 0.5f;
  p.night_vision_color = {0.5f, 0, 0};
  // 0.5 * 0.5 = 0.25 beats the ambient 10 / 255, about 0.039. The higher value is taken per
  // channel, so green, with 0 from night vision, stays ambient.
  EXPECT_EQ(lightmap::cell_colour(0, 0, p)[0], 0.25f);
  EXPECT_EQ(lightmap::cell_colour(0, 0, p)[1], 10.0f / 255.0f);
}

TEST(Lightmap, WhiteBlockLightEnds) {
  const LightmapParams p = block_only();
  EXPECT_EQ(lightmap::cell_colour(15, 0, p), (LightmapColour{1, 1, 1}));
  EXPECT_EQ(lightmap::cell_colour(0, 0, p), (LightmapColour{0, 0, 0}));
  // Levels above 15 count as 15.
  EXPECT_EQ(lightmap::cell_colour(20, 0, p), lightmap::cell_colour(15, 0, p));
  EXPECT_EQ(lightmap::cell_colour(3, 20, p), lightmap::cell_colour(3, 15, p));
}

TEST(Lightmap, DarknessOffsetTurnsEverythingBlack) {
  LightmapParams p = block_only();
  p.block_factor = 0.5f;  // every raw channel stays at most 1
  p.sky_factor = 0.5f;
  p.sky_light_color = {1, 1, 1};
  p.darkness_offset = 1;
  for (const LightmapColour& cell : lightmap::build(p).cells) EXPECT_EQ(cell, (LightmapColour{0, 0, 0}));
}

TEST(Lightmap, BlockTermMixesTheTintWithWhite) {
  LightmapParams p = block_only();
  p.block_light_tint = {1, 0, 0};
  // At level 15 m = 0.9: green and blue keep 90 % white.
  const LightmapColour full = lightmap::cell_colour(15, 0, p);
  EXPECT_FLOAT_EQ(full[0], 1.0f);
  EXPECT_FLOAT_EQ(full[1], 0.9f);
  // At level 7 m is about 0.004: the tint dominates.
  const LightmapColour mid = lightmap::cell_colour(7, 0, p);
  // With x = 7 / 15 this is 0.467 / 2.6, about 0.18. The tint has no green, so dividing the green
  // channel by a leaves the white share.
  const float a = (7.0f / 15.0f) / (4.0f - 3.0f * (7.0f / 15.0f));
  EXPECT_FLOAT_EQ(mid[0], a);
  EXPECT_NEAR(mid[1] / a, 0.004f, 1e-4f);
}

TEST(Lightmap, CurveBlendBrightensKeepingTheHue) {
  LightmapParams p = block_only();
  p.block_light_tint = {1, 0.5f, 0};
  p.curve_blend = 1;
  const LightmapColour curved = lightmap::cell_colour(8, 0, p);
  const float brightest = std::max({curved[0], curved[1], curved[2]});
  LightmapParams flat = p;
  flat.curve_blend = 0;
  const LightmapColour before = lightmap::cell_colour(8, 0, flat);
  const float m = std::max({before[0], before[1], before[2]});
  const float rest = 1.0f - m;
  // At level 8, m is 0.533 / 2.4, about 0.222, and the curve lifts it to 1 - 0.778^4, about 0.63.
  // The channels scale together, so the ratio of green to red is unchanged.
  EXPECT_FLOAT_EQ(brightest, 1.0f - rest * rest * rest * rest);
  EXPECT_FLOAT_EQ(curved[1] / curved[0], before[1] / before[0]);
}

TEST(Lightmap, NotANumberNeverReachesTheTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int field = 0; field < 3; ++field) {
    LightmapParams p = block_only();
    if (field == 0) p.dim_blend = nan;
    if (field == 1) p.curve_blend = nan;
    if (field == 2) p.night_vision = nan;  // only the night-vision floor falls back to ambient
    for (const LightmapColour& cell : lightmap::build(p).cells) {
      for (float channel : cell) {
        EXPECT_FALSE(std::isnan(channel)) << field;
        EXPECT_GE(channel, 0.0f);
        EXPECT_LE(channel, 1.0f);
      }
    }
  }
}

TEST(Lightmap, TableLayout) {
  LightmapParams p = block_only();
  p.sky_factor = 1;
  p.sky_light_color = {0, 0, 1};
  const Lightmap map = lightmap::build(p);
  EXPECT_EQ(map.cells.size(), 256u);
  // 256 cells of three 4-byte floats, with no padding.
  EXPECT_EQ(sizeof(map), 3072u);
  for (std::uint8_t sky = 0; sky < 16; ++sky) {
    for (std::uint8_t level = 0; level < 16; ++level) {
      EXPECT_EQ(map.cells[sky * 16u + level], lightmap::cell_colour(level, sky, p));
    }
  }
  // The block level is the first argument but runs fastest in memory: 2 * 16 + 3 = 35.
  EXPECT_EQ(&map.at(3, 2), &map.cells[35]);
}

}  // namespace
}  // namespace loam
