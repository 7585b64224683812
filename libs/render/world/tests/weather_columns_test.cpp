/*
 * Checks the quads that prepare_weather_columns builds around a camera, and the sample that
 * sample_rain_at_eye takes at one point. WeatherWorld supplies a small world with a flat surface
 * and a view of it; a test changes the fixture or the view, calls prepare and reads the rain and
 * snow vertices. The cache lives in the same object, so a second prepare on it shows whether the
 * world was queried again. Changes to the fixture reach the view only once its shared world is
 * made anew.
 */
#include "render/world/weather_columns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

constexpr std::int32_t kSurface = 63;  // the top block of every column

// Chunks -1 to 1 of plains, lit by the sky, with ground heightmaps; it rains fully.
struct WeatherWorld {
  // The temperature decides which list fills: the tests get rain at 0.8 and snow at -0.5.
  explicit WeatherWorld(float temperature = 0.8f) {
    fixture.world().zoom_seed = 0;
    HeightmapMap maps;
    for (std::int32_t cx = -1; cx <= 1; ++cx) {
      for (std::int32_t cz = -1; cz <= 1; ++cz) maps[{cx, cz}] = heightmap(kSurface);
    }
    view.world = Shared<LoadedWorld>::make(fixture.world());
    view.heightmaps = Shared<HeightmapMap>::make(std::move(maps));
    view.biomes =
        Shared<PrecipitationBiomes>::make(PrecipitationBiomes{{"voxelmoor:plains", BiomeClimate{temperature, true}}});
    view.weather = WeatherLevels{1.0f, 0.0f, 1.0f, 0.0f};
    view.weather_topology = 1;
    view.min_y = -64;
    view.max_y = 320;
    view.sky_light_kind = 1;
    view.revision = 5;
  }

  static Shared<SpawnHeightmaps> heightmap(std::int32_t top) {
    Heightmaps h;
    h.min_y = -64;
    h.max_y = 320;
    h.columns[static_cast<std::size_t>(HeightmapKind::MotionBlocking)].emplace();
    // Heights are stored from min_y to the first block above the surface: (top + 1) - (-64) = top
    // + 65, so a top of 63 is stored as 128.
    h.columns[static_cast<std::size_t>(HeightmapKind::MotionBlocking)]->fill(static_cast<std::uint32_t>(top + 65));
    return Shared<SpawnHeightmaps>::make(h);
  }

  void prepare(std::uint8_t radius = 3, std::array<double, 3> camera = {0.5, 70.5, 0.5}, float partial = 0.0f) {
    // The vertex lists and the cache carry over between calls, so a repeated call meets what the
    // last one left.
    prepare_weather_columns(rain, snow, cache, view, {}, camera, partial, radius);
  }

  testing::WorldFixture fixture{{.min_chunk = {-1, -1}, .max_chunk = {1, 1}}};
  SkyFrameView view;
  WeatherColumnCache cache;
  std::vector<WeatherVertex> rain;
  std::vector<WeatherVertex> snow;
};

// The block column each quad stands on.
std::set<std::pair<int, int>> columns_of(const std::vector<WeatherVertex>& v) {
  std::set<std::pair<int, int>> out;
  // Six vertices make one quad. The midpoint of its first two lies inside the column, whichever
  // way the quad is turned.
  for (std::size_t i = 0; i + 5 < v.size(); i += 6) {
    const float x = (v[i].x + v[i + 1].x) * 0.5f;
    const float z = (v[i].z + v[i + 1].z) * 0.5f;
    // Floor is needed before the cast, which cuts toward zero: an x of -0.5 belongs to column -1,
    // not 0.
    out.insert({static_cast<int>(std::floor(x)), static_cast<int>(std::floor(z))});
  }
  return out;
}

