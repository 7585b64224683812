#include "render/chunks/terrain_alpha.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/world/tests/sprite_atlas_fixture.h"

namespace loam {
namespace {

using render_testing::TestSprite;
using terrain_alpha::AlphaFloor;
using terrain_alpha::DrawPiece;

constexpr float kWidth = 32, kHeight = 8;

// Four 4-texel sprites in a row, borders included six texels apart, over a clear atlas: a solid one, one
// with a single texel at 25 (just under the cutoff), one whose every texel is 26 (just at it), and an
// animated one whose second frame has a hole although the atlas shows the first.
Atlas four_sprites() {
  return render_testing::sprite_atlas(
      32, 8,
      {TestSprite{.x = 1}, TestSprite{.x = 7, .texels = {{0, 2, 1, 25}}}, TestSprite{.x = 13, .frame_alpha = {26}},
       TestSprite{.x = 19, .frame_alpha = {255, 255}, .texels = {{1, 3, 3, 0}}, .play = {0, 1}, .interpolate = true}});
}

TEST(TerrainAlpha, AFloorVouchesOnlyForTexelsNoFrameCuts) {
  const Atlas atlas = four_sprites();
  const AlphaFloor floor(atlas);
  struct Case {
    const char* name;
    float x0, y0, x1, y1;  // texels
    bool never_cut;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases{
      {"a solid sprite, edge to edge (its border repeats its edge)", 1, 1, 5, 5, true},
      {"inside the solid sprite", 2, 2, 3, 3, true},
      {"a sprite with one texel at 25", 7, 1, 11, 5, false},
      {"the part of it that leaves that texel half a texel away", 7, 1, 8.4f, 5, true},
      {"the part of it that comes within half a texel of it", 7, 1, 8.6f, 5, false},
      {"a sprite whose every texel is 26", 13, 1, 17, 5, true},
      {"an animated sprite whose other frame has a hole", 19, 1, 23, 5, false},
      {"the corner of it that no frame cuts", 19, 1, 21, 3, true},
      {"reaching past a border into the clear atlas", 1, 1, 5, 5.6f, false},
      {"reaching out of the atlas", -0.6f, 1, 5, 5, false},
      {"reaching past its far side", 27, 1, 32.6f, 5, false},
      {"not a number", nan, 1, 5, 5, false},
      {"an infinite coordinate", 1, 1, INFINITY, 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floor.never_cut(c.x0 / kWidth, c.y0 / kHeight, c.x1 / kWidth, c.y1 / kHeight), c.never_cut) << c.name;
  }
  // The atlas as stored shows the animated sprite's first frame, solid throughout: the hole comes only
  // from the frame it can show next.
  for (std::uint32_t y = 1; y < 5; ++y)
    for (std::uint32_t x = 19; x < 23; ++x) EXPECT_EQ(atlas.pixels[(y * 32 + x) * 4 + 3], 255u);
  EXPECT_FALSE(AlphaFloor().never_cut(0, 0, 1, 1)) << "an empty floor vouches for nothing";
}

// Quad q of `sprites` samples the whole of sprite sprites[q] ('s' solid, 'c' cut, 'a' animated).
std::vector<ChunkVertex> quads_of(const std::string& sprites) {
  std::vector<ChunkVertex> out;
  for (const char s : sprites) {
    const float x = s == 's' ? 1.0f : s == 'c' ? 7.0f : 19.0f;
    const float corners[4][2] = {{x, 1}, {x + 4, 1}, {x + 4, 5}, {x, 5}};
    for (const int k : {0, 1, 2, 0, 2, 3}) {
      ChunkVertex v;
      v.uv = {corners[k][0] / kWidth, corners[k][1] / kHeight};
      out.push_back(v);
    }
  }
  return out;
}

TEST(TerrainAlpha, SolidRunsAreTheListsRunsOfQuadsNoSampleCuts) {
  const AlphaFloor floor(four_sprites());
  EXPECT_EQ(terrain_alpha::solid_runs(floor, quads_of("sscsssas")),
            (std::vector<gpu::Range>{{0, 12}, {18, 36}, {42, 48}}));
  // A posed lid or flag (vertices 19 to 25 reach quads 3 and 4) is never vouched for.
  const std::vector<gpu::Range> moving{{19, 25}};
  EXPECT_EQ(terrain_alpha::solid_runs(floor, quads_of("sscsssas"), moving),
            (std::vector<gpu::Range>{{0, 12}, {30, 36}, {42, 48}}));
  // Runs of fewer than the least number of quads are left to the cutting pipeline.
  EXPECT_EQ(terrain_alpha::solid_runs(floor, quads_of("sscsssas"), {}, 3), (std::vector<gpu::Range>{{18, 36}}));
  // One corner out of place is enough; a list of broken quads is vouched for nowhere.
  std::vector<ChunkVertex> reaching = quads_of("ss");
  reaching[10].uv[1] = 5.6f / kHeight;
  EXPECT_EQ(terrain_alpha::solid_runs(floor, reaching), (std::vector<gpu::Range>{{0, 6}}));
  reaching[1].uv[0] = std::nanf("");
  EXPECT_TRUE(terrain_alpha::solid_runs(floor, reaching).empty());
  std::vector<ChunkVertex> broken = quads_of("ss");
  broken.pop_back();
  EXPECT_TRUE(terrain_alpha::solid_runs(floor, broken).empty());
}

TEST(TerrainAlpha, ADrawSplitsWhereItEntersAndLeavesSolidRuns) {
  const std::vector<gpu::Range> solid{{6, 18}, {30, 60}, {66, 72}};
  struct Case {
    const char* name;
    gpu::Range draw;
    std::uint32_t min_vertices;
    std::vector<DrawPiece> pieces;
  };
  const auto cut = [](std::uint32_t a, std::uint32_t b) { return DrawPiece{{a, b}, false}; };
  const auto whole = [](std::uint32_t a, std::uint32_t b) { return DrawPiece{{a, b}, true}; };
  const std::vector<Case> cases{
      {"across every run",
       {0, 78},
       0,
       {cut(0, 6), whole(6, 18), cut(18, 30), whole(30, 60), cut(60, 66), whole(66, 72), cut(72, 78)}},
      {"inside one run", {36, 48}, 0, {whole(36, 48)}},
      {"from inside one run into the next", {12, 42}, 0, {whole(12, 18), cut(18, 30), whole(30, 42)}},
      {"between runs", {18, 30}, 0, {cut(18, 30)}},
      {"short solid pieces drawn with their neighbours", {12, 78}, 12, {cut(12, 30), whole(30, 60), cut(60, 78)}},
      {"nothing", {30, 30}, 0, {}},
  };
  for (const Case& c : cases) {
    const std::vector<DrawPiece> pieces = terrain_alpha::split_draw(c.draw, solid, c.min_vertices);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].vertices, c.pieces[i].vertices) << c.name << " piece " << i;
      EXPECT_EQ(pieces[i].solid, c.pieces[i].solid) << c.name << " piece " << i;
    }
  }
}

}  // namespace
}  // namespace loam
