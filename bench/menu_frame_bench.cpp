// The software menu frame, the drawing used when no GPU can be had: panorama, blur, overlay
// composite, and the whole frame against the 60 frames per second the menu paces at. Then the GPU menu
// frame on Vulkan and on Direct3D 12 in turn (the Windows build under Wine, where both draw on lavapipe;
// scripts/bench-windows runs it): the menu renderer's own frame of the panorama, blurred behind the
// overlay, into an off-screen surface at 1280x720 without vsync, each frame waited for.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/gpu_backends.h"
#include "gpu/offscreen_surface.h"
#include "gui/canvas.h"
#include "gui/frame_bands.h"
#include "gui/menu_background.h"
#include "gui/menu_renderer.h"
#include "gui/menu_software_worker.h"
#include "platform/thread.h"
#include "testing/fake_window.h"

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

// The menu renderer of one back end on an off-screen window of its own.
struct GpuMenu {
  testing::FakeEventLoop loop;
  platform::WindowHandle window;
  std::optional<MenuRenderer> renderer;

  // Empty `error` once the renderer stands; else why it does not.
  std::string start(gpu::Backend backend, const Canvas& overlay) {
    loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
    Result<platform::WindowHandle> made = loop.create_window({});
    if (!made) return made.error().to_string();
    window = std::move(*made);
    MenuRendererWindow menu_window{[this](const gpu::Instance& instance) { return instance.create_surface(window); },
                                   [] {},
                                   [] {
                                     return std::pair<std::uint32_t, std::uint32_t>{1280, 720};
                                   }};
    Result<MenuRenderer> made_renderer =
        MenuRenderer::create(std::move(menu_window), false, bench::only_backend(backend));
    if (!made_renderer) return made_renderer.error().to_string();
    renderer.emplace(std::move(*made_renderer));
    MenuRenderJob job;
    job.width = 1280;
    job.height = 720;
    job.gui_scale = 2;
    job.vsync = false;
    renderer->apply_job_settings(job);
    if (Result<void> r = renderer->upload_panorama(std::nullopt); !r) return r.error().to_string();
    if (Result<void> r = renderer->update_overlay(overlay); !r) return r.error().to_string();
    if (Result<void> r = renderer->start_blur_pipeline_worker(); !r) return r.error().to_string();
    return {};
  }

  // One frame, waited for; false when it was not drawn.
  bool frame(float angle) {
    const Result<bool> drawn = renderer->render_frame(angle, 0.0f, std::chrono::steady_clock::now(), true, 5);
    if (!drawn || !*drawn) return false;
    const gpu::SubmissionIndex fence = renderer->queue().submit({});
    return renderer->device().poll(fence, std::chrono::seconds(30)).has_value();
  }
};

void BM_GpuMenuFrameOnEachBackEnd(benchmark::State& state) {
  constexpr int kBlocks = 5;
  constexpr int kBlockFrames = 30;
  const Canvas overlay = menu_overlay(1280, 720);
  std::map<gpu::Backend, GpuMenu> menus;
  for (const bench::GpuBackendRun& run : bench::kGpuBackends) {
    if (std::string error = menus[run.backend].start(run.backend, overlay); !error.empty()) {
      state.SkipWithError(fmt::format("{}: {}", run.prefix, error).c_str());
      return;
    }
  }
  // The blurred frame waits for its pipelines from their worker; frames before them are not timed.
  float angle = 0.0f;
  for (auto& [backend, menu] : menus) {
    for (int i = 0; i < 2000 && !menu.renderer->has_blur_pipelines(); ++i) {
      if (!menu.frame(angle)) {
        state.SkipWithError("a frame before the blur pipelines was not drawn");
        return;
      }
    }
  }
  std::map<gpu::Backend, std::vector<double>> wall, cpu;
  for (auto _ : state) {
    for (int block = 0; block < kBlocks; ++block) {
      for (const bench::GpuBackendRun& run : bench::kGpuBackends) {
        GpuMenu& menu = menus[run.backend];
        const auto wall_start = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds cpu_start = platform::current_thread_cpu_time();
        for (int i = 0; i < kBlockFrames; ++i) {
          angle += 0.01f;
          if (!menu.frame(angle)) {
            state.SkipWithError(fmt::format("{}: a frame was not drawn", run.prefix).c_str());
            return;
          }
        }
        const std::chrono::duration<double, std::milli> wall_spent = std::chrono::steady_clock::now() - wall_start;
        const std::chrono::duration<double, std::milli> cpu_spent = platform::current_thread_cpu_time() - cpu_start;
        wall[run.backend].push_back(wall_spent.count() / kBlockFrames);
        cpu[run.backend].push_back(cpu_spent.count() / kBlockFrames);
      }
    }
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  for (const bench::GpuBackendRun& run : bench::kGpuBackends) {
    state.counters[fmt::format("{}wall_ms_per_frame", run.prefix)] = median(wall[run.backend]);
    state.counters[fmt::format("{}thread_cpu_ms_per_frame", run.prefix)] = median(cpu[run.backend]);
    state.counters[fmt::format("{}fps", run.prefix)] = 1000.0 / median(wall[run.backend]);
  }
  state.counters["d3d12_over_vulkan_wall"] =
      median(wall[gpu::Backend::Direct3D12]) / median(wall[gpu::Backend::Vulkan]);
  state.counters["d3d12_over_vulkan_thread_cpu"] =
      median(cpu[gpu::Backend::Direct3D12]) / median(cpu[gpu::Backend::Vulkan]);
}
BENCHMARK(BM_GpuMenuFrameOnEachBackEnd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace loam
