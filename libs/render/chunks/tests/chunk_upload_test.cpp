#include "render/chunks/chunk_upload.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace loam {
namespace {

using terrain_alpha::AlphaFloor;

constexpr std::uint32_t kWidth = 32, kHeight = 8;

// Three 4-texel sprites in a row over a clear atlas, 'p' at texel 1, 'q' at 7 and 'r' at 13, each
// with its one-texel border, less the texels set apart (x, y, alpha).
Atlas three_sprites(const std::vector<std::array<std::uint32_t, 3>>& apart) {
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4, 0);
  for (const std::uint32_t x0 : {0u, 6u, 12u})
    for (std::uint32_t y = 0; y < 6; ++y)
      for (std::uint32_t x = x0; x < x0 + 6; ++x) pixels[(y * kWidth + x) * 4 + 3] = 255;
  for (const auto& [x, y, alpha] : apart) pixels[(y * kWidth + x) * 4 + 3] = static_cast<std::uint8_t>(alpha);
  return Atlas(std::move(pixels), kWidth, kHeight, {});
}

// Quad q samples the whole of sprite sprites[q], its six vertices repeating corners 0 and 2 as the
// mesher makes them; each quad a block further along, so that the boxes differ too.
std::vector<ChunkVertex> quads_of(const std::string& sprites) {
  std::vector<ChunkVertex> out;
  float along = 0;
  for (const char s : sprites) {
    const float x = s == 'p' ? 1.0f : s == 'q' ? 7.0f : 13.0f;
    const float corners[4][2] = {{x, 1}, {x + 4, 1}, {x + 4, 5}, {x, 5}};
    for (const int k : {0, 1, 2, 0, 2, 3}) {
      ChunkVertex v;
      v.position = {along + (k == 1 || k == 2 ? 1.0f : 0.0f), 64, k >= 2 ? 1.0f : 0.0f};
      v.uv = {corners[k][0] / float{kWidth}, corners[k][1] / float{kHeight}};
      out.push_back(v);
    }
    along += 1;
  }
  return out;
}

ChestEntry chest_lid(std::uint64_t first, std::uint64_t end) {
  ChestEntry chest;
  chest.lid_first = first;
  chest.lid_end = end;
  return chest;
}

BannerEntry banner_flag(std::uint64_t first, std::uint64_t end) {
  BannerEntry banner;
  banner.flag_first = first;
  banner.flag_end = end;
  return banner;
}

// The runs the upload finds in its one pass over a list are those found by walking the finished list
// apart, whether the list goes up as corners, stops repeating them part way, or never does.
TEST(ChunkUpload, SolidRunsFoundBesideTheUploadAreThoseOfTheFinishedList) {
  const std::string mix = "ppppppppppqppppppppprrpppppppppppppqqqqqqqqqpppp";
  struct Case {
    std::string name;
    std::vector<ChunkVertex> list;
    std::vector<ChestEntry> chests;
    std::vector<BannerEntry> banners;
  };
  std::vector<Case> cases;
  cases.push_back({"solid, cut-out and animated quads as corners", quads_of(mix), {}, {}});
  {
    // Quad 13's vertex 4 is no copy of its corner 2 and reaches into q: from there on every vertex is read.
    std::vector<ChunkVertex> list = quads_of(mix);
    list[6 * 13 + 4].uv = {9.0f / float{kWidth}, 3.0f / float{kHeight}};
    cases.push_back({"a quad part way that stops repeating its corners", std::move(list), {}, {}});
  }
  {
    // The same in quad 37, in a later run of boxes, its box as before.
    std::vector<ChunkVertex> list = quads_of(mix);
    list[6 * 37 + 3].uv = {8.0f / float{kWidth}, 2.0f / float{kHeight}};
    cases.push_back({"a later quad that stops repeating its corners", std::move(list), {}, {}});
  }
  cases.push_back({"chest lids and banner flags between quads",
                   quads_of(mix),
                   {chest_lid(6 * 3, 6 * 5), chest_lid(6 * 24, 6 * 26)},
                   {banner_flag(6 * 40, 6 * 41)}});
  cases.push_back({"a flag that starts inside a quad",
                   quads_of(mix),
                   {chest_lid(6 * 20, 6 * 21)},
                   {banner_flag(6 * 5 + 3, 6 * 7)}});
  {
    std::vector<ChunkVertex> list = quads_of(mix);
    list[6 * 17 + 5].uv[1] = std::nanf("");
    cases.push_back({"a coordinate that is not a number", std::move(list), {}, {}});
  }
  {
    std::vector<ChunkVertex> list = quads_of(mix);
    list.pop_back();
    cases.push_back({"a list that is not whole quads", std::move(list), {}, {}});
  }
  cases.push_back({"an empty list", {}, {}, {}});

  // Against the first p is solid and q and r are cut; against the second p is cut, q and r solid.
  const Atlas first = three_sprites({{9, 2, 0}, {16, 4, 25}}), second = three_sprites({{2, 3, 10}});
  const Shared<AlphaFloor> floors[] = {Shared<AlphaFloor>::make(first), Shared<AlphaFloor>::make(second)};
  std::vector<std::vector<gpu::Range>> found_by_floor[2];
  for (std::size_t f = 0; f < 2; ++f) {
    for (const Case& c : cases) {
      const ChunkUpload upload =
          chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(c.list), c.chests, c.banners, floors[f]);
      ASSERT_TRUE(upload.solid_runs) << c.name;
      EXPECT_TRUE(Shared<AlphaFloor>::same(upload.runs_floor, floors[f])) << c.name;
      EXPECT_EQ(*upload.solid_runs, terrain_alpha::chunk_solid_runs(*floors[f], c.list, c.chests, c.banners))
          << c.name << ", floor " << f;
      // The boxes and the corner check are as each walk finds them alone.
      EXPECT_EQ(upload.bounds, chunk_upload::bounds_of(c.list)) << c.name;
      EXPECT_EQ(upload.runs, chunk_upload::run_bounds(c.list)) << c.name;
      EXPECT_EQ(upload.indexed, !c.list.empty() && chunk_upload::repeats_corners(c.list, c.chests, c.banners))
          << c.name;
      found_by_floor[f].push_back(*upload.solid_runs);
    }
  }
  // What the cases show: runs against each floor, unlike each other, ended by a quad read whole.
  EXPECT_EQ(found_by_floor[0][0], (std::vector<gpu::Range>{{0, 60}, {66, 120}, {132, 210}}));
  EXPECT_EQ(found_by_floor[1][0], (std::vector<gpu::Range>{{210, 264}}));
  EXPECT_EQ(found_by_floor[0][1], (std::vector<gpu::Range>{{0, 60}, {132, 210}}));
  EXPECT_FALSE(chunk_upload::upload_of(make_shared_value<std::vector<ChunkVertex>>(cases[0].list), {}, {}).solid_runs)
      << "no floor, no runs";
}

}  // namespace
}  // namespace loam
