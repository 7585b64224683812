// The software menu frame, the drawing used when no GPU can be had: panorama, blur, overlay
// composite, and the whole frame against the 60 frames per second the menu paces at.

#include <benchmark/benchmark.h>

#include <vector>

#include "gui/canvas.h"
#include "gui/frame_bands.h"
#include "gui/menu_background.h"
#include "gui/menu_software_worker.h"

namespace loam {
namespace {

constexpr std::uint32_t kFaceSize = 1024;

std::vector<GuiImage> synthetic_faces() {
  std::vector<GuiImage> faces;
  for (std::uint32_t f = 0; f < 6; ++f) {
    GuiImage face = GuiImage::blank(kFaceSize, kFaceSize);
    for (std::uint32_t y = 0; y < kFaceSize; ++y) {
      for (std::uint32_t x = 0; x < kFaceSize; ++x) {
        face.set_rgba(x, y, 0xFF000000u | ((x ^ y) & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + f * 40) & 0xFF));
      }
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

const std::vector<GuiImage>& faces() {
  static const std::vector<GuiImage> built = synthetic_faces();
  return built;
}

const GuiImage& panorama_overlay() {
  static const GuiImage overlay = [] {
    GuiImage image = GuiImage::blank(16, 128);
    for (std::uint32_t y = 0; y < 128; ++y) {
      for (std::uint32_t x = 0; x < 16; ++x) image.set_rgba(x, y, (y < 64 ? 0x60u : 0x00u) << 24);
    }
    return image;
  }();
  return overlay;
}

// A menu screen at GUI scale 2: a title, six buttons with labels, a status line.
Canvas menu_overlay(std::uint32_t width, std::uint32_t height) {
  Canvas overlay(width / 2, height / 2);
  const std::int32_t centre = overlay.width / 2;
  overlay.draw_centered_text(nullptr, centre, 20, "VOXELMOOR", 0xFFFFFF);
  for (std::int32_t i = 0; i < 6; ++i) {
    overlay.draw_button(nullptr, {centre - 100, 60 + i * 24, 200, 20}, i != 4, i == 1, "SINGLEPLAYER");
  }
  overlay.fill_rect({0, overlay.height - 12, overlay.width, 12}, 0x80000000);
  overlay.draw_text_shadowed(nullptr, 2, overlay.height - 10, "VOXELMOOR 26.3", 0x8282FF);
  return overlay;
}

void set_frame_rate(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Panorama(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  Canvas canvas(w, h);
  frame_bands::Crew crew;
  float angle = 0.0f;
  for (auto _ : state) {
    auto done = menu_draw::draw_panorama(canvas, faces(), panorama_overlay(), angle, FrameCancelCheck::never(), crew);
    benchmark::DoNotOptimize(done);
    angle += 0.01f;
  }
  set_frame_rate(state);
}
BENCHMARK(BM_Panorama)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rays on the calling thread alone (a canvas with a glint mask is never split into bands).
void BM_PanoramaOneThread(benchmark::State& state) {
  Canvas canvas(1920, 1080);
  canvas.ensure_glint_mask();
  for (auto _ : state) {
    auto done = menu_draw::draw_panorama(canvas, faces(), GuiImage{}, 1.0f, FrameCancelCheck::never());
    benchmark::DoNotOptimize(done);
  }
  set_frame_rate(state);
}
BENCHMARK(BM_PanoramaOneThread)->Unit(benchmark::kMillisecond);

// The panorama overlay image stretched over the frame: a translucent blend of every pixel.
void BM_PanoramaOverlayImage(benchmark::State& state) {
  Canvas canvas(1920, 1080);
  canvas.fill_rect({0, 0, 1920, 1080}, 0xFF336699);
  for (auto _ : state) {
    canvas.draw_image(panorama_overlay(), {0, 0, 1920, 1080}, 255);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}
BENCHMARK(BM_PanoramaOverlayImage)->Unit(benchmark::kMillisecond);

void BM_Blur(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  Canvas source(w, h);
  (void)menu_draw::draw_panorama(source, faces(), panorama_overlay(), 3.0f, FrameCancelCheck::never());
  frame_bands::Crew crew(state.range(3) != 0 ? 1 : frame_bands::frame_thread_count());
  for (auto _ : state) {
    state.PauseTiming();
    Canvas canvas = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        menu_draw::blur_canvas(canvas, static_cast<std::uint8_t>(state.range(2)), FrameCancelCheck::never(), crew));
  }
  set_frame_rate(state);
}
// The last argument 1: the blur on the calling thread alone.
BENCHMARK(BM_Blur)
    ->Args({1920, 1080, 5, 0})
    ->Args({1920, 1080, 5, 1})
    ->Args({1920, 1080, 10, 0})
    ->Args({1280, 720, 5, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OverlayComposite(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const Canvas overlay = menu_overlay(w, h);
  std::vector<std::uint32_t> frame(std::size_t{w} * h, 0xFF204060);
  frame_bands::Crew crew;
  for (auto _ : state) {
    software_menu_worker::composite_overlay(frame, w, h, overlay, 2, crew);
    benchmark::DoNotOptimize(frame.data());
  }
  set_frame_rate(state);
}
BENCHMARK(BM_OverlayComposite)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void BM_MenuOverlayDrawing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(menu_overlay(1920, 1080).pixels.data());
}
BENCHMARK(BM_MenuOverlayDrawing)->Unit(benchmark::kMicrosecond);

// One whole software frame as the worker draws it: panorama, blur, overlay composite, on a crew kept
// from frame to frame as the worker keeps its own.
void BM_SoftwareMenuFrame(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const Canvas overlay = menu_overlay(w, h);
  frame_bands::Crew crew;
  float angle = 0.0f;
  for (auto _ : state) {
    Canvas canvas(w, h);
    (void)menu_draw::draw_panorama(canvas, faces(), panorama_overlay(), angle, FrameCancelCheck::never(), crew);
    menu_draw::blur_canvas(canvas, 5, FrameCancelCheck::never(), crew);
    software_menu_worker::composite_overlay(canvas.pixels, w, h, overlay, 2, crew);
    benchmark::DoNotOptimize(canvas.pixels.data());
    angle += 0.01f;
  }
  set_frame_rate(state);
}
BENCHMARK(BM_SoftwareMenuFrame)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame on the calling thread alone, the figure the bands divide: the rays of a canvas
// with a glint mask are never split, and every other step is given one thread.
void BM_SoftwareMenuFrameOneThread(benchmark::State& state) {
  const Canvas overlay = menu_overlay(1920, 1080);
  frame_bands::Crew crew(1);
  float angle = 0.0f;
  for (auto _ : state) {
    Canvas canvas(1920, 1080);
    canvas.ensure_glint_mask();
    (void)menu_draw::draw_panorama(canvas, faces(), panorama_overlay(), angle, FrameCancelCheck::never(), crew);
    menu_draw::blur_canvas(canvas, 5, FrameCancelCheck::never(), crew);
    software_menu_worker::composite_overlay(canvas.pixels, 1920, 1080, overlay, 2, crew);
    benchmark::DoNotOptimize(canvas.pixels.data());
    angle += 0.01f;
  }
  set_frame_rate(state);
}
BENCHMARK(BM_SoftwareMenuFrameOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace loam
