#include "gui/panorama.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "gui/canvas.h"
#include "gui/frame_bands.h"
#include "gui/menu_background.h"
#include "gui/menu_software_worker.h"
#include "platform/thread.h"

namespace loam {
namespace {

// Face f, texel (x, y) holds (f * 40 + x, y * 10 + x, 200 - f, 255), so every texel is distinct.
std::vector<GuiImage> numbered_faces(std::uint32_t n) {
  std::vector<GuiImage> faces;
  for (std::uint32_t f = 0; f < 6; ++f) {
    GuiImage face = GuiImage::blank(n, n);
    for (std::uint32_t y = 0; y < n; ++y) {
      for (std::uint32_t x = 0; x < n; ++x) {
        face.set_rgba(x, y, 0xFF000000u | (200 - f) << 16 | (y * 10 + x) << 8 | (f * 40 + x));
      }
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

panorama::TexelColour texel(const std::vector<GuiImage>& faces, std::uint32_t f, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t c = faces[f].rgba_at(x, y);
  return {static_cast<float>(c & 0xFF), static_cast<float>(c >> 8 & 0xFF), static_cast<float>(c >> 16 & 0xFF),
          static_cast<float>(c >> 24)};
}

TEST(CubeTexel, InsideReadsTheFaceAndEdgesReadTheNeighbour) {
  const auto faces = numbered_faces(4);
  EXPECT_EQ(panorama::cube_texel(faces, 2, 1, 3), texel(faces, 2, 1, 3));
  EXPECT_EQ(panorama::cube_texel(faces, 0, -1, 1), texel(faces, 3, 3, 1));  // left of +z: -x, right column
  EXPECT_EQ(panorama::cube_texel(faces, 0, 1, -1), texel(faces, 4, 1, 3));  // above +z: up, bottom row
  EXPECT_EQ(panorama::cube_texel(faces, 0, 4, 2), texel(faces, 1, 0, 2));   // right of +z: +x, left column

  const auto corner = panorama::cube_texel(faces, 0, -1, -1);
  const auto a = texel(faces, 0, 0, 0);
  const auto b = panorama::wrap_cube_texel(faces, 0, -1, 0);
  const auto c = panorama::wrap_cube_texel(faces, 0, 0, -1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(corner[i], (a[i] + b[i] + c[i]) / 3.0f);
}

TEST(PanoramaFaces, CheckNamesWhatIsWrong) {
  auto faces = numbered_faces(4);
  EXPECT_TRUE(panorama::validate_faces(faces).has_value());
  EXPECT_EQ(panorama::validate_faces(std::span(faces).first(5)).error().message(),
            "Voxelmoor panorama needs six faces");
  auto mixed = faces;
  mixed[3] = GuiImage::blank(2, 2);
  EXPECT_EQ(panorama::validate_faces(mixed).error().message(), "Voxelmoor panorama faces must have the same size");
  auto oblong = faces;
  oblong[0] = GuiImage::blank(4, 2);
  EXPECT_EQ(panorama::validate_faces(oblong).error().message(), "Voxelmoor panorama faces must be square");
  auto empty = faces;
  empty[0] = GuiImage{};
  EXPECT_EQ(panorama::validate_faces(empty).error().message(), "Voxelmoor panorama faces must be square");
}

std::array<int, 4> as_ints(std::uint32_t stored) {
  return {static_cast<int>(stored >> 16 & 0xFF), static_cast<int>(stored >> 8 & 0xFF), static_cast<int>(stored & 0xFF),
          static_cast<int>(stored >> 24)};
}

void expect_near(std::uint32_t stored, std::array<std::uint8_t, 4> rgba, int tolerance) {
  const auto got = as_ints(stored);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], rgba[i], tolerance) << "channel " << i;
  EXPECT_EQ(got[3], 255);
}

TEST(Panorama, CentrePixelLooksAheadPitchedDown) {
  const auto faces = numbered_faces(16);
  Canvas canvas(1, 1);
  ASSERT_TRUE(*menu_draw::draw_panorama(canvas, faces, GuiImage{}, 0.0f, FrameCancelCheck::never()));
  expect_near(canvas.pixels[0], panorama::sample_cube(faces, 0, 0.5f, 0.5f + 0.5f * 0.17632698f), 1);

  Canvas turned(1, 1);
  ASSERT_TRUE(*menu_draw::draw_panorama(turned, faces, GuiImage{}, 45.0f, FrameCancelCheck::never()));
  const auto colour = as_ints(turned.pixels[0]);
  EXPECT_EQ(colour[2], 199);            // face 1
  EXPECT_NEAR(colour[0], 40 + 7.5, 1);  // centre column of 16
}

// The frame as written, pixel by pixel: the ray, the face table, the bilinear sample with the
// cube lookup off the face, rounding half away from zero.
std::vector<std::uint32_t> reference_panorama(const std::vector<GuiImage>& faces, int w, int h, float angle) {
  const float k = 0.9163312f, cos10 = 0.9848077f, sin10 = 0.17364818f;
  const float yaw = angle * 0.034906585f;
  const float s = std::sin(yaw), c = std::cos(yaw);
  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  const auto d = static_cast<int>(faces[0].width);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float px = (2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 1.0f) * aspect * k;
      const float py = (1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(h)) * k;
      const float dy = py * cos10 - sin10, zf = py * sin10 + cos10;
      const float dx = px * c + zf * s, dz = zf * c - px * s;
      const float ax = std::abs(dx), ay = std::abs(dy), az = std::abs(dz);
      std::uint32_t face = 0;
      float u = 0, v = 0;
      if (ax >= ay && ax >= az) {
        face = dx > 0 ? 1 : 3, u = dx > 0 ? -dz / ax : dz / ax, v = -dy / ax;
      } else if (ay >= az) {
        face = dy > 0 ? 4 : 5, u = dx / ay, v = dy > 0 ? dz / ay : -dz / ay;
      } else {
        face = dz > 0 ? 0 : 2, u = dz > 0 ? dx / az : -dx / az, v = -dy / az;
      }
      const float fxy[2] = {(u + 1.0f) * 0.5f * static_cast<float>(d) - 0.5f,
                            (v + 1.0f) * 0.5f * static_cast<float>(d) - 0.5f};
      const int x0 = static_cast<int>(std::floor(fxy[0])), y0 = static_cast<int>(std::floor(fxy[1]));
      const float fx = fxy[0] - static_cast<float>(x0), fy = fxy[1] - static_cast<float>(y0);
      const auto t00 = panorama::cube_texel(faces, face, x0, y0), t10 = panorama::cube_texel(faces, face, x0 + 1, y0);
      const auto t01 = panorama::cube_texel(faces, face, x0, y0 + 1);
      const auto t11 = panorama::cube_texel(faces, face, x0 + 1, y0 + 1);
      std::uint32_t rgb[3];
      for (std::size_t i = 0; i < 3; ++i) {
        const float value = (1 - fy) * ((1 - fx) * t00[i] + fx * t10[i]) + fy * ((1 - fx) * t01[i] + fx * t11[i]);
        rgb[i] = static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0f, 255.0f));
      }
      out.push_back(0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
  }
  return out;
}

TEST(Panorama, EveryPixelFollowsTheRayAndTheBilinearSample) {
  std::mt19937 random(11);
  std::vector<GuiImage> faces;
  for (int f = 0; f < 6; ++f) {
    GuiImage face = GuiImage::blank(16, 16);
    for (std::uint8_t& byte : face.pixels) byte = static_cast<std::uint8_t>(random());
    faces.push_back(std::move(face));
  }
  for (const float angle : {0.0f, 17.25f, 45.0f, 100.5f, -63.125f}) {
    for (auto [w, h] : {std::pair{97, 61}, std::pair{40, 1}, std::pair{3, 90}}) {
      Canvas canvas(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
      ASSERT_TRUE(*menu_draw::draw_panorama(canvas, faces, GuiImage{}, angle, FrameCancelCheck::never()));
      ASSERT_EQ(canvas.pixels, reference_panorama(faces, w, h, angle)) << w << "x" << h << " angle " << angle;
    }
  }
}

TEST(Panorama, OverlayIsLaidOverTheWholeCanvas) {
  const auto faces = numbered_faces(8);
  Canvas canvas(4, 4);
  ASSERT_TRUE(
      *menu_draw::draw_panorama(canvas, faces, GuiImage::filled(1, 1, 0xFF0000FF), 0.0f, FrameCancelCheck::never()));
  for (std::uint32_t p : canvas.pixels) EXPECT_EQ(p, 0xFFFF0000u);
}

TEST(Panorama, BrokenFacesDrawNothing) {
  auto faces = numbered_faces(8);
  faces.pop_back();
  Canvas canvas(4, 4);
  canvas.fill_rect({0, 0, 4, 4}, 0xFF123456);
  const auto before = canvas.pixels;
  EXPECT_TRUE(
      *menu_draw::draw_panorama(canvas, faces, GuiImage::filled(1, 1, 0xFF0000FF), 0.0f, FrameCancelCheck::never()));
  EXPECT_EQ(canvas.pixels, before);
}

TEST(Panorama, BandSplit) {
  EXPECT_EQ(panorama::band_rows(512, 512, 4), 128);
  EXPECT_EQ(panorama::band_rows(262'143, 1, 4), std::nullopt);
  EXPECT_EQ(panorama::band_rows(262'144, 1, 2), 1);
  EXPECT_EQ(panorama::band_rows(1000, 1001, 4), 251);
  EXPECT_EQ(panorama::band_rows(1000, 1001, 1), std::nullopt);
  EXPECT_GE(panorama::band_thread_count(), 1u);
  EXPECT_LE(panorama::band_thread_count(), 4u);
}

TEST(Panorama, BandsOfNoRowsAreAnErrorNotACrash) {
  const auto faces = numbered_faces(4);
  std::atomic<bool> abort{false};
  const FrameCancelCheck never = FrameCancelCheck::never();
  panorama::PanoramaView view;
  view.width = 4;
  view.height = 4;
  view.rows_per_band = 0;
  view.faces = faces;
  view.cancel = &never;
  view.abort = &abort;
  std::vector<std::uint32_t> pixels(16);
  EXPECT_FALSE(panorama::draw_bands(pixels, view).has_value());
}

TEST(Panorama, BandThreadsDrawTheSamePixelsAsOneThread) {
  const auto faces = numbered_faces(16);
  Canvas banded(640, 480);
  ASSERT_TRUE(*menu_draw::draw_panorama(banded, faces, GuiImage{}, 17.25f, FrameCancelCheck::never()));
  Canvas single(640, 480);
  single.ensure_glint_mask();  // a canvas with a mask is drawn on the calling thread
  (*single.glint_mask)[3] = 9;
  ASSERT_TRUE(*menu_draw::draw_panorama(single, faces, GuiImage{}, 17.25f, FrameCancelCheck::never()));
  EXPECT_EQ(banded.pixels, single.pixels);
  EXPECT_EQ(single.glint_strength(0, 0), 0);
}

// Rays cast eight at a time (where the processor can) and one at a time give the same pixels, over
// random faces, face edges and row widths that leave a few rays over.
TEST(Panorama, WideAndSingleRaysDrawTheSamePixels) {
  std::mt19937 random(5);
  std::vector<GuiImage> faces;
  for (int f = 0; f < 6; ++f) {
    GuiImage face = GuiImage::blank(32, 32);
    for (std::uint8_t& byte : face.pixels) byte = static_cast<std::uint8_t>(random());
    faces.push_back(std::move(face));
  }
  for (const float angle : {0.0f, 31.5f, 90.0f, -140.25f}) {
    for (const std::int32_t w : {203, 64, 9}) {
      panorama::PanoramaView view;
      view.width = w;
      view.height = 57;
      view.aspect = static_cast<float>(w) / 57.0f;
      view.sin_yaw = std::sin(angle * 0.034906585f);
      view.cos_yaw = std::cos(angle * 0.034906585f);
      view.faces = faces;
      std::vector<float> px_cos, px_sin;
      panorama::column_terms(view, px_cos, px_sin);
      view.px_cos = px_cos;
      view.px_sin = px_sin;
      std::vector<std::uint32_t> wide(static_cast<std::size_t>(w)), single(static_cast<std::size_t>(w));
      for (std::int32_t y = 0; y < view.height; ++y) {
        view.wide = true;
        panorama::draw_row(view, y, wide.data());
        view.wide = false;
        panorama::draw_row(view, y, single.data());
        ASSERT_EQ(wide, single) << "angle " << angle << " width " << w << " row " << y;
      }
    }
  }
}

// A whole software frame (panorama with its overlay image, blur, overlay composite) on more than one
// thread against the same frame on the calling thread alone, over a canvas past the band threshold
// whose rows and columns do not split evenly.
TEST(SoftwareMenuFrame, AnyThreadCountGivesTheOneThreadPixels) {
  const auto faces = numbered_faces(64);
  GuiImage shade = GuiImage::blank(3, 7);
  for (std::uint32_t y = 0; y < 7; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) shade.set_rgba(x, y, (y * 36 + x * 20) << 24 | 0x102030u * (x + 1));
  Canvas overlay(403, 201);
  for (std::size_t i = 0; i < overlay.pixels.size(); ++i)
    overlay.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) >> (i % 3 == 0 ? 0 : 8);
  constexpr std::uint32_t kWidth = 805, kHeight = 402;
  const auto draw = [&](std::uint32_t threads, bool rays_here) {
    frame_bands::Crew crew(threads);
    Canvas canvas(kWidth, kHeight);
    if (rays_here) canvas.ensure_glint_mask();  // a canvas with a mask has its rays drawn on the calling thread
    EXPECT_TRUE(*menu_draw::draw_panorama(canvas, faces, shade, 21.5f, FrameCancelCheck::never(), crew));
    EXPECT_TRUE(menu_draw::blur_canvas(canvas, 5, FrameCancelCheck::never(), crew));
    software_menu_worker::composite_overlay(canvas.pixels, kWidth, kHeight, overlay, 2, crew);
    return canvas.pixels;
  };
  const std::vector<std::uint32_t> single = draw(1, true);
  for (const std::uint32_t threads : {2u, 3u, 8u}) EXPECT_EQ(draw(threads, false), single) << threads << " threads";
}

TEST(SoftwareMenuFrame, ItemsCoverEveryRowOnce) {
  EXPECT_EQ(frame_bands::items_over(1080, 16), 68u);
  EXPECT_EQ(frame_bands::items_over(0, 16), 0u);
  EXPECT_EQ(frame_bands::items_over(5, 0), 5u);  // a size of 0 counts as 1
  const frame_bands::Band last = frame_bands::item_of(1080, 16, 67);
  EXPECT_EQ(std::pair(last.begin, last.end), std::pair(std::size_t{1072}, std::size_t{1080}));
  const frame_bands::Band past = frame_bands::item_of(1080, 16, 68);
  EXPECT_EQ(past.begin, past.end);
  EXPECT_EQ(menu_draw::frame_threads_for(512, 511, 8), 1u);
  EXPECT_EQ(menu_draw::frame_threads_for(512, 512, 8), 8u);
  EXPECT_EQ(menu_draw::frame_threads_for(512, 512, 20), frame_bands::kMaxFrameThreads);
}

// Runs one after another on one crew share its helpers: a run of fewer threads after one of more
// still names only its own workers, and every run gives every item once, in its phases' order.
TEST(SoftwareMenuFrame, PhasesRunEveryItemOnceAndInTurn) {
  frame_bands::Crew crew(8);
  for (const std::uint32_t threads : {5u, 8u, 3u, 1u, 8u}) {
    const std::vector<std::size_t> items{7, 1, 0, 12};
    std::vector<std::atomic<int>> runs(7 + 1 + 0 + 12);
    std::vector<std::atomic<int>> ended(items.size());
    std::atomic<bool> out_of_turn{false};
    std::atomic<bool> bad_worker{false};
    crew.run(threads, items, [&](std::uint32_t phase, std::size_t item, std::uint32_t worker) {
      // Every item of the phases before has ended before any of this one starts.
      for (std::uint32_t p = 0; p < phase; ++p)
        if (ended[p].load() != static_cast<int>(items[p])) out_of_turn = true;
      if (worker >= threads) bad_worker = true;
      std::size_t first = 0;
      for (std::uint32_t p = 0; p < phase; ++p) first += items[p];
      ++runs[first + item];
      ++ended[phase];
    });
    for (const auto& count : runs) EXPECT_EQ(count.load(), 1) << threads << " threads";
    EXPECT_FALSE(out_of_turn.load()) << threads << " threads";
    EXPECT_FALSE(bad_worker.load()) << threads << " threads";
  }
}

// Two threads running frames at once on crews of their own keep their items apart. The other
// thread's crew goes, and its helpers are joined, before that thread ends: helpers joined as a
// thread ended would wait, on Windows, for a lock that the ending thread holds.
TEST(SoftwareMenuFrame, ThreadsRunningAtOnceKeepTheirItems) {
  const auto count_items = [](std::atomic<int>& total) {
    frame_bands::Crew crew(8);
    for (int round = 0; round < 20; ++round) {
      const std::array<std::size_t, 2> items{9, 4};
      crew.run(8, items, [&](std::uint32_t, std::size_t, std::uint32_t) { ++total; });
    }
  };
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  {
    std::jthread other([&] { count_items(second); });
    count_items(first);
  }
  EXPECT_EQ(first.load(), 20 * 13);
  EXPECT_EQ(second.load(), 20 * 13);
}

// A crew's helpers start as its runs need them and are all ended once it goes, on its owner's
// thread; so are those of a crew made for one call.
TEST(SoftwareMenuFrame, ACrewsHelpersEndWithIt) {
  const std::size_t before = platform::running_worker_threads();
  const std::array<std::size_t, 1> items{64};
  {
    frame_bands::Crew crew(8);
    EXPECT_EQ(crew.threads(), 8u);
    crew.run(1, items, [](std::uint32_t, std::size_t, std::uint32_t) {});
    EXPECT_EQ(platform::running_worker_threads(), before);  // a run on one thread starts none
    crew.run(4, items, [](std::uint32_t, std::size_t, std::uint32_t) {});
    EXPECT_LE(platform::running_worker_threads(), before + 3);
    crew.run(8, items, [](std::uint32_t, std::size_t, std::uint32_t) {});
  }
  EXPECT_EQ(platform::running_worker_threads(), before);
  Canvas canvas(1024, 512);
  EXPECT_TRUE(menu_draw::blur_canvas(canvas, 4, FrameCancelCheck::never()));
  EXPECT_EQ(platform::running_worker_threads(), before);
}

TEST(Panorama, CancelledFramesStopEarly) {
  const auto faces = numbered_faces(8);
  std::atomic<bool> cancelled{false};
  std::atomic<std::uint64_t> latest{2};
  const FrameCancelCheck stale{&cancelled, &latest, 1};
  for (auto [w, h] : {std::pair{16u, 16u}, std::pair{640u, 480u}}) {
    Canvas canvas(w, h);
    EXPECT_FALSE(*menu_draw::draw_panorama(canvas, faces, GuiImage{}, 0.0f, stale));
    EXPECT_EQ(canvas.pixels[0], 0u);
  }
  Canvas canvas(16, 16);
  EXPECT_FALSE(menu_draw::blur_canvas(canvas, 3, stale));
  // Banded, every band stops at its first poll and the passes after it are not run.
  Canvas banded(640, 480);
  for (std::size_t i = 0; i < banded.pixels.size(); ++i) banded.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  const std::vector<std::uint32_t> before = banded.pixels;
  frame_bands::Crew crew(8);
  EXPECT_FALSE(menu_draw::blur_canvas(banded, 3, stale, crew));
  EXPECT_EQ(banded.pixels, before);
}

// The blur as written: three rounds of a clamped box filter along rows, then along columns.
std::vector<std::uint32_t> reference_blur(std::vector<std::uint32_t> pixels, int w, int h, int r) {
  const int n = 2 * r + 1;
  auto channel = [](std::uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); };
  std::vector<std::uint32_t> temp(pixels.size());
  for (int round = 0; round < 3; ++round) {
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<std::uint32_t>& from = pass == 0 ? pixels : temp;
      std::vector<std::uint32_t>& to = pass == 0 ? temp : pixels;
      std::vector<std::uint32_t> out(from.size());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int sums[3] = {0, 0, 0};
          for (int k = -r; k <= r; ++k) {
            const int sx = pass == 0 ? std::clamp(x + k, 0, w - 1) : x;
            const int sy = pass == 1 ? std::clamp(y + k, 0, h - 1) : y;
            for (int c = 0; c < 3; ++c) sums[c] += channel(from[static_cast<std::size_t>(sy * w + sx)], c * 8);
          }
          out[static_cast<std::size_t>(y * w + x)] = 0xFF000000u | static_cast<std::uint32_t>(sums[2] / n) << 16 |
                                                     static_cast<std::uint32_t>(sums[1] / n) << 8 |
                                                     static_cast<std::uint32_t>(sums[0] / n);
        }
      }
      to = std::move(out);
    }
  }
  return pixels;
}

TEST(Blur, MatchesTheBoxFilterExactly) {
  std::mt19937 random(7);
  for (auto [w, h, amount] :
       {std::tuple{30, 20, 2}, std::tuple{25, 9, 25}, std::tuple{3, 40, 1}, std::tuple{4, 6, 7}}) {
    Canvas canvas(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    for (std::uint32_t& p : canvas.pixels) p = static_cast<std::uint32_t>(random());
    const auto expected = reference_blur(canvas.pixels, w, h, std::min(amount, 10));
    ASSERT_TRUE(menu_draw::blur_canvas(canvas, static_cast<std::uint8_t>(amount), FrameCancelCheck::never()));
    EXPECT_EQ(canvas.pixels, expected) << w << "x" << h << " amount " << amount;
  }
}

// Past the size at which the blur runs in bands, over several threads: bands that make the rows
// around them which their rounds reach still give the box filter's pixels, at the smallest and
// largest radius, down to a last band of one row whose rounds reach far into the band above it.
TEST(Blur, BandedRoundsMatchTheBoxFilter) {
  std::mt19937 random(3);
  for (auto [width, height, amount] :
       {std::tuple{1031u, 257u, 1}, std::tuple{1031u, 257u, 10}, std::tuple{1631u, 161u, 10}}) {
    Canvas source(width, height);
    for (std::uint32_t& p : source.pixels) p = static_cast<std::uint32_t>(random());
    const auto expected = reference_blur(source.pixels, static_cast<int>(width), static_cast<int>(height), amount);
    for (const std::uint32_t threads : {1u, 3u, 8u}) {
      frame_bands::Crew crew(threads);
      Canvas canvas = source;
      ASSERT_TRUE(menu_draw::blur_canvas(canvas, static_cast<std::uint8_t>(amount), FrameCancelCheck::never(), crew));
      EXPECT_EQ(canvas.pixels, expected) << width << "x" << height << " amount " << amount << ", " << threads
                                         << " threads";
    }
  }
}

TEST(Blur, EdgeCases) {
  Canvas one(1, 1);
  one.pixels[0] = 0x12345678;
  ASSERT_TRUE(menu_draw::blur_canvas(one, 10, FrameCancelCheck::never()));
  EXPECT_EQ(one.pixels[0], 0xFF345678u);

  Canvas untouched(4, 4);
  untouched.pixels[5] = 0x00ABCDEF;
  ASSERT_TRUE(menu_draw::blur_canvas(untouched, 0, FrameCancelCheck::never()));
  EXPECT_EQ(untouched.pixels[5], 0x00ABCDEFu);
}

}  // namespace
}  // namespace loam