TEST(WeatherColumns, NothingFallsWithoutRainOrOutsideTheRadii) {
  struct Case {
    const char* name;
    float rain;
    std::uint8_t radius;
    std::uint32_t topology;
  };
  for (const Case c : {Case{"no rain", 0.0f, 3, 1}, Case{"radius 2", 1.0f, 2, 1}, Case{"radius 11", 1.0f, 11, 1},
                       Case{"topology unavailable", 1.0f, 3, kWeatherTopologyUnavailable}}) {
    WeatherWorld w;
    w.view.weather = WeatherLevels{c.rain, 0.0f, c.rain, 0.0f};
    w.view.weather_topology = c.topology;
    // Leftover vertices show that prepare empties the list even when it has nothing to draw.
    w.rain.resize(3);
    w.prepare(c.radius);
    EXPECT_THAT(w.rain, IsEmpty()) << c.name;
    EXPECT_THAT(w.snow, IsEmpty()) << c.name;
  }
}

TEST(WeatherColumns, EveryColumnButTheCamerasGetsAQuad) {
  WeatherWorld w;
  w.prepare(3);
  const std::set<std::pair<int, int>> columns = columns_of(w.rain);
  // Radius 3 spans 7 x 7 = 49 columns; without the camera's own there are 48, with six vertices
  // each.
  EXPECT_EQ(w.rain.size(), 48u * 6);
  EXPECT_FALSE(columns.contains({0, 0}));
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dz = -1; dz <= 1; ++dz) {
      if (dx != 0 || dz != 0) {
        EXPECT_TRUE(columns.contains({dx, dz})) << dx << " " << dz;
      }
    }
  }
  // From above the surface (bottom = max(cy - r, s) = 67) to cy + r = 73.
  EXPECT_EQ(w.rain[0].y, 73.0f);
  EXPECT_EQ(w.rain[2].y, 67.0f);
  // Full sky light, 15, is carried times 16, giving 240.
  EXPECT_EQ(w.rain[0].light, 15u * 16);
}

TEST(WeatherColumns, ColumnsThatCannotTakeRainAreLeftOut) {
  // A surface at cy + r leaves an empty range; a chunk not yet full gets nothing.
  WeatherWorld w;
  HeightmapMap maps = *w.view.heightmaps;
  // With a top of 72 the rain could start at 73, which is also cy + r = 70 + 3, so no height is
  // left.
  maps[{-1, -1}] = WeatherWorld::heightmap(72);
  w.view.heightmaps = Shared<HeightmapMap>::make(std::move(maps));
  w.fixture.set_status({0, -1}, std::string("voxelmoor:features"));
  w.view.world = Shared<LoadedWorld>::make(w.fixture.world());
  w.prepare(3);
  for (const auto& [x, z] : columns_of(w.rain)) {
    EXPECT_FALSE(x < 0 && z < 0) << x << " " << z;
    // The two checks cover the whole z < 0 side: chunk (-1, -1) by its height and chunk (0, -1) by
    // its status.
    EXPECT_FALSE(x >= 0 && z < 0) << x << " " << z;
  }
  EXPECT_FALSE(columns_of(w.rain).empty());
}

TEST(WeatherColumns, OpacityFadesToHalfAtTheEdgeInWholeSteps) {
  for (const float temperature : {0.8f, -0.5f}) {
    WeatherWorld w(temperature);
    w.view.weather = WeatherLevels{0.8f, 0.0f, 0.8f, 0.0f};
    w.prepare(3);
    const bool snowy = temperature < 0;
    const std::vector<WeatherVertex>& v = snowy ? w.snow : w.rain;
    EXPECT_THAT(snowy ? w.rain : w.snow, IsEmpty());
    ASSERT_FALSE(v.empty());
    float nearest = 0.0f;
    float edge = 1.0f;
    for (const WeatherVertex& vertex : v) {
      // Opacity must be a whole number of 255ths; rounding changes nothing if it already is.
      EXPECT_EQ(std::round(vertex.opacity * 255.0f), vertex.opacity * 255.0f);
      nearest = std::max(nearest, vertex.opacity);
      edge = std::min(edge, vertex.opacity);
    }
    // The four corner columns are beyond the radius: 0.5 x rain.
    EXPECT_EQ(edge, std::floor(0.5f * 0.8f * 255.0f) / 255.0f);
    // The nearest columns (one block off) sit at d = 1/9 of the way from t to 0.5.
    const float t = snowy ? 0.8f : 1.0f;
    // For rain, (0.5 - 1) / 9 + 1 = 0.944, times 0.8 x 255 gives 192.67, cut to 192. For snow the
    // start is 0.8 and 156.4 is cut to 156.
    EXPECT_EQ(nearest, std::floor(((0.5f - t) * (1.0f / 9.0f) + t) * 0.8f * 255.0f) / 255.0f) << temperature;
  }
}

TEST(WeatherColumns, TheWorldIsQueriedOnceWhileTheKeyHoldsAndTheRainStillScrolls) {
  WeatherWorld w;
  w.prepare(3, {0.5, 70.5, 0.5}, 0.0f);
  const std::vector<WeatherVertex> first = w.rain;
  w.view.game_time = 17;
  // Both cameras floor to block (0, 70, 0), so the cached columns serve again, while the new time
  // and partial tick move the texture coordinate v.
  w.prepare(3, {0.9, 70.2, 0.1}, 0.5f);  // same block
  EXPECT_EQ(w.cache.computations, 1u);
  EXPECT_EQ(w.rain.size(), first.size());
  EXPECT_NE(w.rain[0].v, first[0].v);
  struct Change {
    const char* name;
    std::function<void(WeatherWorld&)> apply;
  };
  // Each change is tried on a fresh world, so the count goes from 1 to 2 for that change alone.
  // The heightmap set is replaced by an equal copy: a new shared object is enough to query again.
  for (const Change& c : std::vector<Change>{
           {"revision", [](WeatherWorld& x) { x.view.revision = 6; }},
           {"heightmap set",
            [](WeatherWorld& x) { x.view.heightmaps = Shared<HeightmapMap>::make(*x.view.heightmaps); }},
           {"sea level", [](WeatherWorld& x) { x.view.sea_level = 10; }},
       }) {
    WeatherWorld x;
    x.prepare(3);
    c.apply(x);
    x.prepare(3);
    EXPECT_EQ(x.cache.computations, 2u) << c.name;
  }
  w.prepare(4, {0.9, 70.2, 0.1}, 0.5f);
  EXPECT_EQ(w.cache.computations, 2u) << "radius";
}

TEST(WeatherColumns, FrameCacheKeyComparesItsEightValuesOnly) {
  const FrameCacheKey a{std::nullopt, 7, {1, 2, 3, 4, 5, 6}};
  FrameCacheKey b = a;
  EXPECT_TRUE(FrameCacheKey::eq(a, b));
  // An absent value and a present zero are different keys.
  b.optional_value = 0;
  EXPECT_FALSE(FrameCacheKey::eq(a, b));
  b = a;
  b.values[5] = 0;
  EXPECT_FALSE(FrameCacheKey::eq(a, b));
  b = a;
  b.wide = 8;
  EXPECT_FALSE(FrameCacheKey::eq(a, b));
}

TEST(RainAtEye, Cases) {
  WeatherWorld w;
  w.view.weather = WeatherLevels{0.6f, 0.0f, 0.6f, 0.0f};
  EXPECT_EQ(sample_rain_at_eye(w.view, {0.5, 70.5, 0.5}, 0.0f), (RainAtEye{0.6f, 15, 1}));
  // In a dark cave the biome is never looked up.
  w.fixture.set_sky_light({0, 40, 0}, 4);
  w.view.world = Shared<LoadedWorld>::make(w.fixture.world());
  w.view.biomes = {};
  // Sky light 4 settles the answer, so the empty biome table does no harm here.
  EXPECT_EQ(sample_rain_at_eye(w.view, {0.5, 40.5, 0.5}, 0.0f), (RainAtEye{0.6f, 4, 0}));
  // Under full sky light the biome is needed, and without its entry there is no sample at all.
  EXPECT_EQ(sample_rain_at_eye(w.view, {0.5, 70.5, 0.5}, 0.0f), std::nullopt);
  w.view.weather = WeatherLevels{};
  // With no rain the answer is a zero sample, found before the still empty biome table matters.
  EXPECT_EQ(sample_rain_at_eye(w.view, {0.5, 70.5, 0.5}, 0.0f), (RainAtEye{0, 0, 0}));
  w.view.weather.reset();
  // Unknown weather gives no sample, unlike known dry weather above.
  EXPECT_EQ(sample_rain_at_eye(w.view, {0.5, 70.5, 0.5}, 0.0f), std::nullopt);
}

}  // namespace
}  // namespace loam
